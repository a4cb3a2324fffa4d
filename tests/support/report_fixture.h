#pragma once
// Small builders for tests that generate reports: a temporary folder and
// real SQLite database files made from SQL text.

#include <string>

#include <wx/string.h>

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path; }
  std::string File(const std::string& name) const { return path + "/" + name; }

 private:
  std::string path;
};

// Creates (or extends) the database file by running the SQL script; false
// with SQLite's message on failure.
bool CreateSqliteDatabase(const std::string& file, const std::string& script, std::string* error);
// The connection string of a report that reads that file.
wxString SqliteConnectionString(const std::string& file);

// A condition that runs until the formula sandbox's limit stops it, about a
// second of processor time each time it is evaluated: its work hides in
// comparisons of two 4 MiB texts, so the limit is the run's processor time.
inline const char* SlowToLimitCondition() {
  return "return (function() local a = ('x'):rep(2^16) for i = 1, 6 do a = a .. a end "
         "local b = a .. 'y' while true do local c = a < b end end)()";
}

// A quick condition that builds a text of 8 MiB and drops it, every time it
// is evaluated: the formula state keeps megabytes of freed blocks for reuse.
inline const char* BigTextCondition() {
  return "return (function() local s = ('x'):rep(2^16) for i = 1, 7 do s = s .. s end return #s < 0 end)()";
}
