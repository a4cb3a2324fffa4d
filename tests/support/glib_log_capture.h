#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Collects what GLib and GTK log (warnings, criticals) while it lives, instead
// of letting it go to stderr, so a test can require that an action logs none.
class GLibLogCapture {
 public:
  GLibLogCapture();
  ~GLibLogCapture();
  GLibLogCapture(const GLibLogCapture&) = delete;
  GLibLogCapture& operator=(const GLibLogCapture&) = delete;

  // "Gtk-CRITICAL: message", one line per message at warning level or worse.
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  static void Handle(const char* domain, int level, const char* message, void* self);

  std::vector<std::string> problems_;
  void* previousHandler_ = nullptr;
};

}  // namespace testsupport
