#pragma once

#include <map>
#include <memory>

#include "platform/credential_store.h"

namespace testsupport {

// An in-memory credential store; `available` false makes every call fail
// like a locked or missing keyring.
class MemoryCredentialStore final : public platform::CredentialStore {
 public:
  bool Store(const wxString& account, const wxString& secret, wxString* error) override;
  bool Lookup(const wxString& account, wxString* secret, wxString* error) override;
  bool Remove(const wxString& account, wxString* error) override;

  std::map<wxString, wxString> secrets;
  bool available = true;
};

// Puts a fresh memory store in place for the object's lifetime.
class ScopedMemoryCredentialStore {
 public:
  ScopedMemoryCredentialStore();
  ~ScopedMemoryCredentialStore();
  MemoryCredentialStore& operator*() { return *store_; }
  MemoryCredentialStore* operator->() { return store_.get(); }

 private:
  std::shared_ptr<MemoryCredentialStore> store_;
};

// Points this process at the test script's private Secret Service; false
// (with the reason) when it did not start.
bool UseTestKeyring(std::string* why);

}  // namespace testsupport
