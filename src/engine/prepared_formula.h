#pragma once
// A formula compiled once per generation and run for each row with the row's
// values passed in as data. The result equals substituting the row into the
// text (SubstituteLuaPlaceholders) and running that with EvaluateLuaFormula;
// a formula whose shape cannot be matched that way, and any row whose run
// fails, takes that text path itself.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/placeholders.h"

class PreparedFormula {
 public:
  PreparedFormula() = default;
  ~PreparedFormula();
  PreparedFormula(const PreparedFormula&) = delete;
  PreparedFormula& operator=(const PreparedFormula&) = delete;

  // placeholders: the texts looked for, in the order Evaluate's values
  // follow. Runs on the calling thread's formula state; use the object on
  // that thread only.
  void Prepare(const wxString& formula, const std::vector<wxString>& placeholders, const wxString& chunkName);
  // values[i] belongs to placeholders[i].
  wxString Evaluate(const std::vector<PlaceholderValue>& values, bool* ok);
  // True when rows run as data (not by text substitution).
  bool IsCompiled() const { return functionRef >= 0; }

 private:
  wxString TextPath(const std::vector<PlaceholderValue>& values, bool* ok) const;
  void Release();

  wxString formula;
  wxString chunkName;
  std::vector<wxString> placeholders;
  // Per argument of the compiled function: the placeholder index and
  // whether it stands flush inside quotes (always a string there).
  struct Argument {
    size_t placeholder;
    bool inString;
    // The last type name seen and whether it is textual.
    bool typeKnown = false;
    bool textual = false;
    wxString typeName;
  };
  std::vector<Argument> arguments;
  int functionRef = -1;     // registry reference of the compiled function
  int environmentRef = -1;  // shared environment when the formula cannot change it
  std::uint32_t runs = 0;
};
