#pragma once
// The growing label a million units wide holding 20,000 words: measured
// candidate line by candidate line, its wrap took minutes, inside one
// element where the layout's heartbeat and time-out did not reach.

#include <cstdint>
#include <cstddef>

#include <wx/font.h>
#include <wx/string.h>

#include "model/drag_shape.h"
#include "model/quorvel_section.h"

namespace testsupport {

// Words of 2 to 9 letters, one space apart, the same every time.
inline wxString Words(std::size_t count) {
  wxString text;
  text.reserve(count * 7);
  std::uint32_t seed = 12345;
  for (std::size_t w = 0; w < count; ++w) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    if (w > 0) text += ' ';
    for (int i = 0; i < letters; ++i) text += static_cast<wchar_t>(L'a' + (seed >> (i + 3)) % 26);
  }
  return text;
}

inline constexpr std::int32_t kWideLabelWidth = 1000000;
inline constexpr std::size_t kWideLabelWords = 20000;

// Adds the label at the top left of the section; DejaVu Sans 10 pt, no
// limit of lines.
inline DragShape* AddWideGrowingLabel(QuorvelSection* section, std::size_t words = kWideLabelWords) {
  auto* label = new DragShape(ShapeKind::Label, "wide", Words(words), section);
  label->x = 0;
  label->y = 0;
  label->width = kWideLabelWidth;
  label->height = 20;
  label->canGrow = true;
  label->maxLines = 1000000;
  label->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
  section->shapes.push_back(label);
  return label;
}

}  // namespace testsupport
