/*
 * Supplies a connection that never connects: each connection made by UnavailableDriver holds the
 * message built from the driver's display name, and Connect and Execute hand it to the caller
 * through SetErrorText, while Disconnect, Cancel and IsConnected do nothing or report false.
 */
#include "db/unavailable_driver.h"

#include "db/error_text.h"

namespace {

class UnavailableConnection : public IDbConnection {
 public:
  explicit UnavailableConnection(const wxString& name) : message_(UnavailableDriverMessage(name)) {}
  bool Connect(const DbConnectionInfo&, wxString* error) override { return SetErrorText(error, message_); }
  void Disconnect() override {}
  bool IsConnected() const override { return false; }
  bool Execute(const wxString&, QueryResult* result, wxString* error) override {
    // The result is emptied before failing, so a reused QueryResult never shows rows from an
    // earlier call.
    if (result) result->Clear();
    return SetErrorText(error, message_);
  }
  void Cancel() override {}

 private:
  wxString message_;
};

}  // namespace

wxString UnavailableDriverMessage(const wxString& displayName) {
  return displayName + " is not available in this build.";
}

std::shared_ptr<IDbConnection> UnavailableDriver::CreateConnection() const {
  return std::make_shared<UnavailableConnection>(name_);
}

std::unique_ptr<IDatabaseDriver> MakeUnavailableDriver(const wxString& displayName) {
  return std::make_unique<UnavailableDriver>(displayName);
}
