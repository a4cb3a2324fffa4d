// The one entry point for a section's height on a row: the designed height,
// raised so that every element's bottom fits, where a growing element takes
// the height of its wrapped text, its image scaled to its width, or its
// prepared subreport.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <wx/dc.h>
#include <wx/image.h>

#include "images/report_image.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/prepared_cell.h"
#include "render/element_drawing.h"
#include "render/formula_beat.h"
#include "render/layout_heartbeat.h"
#include "render/layout_scope.h"
#include "render/line_breaks.h"
#include "render/measured_lines.h"
#include "render/row_look.h"
#include "render/section_height_memo.h"
#include "render/subreport_preparation.h"
#include "render/text_label.h"

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The cell a data or image field shows for the row, or null.
const PreparedCell* BoundCell(const Quorvel& report, const DragShape& element, std::int32_t row) {
  if (row < 0 || row >= report.rowCount || !report.rows || !report.rows[row]) return nullptr;
  const auto bound = report.shapeColumns.find(&element);
  if (bound == report.shapeColumns.end()) return nullptr;
  const std::int32_t column = bound->second;
  if (column < 0 || static_cast<size_t>(column) >= report.columnNames.size()) return nullptr;
  return &report.rows[row][column];
}

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Text heights of the outermost layout in progress, per element, font and
// text: a long report shows the same texts row after row, and a text's
// height needs it decoded, wrapped and measured. A label's text is its value,
// the same on every row, so it is kept under the empty text; its font may
// change from row to row (a conditional format). The element's own font is
// font 0, other fonts their FontIdentity.
class TextHeightMemo {
 public:
  std::int32_t* Find(const DragShape* element, int font, std::string_view text) {
    Refresh();
    Texts* texts = TextsOf(ElementFont{element, font}, false);
    if (!texts) return nullptr;
    const auto found = texts->find(text);
    return found == texts->end() ? nullptr : &found->second;
  }
  void Store(const DragShape* element, int font, std::string_view text, std::int32_t height) {
    Refresh();
    if (layout_ == 0) return;
    if (text.size() > kMaxTextBytes) return;  // too long to keep a copy of, and seldom repeated
    Texts& texts = *TextsOf(ElementFont{element, font}, true);
    if (texts.size() < kMaxTextsPerElement) texts.emplace(std::string(text), height);
  }

 private:
  static constexpr size_t kMaxTextsPerElement = 65536;
  static constexpr size_t kMaxTextBytes = 65536;
  struct ElementFont {
    const DragShape* element;
    int font;
    bool operator==(const ElementFont&) const = default;
  };
  struct ElementFontHash {
    size_t operator()(const ElementFont& key) const {
      return std::hash<const void*>()(key.element) ^ (std::hash<int>()(key.font) * 0x9e3779b97f4a7c15ULL);
    }
  };
  using Texts = std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>>;
  // Row after row asks for the same element in the same font: the last one
  // found needs no look-up (the map's values stay where they are).
  Texts* TextsOf(const ElementFont& key, bool create) {
    if (last_ && lastKey_ == key) return last_;
    const auto found = heights_.find(key);
    if (found == heights_.end() && !create) return nullptr;
    last_ = found != heights_.end() ? &found->second : &heights_[key];
    lastKey_ = key;
    return last_;
  }
  void Refresh() {
    const std::uint64_t layout = CurrentLayoutNumber();
    if (layout == layout_) return;
    heights_.clear();
    last_ = nullptr;
    layout_ = layout;
  }
  std::uint64_t layout_ = 0;
  std::unordered_map<ElementFont, Texts, ElementFontHash> heights_;
  ElementFont lastKey_{nullptr, 0};
  Texts* last_ = nullptr;
};

TextHeightMemo& Memo() {
  thread_local TextHeightMemo memo;
  return memo;
}

// Height of the text as drawn when it grows: wrapped in the font it is drawn
// in on the row to the element's width, as many lines as that gives times
// the line height the context measures. The lines are kept for drawing
// (measured_lines.h); a long text's are counted one by one, never wrapped
// into a copy. Without a context the line height comes from the point size.
// Nothing when the wrap was stopped.
std::optional<std::int32_t> GrownTextHeight(wxDC* dc, const DragShape& element, const wxFont& font,
                                            const wxString& given) {
  // Lines break where drawing breaks them.
  wxString storage;
  const wxString& text = WithLineFeeds(given, storage);
  if (!dc) {
    const std::int32_t lines = 1 + static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
    const std::int64_t pt = std::max(font.IsOk() ? font.GetPointSize() : 1, 1);
    const std::int64_t lineHeight = std::max<std::int64_t>((pt * 1016 + 719) / 720, 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(lineHeight * lines, kInt32Max));
  }
  if (font.IsOk() && !SameFont(dc->GetFont(), font)) dc->SetFont(font);
  wxCoord oneLine = 0;
  if (FitsOnOneLine(*dc, text, element.width, &oneLine)) return oneLine;
  const std::shared_ptr<const MeasuredLines> lines = MeasureLines(*dc, text, element.width, element.maxLines);
  if (!lines) return std::nullopt;
  return static_cast<std::int32_t>(std::min<std::int64_t>(lines->Height(), kInt32Max));
}

