#pragma once
// A formula compiled once per generation and run for each row with the row's
// values passed in as data. The result equals substituting the row into the
// text (SubstituteLuaPlaceholders) and running that with EvaluateLuaFormula;
// a formula whose shape cannot be matched that way, and any row whose run
// fails, takes that text path itself. One whose compile the limit stopped
// (formula_compile.h) fails every row with the limit's error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "engine/placeholders.h"
#include "model/prepared_data_types.h"

struct lua_State;

class PreparedFormula {
 public:
  PreparedFormula() = default;
  ~PreparedFormula();
  PreparedFormula(const PreparedFormula&) = delete;
  PreparedFormula& operator=(const PreparedFormula&) = delete;

  // placeholders: the texts looked for, in the order Evaluate's values
  // follow. Runs on the calling thread's formula state; use the object on
  // that thread only. Drops any column binding.
  void Prepare(const wxString& formula, const std::vector<wxString>& placeholders, const wxString& chunkName);
  // values[i] belongs to placeholders[i].
  wxString Evaluate(const std::vector<PlaceholderValue>& values, bool* ok);
  // True when rows run as data (not by text substitution).
  bool IsCompiled() const { return functionRef >= 0; }

  // The faster form for rows of a prepared table: placeholder i reads cell
  // columns[i] of the row given to EvaluateRow, of the type typeNames[i]
  // (a missing or negative column reads as the empty text, a missing type
  // as the empty type). Call after Prepare.
  void BindColumns(const std::vector<std::int32_t>& columns, const std::vector<wxString>& typeNames);
  // The same result as Evaluate with the bound cells' texts and types; a
  // column at or past cellCount reads as the empty text.
  wxString EvaluateRow(const PreparedCell* row, size_t cellCount, bool* ok);
  // The same result as the UTF-8 a prepared cell keeps (PreparedCell), so
  // it can be stored without a string in between.
  void EvaluateRowUtf8(const PreparedCell* row, size_t cellCount, std::string* result, bool* ok);

 private:
  struct Binding {
    std::int32_t column = -1;
    wxString typeName;
    bool textual = false;
  };
  // Per argument of the compiled function: the placeholder index and
  // whether it stands flush inside quotes (always a string there).
  struct Argument {
    size_t placeholder;
    bool inString;
    // The last type name seen by Evaluate and whether it is textual.
    bool typeKnown = false;
    bool textual = false;
    wxString typeName;
  };

  wxString TextPath(const std::vector<PlaceholderValue>& values, bool* ok) const;
  wxString OverLimit(bool* ok) const;
  std::vector<PlaceholderValue> BoundValues(const PreparedCell* row, size_t cellCount) const;
  // An argument's text: a string, or else a cell's UTF-8 bytes.
  struct ArgumentText {
    const wxString* wide;  // null for a cell's bytes
    std::string_view utf8;
  };
  // Runs the compiled function on texts[k] (textual[k]) for argument k.
  // False when the text path must decide this run.
  // The result goes to wide, else to utf8 in a cell's form.
  bool RunCompiled(const ArgumentText* texts, const bool* textual, wxString* wide, std::string* utf8);
  // The parts of compiling and running that call into the state, each run
  // as one protected call.
  struct CompileJob {
    PreparedFormula* formula;
    const std::string* code;
    const char* chunk;
    bool shared;
    const std::vector<std::string>* assigned;
    bool overLimit = false;  // the run's time stopped the compile
  };
  static int CompileInState(lua_State* L, void* data);
  struct RunJob {
    const PreparedFormula* formula;
    const ArgumentText* texts;
    const bool* textual;
    bool ran = false;  // every argument was pushed and the function called
  };
  static int RunInState(lua_State* L, void* data);
  bool RunRow(const PreparedCell* row, size_t cellCount, wxString* wide, std::string* utf8);
  void ResetSharedEnvironment(lua_State* L);
  void Release();

  wxString formula;
  wxString chunkName;
  // The error of a compile of the formula that the run's time stopped: the
  // formula with any row's values takes as long to compile (its values are
  // literals), so every row fails with it at once instead of compiling its
  // text for the whole limit again.
  wxString overLimit;
  std::vector<wxString> placeholders;
  std::vector<Argument> arguments;
  std::vector<Binding> bindings;  // per placeholder, after BindColumns
  int functionRef = -1;     // registry reference of the compiled function
  int environmentRef = -1;  // shared environment when runs cannot change it lastingly
  int originalsRef = -1;    // that environment's first values of the names runs assign
  // Global names runs may assign in the shared environment, put back after
  // every run.
  std::vector<std::string> assignedNames;
  // What a fresh environment holds: the parts the code can reach.
  std::uint32_t environmentNeeds = ~std::uint32_t(0);
};
