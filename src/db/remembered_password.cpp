#include "db/remembered_password.h"

#include <string>

#include "platform/credential_store.h"

wxString RememberedPasswordAccount(const DbConnectionInfo& info) {
  // The port is written with the "C" digits of the integer, never the locale's.
  return GetServerType(info) + "|" + info.user + "@" + info.server + ":" + wxString::FromUTF8(std::to_string(info.port)) + "/" +
         info.database;
}

bool RememberPassword(const DbConnectionInfo& info, wxString* error) {
  if (info.password.empty()) return true;
  return platform::GetCredentialStore().Store(RememberedPasswordAccount(info), info.password, error);
}

bool FillRememberedPassword(DbConnectionInfo* info, wxString* error, bool* fromStore) {
  if (error) error->clear();
  if (fromStore) *fromStore = false;
  // Without a user there is no login a password could belong to (SQLite files).
  if (!info || !info->password.empty() || info->user.empty()) return true;
  wxString secret, failure;
  if (platform::GetCredentialStore().Lookup(RememberedPasswordAccount(*info), &secret, &failure)) {
    info->password = secret;
    if (fromStore) *fromStore = true;
    return true;
  }
  if (failure.empty()) return true;
  if (error) *error = failure;
  return false;
}

bool ForgetRememberedPassword(const DbConnectionInfo& info, wxString* error) {
  if (error) error->clear();
  if (info.user.empty()) return true;
  return platform::GetCredentialStore().Remove(RememberedPasswordAccount(info), error);
}
