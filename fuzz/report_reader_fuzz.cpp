// A report file from anywhere: loading it never crashes, and a loaded report
// saved and opened again saves to the same bytes (nothing is lost or changed
// by a second round).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "model/quorvel.h"
#include "model/report_writer.h"
#include "support/fuzz_toolkit.h"

namespace {

std::string scratchPath;

void RemoveScratch() { std::remove(scratchPath.c_str()); }

bool WriteScratch(const std::string& bytes) {
  std::FILE* file = std::fopen(scratchPath.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// Loads the bytes through the program's own file path; the saved form, or
// false when the file was refused.
bool LoadAndSerialize(const std::string& bytes, std::string* saved) {
  if (!WriteScratch(bytes)) fuzzsupport::Fail("cannot write " + scratchPath);
  Quorvel report("fuzz");
  const std::int32_t status = report.LoadFromFile(wxString::FromUTF8(scratchPath), wxString());
  if (status != 0 && status != 3) return false;
  wxString error;
  if (!SerializeReportJson(&report, *saved, &error))
    fuzzsupport::Fail("a loaded report does not save: " + fuzzsupport::Utf8Bytes(error));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartToolkit(argc, argv);
  const char* folder = std::getenv("TMPDIR");
  scratchPath = std::string(folder && *folder ? folder : "/tmp") + "/quorvels-fuzz-report-" +
                std::to_string(getpid()) + ".json";
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string first;
  if (!LoadAndSerialize(bytes, &first)) return 0;
  std::string second;
  if (!LoadAndSerialize(first, &second)) fuzzsupport::Fail("a saved report does not load again:\n" + first);
  if (second != first) fuzzsupport::Fail("a saved report changes when saved again:\n" + first + "\n" + second);
  return 0;
}
