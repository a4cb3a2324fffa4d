/*
 * Guesses whether a file is JSON. A "json" extension in any letter case is enough; otherwise the
 * first non-blank byte among the first 128 must be "{" or "[".
 */
#include <cstdio>

#include <wx/filename.h>

#include "model/quorvel.h"
#include "model/text_case.h"

bool LooksLikeJsonFile(const wxString& path) {
  if (quorvelmodel::EqualsNoCase(wxFileName(path).GetExt(), "json")) return true;
  std::FILE* file = std::fopen(path.fn_str(), "rb");
  if (!file) return false;
  unsigned char head[128];
  const size_t read = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  for (size_t i = 0; i < read; ++i) {
    const unsigned char c = head[i];
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    return c == '{' || c == '[';
  }
  // An empty file, an all-blank head, or a file that cannot be opened counts as not JSON.
  return false;
}
