#pragma once
// The look an element is drawn with on a row: its own, then the report's
// style of its name, then its conditional formats that hold on the row.
// Band rendering draws with it, and section measuring measures a growing
// text in its font: a band measured in another font than its text is drawn
// in cuts the text off.

#include <cstdint>
#include <optional>

#include <wx/font.h>

#include "model/drag_shape.h"
#include "render/element_drawing.h"

class Quorvel;

// What of the look is wanted: all of it to draw; only the font to measure,
// so that formats that change nothing but colours run no condition.
enum class LookUse { kDrawing, kFont };

// Applies the style and the formats to look (the element's own to start
// with). Each condition may run a formula to its limit: the heartbeat beats
// before each, and false says that a stop came, after which none ran.
bool ApplyLookOnRow(Quorvel& report, const DragShape& shape, std::int32_t row, LookUse use, ElementLook& look);

// The font the element's text is drawn in on the row: the element's own
// unless its style or a format changes it (then held in storage). Null when
// a stop came.
const wxFont* StyledFontOnRow(Quorvel& report, const DragShape& shape, std::int32_t row,
                              std::optional<wxFont>& storage);
// Most elements of a long report have neither, and are measured row after
// row: they make no font and call nothing.
inline const wxFont* FontOnRow(Quorvel& report, const DragShape& shape, std::int32_t row,
                               std::optional<wxFont>& storage) {
  if (shape.style.empty() && shape.conditionalFormats.empty()) return &shape.font;
  return StyledFontOnRow(report, shape, row, storage);
}

// Whether a conditional format of the element may change its font, so that
// its font can differ from row to row.
bool FormatsChangeFont(const DragShape& shape);
