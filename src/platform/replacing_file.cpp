/*
 * Replaces a file's content through a temporary file beside the target that one rename puts in
 * place. Open makes an unnamed O_TMPFILE file, or a hidden randomly named one through CreateNamed
 * when that is refused or the named-only switch is set; Write appends and counts written_. Commit
 * sets the mode, fsyncs, names an unnamed file by a /proc link or a copy, then renames and syncs
 * the folder. The exclusive flock on each temporary file, held until rename or close, is what lets
 * RemoveStaleTemporaryFiles tell abandoned files from live ones.
 */
#include "platform/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

std::atomic<bool> g_namedOnly{false};

constexpr int kMaxLinks = 40;
// RandomSuffix and IsTemporaryName share this length, so the cleaner matches exactly this form.
constexpr std::size_t kSuffixLength = 6;
// Clashing names tried before CreateNamed fails with EEXIST or NameUnnamed falls back to a copy.
constexpr int kNameTries = 100;

// Part before the last slash: "a/b/c" gives "a/b", "/x" gives "/", a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSuffixChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kSuffixLength] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet: the exclusive create still keeps names unique.
    static std::atomic<unsigned> counter{0};
    // The pid separates processes and the counter separates calls within one, so fallback names
    // still differ.
    unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter.fetch_add(1) * 40503u;
    for (unsigned char& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<unsigned char>(seed >> 16);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix.push_back(kChars[b % (sizeof kChars - 1)]);
  return suffix;
}

// Prefix plus exactly kSuffixLength letters or digits: with prefix ".a.saving-",
// ".a.saving-Xy12z9" matches, while a seven-character or dotted suffix does not.
bool IsTemporaryName(const char* name, const std::string& prefix) {
  const std::size_t length = std::strlen(name);
  if (length != prefix.size() + kSuffixLength || prefix.compare(0, prefix.size(), name, prefix.size()) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < length; ++i)
    if (!IsSuffixChar(name[i])) return false;
  return true;
}

// Read without changing it: setting the umask to read it back races with
// files that other threads create meanwhile.
mode_t CurrentUmask() {
  // The Umask line holds the mask in octal, e.g. "Umask:\t0022" gives 022.
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1) {
        std::fclose(status);
        return static_cast<mode_t>(value);
      }
    }
    std::fclose(status);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// An existing regular file keeps all its mode bits, setuid, setgid and sticky included; a new one
// under umask 022 gets 0644.
mode_t ModeFor(const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

// Makes the rename durable in the folder; a folder that cannot be opened is skipped silently.
void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// pread from offset 0 ignores the source's file position; writes go at the destination's current
// position, the start of a fresh file.
bool CopyAll(int from, int to, std::uint64_t size) {
  std::vector<char> buffer(1 << 20);
  std::uint64_t offset = 0;
  while (offset < size) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

std::string ResolveFileLinks(const std::string& path) {
  struct stat info {};
  // Only the last component is checked: a plain file reached through linked folders comes back
  // unchanged.
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  // A link to a file that does not exist yet: follow it by hand.
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    // readlink neither terminates nor reports truncation, so a result that fills the buffer is not
    // used.
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return current;
    const std::string content(link.data(), static_cast<std::size_t>(n));
    // Relative content resolves against the link's own folder: "/d/link" holding "../f" becomes
    // "/d/../f".
    current = content[0] == '/' ? content : FolderOf(current) + "/" + content;
  }
  return current;  // a loop; opening refuses it
}

std::string TemporaryFilePrefix(const std::string& targetFileName) { return "." + targetFileName + ".saving-"; }

void RemoveStaleTemporaryFiles(const std::string& target) {
  const std::string prefix = TemporaryFilePrefix(FileNameOf(target));
  DIR* dir = ::opendir(FolderOf(target).c_str());
  if (!dir) return;
  const int folder = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    // O_NOFOLLOW skips links bearing the pattern, and O_NONBLOCK keeps a FIFO of that name from
    // blocking the open.
    const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // A writer holds its file locked until the rename; a lock we get means
    // the writer is gone. The name must still be the file we locked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(folder, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Checked at each Open; a file already open keeps its kind.
void UseNamedTemporaryFilesOnly(bool namedOnly) { g_namedOnly.store(namedOnly); }

// The folder comes from the resolved path, so the temporary file and the rename stay in the real
// file's folder.
ReplacingFile::ReplacingFile(const std::string& target)
    : target_(ResolveFileLinks(target)), folder_(FolderOf(target_)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

// Latches failed_ so later Write and Commit refuse, and returns false so callers can return it
// directly.
bool ReplacingFile::Fail() {
  error_ = errno;
  failed_ = true;
  return false;
}

bool ReplacingFile::Open() {
  if (fd_ >= 0) return true;
  error_ = 0;
  failed_ = false;
  written_ = 0;
  writebackFrom_ = 0;
  if (target_.empty() || FileNameOf(target_).empty()) {
    error_ = target_.empty() ? ENOENT : EISDIR;
    return false;
  }
  struct stat info {};
  if (::lstat(target_.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      // A link still here after the constructor's resolving, a chain too long to follow or one put
      // in place since, is refused.
      error_ = ELOOP;
      return false;
    }
    // A folder is never replaced: refused before anything is written.
    if (S_ISDIR(info.st_mode)) {
      error_ = EISDIR;
      return false;
    }
  }
  // Each Open clears this target's abandoned named files before adding its own.
  RemoveStaleTemporaryFiles(target_);
  if (!g_namedOnly.load()) {
    const int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      fd_ = fd;
      unnamed_ = true;
      return true;
    }
    // File systems without O_TMPFILE refuse it; the named file below then
    // tells the real reason when there is one.
  }
  return CreateNamed();
}

// EEXIST only means a clashing name and another suffix is tried; any other error stops at once.
bool ReplacingFile::CreateNamed() {
  const std::string prefix = folder_ + "/" + TemporaryFilePrefix(FileNameOf(target_));
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string name = prefix + RandomSuffix();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail();
    }
    // Without locks on this file system the cleaner takes no lock either, so
    // it leaves the file alone.
    ::flock(fd, LOCK_EX);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
      // A cleaner removed it before we held it.
      ::close(fd);
      continue;
    }
    fd_ = fd;
    unnamed_ = false;
    tempPath_ = name;
    return true;
  }
  errno = EEXIST;
  return Fail();
}

