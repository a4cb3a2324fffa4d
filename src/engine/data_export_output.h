#pragma once
// Byte output of the data exports: a buffer that either collects the whole
// text in memory or hands it in large chunks to a file that replaces its
// target only once everything was written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

#include "base/utf8_text.h"
#include "platform/replacing_file.h"

// The export's target, replaced whole by Commit (a link is followed to the
// file it names). Until then an existing target stays as it was; what is
// never committed leaves no file.
class ExportFile {
 public:
  explicit ExportFile(const wxString& target);
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // Creates the temporary file; false when the folder does not take it.
  bool Open();
  bool IsOpen() const { return file.IsOpen(); }
  // Writes every byte or returns false.
  bool Write(const char* data, std::size_t size);

  enum class CommitResult { Done, WriteFailed, ReplaceFailed };
  // Flushes the data to disk, gives the file the target's permissions (0666
  // less the umask for a new one) and renames it over the target.
  CommitResult Commit();

 private:
  platform::ReplacingFile file;
};

// Append-only byte buffer. In memory mode everything stays in the buffer;
// in file mode it is written out whenever it fills, and the file is opened
// on the first such write, so small outputs touch the disk only at Finish.
class ExportBuffer {
 public:
  static constexpr std::size_t kChunkBytes = 1u << 20;

  ExportBuffer();  // memory mode
  explicit ExportBuffer(ExportFile* file);
  ExportBuffer(const ExportBuffer&) = delete;
  ExportBuffer& operator=(const ExportBuffer&) = delete;

  // Room for at least n more bytes; the returned pointer is valid until the
  // next call and Commit(end) records what was written.
  char* Reserve(std::size_t n) {
    if (capacity - size < n) MakeRoom(n);
    return data.get() + size;
  }
  void Commit(char* end) { size = static_cast<std::size_t>(end - data.get()); }

  void Append(const char* bytes, std::size_t n);
  void Put(char c) { *Reserve(1) = c; ++size; }
  void AppendUnsigned(std::uint64_t value);

  // File mode: writes what is left; false once any write failed.
  bool Flush();
  // File mode: the file could not be created, or a write failed.
  bool OpenFailed() const { return openFailed; }
  bool WriteFailed() const { return writeFailed; }
  bool Failed() const { return openFailed || writeFailed; }

  // Memory mode: the bytes collected.
  const char* Data() const { return data.get(); }
  std::size_t Size() const { return size; }

 private:
  void MakeRoom(std::size_t n);
  void Grow(std::size_t minimum);

  ExportFile* file = nullptr;
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;
  bool openFailed = false;
  bool writeFailed = false;
};
