/*
 * Resolves SQL Server server text to a host and a TCP port, using small text parsers and one
 * network query. Text is trimmed, then split at its last comma or colon for a port and at its
 * first backslash for an instance. An alias value from the client configuration is split into
 * protocol, host and port fields. For a named instance, QuerySqlBrowser first tries the local
 * configuration when the host is this computer, then sends one UDP datagram to the Browser port
 * and reads a single reply within kBrowserTimeoutMs. Failures return false with the error set
 * through SetError, and outputs are reset to empty or 0 first.
 */
#include "db/sqlserver/sqlserver_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_fold.h"
#include "platform/sql_server_client_config.h"

namespace {

// Bounds both the socket time-out options and the poll loop: 2000 gives tv_sec 2 and tv_usec 0.
constexpr int kBrowserTimeoutMs = 2000;
constexpr size_t kBrowserReplyMax = 4095;

wxString Trimmed(const wxString& text) {
  wxString t(text);
  t.Trim(true).Trim(false);
  return t;
}

// A whole base-10 number from 1 to 65535, nothing else.
bool ParseWholePort(const wxString& text, int32_t* port) {
  const wxString t = Trimmed(text);
  // Five characters at most keeps the running value below 100000, so the int32 cannot overflow.
  // "08080" gives 8080, while "+80", "80 0" and "123456" are rejected.
  if (t.empty() || t.length() > 5) return false;
  int32_t value = 0;
  for (wxUniChar c : t) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<int32_t>(c.GetValue() - '0');
  }
  // "0" and "70000" are rejected here after parsing.
  if (value < 1 || value > 65535) return false;
  if (port) *port = value;
  return true;
}

// "db01.corp.local" gives "db01", text without a dot comes back whole, and ".x" gives an empty
// string.
wxString BeforeFirstDot(const wxString& text) {
  const int dot = text.Find('.');
  return dot == wxNOT_FOUND ? text : text.Left(static_cast<size_t>(dot));
}

