#pragma once
// The SQL Server client configuration of this computer: client aliases, the
// TCP ports of local named instances and the SQL Server Browser port. On
// Windows these live in the registry; here they come from a settings file of
// the program.

#include <cstdint>
#include <map>

#include <wx/string.h>

namespace platform {

inline constexpr uint16_t kDefaultSqlBrowserPort = 1434;

class SqlServerClientConfig {
 public:
  virtual ~SqlServerClientConfig() = default;
  // The stored value of a client alias, e.g. "DBMSSOCN,db.example.com,1433",
  // trimmed; false when the alias is unknown or its value is empty. Alias
  // names are matched ignoring ASCII letter case.
  virtual bool FindAlias(const wxString& alias, wxString* value) const = 0;
  // The TCP port text of a named instance of this computer (e.g. "1500" or
  // "49152,49153"), trimmed; false when the instance is unknown. An instance
  // known with an empty port text gives true and an empty text.
  virtual bool FindInstancePort(const wxString& instance, wxString* portText) const = 0;
  // The name of this computer; empty when unknown.
  virtual wxString ComputerName() const = 0;
  // UDP port of the SQL Server Browser service.
  virtual uint16_t BrowserPort() const = 0;
};

// Reads the settings file on every lookup (no state between calls). Format:
//   [aliases]            name = DBMSSOCN,host[,port]
//   [instances]          NAME = port text
//   [browser]            port = 1434
// Lines starting with "#" or ";" are comments. A missing or unreadable file
// means no aliases and no local instances.
class FileSqlServerClientConfig final : public SqlServerClientConfig {
 public:
  // The default file: $XDG_CONFIG_HOME/Quorvels/sqlserver-client.conf, or
  // ~/.config/Quorvels/sqlserver-client.conf.
  FileSqlServerClientConfig();
  explicit FileSqlServerClientConfig(wxString path) : path_(std::move(path)) {}

  const wxString& Path() const { return path_; }

  bool FindAlias(const wxString& alias, wxString* value) const override;
  bool FindInstancePort(const wxString& instance, wxString* portText) const override;
  wxString ComputerName() const override;
  uint16_t BrowserPort() const override;

 private:
  wxString path_;
};

// Test double: fixed tables. Keys are matched ignoring ASCII letter case.
class FixedSqlServerClientConfig final : public SqlServerClientConfig {
 public:
  std::map<wxString, wxString> aliases;
  std::map<wxString, wxString> instances;
  wxString computerName;
  uint16_t browserPort = kDefaultSqlBrowserPort;

  bool FindAlias(const wxString& alias, wxString* value) const override;
  bool FindInstancePort(const wxString& instance, wxString* portText) const override;
  wxString ComputerName() const override { return computerName; }
  uint16_t BrowserPort() const override { return browserPort; }
};

// The configuration in use: the installed one, else the default file.
const SqlServerClientConfig& CurrentSqlServerClientConfig();

// Installs a configuration (not owned; null restores the default file) and
// returns the previously installed one. Meant for tests; install before
// connecting from other threads.
const SqlServerClientConfig* InstallSqlServerClientConfig(const SqlServerClientConfig* config);

class ScopedSqlServerClientConfig {
 public:
  explicit ScopedSqlServerClientConfig(const SqlServerClientConfig& config)
      : previous_(InstallSqlServerClientConfig(&config)) {}
  ~ScopedSqlServerClientConfig() { InstallSqlServerClientConfig(previous_); }
  ScopedSqlServerClientConfig(const ScopedSqlServerClientConfig&) = delete;
  ScopedSqlServerClientConfig& operator=(const ScopedSqlServerClientConfig&) = delete;

 private:
  const SqlServerClientConfig* previous_;
};

// Parses the settings-file text: the value of `key` in `section` (both
// matched ignoring ASCII case; the last entry wins), trimmed. False when absent.
bool FindClientConfigEntry(const std::string& fileText, const std::string& section, const std::string& key,
                           std::string* value);

}  // namespace platform
