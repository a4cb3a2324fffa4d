#include "engine/data_export_output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

}  // namespace

ExportFile::ExportFile(const wxString& target) {
  const wxCharBuffer bytes = target.fn_str();
  targetPath = bytes.data() ? std::string(bytes.data()) : std::string();
  // Overwriting through a symbolic link replaces the file it points to, not
  // the link itself.
  struct stat link {};
  if (!targetPath.empty() && ::lstat(targetPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(targetPath.c_str(), nullptr)) {
      targetPath = real;
      std::free(real);
    }
  }
}

ExportFile::~ExportFile() { Discard(); }

bool ExportFile::Open() {
  if (fd >= 0) return true;
  if (targetPath.empty()) return false;
  const std::string name = FileNameOf(targetPath);
  if (name.empty()) return false;
  std::string pattern = FolderOf(targetPath) + "/." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  tempPath = buffer.data();
  return true;
}

bool ExportFile::Write(const char* bytes, std::size_t size) {
  if (fd < 0) return false;
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

ExportFile::CommitResult ExportFile::Commit() {
  if (fd < 0) return CommitResult::ReplaceFailed;
  struct stat old {};
  mode_t mode;
  if (::stat(targetPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool synced = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  fd = -1;
  if (!synced || !closed) {
    Discard();
    return CommitResult::WriteFailed;
  }
  if (::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
    Discard();
    return CommitResult::ReplaceFailed;
  }
  tempPath.clear();
  // Make the rename itself durable.
  const int dir = ::open(FolderOf(targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return CommitResult::Done;
}

void ExportFile::Discard() {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  if (!tempPath.empty()) {
    ::unlink(tempPath.c_str());
    tempPath.clear();
  }
}

ExportBuffer::ExportBuffer() { Grow(64 * 1024); }

ExportBuffer::ExportBuffer(ExportFile* file_) : file(file_) { Grow(kChunkBytes); }

void ExportBuffer::Grow(std::size_t minimum) {
  std::size_t next = std::max<std::size_t>(capacity * 2, minimum);
  std::unique_ptr<char[]> bigger(new char[next]);
  if (size) std::memcpy(bigger.get(), data.get(), size);
  data = std::move(bigger);
  capacity = next;
}

void ExportBuffer::MakeRoom(std::size_t n) {
  if (file && size > 0) {
    Flush();
    if (capacity - size >= n) return;
  }
  Grow(size + n);
}

bool ExportBuffer::Flush() {
  if (!file) return true;
  if (size > 0 && !Failed()) {
    if (!file->IsOpen() && !file->Open()) {
      openFailed = true;
    } else if (!file->Write(data.get(), size)) {
      writeFailed = true;
    }
  }
  // After a failure the rest is dropped: the caller reports it and the
  // temporary file goes.
  size = 0;
  return !Failed();
}

void ExportBuffer::Append(const char* bytes, std::size_t n) {
  std::memcpy(Reserve(n), bytes, n);
  size += n;
}

void ExportBuffer::AppendUnsigned(std::uint64_t value) {
  char* p = Reserve(24);
  Commit(std::to_chars(p, p + 24, value).ptr);
}
