/*
 * Implements the export byte path: ExportFile forwards to a platform ReplacingFile built from the
 * target's local file name, and ExportBuffer grows by doubling in memory mode or, in file mode,
 * writes its pending bytes to the file before growing.
 */
#include "engine/data_export_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

std::string LocalPath(const wxString& target) {
  const wxCharBuffer bytes = target.fn_str();
  // A target that does not convert to a local file name gives an empty path.
  return bytes.data() ? std::string(bytes.data()) : std::string();
}

}  // namespace

ExportFile::ExportFile(const wxString& target) : file(LocalPath(target)) {}

ExportFile::~ExportFile() = default;

bool ExportFile::Open() { return file.IsOpen() || file.Open(); }

bool ExportFile::Write(const char* bytes, std::size_t size) { return file.Write(bytes, size); }

ExportFile::CommitResult ExportFile::Commit() {
  switch (file.Commit()) {
    case platform::ReplacingFile::CommitResult::Done: return CommitResult::Done;
    case platform::ReplacingFile::CommitResult::WriteFailed: return CommitResult::WriteFailed;
    case platform::ReplacingFile::CommitResult::ReplaceFailed: break;
  }
  return CommitResult::ReplaceFailed;
}

ExportBuffer::ExportBuffer() { Grow(64 * 1024); }

ExportBuffer::ExportBuffer(ExportFile* file_) : file(file_) { Grow(kChunkBytes); }

void ExportBuffer::Grow(std::size_t minimum) {
  // Doubling keeps appends amortized linear; the first call sets 64 KiB in memory mode or 1 MiB in
  // file mode.
  std::size_t next = std::max<std::size_t>(capacity * 2, minimum);
  std::unique_ptr<char[]> bigger(new char[next]);
  if (size) std::memcpy(bigger.get(), data.get(), size);
  data = std::move(bigger);
  capacity = next;
}

void ExportBuffer::MakeRoom(std::size_t n) {
  // In file mode pending bytes are written first, and the buffer grows only when even an emptied
  // one cannot take n bytes.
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
  // 24 bytes exceed the 20 digits of the largest 64-bit value.
  char* p = Reserve(24);
  Commit(std::to_chars(p, p + 24, value).ptr);
}