// Splits an alias value at "," ; a "," right after a backslash is kept (the
// backslash dropped).
std::vector<wxString> SplitAliasFields(const wxString& value) {
  // The last field is always pushed, even when empty: "a," gives "a" and "", and "x\,y,z" gives
  // "x,y" and "z". A backslash not followed by a comma is kept as text.
  std::vector<wxString> fields;
  wxString current;
  for (size_t i = 0; i < value.length(); ++i) {
    const wxUniChar c = value[i];
    if (c == '\\' && i + 1 < value.length() && value[i + 1] == ',') {
      current += ',';
      ++i;
    } else if (c == ',') {
      fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  fields.push_back(current);
  return fields;
}

bool SetError(wxString* error, const wxString& text) {
  if (error) *error = text;
  return false;
}

class UdpSocket {
 public:
  // fd_ is -1 when socket() fails; callers check fd() before use, and the destructor closes only a
  // valid descriptor.
  UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {}
  ~UdpSocket() {
    if (fd_ >= 0) close(fd_);
  }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool ResolveIpv4(const std::string& host, in_addr* address) {
  // A numeric IPv4 literal is taken without any name lookup; otherwise getaddrinfo is limited to
  // AF_INET and the first IPv4 entry wins.
  if (inet_pton(AF_INET, host.c_str(), address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
  bool found = false;
  for (addrinfo* it = list; it; it = it->ai_next) {
    if (it->ai_family == AF_INET && it->ai_addr) {
      *address = reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr;
      found = true;
      break;
    }
  }
  freeaddrinfo(list);
  return found;
}

}  // namespace

wxString NormalizeLocalServerName(const wxString& name) {
  const wxString t = Trimmed(name);
  if (t.empty() || t == "." || DbEqualsNoCase(t, "(local)")) return "localhost";
  return t;
}

void SplitHostPort(const wxString& input, wxString* host, int32_t* port) {
  const wxString t = Trimmed(input);
  // The later of the last comma and the last colon is taken as the separator. "srv:1,1433" gives
  // host "srv:1" and port 1433. "srv,abc" has no valid port after the comma, so it gives host
  // "srv,abc" and port 0.
  const int comma = t.Find(',', true);
  const int colon = t.Find(':', true);
  const int sep = comma > colon ? comma : colon;
  int32_t value = 0;
  if (sep != wxNOT_FOUND && ParseWholePort(t.Mid(static_cast<size_t>(sep) + 1), &value)) {
    if (host) *host = Trimmed(t.Left(static_cast<size_t>(sep)));
    if (port) *port = value;
    return;
  }
  if (host) *host = t;
  if (port) *port = 0;
}

// The port is removed before the instance is split off. "srv\SQLEXP,1500" gives host "srv",
// instance "SQLEXP" and port 1500, and "\X" gives host "localhost" with instance "X".
void ParseSqlServerInput(const wxString& input, wxString* host, wxString* instance, int32_t* port) {
  if (host) host->clear();
  if (instance) instance->clear();
  if (port) *port = 0;
  wxString hostText;
  int32_t parsedPort = 0;
  SplitHostPort(input, &hostText, &parsedPort);
  wxString instanceText;
  const int slash = hostText.Find('\\');
  if (slash != wxNOT_FOUND) {
    instanceText = Trimmed(hostText.Mid(static_cast<size_t>(slash) + 1));
    hostText = Trimmed(hostText.Left(static_cast<size_t>(slash)));
  }
  if (host) *host = NormalizeLocalServerName(hostText);
  if (instance) *instance = instanceText;
  if (port) *port = parsedPort;
}

bool IsLocalServerHost(const wxString& host) {
  return IsLocalServerHost(host, platform::CurrentSqlServerClientConfig());
}

bool IsLocalServerHost(const wxString& host, const platform::SqlServerClientConfig& config) {
  // After loopback names, the host matches this computer either fully or by the part before the
  // first dot, ignoring case: "DB01.corp" against a computer name "db01" is local. An empty
  // computer name makes only the loopback names local.
  const wxString n = Trimmed(NormalizeLocalServerName(host));
  if (n.empty() || n == "." || DbEqualsNoCase(n, "(local)") || DbEqualsNoCase(n, "localhost") || n == "127.0.0.1" ||
      n == "::1") {
    return true;
  }
  const wxString c = Trimmed(config.ComputerName());
  if (c.empty()) return false;
  if (DbEqualsNoCase(c, n)) return true;
  const wxString nShort = BeforeFirstDot(n);
  const wxString cShort = BeforeFirstDot(c);
  return !nShort.empty() && !cShort.empty() && DbEqualsNoCase(nShort, cShort);
}

bool ParseTcpPortText(const wxString& text, int32_t* port) {
  if (port) *port = 0;
  const wxString t = Trimmed(text);
  size_t i = 0;
  while (i < t.length() && !(t[i] >= '0' && t[i] <= '9')) ++i;
  int64_t value = 0;
  size_t digits = 0;
  for (; i < t.length() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
    // Growth stops once the value passes 65535, so long runs cannot overflow: "99999999" stops at
    // 99999 and is rejected, and so is "0".
    if (value <= 65535) value = value * 10 + (t[i].GetValue() - '0');
  }
  if (digits == 0 || value < 1 || value > 65535) return false;
  if (port) *port = static_cast<int32_t>(value);
  return true;
}

bool LookupSqlServerAlias(const wxString& alias, wxString* host, int32_t* port, wxString* error) {
  return LookupSqlServerAlias(alias, host, port, error, platform::CurrentSqlServerClientConfig());
}

bool LookupSqlServerAlias(const wxString& alias, wxString* host, int32_t* port, wxString* error,
                          const platform::SqlServerClientConfig& config) {
  if (host) host->clear();
  if (port) *port = 0;
  wxString value;
  // False only when no entry exists or its value is blank. A found entry returns true even with
  // the error set, so the caller must check the error to tell success from a rejected alias.
  if (!config.FindAlias(alias, &value)) return false;
  value = Trimmed(value);
  if (value.empty()) return false;
  const std::vector<wxString> fields = SplitAliasFields(value);
  if (fields.empty()) return false;
  // The protocol field is compared upper-cased. "DBMSSOCN,srv,1433" gives host "srv" and port
  // 1433.
  const wxString protocol = Trimmed(fields[0]).Upper();
  if (protocol != "DBMSSOCN") {
    if (error) {
      *error = "SQL Server alias '" + alias + "' is configured as " + protocol + " (" + value +
               ").\nThe FreeTDS driver uses TCP/IP. Change the alias to TCP/IP or enter the real server as host,port.";
    }
    return true;
  }
  if (fields.size() < 2 || Trimmed(fields[1]).empty()) {
    if (error) *error = "SQL Server TCP alias '" + alias + "' has an invalid registry value: " + value;
    return true;
  }
  if (host) *host = Trimmed(fields[1]);
  int32_t aliasPort = 0;
  // The port field is optional, and an invalid one leaves the port at 0 without an error while the
  // host is still set.
  if (fields.size() >= 3 && ParseWholePort(fields[2], &aliasPort) && port) *port = aliasPort;
  return true;
}

bool ResolveSqlServerInstance(const wxString& instance, int32_t* port, wxString* error) {
  return ResolveSqlServerInstance(instance, port, error, platform::CurrentSqlServerClientConfig());
}

bool ResolveSqlServerInstance(const wxString& instance, int32_t* port, wxString* error,
                              const platform::SqlServerClientConfig& config) {
  if (port) *port = 0;
  const wxString name = Trimmed(instance);
  if (name.empty()) return SetError(error, "Invalid SQL Server instance name.");
  wxString portText;
  if (!config.FindInstancePort(name, &portText)) {
    return SetError(error, "SQL Server instance '" + name + "' was not found in the local registry.");
  }
  // ParseTcpPortText zeroes the port itself, so a failure here leaves 0.
  if (!ParseTcpPortText(portText, port)) {
    return SetError(error, "SQL Server instance '" + name +
                               "' was found in the local registry, but no TCP port is configured under "
                               "SuperSocketNetLib\\Tcp.");
  }
  return true;
}

bool FindBrowserTcpPort(const wxString& replyData, wxString* portText) {
  // Name/value pairs separated by ";"; ";;" ends one instance's entry.
  std::vector<wxString> tokens;
  wxString current;
  // The text is cut at every ";". Empty tokens are skipped, which consumes the ";;" separators,
  // and the rest are read as name/value pairs: "ServerName;S;InstanceName;X;tcp;1500;;" yields
  // "1500".
  for (wxUniChar c : replyData) {
    if (c == ';') {
      tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  tokens.push_back(current);
  size_t i = 0;
  while (i < tokens.size()) {
    if (tokens[i].empty()) {
      ++i;
      continue;
    }
    // A name with no value after it ends the search.
    if (i + 1 >= tokens.size()) break;
    if (DbEqualsNoCase(Trimmed(tokens[i]), "tcp")) {
      if (portText) *portText = Trimmed(tokens[i + 1]);
      return true;
    }
    i += 2;
  }
  return false;
}

bool QuerySqlBrowser(const wxString& host, const wxString& instance, int32_t* port, wxString* error) {
  return QuerySqlBrowser(host, instance, port, error, platform::CurrentSqlServerClientConfig());
}

bool QuerySqlBrowser(const wxString& host, const wxString& instance, int32_t* port, wxString* error,
                     const platform::SqlServerClientConfig& config) {
  if (port) *port = 0;
  const wxString h = NormalizeLocalServerName(host);
  const wxString name = Trimmed(instance);
  if (name.empty()) return SetError(error, "Invalid SQL Server instance name.");

  wxString registryError;
  // A local lookup that fails keeps its text in registryError, which fail then puts in front of
  // every later network failure. A remote host goes straight to the Browser.
  if (IsLocalServerHost(h, config)) {
    if (ResolveSqlServerInstance(name, port, &registryError, config)) return true;
  }
  auto fail = [&](const wxString& text) {
    return SetError(error, registryError.empty() ? text : registryError + " " + text);
  };

  in_addr address{};
  // Only IPv4 is tried, to match the AF_INET socket below.
  if (!ResolveIpv4(std::string(h.utf8_str()), &address)) {
    return fail("Cannot resolve host '" + h + "' for SQL Browser.");
  }
  UdpSocket sock;
  // Reported without registryError, unlike the other network failures.
  if (sock.fd() < 0) return SetError(error, "Cannot create UDP socket for SQL Browser.");
  timeval tv{};
  tv.tv_sec = kBrowserTimeoutMs / 1000;
  tv.tv_usec = (kBrowserTimeoutMs % 1000) * 1000;
  // Return values are ignored; the poll loop below bounds the wait on its own.
  setsockopt(sock.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(sock.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(config.BrowserPort());
  target.sin_addr = address;
  // A connected datagram socket only takes replies from the host we asked.
  const wxString queryFailed = "Cannot query SQL Browser for instance '" + h + "\\" + name + "'.";
  if (connect(sock.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) return fail(queryFailed);

  const std::string nameUtf8(name.utf8_str());
  // The request is the byte 0x04 followed by the instance name in UTF-8, with no terminator.
  std::string request(1, '\x04');
  request += nameUtf8;
  const ssize_t sent = send(sock.fd(), request.data(), request.size(), MSG_NOSIGNAL);
  // A short send counts as a failure, and MSG_NOSIGNAL keeps a send error from raising SIGPIPE.
  if (sent != static_cast<ssize_t>(request.size())) return fail(queryFailed);

  const wxString noAnswer = "Cannot resolve SQL Server instance '" + h + "\\" + name +
                            "'. Check SQL Server Browser service or specify host,port.";
  // Zero-filled and one byte larger than any recv, so the reply is always followed by a zero byte.
  std::vector<char> buffer(kBrowserReplyMax + 1, 0);
  // poll bounds the wait even if the socket time-out option is ignored.
  pollfd pfd{sock.fd(), POLLIN, 0};
  // The deadline is absolute, so a poll retried after EINTR waits only for the time left: after
  // 700 ms, about 1300 ms remain.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBrowserTimeoutMs);
  ssize_t received = -1;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    const int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A time-out (0) or a real error leaves received at -1.
    if (ready <= 0) break;
    // Exactly one datagram is read; nothing is done with any later replies.
    received = recv(sock.fd(), buffer.data(), kBrowserReplyMax, 0);
    break;
  }
  if (received <= 0) return fail(noAnswer);

  wxString data;
  // The reply is used only when its first byte is 0x05 and it has more than 3 bytes. Bytes 1 and 2
  // give a little-endian length, clamped to what arrived: a length of 300 with 103 bytes received
  // uses 100 bytes. Any other reply leaves data empty, which ends in the "did not return TCP port"
  // error.
  if (received > 3 && static_cast<unsigned char>(buffer[0]) == 0x05) {
    size_t length = static_cast<unsigned char>(buffer[1]) | (static_cast<size_t>(static_cast<unsigned char>(buffer[2])) << 8);
    const size_t available = static_cast<size_t>(received) - 3;
    if (length > available) length = available;
    data = wxString::FromUTF8(buffer.data() + 3, length);
  }
  wxString portText;
  if (!FindBrowserTcpPort(data, &portText)) {
    return fail("SQL Browser did not return TCP port for instance '" + h + "\\" + name + "'. Specify host,port.");
  }
  int32_t value = 0;
  // Unlike the local configuration path, the Browser's port text must be a whole number from 1 to
  // 65535 with nothing else in it.
  if (!ParseWholePort(portText, &value)) {
    return fail("SQL Browser returned invalid TCP port for instance '" + h + "\\" + name + "'.");
  }
  if (port) *port = value;
  return true;
}
