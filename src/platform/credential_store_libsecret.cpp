/*
 * Implements CredentialStore with libsecret's synchronous password calls, keyed by one "account"
 * attribute of a fixed schema. Each call first checks for a session bus, then makes owned UTF-8
 * copies, calls libsecret and turns any GError into the caller's message through TakeError.
 * GetCredentialStore creates the Secret Service store lazily under a mutex, and SetCredentialStore
 * replaces it.
 */
#include <cstdlib>
#include <mutex>
#include <string>

#include <wx/filefn.h>

#include <libsecret/secret.h>

#include "platform/credential_store.h"

namespace platform {
namespace {

// Built once and shared by every call; the entry with a null name ends the attribute list, so
// secrets match on "account" alone.
const SecretSchema* ConnectionSchema() {
  static const SecretSchema schema = {
      "org.quorvels.Connection",
      SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Always returns false so callers can return it directly; it frees the GError and falls back to a
// general message when there is none.
bool TakeError(GError* failure, wxString* error) {
  if (error) {
    *error = failure && failure->message ? wxString::FromUTF8(failure->message)
                                         : wxString::FromUTF8("The credential store is not available.");
  }
  if (failure) g_error_free(failure);
  return false;
}

// Without a session bus GLib would try to start one for the X display; a
// lookup must never do that, so no bus means no store.
bool HasSessionBus(wxString* error) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && wxFileExists(wxString::FromUTF8(runtime) + "/bus")) return true;
  if (error) *error = wxString::FromUTF8("No desktop session bus: the credential store is not available.");
  return false;
}

class SecretServiceStore final : public CredentialStore {
 public:
  bool Store(const wxString& account, const wxString& secret, wxString* error) override {
    if (!HasSessionBus(error)) return false;
    GError* failure = nullptr;
    // Owned copies: the call runs a main loop that still reads them.
    const std::string label = "Quorvels database connection " + account.utf8_string();
    const std::string password = secret.utf8_string();
    const std::string key = account.utf8_string();
    const gboolean ok = secret_password_store_sync(ConnectionSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   password.c_str(), nullptr, &failure, "account", key.c_str(),
                                                   nullptr);
    // Failure comes from a false result or from a set GError; with no GError the general message
    // is used.
    if (!ok || failure) return TakeError(failure, error);
    return true;
  }

  bool Lookup(const wxString& account, wxString* secret, wxString* error) override {
    // Cleared first so a missing secret returns false with an empty message, which is how callers
    // tell it from a failed store.
    if (error) error->clear();
    if (!HasSessionBus(error)) return false;
    GError* failure = nullptr;
    const std::string key = account.utf8_string();
    gchar* found = secret_password_lookup_sync(ConnectionSchema(), nullptr, &failure, "account", key.c_str(), nullptr);
    if (failure) return TakeError(failure, error);
    if (!found) return false;
    if (secret) *secret = wxString::FromUTF8(found);
    secret_password_free(found);
    return true;
  }

  bool Remove(const wxString& account, wxString* error) override {
    if (!HasSessionBus(error)) return false;
    GError* failure = nullptr;
    const std::string key = account.utf8_string();
    // The call's result is ignored, so removing an account with no secret still returns true; only
    // a GError counts as failure.
    secret_password_clear_sync(ConnectionSchema(), nullptr, &failure, "account", key.c_str(), nullptr);
    if (failure) return TakeError(failure, error);
    return true;
  }
};

std::mutex storeLock;
std::shared_ptr<CredentialStore>& CurrentStore() {
  static std::shared_ptr<CredentialStore> store;
  return store;
}

}  // namespace

std::unique_ptr<CredentialStore> CreateSecretServiceStore() { return std::make_unique<SecretServiceStore>(); }

CredentialStore& GetCredentialStore() {
  std::lock_guard<std::mutex> lock(storeLock);
  std::shared_ptr<CredentialStore>& store = CurrentStore();
  // A null store, at start or after SetCredentialStore(nullptr), is replaced by a new Secret
  // Service store.
  if (!store) store = CreateSecretServiceStore();
  return *store;
}

void SetCredentialStore(std::shared_ptr<CredentialStore> store) {
  std::lock_guard<std::mutex> lock(storeLock);
  CurrentStore() = std::move(store);
}

}  // namespace platform
