/*
 * Tests the SQL Server client configuration. FileSqlServerClientConfig reads a file of bracketed
 * sections and key=value lines, and the scoped and current pair switches which configuration the
 * process uses. The fixture makes a fresh folder for each test with mkdtemp and points path_ at a
 * file inside it, which Write fills. TearDown removes the file before the folder, since rmdir
 * removes only an empty folder.
 */
#include "platform/sql_server_client_config.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class ClientConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (std::filesystem::temp_directory_path() / "quorvels_sqlcfg_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    path_ = dir_ + "/sqlserver-client.conf";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  std::string dir_, path_;
};

TEST_F(ClientConfigFileTest, ReadsAliasesInstancesAndBrowserPort) {
  // The text mixes CRLF and LF endings, comment lines starting with # and ;, a key with an empty
  // value, and section names in different case. Lookups ignore case in keys, treat an empty value
  // as absent and search only their own section.
  Write("# client aliases\n"
        "[Aliases]\r\n"
        "Reports = DBMSSOCN,db.example.com,1500\r\n"
        "  ; comment\n"
        "Empty =\n"
        "[instances]\n"
        "SQLEXPRESS=49152, 49153\n"
        "[browser]\n"
        "port = 11434\n");
  platform::FileSqlServerClientConfig config(wxString::FromUTF8(path_));
  wxString value;
  EXPECT_TRUE(config.FindAlias("reports", &value));
  EXPECT_EQ(value, "DBMSSOCN,db.example.com,1500");
  EXPECT_FALSE(config.FindAlias("Empty", &value));
  EXPECT_FALSE(config.FindAlias("SQLEXPRESS", &value));  // other section
  EXPECT_TRUE(config.FindInstancePort("sqlexpress", &value));
  EXPECT_EQ(value, "49152, 49153");
  EXPECT_FALSE(config.FindInstancePort("Reports", &value));
  EXPECT_EQ(config.BrowserPort(), 11434);
}

TEST_F(ClientConfigFileTest, MissingFileOrBadPortFallsBack) {
  platform::FileSqlServerClientConfig missing(wxString::FromUTF8(path_));
  wxString value;
  EXPECT_FALSE(missing.FindAlias("x", &value));
  EXPECT_FALSE(missing.FindInstancePort("x", &value));
  EXPECT_EQ(missing.BrowserPort(), platform::kDefaultSqlBrowserPort);
  Write("[browser]\nport=70000\n");
  // A port of 70000 does not fit in 16 bits, so BrowserPort falls back to the default, just as it
  // does when the file is missing.
  EXPECT_EQ(missing.BrowserPort(), platform::kDefaultSqlBrowserPort);
}

TEST(ClientConfig, DefaultFileFollowsXdgAndInstallRestores) {
  // XDG_CONFIG_HOME is saved and afterwards restored, or unset if it was unset, so the change does
  // not reach later tests in the same process.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(platform::FileSqlServerClientConfig().Path(), "/tmp/xdg-test/Quorvels/sqlserver-client.conf");
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");

  platform::FixedSqlServerClientConfig fixed;
  fixed.browserPort = 4242;
  {
    // While scoped lives, CurrentSqlServerClientConfig returns the fixed object. Once scoped is
    // destroyed, the current configuration is another object again.
    platform::ScopedSqlServerClientConfig scoped(fixed);
    EXPECT_EQ(platform::CurrentSqlServerClientConfig().BrowserPort(), 4242);
  }
  EXPECT_NE(&platform::CurrentSqlServerClientConfig(), &fixed);
}

}  // namespace
