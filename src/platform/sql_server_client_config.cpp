/*
 * Answers SQL Server client lookups either from an INI-style text file that is read and parsed
 * anew on every call or from in-memory tables. File lookups go through LookupFile, which reads the
 * whole text and hands it to FindClientConfigEntry with a fixed section name; the table version
 * scans its maps with the same ASCII case folding. CurrentSqlServerClientConfig returns the object
 * in an atomic pointer, or else a static file-backed one whose path is taken from the environment
 * on first use.
 */
#include "platform/sql_server_client_config.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

// Strips spaces, tabs, CR and LF from both ends, so CRLF lines parse like LF ones; an all-blank
// string becomes empty.
std::string TrimAscii(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

// Folds only ASCII A-Z; other bytes, UTF-8 sequences included, must match exactly.
bool EqualsAsciiNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool EqualsNoCase(const wxString& a, const wxString& b) {
  return EqualsAsciiNoCase(std::string(a.utf8_str()), std::string(b.utf8_str()));
}

bool ReadFileText(const wxString& path, std::string* text) {
  if (path.empty()) return false;
  std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

bool LookupFile(const wxString& path, const char* section, const wxString& key, wxString* value) {
  std::string text;
  if (!ReadFileText(path, &text)) return false;
  std::string found;
  if (!FindClientConfigEntry(text, section, std::string(key.utf8_str()), &found)) return false;
  if (value) *value = wxString::FromUTF8(found.data(), found.size());
  return true;
}

// A linear scan, because the map orders keys case-sensitively and cannot find a case-folded key;
// when two keys differ only in case, the first in map order wins.
bool LookupMap(const std::map<wxString, wxString>& map, const wxString& key, wxString* value) {
  for (const auto& [name, stored] : map) {
    if (EqualsNoCase(name, key)) {
      if (value) *value = wxString(stored).Trim(true).Trim(false);
      return true;
    }
  }
  return false;
}

std::atomic<const SqlServerClientConfig*> g_installed{nullptr};

}  // namespace

bool FindClientConfigEntry(const std::string& fileText, const std::string& section, const std::string& key,
                           std::string* value) {
  std::istringstream lines(fileText);
  std::string line;
  std::string current;
  bool found = false;
  const std::string wantedKey = TrimAscii(key);
  while (std::getline(lines, line)) {
    const std::string t = TrimAscii(line);
    // Comments are recognised only at the start of a line, so "a = b ; c" yields the value "b ;
    // c".
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      // A header without ']' clears the section, so its entries, like those before any header,
      // belong to no named section.
      current = close == std::string::npos ? std::string() : TrimAscii(t.substr(1, close - 1));
      continue;
    }
    if (!EqualsAsciiNoCase(current, section)) continue;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (!EqualsAsciiNoCase(TrimAscii(t.substr(0, eq)), wantedKey)) continue;
    // Scanning goes on after a match so a later entry overwrites an earlier one; an entry with
    // nothing after '=' still counts as found, with an empty value.
    if (value) *value = TrimAscii(t.substr(eq + 1));
    found = true;
  }
  return found;
}

FileSqlServerClientConfig::FileSqlServerClientConfig() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // XDG_CONFIG_HOME counts only when absolute; with neither it nor HOME usable, path_ stays empty
  // and every lookup fails, giving no aliases and the default browser port.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  }
  if (!base.empty()) path_ = wxString::FromUTF8(base + "/Quorvels/sqlserver-client.conf");
}

bool FileSqlServerClientConfig::FindAlias(const wxString& alias, wxString* value) const {
  wxString found;
  // An alias present with an empty value is reported as unknown, unlike an instance.
  if (!LookupFile(path_, "aliases", alias, &found) || found.empty()) return false;
  if (value) *value = found;
  return true;
}

bool FileSqlServerClientConfig::FindInstancePort(const wxString& instance, wxString* portText) const {
  return LookupFile(path_, "instances", instance, portText);
}

wxString FileSqlServerClientConfig::ComputerName() const {
  char name[256] = {};
  // The zeroed buffer and a size one short of it keep a terminating NUL even if the name is cut
  // off.
  if (gethostname(name, sizeof(name) - 1) != 0) return wxString();
  return wxString::FromUTF8(name);
}

uint16_t FileSqlServerClientConfig::BrowserPort() const {
  wxString text;
  if (!LookupFile(path_, "browser", "port", &text)) return kDefaultSqlBrowserPort;
  const std::string s(text.utf8_str());
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole trimmed text must be a number from 1 to 65535: "1500" gives 1500, while "0",
  // "70000", "15x" or an empty value give kDefaultSqlBrowserPort.
  if (ec != std::errc() || end != s.data() + s.size() || value < 1 || value > 65535) return kDefaultSqlBrowserPort;
  return static_cast<uint16_t>(value);
}

bool FixedSqlServerClientConfig::FindAlias(const wxString& alias, wxString* value) const {
  wxString found;
  if (!LookupMap(aliases, alias, &found) || found.empty()) return false;
  if (value) *value = found;
  return true;
}

bool FixedSqlServerClientConfig::FindInstancePort(const wxString& instance, wxString* portText) const {
  return LookupMap(instances, instance, portText);
}

const SqlServerClientConfig& CurrentSqlServerClientConfig() {
  static const FileSqlServerClientConfig fileConfig;
  const SqlServerClientConfig* installed = g_installed.load();
  return installed ? *installed : fileConfig;
}

const SqlServerClientConfig* InstallSqlServerClientConfig(const SqlServerClientConfig* config) {
  return g_installed.exchange(config);
}

}  // namespace platform
