/*
 * Appends time-stamped debug lines to a log file while a process-wide atomic switch is on. The
 * file sits in the executable's folder, unless a test folder is set; that folder is found once
 * through /proc/self/exe and cached. One mutex guards the test folder and serialises this
 * process's appends. Each DebugLog call formats its line before taking the lock, then opens the
 * file for appending, writes the line and closes it, so no descriptor stays open between calls.
 */
#include "base/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kLogFileName = "Quorvels_debug.log";

std::atomic<bool> g_enabled{false};

// Guards the test folder and keeps lines of this process whole even when a
// write comes back short.
std::mutex g_mutex;
std::string g_test_folder;  // UTF-8; empty: the executable's folder

std::string ExecutablePath() {
  char buffer[4096];
  // readlink adds no terminating NUL. A result that fills the buffer may be cut short, so it
  // counts as failure, and the empty path leads to the folder ".".
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

std::string FolderOfExecutable() {
  // Computed on the first call only; a function-local static is initialised once even when several
  // threads make the first call together.
  static const std::string folder =
      DebugLogFolderForExecutable(wxString::FromUTF8(ExecutablePath())).utf8_string();
  return folder;
}

// Reads g_test_folder, so the caller must hold g_mutex. A folder "/" gives "/Quorvels_debug.log",
// not a doubled slash.
std::string LogPathLocked() {
  const std::string folder = g_test_folder.empty() ? FolderOfExecutable() : g_test_folder;
  if (!folder.empty() && folder.back() == '/') return folder + kLogFileName;
  return folder + "/" + kLogFileName;
}

}  // namespace

void SetDebugLogEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

bool IsDebugLogEnabled() { return g_enabled.load(std::memory_order_relaxed); }

wxString DebugLogFolderForExecutable(const wxString& executablePath) {
  const size_t slash = executablePath.find_last_of('/');
  if (slash == wxString::npos) return ".";
  if (slash == 0) return "/";
  return executablePath.substr(0, slash);
}

wxString DebugLogFilePath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return wxString::FromUTF8(LogPathLocked());
}

void SetDebugLogFolderForTesting(const wxString& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_test_folder = folder.utf8_string();
}

std::string FormatDebugLogLine(std::time_t when, const wxString& text) {
  std::tm local{};
  // If the conversion fails, the zeroed fields give the stamp "1900-01-00 00:00:00".
  if (!::localtime_r(&when, &local)) local = std::tm{};
  char stamp[64];
  // Integers only: nothing here follows LC_NUMERIC.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = stamp;
  line += text.utf8_string();
  line += "\r\n";
  return line;
}

void DebugLog(const wxString& text) {
  if (!IsDebugLogEnabled()) return;
  try {
    const std::string line = FormatDebugLogLine(std::time(nullptr), text);
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string path = LogPathLocked();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // One write for the whole line; O_APPEND places it at the end even when
    // another process appends too.
    size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    ::close(fd);
  } catch (...) {
    // The log never fails its caller.
  }
}
