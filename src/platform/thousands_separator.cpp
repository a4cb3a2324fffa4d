#include "platform/thousands_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

#include <wx/strconv.h>

namespace platform {
namespace {

// The locale name that applies to LC_NUMERIC, by the POSIX precedence.
std::string UserNumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

bool IsUtf8Name(const char* codeset) {
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0 ||
         std::strcmp(codeset, "UTF8") == 0 || std::strcmp(codeset, "utf-8") == 0;
}

}  // namespace

wxString ThousandsSeparatorForLocale(const std::string& localeName) {
  if (localeName.empty()) return wxString();
  // LC_CTYPE with it: the separator's bytes are in that locale's character set.
  locale_t locale = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return wxString();
  const char* bytes = nl_langinfo_l(THOUSEP, locale);
  const char* codeset = nl_langinfo_l(CODESET, locale);
  wxString separator;
  if (bytes && *bytes) {
    if (!codeset || !*codeset || IsUtf8Name(codeset)) {
      separator = wxString::FromUTF8(bytes);
    } else {
      wxCSConv conversion(codeset);
      if (conversion.IsOk()) separator = wxString(bytes, conversion);
    }
  }
  freelocale(locale);
  return separator;
}

wxString ThousandsSeparatorFromEnvironment() { return ThousandsSeparatorForLocale(UserNumericLocaleName()); }

wxString UserThousandsSeparator() {
  // The locale of a running program does not change; read it once. Kept as
  // bytes: a shared wxString is not safe to read from several threads.
  static const std::string separator = ThousandsSeparatorFromEnvironment().utf8_string();
  return wxString::FromUTF8(separator);
}

}  // namespace platform
