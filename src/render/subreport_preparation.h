#pragma once
// Preparing a subreport element for one row of its parent while the parent is
// laid out: its parameters bound from the parent, its data generated and laid
// out once per distinct binding, its first page recorded for drawing.

#include <cstdint>

#include <wx/string.h>

#include "model/layout_types.h"
#include "render/layout_scope.h"

class DragShape;
class Quorvel;
class wxDC;

// The subreport caches of the layout under construction and its counters.
struct SubreportCaches {
  PreparedSubreportMap* prepared = nullptr;
  SubreportByElementRowMap* byElementRow = nullptr;
  std::uint64_t* bytes = nullptr;
  std::uint64_t* builds = nullptr;
  std::uint64_t* hits = nullptr;
};

inline constexpr std::uint64_t kSubreportEntryLimit = 67108864;    // 64 MiB
inline constexpr std::uint64_t kSubreportLayoutLimit = 268435456;  // 256 MiB

// Raises grown to the prepared subreport's height when the element grows.
// False, with the reason in the parent's layoutError, when the layout must
// fail; a subreport that cannot be prepared is not such a failure: its entry
// then draws the message in the element.
bool MeasureSubreportElement(Quorvel& parent, wxDC* dc, const DragShape& element, std::int32_t row,
                             const SubreportCaches& caches, std::int32_t& grown);

// Binds the subreport's parameters for the parent's row ({??name} takes the
// parent's parameter, {@@name} its variable) and returns the binding key.
wxString BindSubreportParameters(const Quorvel& parent, Quorvel& subreport, std::int32_t row);
