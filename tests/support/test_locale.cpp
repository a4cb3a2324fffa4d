#include "support/test_locale.h"

#include <clocale>
#include <initializer_list>

namespace testsupport {

void UseTestLocale() {
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  // A comma decimal separator, when the machine has such a locale, catches
  // number code that leans on LC_NUMERIC.
  for (const char* name : {"de_DE.UTF-8", "pl_PL.UTF-8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name)) break;
  }
}

}  // namespace testsupport
