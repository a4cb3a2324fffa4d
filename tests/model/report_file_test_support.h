/*
 * Helpers for the report file tests: byte-exact file reads and writes, fixture lookup under
 * QUORVELS_MODEL_FIXTURES, a temporary folder that deletes itself, and a load that captures the
 * debug log. TempFolder makes a fresh directory for each instance and removes it with everything
 * inside when destroyed. LoadLogged points the debug log into such a folder for one load only.
 */
#pragma once
// Temporary folders and file helpers for the report file tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "base/debug_log.h"
#include "db/driver_registry.h"
#include "model/quorvel.h"

inline std::string ReadWholeFile(const wxString& path) {
  // Binary mode keeps the bytes as they are, so they can be compared exactly against fixtures; a
  // file that cannot be opened reads as an empty string.
  std::ifstream in(path.utf8_string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const wxString& path, const std::string& bytes) {
  // Truncation drops any earlier content, so the file holds exactly these bytes.
  std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFixture(const char* name) {
  return ReadWholeFile(wxString(QUORVELS_MODEL_FIXTURES) + "/" + name);
}

class TempFolder {
 public:
  TempFolder() {
    EnsureDriversRegistered();
    // mkdtemp fills in the six trailing X characters and creates the directory, so two folders
    // never share a path.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvels-report-file-XXXXXX").string();
    path_ = wxString::FromUTF8(::mkdtemp(pattern.data()));
  }
  ~TempFolder() { wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE); }
  wxString Path(const wxString& name) const { return path_ + "/" + name; }
  size_t EntryCount() const {
    wxDir dir(path_);
    size_t count = 0;
    wxString name;
    // Files, subdirectories and hidden entries are all counted, so a dot-named leftover still
    // raises the count.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
      ++count;
    return count;
  }

 private:
  wxString path_;
};

// Opens the file with the debug log on and gives what the load wrote to it.
inline std::string LoadLogged(Quorvel& report, const wxString& path, const TempFolder& folder) {
  SetDebugLogFolderForTesting(folder.Path(""));
  SetDebugLogEnabled(true);
  EXPECT_EQ(report.LoadFromFile(path, ""), 0);
  // Logging is switched off before the log file is read, so the read sees everything the load
  // wrote.
  SetDebugLogEnabled(false);
  const std::string log = ReadWholeFile(DebugLogFilePath());
  SetDebugLogFolderForTesting("");
  return log;
}
