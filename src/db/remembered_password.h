#pragma once

#include <wx/string.h>

#include "db/connection_info.h"

// Passwords the user asked to be remembered live in the platform's
// credential store, never in a connection string; they are keyed by the
// connection's server type, server, port, database and user.
wxString RememberedPasswordAccount(const DbConnectionInfo& info);

// Keeps info's password for its account. False with a message when the store
// refused; an empty password is not stored (true).
bool RememberPassword(const DbConnectionInfo& info, wxString* error);

// When info has no password, takes the remembered one, if any. A password
// given in the text itself always wins. False only when the store could not
// be asked (the message says why); the description is then unchanged.
// *fromStore (when given) tells whether the password came from the store.
bool FillRememberedPassword(DbConnectionInfo* info, wxString* error = nullptr, bool* fromStore = nullptr);

// Removes the password remembered for info's account, if any. False with a
// message when the store could not be asked; a connection without a user
// has no account (true).
bool ForgetRememberedPassword(const DbConnectionInfo& info, wxString* error);
