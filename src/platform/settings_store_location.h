#pragma once

#include <memory>

#include <wx/string.h>

class wxConfigBase;

namespace platform {

// Where the per-user settings store (recent files, window layout, last
// working connection) is kept. The program itself only asks the toolkit for
// its default store; this layer decides which file that is.
class SettingsStoreLocation {
 public:
  virtual ~SettingsStoreLocation() = default;
  // Full path of the settings file; empty when the location is unknown.
  virtual wxString FilePath() const = 0;
};

// Linux: the XDG layout, $XDG_CONFIG_HOME/<name>.conf or ~/.config/<name>.conf,
// where <name> is the application name the toolkit derives from the
// executable (no application or vendor name is set).
class XdgSettingsStoreLocation final : public SettingsStoreLocation {
 public:
  wxString FilePath() const override;
};

// A fixed file, for tests and tools.
class FixedSettingsStoreLocation final : public SettingsStoreLocation {
 public:
  explicit FixedSettingsStoreLocation(wxString path) : path_(std::move(path)) {}
  wxString FilePath() const override { return path_; }

 private:
  wxString path_;
};

// Switches the toolkit's standard paths to the XDG layout, so that the
// default store the toolkit creates on first use lands under ~/.config.
// Needs a running application object; call before the store is first used.
void UseXdgSettingsLayout();

// Opens a file-based store at the location (no global file) and makes it the
// toolkit's default store. Returns the store that was the default before;
// the caller owns it.
std::unique_ptr<wxConfigBase> InstallSettingsStore(const SettingsStoreLocation& location);

// Test double: while alive, the toolkit's default store is a file at the given
// path; the previous default comes back afterwards. Flushes on destruction.
class ScopedSettingsFile {
 public:
  explicit ScopedSettingsFile(const wxString& path);
  ~ScopedSettingsFile();
  ScopedSettingsFile(const ScopedSettingsFile&) = delete;
  ScopedSettingsFile& operator=(const ScopedSettingsFile&) = delete;

  const wxString& Path() const { return path_; }

 private:
  wxString path_;
  std::unique_ptr<wxConfigBase> previous_;
};

}  // namespace platform
