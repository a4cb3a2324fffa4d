/*
 * Reads the user's short-date pattern from D_FMT of a private locale object built for the LC_TIME
 * locale named in the environment, so the process's own locale never changes, and rewrites it into
 * directives the toolkit formats by itself. UserShortDatePattern asks
 * CurrentShortDatePatternSource, which returns the source in the atomic pointer g_installed or
 * else a static Linux source that computes its pattern once per process. Installing a source swaps
 * the pointer and returns the previous one, so a scoped guard can put it back.
 */
#include "platform/short_date_pattern.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::atomic<const ShortDatePatternSource*> g_installed{nullptr};

// Directives wxDateTime::Format handles on its own for every year.
bool IsToolkitDirective(wxUniChar c) {
  switch (c.GetValue()) {
    case 'a': case 'A': case 'b': case 'B': case 'c': case 'd': case 'H': case 'I':
    case 'j': case 'l': case 'm': case 'M': case 'p': case 'S': case 'U': case 'w':
    case 'W': case 'x': case 'X': case 'y': case 'Y': case 'z': case 'Z':
      return true;
    default:
      return false;
  }
}

const char* Composite(wxUniChar c) {
  switch (c.GetValue()) {
    case 'D': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'T': return "%H:%M:%S";
    case 'R': return "%H:%M";
    case 'h': return "%b";
    case 'e': return "%d";
    default: return nullptr;
  }
}

bool IsCLocaleName(const char* name) {
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0 || std::strncmp(name, "C@", 2) == 0;
}

// The locale name that applies to LC_TIME, by the POSIX precedence.
std::string UserTimeLocaleName() {
  // An empty variable counts as unset, so LANG= falls through to the next name and finally to C.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

}  // namespace

// Copies plain characters and handles one directive per pass: it steps past flags, width and an E
// or O modifier to the conversion letter, and the loop's ++it resumes after that letter. Example:
// "%-d.%Om.%C%y" becomes "%d.%m.%Y".
wxString TranslateStrftimePattern(const wxString& pattern) {
  wxString out;
  for (auto it = pattern.begin(); it != pattern.end(); ++it) {
    if (*it != '%') {
      out += *it;
      continue;
    }
    auto directive = it;
    ++directive;
    // glibc flags and a field width, then an E or O modifier.
    while (directive != pattern.end() &&
           (*directive == '-' || *directive == '_' || *directive == '0' || *directive == '^' ||
            *directive == '#'))
      ++directive;
    while (directive != pattern.end() && *directive >= '0' && *directive <= '9') ++directive;
    // A modifier is skipped only when something follows it; a trailing "%E" keeps E as the letter
    // and is escaped below as "%%E".
    if (directive != pattern.end() && (*directive == 'E' || *directive == 'O')) {
      auto next = directive;
      ++next;
      if (next != pattern.end()) directive = next;
    }
    // Example: a pattern ending in "%-" emits "%%-", so the toolkit prints the text rather than
    // reading a directive.
    if (directive == pattern.end()) {
      // An unfinished directive at the end prints as itself.
      for (auto p = it; p != pattern.end(); ++p) {
        if (*p == '%') out += "%%";
        else out += *p;
      }
      break;
    }
    const wxUniChar c = *directive;
    if (c == 'C') {
      // Century then two-digit year is the four-digit year.
      auto next = directive;
      ++next;
      wxString after;
      // Looks at no more than three following characters; flags or a width on the %y, as in
      // "%C%-y", stop the merge, and C is then escaped on its own.
      for (auto p = next; p != pattern.end() && after.length() < 3; ++p) after += *p;
      const size_t skip = after.StartsWith("%y") ? 2 : (after == "%Oy" || after == "%Ey") ? 3 : 0;
      if (skip > 0) {
        out += "%Y";
        for (size_t k = 0; k < skip; ++k) ++directive;
        it = directive;
        continue;
      }
    }
    if (c == '%') {
      out += "%%";
    } else if (IsToolkitDirective(c)) {
      out += '%';
      out += c;
    } else if (const char* spelled = Composite(c)) {
      out += spelled;
    } else {
      // Unknown: print the whole directive literally.
      for (auto p = it; p != directive; ++p) {
        if (*p == '%') out += "%%";
        else out += *p;
      }
      // Example: %Q becomes %%Q and %-Q becomes %%-Q, so the directive text prints unchanged.
      out += c;
    }
    it = directive;
  }
  return out;
}

wxString ShortDatePatternForLocale(const std::string& localeName) {
  if (localeName.empty() || IsCLocaleName(localeName.c_str())) return wxString();
  // Only LC_TIME is loaded; a name the system does not know gives null and an empty result.
  locale_t locale = newlocale(LC_TIME_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return wxString();
  const char* format = nl_langinfo_l(D_FMT, locale);
  wxString pattern;
  // The text is translated before freelocale because the string nl_langinfo_l returns belongs to
  // that locale object.
  if (format && *format) pattern = TranslateStrftimePattern(wxString::FromUTF8(format));
  freelocale(locale);
  return pattern;
}

wxString ShortDatePatternFromEnvironment() {
  const wxString pattern = ShortDatePatternForLocale(UserTimeLocaleName());
  // An empty translation, from a C locale, an unknown one or an empty D_FMT, becomes the fixed
  // fallback, keeping the never-empty rule of ShortDatePattern.
  return pattern.empty() ? wxString(kFallbackShortDatePattern) : pattern;
}

wxString LinuxShortDatePatternSource::ShortDatePattern() const {
  // The locale of a running program does not change; read it once. Kept as
  // bytes: a shared wxString is not safe to read from several threads.
  static const std::string pattern = ShortDatePatternFromEnvironment().utf8_string();
  return wxString::FromUTF8(pattern);
}

const ShortDatePatternSource& CurrentShortDatePatternSource() {
  static const LinuxShortDatePatternSource system_source;
  const ShortDatePatternSource* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : system_source;
}

const ShortDatePatternSource* InstallShortDatePatternSource(const ShortDatePatternSource* source) {
  return g_installed.exchange(source, std::memory_order_acq_rel);
}

wxString UserShortDatePattern() { return CurrentShortDatePatternSource().ShortDatePattern(); }

}  // namespace platform