// Height of the value as drawn when it grows: whatever drawing takes for an
// image, at the height drawing gives it; anything else keeps the element's.
std::int32_t GrownImageHeight(const DragShape& element, const wxString& text) {
  ValueImage fit;
  if (!FitValueImage(text, wxRect(0, 0, element.width, element.height), true, element.maxLines, fit))
    return element.height;
  return fit.height;
}

// An element bound to no column draws its own value.
bool ShowsOwnValue(const Quorvel& report, const DragShape& element) {
  const auto bound = report.shapeColumns.find(&element);
  return bound == report.shapeColumns.end() || bound->second < 0;
}

}  // namespace

// Reads the same things as MeasureSectionHeight: a change there changes this.
bool SectionHeightVariesByRow(const QuorvelSection& section) {
  if (!section.visibleWhen.empty() || !section.hideWhen.empty()) return true;
  for (const DragShape* element : section.shapes) {
    if (!element) continue;
    if (element->kind == ShapeKind::SubReport) return true;
    if (!element->canGrow || element->barcode != 0) continue;
    if (element->kind == ShapeKind::DataField || element->kind == ShapeKind::Image) return true;
    // A growing label measures its own value, the same on every row, in the
    // font it is drawn in there.
    if (element->kind == ShapeKind::Label && FormatsChangeFont(*element)) return true;
  }
  return false;
}

std::int32_t Quorvel::MeasureSectionHeight(wxDC* dc, QuorvelSection* section, std::int32_t row,
                                           PreparedSubreportMap* prepared, SubreportByElementRowMap* byElementRow,
                                           std::uint64_t* bytes, std::uint64_t* builds, std::uint64_t* hits) {
  if (!layoutError.empty() || !section) return 0;
  if (!IsSectionVisible(section, row, FormulaBeat)) return 0;
  const SubreportCaches caches{prepared, byElementRow, bytes, builds, hits};
  std::int32_t height = section->height;
  for (const DragShape* element : section->shapes) {
    if (!element) continue;
    std::int32_t grown = element->height;
    if (element->canGrow && element->barcode == 0) {
      const bool label = element->kind == ShapeKind::Label;
      const PreparedCell* cell = nullptr;
      if (element->kind == ShapeKind::DataField || element->kind == ShapeKind::Image)
        cell = BoundCell(*this, *element, row);
      if (element->kind == ShapeKind::Image && cell && !cell->Utf8().empty()) {
        grown = GrownImageHeight(*element, cell->Text());
      } else if (element->kind == ShapeKind::Image && !element->value.empty() && ShowsOwnValue(*this, *element)) {
        grown = GrownImageHeight(*element, element->value);
      } else if ((label && !element->value.empty()) ||
                 (element->kind == ShapeKind::DataField && cell && !cell->Utf8().empty())) {
        const std::string_view key = label ? std::string_view() : cell->Utf8();
        // A stop before a format's condition or inside the wrap leaves the
        // text unmeasured: the layout fails.
        std::optional<wxFont> styled;
        const wxFont* font = FontOnRow(*this, *element, row, styled);
        if (!font) {
          layoutError = LayoutStopText();
          return 0;
        }
        // The element's own font is most rows' and needs no look-up.
        const int fontId = font == &element->font ? 0 : FontIdentity(*font);
        std::int32_t textHeight = 0;
        if (const std::int32_t* known = Memo().Find(element, fontId, key)) {
          textHeight = *known;
        } else {
          // The label's own text, not a copy of it: copying a long one
          // takes as long as measuring some of its words.
          const std::optional<std::int32_t> measured = label ? GrownTextHeight(dc, *element, *font, element->value)
                                                             : GrownTextHeight(dc, *element, *font, cell->Text());
          if (!measured) {
            layoutError = LayoutStopText();
            return 0;
          }
          textHeight = *measured;
          Memo().Store(element, fontId, key, textHeight);
        }
        if (textHeight > element->height) grown = textHeight > kInt32Max - 4 ? kInt32Max : textHeight + 4;
      }
    }
    if (element->kind == ShapeKind::SubReport) {
      if (!MeasureSubreportElement(*this, dc, *element, row, caches, grown)) return 0;
    }
    // A file may place an element anywhere in 32 bits, so its bottom is
    // added in 64: only a bottom past the largest height is an error.
    const std::int64_t bottom = std::int64_t{element->y} + grown;
    if (bottom > kInt32Max) {
      layoutError = "Report section height overflows while measuring a shape.";
      return 0;
    }
    if (bottom > height) height = static_cast<std::int32_t>(bottom);
  }
  return height;
}
