#pragma once
// Finding a prepared column by the reference a formula, a summary or a chart
// gives for it.

#include <cstdint>
#include <vector>

#include <wx/string.h>

// A variable or parameter name without its "{@" / "{?" and "}".
wxString BareName(const wxString& name);

// Column index for a whole reference, or -1. Data columns match
// "table.field", bare or inside "{$" "}"; variables and parameters match
// their placeholder, their bare name or "variable."/"parameter." + name;
// summary columns never match.
std::int32_t FindPreparedColumn(const wxString& reference, const std::vector<wxString>& columnTables,
                                const std::vector<wxString>& columnNames,
                                const std::vector<std::int32_t>& columnKinds);
