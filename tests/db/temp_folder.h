/*
 * Gives a test a freshly made folder under the system temporary folder and removes it, with
 * everything inside, when the object is destroyed; copying is disabled so only one object ever
 * removes it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/string.h>

namespace dbtest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvels-db-XXXXXX").string();
    // mkdtemp fills in the X's of the pattern in place; on failure path_ stays empty and nothing
    // is removed later.
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  wxString File(const std::string& name) const { return wxString::FromUTF8((path_ / name).string()); }

 private:
  std::filesystem::path path_;
};

}  // namespace dbtest
