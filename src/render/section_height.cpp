// The one entry point for a section's height on a row: the designed height,
// raised so that every element's bottom fits, where a growing element takes
// the height of its wrapped text, its image scaled to its width, or its
// prepared subreport.

#include <algorithm>
#include <cstdint>
#include <limits>

#include <wx/dc.h>
#include <wx/image.h>

#include "images/report_image.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "render/element_drawing.h"
#include "render/subreport_preparation.h"
#include "render/text_label.h"

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The cell text a data or image field shows for the row, or empty.
wxString BoundCellText(const Quorvel& report, const DragShape& element, std::int32_t row) {
  if (row < 0 || row >= report.rowCount || !report.rows || !report.rows[row]) return wxString();
  const auto bound = report.shapeColumns.find(&element);
  if (bound == report.shapeColumns.end()) return wxString();
  const std::int32_t column = bound->second;
  if (column < 0 || static_cast<size_t>(column) >= report.columnNames.size()) return wxString();
  return report.rows[row][column].Text();
}

// Height of the text as drawn when it grows: wrapped to the element's width,
// as many lines as that gives times the line height the context measures.
// Without a context the line height comes from the point size.
std::int32_t GrownTextHeight(wxDC* dc, const DragShape& element, const wxString& text) {
  if (!dc) {
    const std::int32_t lines = 1 + static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
    const std::int64_t pt = std::max(element.font.IsOk() ? element.font.GetPointSize() : 1, 1);
    const std::int64_t lineHeight = std::max<std::int64_t>((pt * 1016 + 719) / 720, 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(lineHeight * lines, kInt32Max));
  }
  if (element.font.IsOk() && !SameFont(dc->GetFont(), element.font)) dc->SetFont(element.font);
  // A single line that fits needs no wrapping: most rows of a long report.
  if (text.find('\n') == wxString::npos) {
    const wxSize whole = CachedTextExtent(*dc, text);
    if (whole.x <= element.width) return whole.y;
  }
  const wxString wrapped = WrapText(text, element.width, element.maxLines, *dc);
  const std::int64_t lines = 1 + std::count(wrapped.begin(), wrapped.end(), '\n');
  wxCoord lineHeight = 0;
  CachedMultiLineTextExtent(*dc, wrapped, &lineHeight);
  if (lineHeight <= 0) lineHeight = CachedTextExtent(*dc, "W").y;
  return static_cast<std::int32_t>(std::min<std::int64_t>(lines * std::max<wxCoord>(lineHeight, 1), kInt32Max));
}

std::int32_t GrownImageHeight(const DragShape& element, const wxString& text) {
  if (!text.StartsWith("data:image/")) return element.height;
  wxImage image;
  if (!LoadImageFromValue(text, image) || !image.IsOk()) return element.height;
  std::int32_t naturalHeight = 0;
  ImageNaturalSizeUnits(image, nullptr, &naturalHeight);
  const wxRect box(0, 0, element.width, element.height);
  return ImageHeightForWidth(image, box, true, element.maxLines, naturalHeight);
}

}  // namespace

std::int32_t Quorvel::MeasureSectionHeight(wxDC* dc, QuorvelSection* section, std::int32_t row,
                                           PreparedSubreportMap* prepared, SubreportByElementRowMap* byElementRow,
                                           std::uint64_t* bytes, std::uint64_t* builds, std::uint64_t* hits) {
  if (!layoutError.empty() || !section) return 0;
  if (!IsSectionVisible(section, row)) return 0;
  const SubreportCaches caches{prepared, byElementRow, bytes, builds, hits};
  std::int32_t height = section->height;
  for (const DragShape* element : section->shapes) {
    if (!element) continue;
    std::int32_t grown = element->height;
    if (element->canGrow && element->barcode == 0) {
      wxString text;
      if (element->kind == ShapeKind::Label) {
        text = element->value;
      } else if (element->kind == ShapeKind::DataField || element->kind == ShapeKind::Image) {
        text = BoundCellText(*this, *element, row);
      }
      if (element->kind == ShapeKind::Image && !text.empty()) {
        grown = GrownImageHeight(*element, text);
      } else if ((element->kind == ShapeKind::Label || element->kind == ShapeKind::DataField) && !text.empty()) {
        const std::int32_t textHeight = GrownTextHeight(dc, *element, text);
        if (textHeight > element->height) grown = textHeight > kInt32Max - 4 ? kInt32Max : textHeight + 4;
      }
    }
    if (element->kind == ShapeKind::SubReport) {
      if (!MeasureSubreportElement(*this, dc, *element, row, caches, grown)) return 0;
    }
    if (grown >= 1 && element->y > kInt32Max - grown) {
      layoutError = "Report section height overflows while measuring a shape.";
      return 0;
    }
    height = std::max(height, element->y + grown);
  }
  return height;
}
