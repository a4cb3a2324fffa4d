/*
 * Keeps owned drivers in a function-local static vector created on first use. Registration refuses
 * a name that clashes when letter case is ignored, and lookups scan in registration order,
 * returning the first match.
 */
#include "db/driver_registry.h"

#include "base/text_fold.h"

std::vector<std::unique_ptr<IDatabaseDriver>>& DriverRegistry() {
  static std::vector<std::unique_ptr<IDatabaseDriver>> registry;
  return registry;
}

bool RegisterDriver(std::unique_ptr<IDatabaseDriver> driver) {
  if (!driver) return false;
  auto& registry = DriverRegistry();
  const wxString name = driver->Name();
  for (const auto& existing : registry) {
    if (DbEqualsNoCase(existing->Name(), name)) return false;  // the new driver is destroyed here
  }
  registry.push_back(std::move(driver));
  return true;
}

std::vector<wxString> GetDriverNames() {
  std::vector<wxString> names;
  for (const auto& driver : DriverRegistry()) names.push_back(driver->Name());
  return names;
}

IDatabaseDriver* FindDriver(const wxString& name) {
  for (const auto& driver : DriverRegistry()) {
    // The pointer stays owned by the registry; null is returned when no name matches.
    if (DbEqualsNoCase(driver->Name(), name)) return driver.get();
  }
  return nullptr;
}
