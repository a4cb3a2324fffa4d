/*
 * Provides an in-memory credential store for tests, plus a scope object that installs one as the
 * platform store and passes null when it ends. While available is false, every call fails with the
 * same keyring-locked message. Lookup returns false with a cleared error for an account it does
 * not hold. UseTestKeyring points the session bus at QUORVELS_KEYRING_BUS and passes null to
 * SetCredentialStore, failing with a reason when that variable is unset or empty.
 */
#include "support/credential_store_double.h"

#include <cstdlib>
#include <string>

namespace testsupport {

namespace {
bool Unavailable(wxString* error) {
  if (error) *error = "The keyring is locked.";
  return false;
}
}  // namespace

// A second Store for the same account replaces its secret.
bool MemoryCredentialStore::Store(const wxString& account, const wxString& secret, wxString* error) {
  if (!available) return Unavailable(error);
  secrets[account] = secret;
  return true;
}

bool MemoryCredentialStore::Lookup(const wxString& account, wxString* secret, wxString* error) {
  if (!available) return Unavailable(error);
  if (error) error->clear();
  auto found = secrets.find(account);
  if (found == secrets.end()) return false;
  if (secret) *secret = found->second;
  return true;
}

// Succeeds whether or not the account was stored.
bool MemoryCredentialStore::Remove(const wxString& account, wxString* error) {
  if (!available) return Unavailable(error);
  secrets.erase(account);
  return true;
}

ScopedMemoryCredentialStore::ScopedMemoryCredentialStore() : store_(std::make_shared<MemoryCredentialStore>()) {
  platform::SetCredentialStore(store_);
}

// Passes null rather than any earlier store, so after nested scopes end no memory store remains
// installed.
ScopedMemoryCredentialStore::~ScopedMemoryCredentialStore() { platform::SetCredentialStore(nullptr); }

bool UseTestKeyring(std::string* why) {
  const char* bus = std::getenv("QUORVELS_KEYRING_BUS");
  if (!bus || !*bus) {
    if (why) *why = "QUORVELS_KEYRING_BUS not set: scripts/test.sh starts the private keyring (see its log)";
    return false;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
  platform::SetCredentialStore(nullptr);
  return true;
}

}  // namespace testsupport
