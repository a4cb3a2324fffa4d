#pragma once
// Replacing a file's whole content so that a reader, a failure or a crash
// only ever sees the old file or the complete new one.
//
// The new content goes into a temporary file in the target's folder, which
// one rename puts in place. Where the file system allows it the temporary file
// has no name (O_TMPFILE) until its content is complete, so a crash leaves
// nothing behind; elsewhere it is a hidden file of a fixed pattern, and the
// next replacement of the same target removes those that no live writer holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace platform {

class ReplacingFile {
 public:
  // A target that is a symbolic link is followed to the file it finally
  // names (also when that file does not exist yet), so the link stays.
  explicit ReplacingFile(const std::string& target);
  ~ReplacingFile();  // discards what was not committed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file; false (with LastError) when the target is a
  // folder or its folder does not take the file.
  bool Open();
  bool IsOpen() const { return fd_ >= 0; }
  // Writes every byte or returns false.
  bool Write(const char* data, std::size_t size);
  std::uint64_t BytesWritten() const { return written_; }
  // Asks the system to start putting what was written so far on disk,
  // without waiting, so that Commit's flush of a large file has little left
  // to wait for. Only a hint.
  void StartWriteback();

  enum class CommitResult { Done, WriteFailed, ReplaceFailed };
  // Flushes the content to disk, gives it the target's permissions (0666
  // less the umask for a new file) and renames it over the target. The
  // temporary file is gone afterwards whatever the result.
  CommitResult Commit();
  void Discard();

  // errno of the last failure, 0 when none.
  int LastError() const { return error_; }
  // The file that is replaced, after following links.
  const std::string& TargetPath() const { return target_; }

 private:
  bool CreateNamed();
  bool NameUnnamed(mode_t mode);
  bool Fail();

  std::string target_;
  std::string folder_;
  std::string tempPath_;  // empty while the temporary file has no name
  int fd_ = -1;
  bool unnamed_ = false;
  bool failed_ = false;
  std::uint64_t written_ = 0;
  std::uint64_t writebackFrom_ = 0;
  int error_ = 0;
};

// The path a symbolic link chain ends at: realpath when the final file
// exists, else the links read one by one (at most 40, as the kernel follows).
// A path that is no link is returned as it is.
std::string ResolveFileLinks(const std::string& path);

// The prefix of a temporary file for the target in its folder:
// "." + file name + ".saving-", followed by six letters or digits.
std::string TemporaryFilePrefix(const std::string& targetFileName);

// Removes the temporary files of the pattern above in the target's folder that
// belong to this user and that no live writer holds open.
void RemoveStaleTemporaryFiles(const std::string& target);

// For tests: make every ReplacingFile use named temporary files, as on a file
// system without O_TMPFILE.
void UseNamedTemporaryFilesOnly(bool namedOnly);

}  // namespace platform
