#pragma once

#include <memory>

#include <wx/string.h>

#include "db/db_interfaces.h"

// A driver whose connections cannot connect: Connect and Execute fail with
// "<display name> is not available in this build.". Stands in for a driver
// whose client library is not part of the build.
class UnavailableDriver : public IDatabaseDriver {
 public:
  explicit UnavailableDriver(const wxString& displayName) : name_(displayName) {}
  wxString Name() const override { return name_; }
  std::shared_ptr<IDbConnection> CreateConnection() const override;

 private:
  wxString name_;
};

std::unique_ptr<IDatabaseDriver> MakeUnavailableDriver(const wxString& displayName);

// "<display name> is not available in this build."
wxString UnavailableDriverMessage(const wxString& displayName);
