/*
 * Exercises two layers of credential storage. The first is the Secret Service store that
 * platform::CreateSecretServiceStore makes, run against the test keyring and also with no session
 * bus at all. The second is the RememberPassword and FillRememberedPassword pair, run over the
 * in-memory double that ScopedMemoryCredentialStore installs for its scope. The Secret Service
 * cases store, look up, replace and remove one secret. A missing entry must give false with an
 * empty error, while an unreachable or locked store gives false with a message. The
 * remembered-password cases build each login with Login and change one field at a time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "db/remembered_password.h"
#include "platform/credential_store.h"
#include "support/credential_store_double.h"

namespace {

// Runs against the Secret Service of the test script's private session.
class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Without the test keyring the whole fixture is skipped with the reason UseTestKeyring gave,
    // so store_ is only created when a keyring is there.
    if (!testsupport::UseTestKeyring(&why)) GTEST_SKIP() << why;
    store_ = platform::CreateSecretServiceStore();
  }
  std::unique_ptr<platform::CredentialStore> store_;
};

TEST_F(SecretServiceTest, StoresFindsReplacesAndRemovesASecret) {
  const wxString account = "PostgreSQL|app@127.0.0.1:5432/sales";
  // A non-ASCII letter, a quote, a semicolon and an equals sign check that the secret comes back
  // unchanged.
  const wxString secret = wxString::FromUTF8("pä'ss;word=");
  wxString error, found;
  ASSERT_TRUE(store_->Store(account, secret, &error)) << error;
  ASSERT_TRUE(store_->Lookup(account, &found, &error)) << error;
  EXPECT_EQ(found, secret);

  ASSERT_TRUE(store_->Store(account, "second", &error)) << error;
  ASSERT_TRUE(store_->Lookup(account, &found, &error));
  EXPECT_EQ(found, "second");

  // A lookup that finds nothing returns false but leaves error empty, which is how a caller tells
  // an absent entry from a failing store.
  EXPECT_FALSE(store_->Lookup(account + "x", &found, &error));
  EXPECT_TRUE(error.empty()) << error;

  ASSERT_TRUE(store_->Remove(account, &error)) << error;
  EXPECT_FALSE(store_->Lookup(account, &found, &error));
  EXPECT_TRUE(error.empty()) << error;
}

TEST(SecretServiceWithoutBus, SaysSoInsteadOfStartingOne) {
  // Both variables are saved and put back at the end because the environment is shared by the
  // whole test process; meanwhile the bus address is unset and the runtime folder points nowhere.
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string keep = saved ? saved : "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string keepRuntime = runtime ? runtime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", "/nonexistent-quorvels", 1);
  auto store = platform::CreateSecretServiceStore();
  wxString error, found;
  EXPECT_FALSE(store->Lookup("any", &found, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(store->Store("any", "secret", &error));
  if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
  if (runtime) setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
}

DbConnectionInfo Login(const char* password) {
  DbConnectionInfo info;
  info.driver = "PostgreSQL (libpq)";
  info.server = "db.example";
  info.port = 5432;
  info.database = "sales";
  info.user = "app";
  info.password = password;
  return info;
}

TEST(RememberedPassword, IsFoundForTheSameLoginOnly) {
  testsupport::ScopedMemoryCredentialStore store;
  ASSERT_TRUE(RememberPassword(Login("s3cret"), nullptr));

  DbConnectionInfo same = Login("");
  ASSERT_TRUE(FillRememberedPassword(&same));
  EXPECT_EQ(same.password, "s3cret");

  DbConnectionInfo otherDatabase = Login("");
  otherDatabase.database = "hr";
  // Another database counts as another login: the fill still succeeds but leaves the password
  // empty.
  ASSERT_TRUE(FillRememberedPassword(&otherDatabase));
  EXPECT_TRUE(otherDatabase.password.empty());

  // A password in the text itself wins over the remembered one.
  DbConnectionInfo given = Login("typed");
  ASSERT_TRUE(FillRememberedPassword(&given));
  EXPECT_EQ(given.password, "typed");
}

TEST(RememberedPassword, ALockedStoreLeavesTheLoginUnchangedWithAMessage) {
  testsupport::ScopedMemoryCredentialStore store;
  // With available set to false the double acts as a locked store, so both calls fail, fill in a
  // message, and the login keeps its empty password.
  store->available = false;
  wxString error;
  EXPECT_FALSE(RememberPassword(Login("s3cret"), &error));
  EXPECT_FALSE(error.empty());
  DbConnectionInfo info = Login("");
  EXPECT_FALSE(FillRememberedPassword(&info, &error));
  EXPECT_TRUE(info.password.empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
