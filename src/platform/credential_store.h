#pragma once

#include <memory>

#include <wx/string.h>

namespace platform {

// The user's protected per-user store of secrets, one secret per account
// text. Every call may block briefly on the desktop's secret service.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // False with a message when the secret could not be kept.
  virtual bool Store(const wxString& account, const wxString& secret, wxString* error) = 0;
  // True with the secret when one is kept; false with an empty message when
  // none is, with a message when the store could not be asked.
  virtual bool Lookup(const wxString& account, wxString* secret, wxString* error) = 0;
  virtual bool Remove(const wxString& account, wxString* error) = 0;
};

// The desktop's Secret Service (libsecret).
std::unique_ptr<CredentialStore> CreateSecretServiceStore();

// The store the program uses; the Secret Service unless replaced. Replacing
// is for tests; pass null to go back to the Secret Service.
CredentialStore& GetCredentialStore();
void SetCredentialStore(std::shared_ptr<CredentialStore> store);

}  // namespace platform
