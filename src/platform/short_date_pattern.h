#pragma once
// The user's short-date pattern, for the date format "SYSTEM".
//
// Patterns are strftime-style texts restricted to the directives the toolkit's
// date formatter (wxDateTime::Format) handles itself, so that formatting never
// depends on which path the toolkit takes for a given year.

#include <wx/string.h>

#include <string>

namespace platform {

// Used when the user's locale names no regional short date (C, POSIX) or
// cannot be read.
inline constexpr const char* kFallbackShortDatePattern = "%Y-%m-%d";

class ShortDatePatternSource {
 public:
  virtual ~ShortDatePatternSource() = default;
  // Never empty.
  virtual wxString ShortDatePattern() const = 0;
};

// Reads LC_TIME of the user's locale (LC_ALL, LC_TIME, LANG) once and keeps it.
class LinuxShortDatePatternSource final : public ShortDatePatternSource {
 public:
  wxString ShortDatePattern() const override;
};

// Test double: always gives the pattern it was made with.
class FixedShortDatePatternSource final : public ShortDatePatternSource {
 public:
  explicit FixedShortDatePatternSource(wxString pattern) : pattern_(std::move(pattern)) {}
  wxString ShortDatePattern() const override { return pattern_; }

 private:
  wxString pattern_;
};

// The source in use: the installed one, else the Linux one.
const ShortDatePatternSource& CurrentShortDatePatternSource();

// Installs a source (not owned; null restores the Linux one) and returns the
// previous installed one. Meant for tests; install before starting threads.
const ShortDatePatternSource* InstallShortDatePatternSource(const ShortDatePatternSource* source);

// Installs a source for the lifetime of the object.
class ScopedShortDatePatternSource {
 public:
  explicit ScopedShortDatePatternSource(const ShortDatePatternSource& source)
      : previous_(InstallShortDatePatternSource(&source)) {}
  ~ScopedShortDatePatternSource() { InstallShortDatePatternSource(previous_); }
  ScopedShortDatePatternSource(const ScopedShortDatePatternSource&) = delete;
  ScopedShortDatePatternSource& operator=(const ScopedShortDatePatternSource&) = delete;

 private:
  const ShortDatePatternSource* previous_;
};

// CurrentShortDatePatternSource().ShortDatePattern().
wxString UserShortDatePattern();

// Rewrites a strftime pattern into one the toolkit formats the same way for
// every year: composites (%D, %F, %T, %R) are spelled out, %h becomes %b, %e
// becomes %d, %C%y becomes %Y, glibc flags and widths (%-d, %_m, %10Y) and the E/O modifiers are
// dropped, and any directive the toolkit does not know is escaped so that it
// prints literally.
wxString TranslateStrftimePattern(const wxString& pattern);

// The short-date pattern of the locale that LC_ALL, LC_TIME or LANG names (the
// first one set), read now; the fallback pattern when there is none.
wxString ShortDatePatternFromEnvironment();

// The short-date pattern of a named locale, translated; empty when the locale
// does not exist or is C/POSIX (which carry no regional choice).
wxString ShortDatePatternForLocale(const std::string& localeName);

}  // namespace platform
