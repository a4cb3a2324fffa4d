// Writing a changed row of the element page into the current element.
#include <cmath>

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "inspector/element_fields.h"
#include "inspector/inspector_host.h"
#include "inspector/property_inspector.h"
#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"

namespace {

// Out-of-range choice numbers fall back to the first text; for example, 7 or -1 with the decimals
// list gives "1".
wxString ChoiceText(std::int64_t number, std::initializer_list<const char*> texts) {
  if (number < 0 || number >= static_cast<std::int64_t>(texts.size())) return *texts.begin();
  return *(texts.begin() + number);
}

}  // namespace

// Returns false when there is no placed element or when a size is refused. Chart elements are
// handled entirely by ChangeChart. Every other case returns true, including unknown rows.
bool PropertyInspector::ChangeShape(const wxString& row, const wxVariant& value) {
  DragShape* e = m_currentElement;
  if (e == nullptr || !CurrentElementPlaced()) return false;
  if (e->kind == ShapeKind::Chart) return ChangeChart(row, value);
  Quorvel* report = m_host->GetInspectedReport();

  if (row == "Name") {
    e->name = VariantText(value);
  } else if (row == "Image file") {
    const wxString path = VariantText(value);
    // An empty path loads nothing. The page is rebuilt either way, so the embedded format and
    // image size rows reflect the result.
    if (!path.empty()) {
      wxString error;
      if (!e->LoadImageFile(path, &error, report))
        wxMessageBox(error, "Message", wxOK | wxCENTRE, wxGetTopLevelParent(this));
    }
    ShowShapeProperties(e);
  } else if (row == "Value") {
    // A label's row has read its escapes already: the text is taken as it is.
    e->value = VariantText(value);
  } else if (row == "Position") {
    const wxSize pair = SizeFromVariant(value);
    e->x = pair.x;
    e->y = pair.y;
  } else if (row == "Size") {
    const wxSize pair = SizeFromVariant(value);
    // A negative side is refused. The page is rebuilt to show the stored size again before the
    // error appears.
    if (pair.x < 0 || pair.y < 0) {
      ShowShapeProperties(e);
      ShowError(_("Width and height cannot be negative."), _("Size"));
      return false;
    }
    e->width = pair.x;
    e->height = pair.y;
  } else if (row == "Table") {
    e->table = VariantText(value);
  } else if (row == "Formula") {
    e->value = VariantText(value);
  } else if (row == "Table field") {
    e->tableField = VariantText(value);
  } else if (row == "Filter") {
    // Written to the parameter the field shows; nothing when it shows none.
    const int index = FindParameterOfField(report, *e);
    if (index >= 0) {
      QuorvelParameters* parameters = report->parameters;
      while (parameters->filters.size() < parameters->names.size()) parameters->filters.Add(wxString());
      parameters->filters[index] = VariantText(value);
    }
  } else if (row == "Type") {
    // Written to the summary the field shows; nothing when it shows none.
    const int index = FindSummaryOfField(report, *e);
    if (index >= 0) {
      QuorvelSummaries* summaries = report->summaries;
      // Missing summary types are padded with SUM, so the index is in range.
      if (summaries->types.size() < summaries->GetCount()) summaries->types.resize(summaries->GetCount(), kSummarySum);
      // Choice 1 is COUNT, as listed on the page, and any other number is SUM. The report's data
      // is then invalidated because a summary has changed.
      summaries->types[static_cast<size_t>(index)] = VariantNumber(value) == 1 ? kSummaryCount : kSummarySum;
      report->InvalidateData();
    }
  } else if (row == "Font") {
    const wxFont font = VariantFont(value);
    // An invalid font is ignored and the element keeps its font.
    if (font.IsOk()) e->font = font;
  } else if (row == "Text color") {
    e->textColor = VariantColour(value);
  } else if (row == "Background color") {
    const wxColour colour = VariantColour(value);
    // "None" arrives as an invalid colour and is stored as fully transparent black. The page shows
    // that value as None again through IsTransparent.
    e->backgroundColor = colour.IsOk() ? colour : wxColour(0, 0, 0, 0);
  } else if (row == "Border color" || row == "Color") {
    e->borderColor = VariantColour(value);
  } else if (row == "Border width") {
    e->borderWidth = ClampToInt32(VariantNumber(value));
  } else if (row == "Alignment") {
    e->alignment = ClampToInt32(VariantNumber(value));
  } else if (row == "Orientation") {
    // The long side carries over. For example, a vertical line of 1 x 80 becomes a horizontal line
    // of 80 x 1, and the reverse also holds. The page treats width 1 as vertical.
    if (VariantNumber(value) == 0) {
      e->value = "Horizontal";
      e->width = e->height;
      e->height = 1;
    } else {
      e->value = "Vertical";
      e->height = e->width;
      e->width = 1;
    }
    // The size rows would show the old pair, and an edit of one of their
    // children would write it back; the bottom row depends on the width.
    ShowShapeProperties(e);
  } else if (row == "Value type") {
    e->valueType = ClampToInt32(VariantNumber(value));
    // Adds or removes only the format rows, so the page is not rebuilt.
    AdjustFormatRows(e);
  } else if (row == "Decimals") {
    // The pattern text is stored, not the choice number. Its list matches DecimalPatterns on the
    // page.
    e->decimalPoint = ChoiceText(VariantNumber(value), {"1", "1.0", "1.00", "1.000", "1.0000"});
  } else if (row == "Decimal separator") {
    e->decimalSeparator = VariantText(value);
  } else if (row == "Thousands separator") {
    e->thousandsSeparator = VariantText(value);
  } else if (row == "Date format") {
    e->dateFormat = ChoiceText(VariantNumber(value), {"YYYY-MM-DD", "DD-MM-YYYY", "MM-DD-YYYY"});
  } else if (row == "Barcode") {
    e->barcode = ClampToInt32(VariantNumber(value));
  } else if (row == "Can grow") {
    e->canGrow = VariantFlag(value);
  } else if (row == "Conditional format") {
    e->conditionalFormats = ParseConditionalFormats(VariantText(value));
    // The row shows the parsed formats written back in their canonical form.
    ShowStoredValue(row, wxVariant(FormatConditionalFormats(e->conditionalFormats)));
  } else if (row == "Style") {
    e->style = VariantText(value);
  } else if (row == "Grow") {
    // The parent row only repeats what its children have just written.
  } else if (row == "Maximum lines") {
    e->maxLines = ClampToInt32(VariantNumber(value));
  } else if (row == "Line cap") {
    e->lineCap = ClampToInt32(VariantNumber(value));
  } else if (row == "Extend bottom") {
    e->extendBottom = VariantNumber(value) != 0;
  } else if (row == "Move bottom") {
    e->moveBottom = VariantNumber(value) != 0;
  }
  return true;
}
