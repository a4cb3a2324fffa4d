// The Connect dialog's test against the PostgreSQL and MariaDB servers that
// scripts/services/postgresql.sh and mariadb.sh start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "db_ui/dialog_driver.h"

// Lets googletest print wxString values in failure output as quoted UTF-8.
void PrintTo(const wxString& text, std::ostream* os) { dbuitest::PrintWx(text, os); }

namespace {

using dbuitest::ChooseType;
using dbuitest::Click;
using dbuitest::RunModal;
using dbuitest::TestConnectDialog;
using dbuitest::Type;
using dbuitest::WaitFor;

// An unset variable gives an empty string, and callers treat that the same as a variable set to
// empty.
wxString Env(const wxString& name) {
  const char* value = std::getenv(name.utf8_str());
  return value ? wxString::FromUTF8(value) : wxString();
}

// The label names the test instance, the prefix selects the environment variables, and the type
// must match an entry of the dialog's server-type choice.
struct ServerCase {
  const char* label;
  const char* prefix;
  const char* type;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.label; }

class ConnectServerTest : public ::testing::TestWithParam<ServerCase> {
 protected:
  // For the PostgreSQL case, Var("HOST") reads QUORVELS_PG_HOST.
  wxString Var(const char* part) { return Env(wxString("QUORVELS_") + GetParam().prefix + "_" + part); }

  // The test is skipped, not failed, when any of the five variables is missing. The server box
  // gets "host:port", which the dialog must split again.
  void SetUp() override {
    for (const char* part : {"HOST", "PORT", "USER", "PASSWORD", "DB"})
      if (Var(part).empty()) GTEST_SKIP() << GetParam().label << " server variables not set: run scripts/test.sh";
    dialog_ = std::make_unique<TestConnectDialog>(nullptr);
    ChooseType(*dialog_, GetParam().type);
    Type(dialog_->serverNameCombo, Var("HOST") + ":" + Var("PORT"));
    Type(dialog_->databaseCombo, Var("DB"));
    Type(dialog_->loginText, Var("USER"));
  }

  int Connect(const wxString& password) {
    Type(dialog_->passwordText, password);
    // The connection-string preview must never show the password, whichever password is typed.
    EXPECT_EQ(dialog_->connectionStringText->GetValue().Find(password), wxNOT_FOUND);
    // Runs inside the modal loop. It waits up to 60 seconds for the connect attempt to finish, and
    // RunModal then ends a dialog that is still open with -1.
    return RunModal(*dialog_, [this] {
      Click(dialog_->connectButton);
      WaitFor([this] { return !dialog_->busy; }, 60000);
    });
  }

  std::unique_ptr<TestConnectDialog> dialog_;
};

TEST_P(ConnectServerTest, GoodPasswordConnects) {
  EXPECT_EQ(Connect(Var("PASSWORD")), wxID_OK);
  EXPECT_TRUE(dialog_->messages.empty()) << dialog_->messages.front().text;
  const std::shared_ptr<IDbConnection> connection = dialog_->GetResultConnection();
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->IsConnected());
  QueryResult result;
  wxString error;
  EXPECT_TRUE(connection->Execute("SELECT 1", &result, &error)) << error;
  const DbConnectionInfo info = dialog_->GetResultInfo();
  EXPECT_EQ(info.server, Var("HOST"));
  // The port is formatted back to text because the environment holds it as a string.
  EXPECT_EQ(wxString::Format("%d", static_cast<int>(info.port)), Var("PORT"));
  EXPECT_EQ(info.database, Var("DB"));
}

TEST_P(ConnectServerTest, WrongPasswordShowsTheDriverMessage) {
  // Prefixing keeps the wrong password distinct from the right one while still containing it.
  const wxString wrong = "wrong-" + Var("PASSWORD");
  EXPECT_EQ(Connect(wrong), -1);  // still open when the script ended
  ASSERT_EQ(dialog_->messages.size(), 1u);
  const wxString message = dialog_->messages[0].text;
  EXPECT_FALSE(message.empty());
  // The driver's own reason is expected here, not the generic fallback text.
  EXPECT_NE(message, "Connection failed.");
  EXPECT_EQ(message.Find(wrong), wxNOT_FOUND) << "the message shows the password";
  EXPECT_FALSE(dialog_->GetResultConnection());
}

// Instance names come from the label, for example
// Servers/ConnectServerTest.GoodPasswordConnects/MariaDB.
INSTANTIATE_TEST_SUITE_P(Servers, ConnectServerTest,
                         ::testing::Values(ServerCase{"PostgreSQL", "PG", "PostgreSQL"},
                                           ServerCase{"MariaDB", "MY", "MySQL"}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return info.param.label; });

}  // namespace