// Loops over partial writes and EINTR; a zero return becomes EIO so the loop cannot spin.
bool ReplacingFile::Write(const char* data, std::size_t size) {
  if (fd_ < 0 || failed_) return false;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (n == 0) {
      errno = EIO;
      return Fail();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

void ReplacingFile::StartWriteback() {
  // Only the range since the last call: after 8 MiB and then 12 MiB written, the second call asks
  // for bytes 8 to 12 MiB; the result is ignored.
  if (fd_ < 0 || failed_ || written_ <= writebackFrom_) return;
  ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(written_ - writebackFrom_),
                    SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written_;
}

// linkat through /proc/self/fd with AT_SYMLINK_FOLLOW names the very inode fd_ holds, so
// descriptor and lock stay the same.
bool ReplacingFile::NameUnnamed(mode_t mode) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
  const std::string prefix = folder_ + "/" + TemporaryFilePrefix(FileNameOf(target_));
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string name = prefix + RandomSuffix();
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = name;
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  // No /proc, or the file system refuses the link: copy into a named file.
  const int unnamed = fd_;
  // fd_ is cleared so CreateNamed installs the copy's descriptor; the unnamed one is closed below
  // whatever happens.
  fd_ = -1;
  unnamed_ = false;
  const std::uint64_t size = written_;
  const bool copied =
      CreateNamed() && CopyAll(unnamed, fd_, size) && ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
  if (!copied && error_ == 0) error_ = errno;
  ::close(unnamed);
  return copied;
}

ReplacingFile::CommitResult ReplacingFile::Commit() {
  if (fd_ < 0 || failed_) {
    Discard();
    // Discard leaves failed_ as it was, so the result still tells which step failed.
    return failed_ ? CommitResult::WriteFailed : CommitResult::ReplaceFailed;
  }
  // Read while the target still holds the old file.
  const mode_t mode = ModeFor(target_);
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
    Fail();
    Discard();
    return CommitResult::WriteFailed;
  }
  // The content is complete and on disk before it gets a name.
  if (unnamed_ && !NameUnnamed(mode)) {
    Discard();
    return CommitResult::ReplaceFailed;
  }
  // Renamed while still locked, so a cleaner never takes the name from us.
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    Discard();
    return CommitResult::ReplaceFailed;
  }
  // Cleared so Discard, and the destructor, will not unlink the name that is now the target.
  tempPath_.clear();
  ::close(fd_);
  fd_ = -1;
  SyncFolder(folder_);
  return CommitResult::Done;
}

// Unlinks before closing, so a named temporary file loses its name while still locked; repeated
// calls do nothing more.
void ReplacingFile::Discard() {
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  unnamed_ = false;
}

}  // namespace platform
