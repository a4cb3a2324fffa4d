#pragma once
// Command ids of the canvas's own menu and the alignment modes they map to.

#include <cstdint>

namespace CanvasCommandId {
enum Value : std::int32_t {
  Copy = 100,
  Paste = 101,
  Delete = 102,
  CopyFormat = 103,
  EditSubreport = 104,
  Cut = 105,
  PasteFormat = 106,
  Forward = 107,
  ToFront = 108,
  AlignFirst = 109,  // AlignMode = id - AlignFirst
  AlignLast = 119,
};
}

// Compare directly with the integer.
namespace AlignMode {
enum Value : std::int32_t {
  Left = 0,
  Right = 1,
  CenterHorizontally = 2,
  Top = 3,
  Bottom = 4,
  CenterVertically = 5,
  SameWidth = 6,
  SameHeight = 7,
  SameSize = 8,
  DistributeHorizontally = 9,
  DistributeVertically = 10,
};
}

inline constexpr std::int32_t kAlignModeCount = 11;

// The Align submenu, shared by the canvas's menu and the main window's:
// (label, AlignMode, separator before), in menu order.
struct AlignMenuEntry {
  const char* label;
  std::int32_t mode;
  bool separatorBefore;
};
inline constexpr AlignMenuEntry kAlignMenuEntries[] = {
    {"Align &left", AlignMode::Left, false},
    {"Center &horizontally", AlignMode::CenterHorizontally, false},
    {"Align &right", AlignMode::Right, false},
    {"Align &top", AlignMode::Top, true},
    {"Center &vertically", AlignMode::CenterVertically, false},
    {"Align &bottom", AlignMode::Bottom, false},
    {"Same &width", AlignMode::SameWidth, true},
    {"Same h&eight", AlignMode::SameHeight, false},
    {"Same si&ze", AlignMode::SameSize, false},
    {"Distribute horizontally", AlignMode::DistributeHorizontally, true},
    {"Distribute vertically", AlignMode::DistributeVertically, false},
};
