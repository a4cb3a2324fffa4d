// The element page of every kind but the subreport element: the kind's rows
// and the number or date format rows of the element's value type.
#include <wx/propgrid/advprops.h>

#include "inspector/custom_colour_property.h"
#include "inspector/editor_properties.h"
#include "inspector/element_fields.h"
#include "inspector/inspector_host.h"
#include "inspector/long_text_property.h"
#include "inspector/property_inspector.h"
#include "inspector/size_property.h"
#include "inspector/whole_number_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"

namespace {

// Built once. The order must match the list ChoiceText uses for "Date format" in ChangeShape.
const wxArrayString& DateFormats() {
  static const wxArrayString formats = [] {
    wxArrayString list;
    list.Add("YYYY-MM-DD");
    list.Add("DD-MM-YYYY");
    list.Add("MM-DD-YYYY");
    return list;
  }();
  return formats;
}

// Built once. The order must match the list ChoiceText uses for "Decimals" in ChangeShape.
const wxArrayString& DecimalPatterns() {
  static const wxArrayString patterns = [] {
    wxArrayString list;
    for (const char* text : {"1", "1.0", "1.00", "1.000", "1.0000"}) list.Add(text);
    return list;
  }();
  return patterns;
}

// Text that is not in the list selects position 0.
int PositionIn(const wxArrayString& list, const wxString& text) {
  const int index = list.Index(text, true);
  return index == wxNOT_FOUND ? 0 : index;
}

// Matches exactly the value ChangeShape stores for "None": valid, with every channel, alpha
// included, at zero.
bool IsTransparent(const wxColour& colour) {
  return colour.IsOk() && colour.Red() == 0 && colour.Green() == 0 && colour.Blue() == 0 && colour.Alpha() == 0;
}

// Each label is paired with the bit at the same position, and the flags row shows the bits set in
// flags as checked.
wxPGProperty* MakeAlignmentRow(std::int32_t flags) {
  wxArrayString labels;
  wxArrayInt values;
  const std::pair<const char*, int> bits[] = {{"Left", 16},   {"Top", 64},
                                               {"Right", 512}, {"Botton", 1024},
                                               {"Center vertical", 2048}, {"Center horizontal", 256}};
  for (const auto& [label, bit] : bits) {
    labels.Add(label);
    values.Add(bit);
  }
  return new wxFlagsProperty("Alignment", wxPG_LABEL, labels, values, flags);
}

wxPGProperty* MakeBarcodeRow(std::int32_t barcode) {
  wxPGChoices choices;
  // The choice numbers are not in list order, so the barcode's stored number selects its label
  // whatever position that label has. Number 0 has an empty label.
  const std::pair<const char*, int> kinds[] = {{"", 0},      {"EAN-13", 1},  {"Code 128", 2},    {"Code 39", 4},
                                                {"EAN-8", 5}, {"UPC", 6},     {"QR Code", 7},     {"Data Matrix", 3}};
  for (const auto& [label, number] : kinds) choices.Add(label, number);
  return new wxEnumProperty("Barcode", wxPG_LABEL, choices, barcode);
}

wxPGProperty* MakeDateFormatRow(const DragShape& element) {
  return PropertyInspector::MakeEnumProperty("Date format", DateFormats(), PositionIn(DateFormats(), element.dateFormat));
}

wxPGProperty* MakeDecimalsRow(const DragShape& element) {
  return PropertyInspector::MakeEnumProperty("Decimals", DecimalPatterns(),
                                             PositionIn(DecimalPatterns(), element.decimalPoint));
}

wxPGProperty* MakeDecimalSeparatorRow(const DragShape& element) {
  return new wxStringProperty("Decimal separator", wxPG_LABEL,
                              element.decimalSeparator.empty() ? wxString(",") : element.decimalSeparator);
}

wxPGProperty* MakeThousandsSeparatorRow(const DragShape& element) {
  return new wxStringProperty("Thousands separator", wxPG_LABEL,
                              element.thousandsSeparator.empty() ? wxString(" ") : element.thousandsSeparator);
}

}  // namespace

// The parameter a parameter field shows: named by the element's name, its
// value, or its value written as {?name}.
int FindParameterOfField(const Quorvel* report, const DragShape& element) {
  // Without a report or a parameters object there is nothing to find, so the result is -1.
  if (report == nullptr || report->parameters == nullptr) return -1;
  wxString placeholder;
  if (element.value.StartsWith("{?") && element.value.EndsWith("}"))
    placeholder = element.value.Mid(2, element.value.length() - 3);
  // Keys are tried in the order name, value, placeholder, and empty keys are skipped. The first
  // key found decides the result.
  for (const wxString& key : {element.name, element.value, placeholder}) {
    if (key.empty()) continue;
    const int index = report->parameters->IndexOf(key);
    if (index >= 0) return index;
  }
  return -1;
}

int FindSummaryOfField(const Quorvel* report, const DragShape& element) {
  if (report == nullptr || report->summaries == nullptr) return -1;
  wxString placeholder;
  // Uses the same stripping as for parameters, with "{#" as the opener; "{#Total}" gives "Total".
  if (element.value.StartsWith("{#") && element.value.EndsWith("}"))
    placeholder = element.value.Mid(2, element.value.length() - 3);
  for (const wxString& key : {element.name, element.value, placeholder}) {
    if (key.empty()) continue;
    const int index = report->summaries->IndexOf(key);
    if (index >= 0) return index;
  }
  return -1;
}

// Commits any pending edit before the page is rebuilt, so that edit goes to the element it was
// made on. A null element leaves the rebuilt page empty. Charts get only the chart rows; every
// other kind gets its own rows plus the format rows.
void PropertyInspector::ShowShapeProperties(DragShape* element) {
  const NameColumnFit fit(*this);
  CommitPendingEdit();
  m_currentElement = element;
  wxPropertyGridPage* page = RebuildPage(kShapePageName);
  if (element == nullptr) return;
  m_shownLook = ShownLookOf(*element);
  page->Append(new wxPropertyCategory("Quorvels field"));
  if (element->kind == ShapeKind::Chart) {
    AppendChartRows(element, m_host->GetInspectedReport());
    return;
  }
  AppendShapeRows(element, m_host->GetInspectedReport());
  AppendFormatRows(element);
}

// Each lambda appends one row. The switch chooses which rows each kind shows and in what order.
// The background row is remembered so its editor can be set once all rows are in.
void PropertyInspector::AppendShapeRows(DragShape* element, Quorvel* report) {
  wxPropertyGridPage* page = GetPropertyPage();
  const DragShape& e = *element;
  wxPGProperty* background = nullptr;

  auto name = [&] { page->Append(new wxStringProperty("Name", wxPG_LABEL, e.name)); };
  auto position = [&] { page->Append(new wxSizeProperty("Position", wxPG_LABEL, wxSize(e.x, e.y), "x", "y")); };
  auto size = [&] {
    page->Append(new wxSizeProperty("Size", wxPG_LABEL, wxSize(e.width, e.height), "width", "height"));
  };
  auto backgroundRow = [&](bool transparentIsNone) {
    // Most kinds show a transparent background as None. Parameter fields pass false and show the
    // colour as stored.
    const wxColour shown = transparentIsNone && IsTransparent(e.backgroundColor) ? wxColour() : e.backgroundColor;
    background = page->Append(new CustomColourProperty("Background color", shown));
    background->SetAutoUnspecified(true);
  };
  auto borderColor = [&] { page->Append(new wxColourProperty("Border color", wxPG_LABEL, e.borderColor)); };
  auto textColor = [&] { page->Append(new wxColourProperty("Text color", wxPG_LABEL, e.textColor)); };
  auto font = [&] {
    // An invalid font is shown as the normal font.
    wxPGProperty* row = page->Append(new wxFontProperty("Font", wxPG_LABEL, e.font.IsOk() ? e.font : *wxNORMAL_FONT));
    page->SetPropertyHelpString(row, "Font");
  };
  auto alignment = [&] { page->Append(MakeAlignmentRow(e.alignment)); };
  auto barcode = [&] { page->Append(MakeBarcodeRow(e.barcode)); };
  auto borderWidth = [&] { page->Append(new WholeNumberProperty("Border width", wxPG_LABEL, e.borderWidth)); };
  auto table = [&] { page->Append(new wxStringProperty("Table", wxPG_LABEL, e.table)); };
  auto tableField = [&] { page->Append(new wxStringProperty("Table field", wxPG_LABEL, e.tableField)); };
  // The children's edits reach ChangeShape under their own names, and the "Grow" row itself writes
  // nothing there.
  auto grow = [&] {
    auto* parent = new wxStringProperty("Grow", wxPG_LABEL, "<composed>");
    // Read-only before the children are added, so that they stay editable.
    parent->ChangeFlag(wxPG_PROP_READONLY, true);
    parent->AppendChild(new wxBoolProperty("Can grow", wxPG_LABEL, e.canGrow));
    parent->AppendChild(new wxStringProperty("Style", wxPG_LABEL, e.style));
    parent->AppendChild(
        new LongTextProperty("Conditional format", wxPG_LABEL, FormatConditionalFormats(e.conditionalFormats)));
    parent->AppendChild(new WholeNumberProperty("Maximum lines", wxPG_LABEL, e.maxLines));
    page->Append(parent);
  };
  auto valueType = [&] {
    wxArrayString types;
    for (const char* text : {"Text", "Integer", "Float", "DateTime"}) types.Add(text);
    page->Append(MakeEnumProperty("Value type", types, e.valueType));
  };

  switch (e.kind) {
    case ShapeKind::Label:
      name();
      page->Append(new PropertyGridLabelEditor("Value", wxPG_LABEL, e.value));
      // The comma operator calls these lambdas left to right, which is the order of the rows.
      position(), size(), backgroundRow(true), borderColor(), textColor(), font(), alignment(), barcode(), grow();
      break;
    case ShapeKind::Frame:
      position(), size(), backgroundRow(true), borderColor(), borderWidth();
      break;
    case ShapeKind::Line: {
      name();
      wxArrayString orientations;
      orientations.Add("Horizontal");
      orientations.Add("Vertical");
      // Width 1 selects "Vertical", which matches the orientation branch in ChangeShape setting
      // the width to 1.
      page->Append(MakeEnumProperty("Orientation", orientations, e.width == 1 ? 1 : 0));
      wxPGChoices caps;
      caps.Add(wxString::FromUTF8("Kwadratowe"), kLineCapProjecting);
      caps.Add(wxString::FromUTF8("P\xc5\x82" "askie"), kLineCapButt);
      caps.Add(wxString::FromUTF8("Zaokr\xc4\x85glone"), kLineCapRound);
      wxPGProperty* cap =
          page->Append(new wxEnumProperty(wxString::FromUTF8("Zako\xc5\x84" "czenie linii"), "Line cap", caps, e.lineCap));
      page->SetPropertyHelpString(
          cap, wxString::FromUTF8("Kwadratowe: do \xc5\x82\xc4\x85" "czenia ramek. P\xc5\x82" "askie: dok\xc5\x82"
                                  "adnie do ko\xc5\x84" "ca odcinka. Zaokr\xc4\x85glone: \xc5\x82" "agodne ko\xc5\x84" "ce."));
      position(), size();
      page->Append(new wxColourProperty("Color", wxPG_LABEL, e.borderColor));
      // Vertical lines offer "Extend bottom" and all other lines "Move bottom". This choice is why
      // an orientation change rebuilds the page.
      if (e.width == 1)
        page->Append(new wxBoolProperty("Extend bottom", wxPG_LABEL, e.extendBottom));
      else
        page->Append(new wxBoolProperty("Move bottom", wxPG_LABEL, e.moveBottom));
      break;
    }
    case ShapeKind::DataField:
      name(), table(), tableField(), position(), size(), backgroundRow(true), borderColor(), textColor(), font(),
          alignment(), barcode(), grow(), valueType();
      break;
    case ShapeKind::VarField:
      name();
      page->Append(new PropertyGridFormulaEditor("Formula", wxPG_LABEL, e.value, report));
      position(), size(), backgroundRow(true), borderColor(), textColor(), font(), alignment(), barcode(),
          valueType();
      break;
    case ShapeKind::ParamField:
      name();
      {
        const int parameter = FindParameterOfField(report, e);
        // The filter is shown only when the parameter is found and already has a filter entry;
        // otherwise the row is empty. ChangeShape pads the filter list before it writes.
        const wxString filter = parameter >= 0 && static_cast<size_t>(parameter) < report->parameters->filters.size()
                                    ? report->parameters->GetFilter(static_cast<size_t>(parameter))
                                    : wxString();
        page->Append(new LongTextProperty("Filter", wxPG_LABEL, filter));
      }
      position(), size(), backgroundRow(false), borderColor(), textColor(), font(), alignment(), barcode(),
          valueType();
      break;
    case ShapeKind::SumField: {
      name();
      page->Append(new LongTextProperty("Value", wxPG_LABEL, e.value));
      position(), size(), backgroundRow(true), borderColor(), textColor(), font();
      wxPGChoices types;
      types.Add("SUM", 0);
      types.Add("COUNT", 1);
      // The type of the summary the field shows; SUM when it shows none.
      const int summary = FindSummaryOfField(report, e);
      // With no summary found, the row shows SUM.
      const int type = summary >= 0 ? report->summaries->GetType(static_cast<size_t>(summary)) : kSummarySum;
      page->Append(new wxEnumProperty("Type", wxPG_LABEL, types, type == kSummaryCount ? 1 : 0));
      alignment(), valueType();
      break;
    }
    case ShapeKind::Image: {
      name();
      page->Append(new wxStringProperty("Value", wxPG_LABEL, e.value));
      table(), tableField();
      wxPGProperty* file = page->Append(new PropertyGridImageEditor("Image file", wxPG_LABEL, e.imagePath));
      page->SetPropertyReadOnly(file, true);
      position(), size(), backgroundRow(true), borderColor(), borderWidth(), alignment(), grow();
      const bool hasImage = e.GetBitmap().IsOk();
      wxString format = e.imageFormat;
      // A bitmap without a recorded format is shown as "png". This is only the row's text.
      if (format.empty() && hasImage) format = "png";
      wxPGProperty* formatRow = page->Append(new wxStringProperty("Embedded format", wxPG_LABEL, format));
      page->SetPropertyReadOnly(formatRow, true);
      // The image size row shows the bitmap's pixel size, e.g. "640 x 480", or "No image" when no
      // bitmap is loaded.
      const wxString sizeText = hasImage ? wxString::Format("%d x %d", e.GetBitmap().GetWidth(), e.GetBitmap().GetHeight())
                                         : wxString("No image");
      wxPGProperty* sizeRow = page->Append(new wxStringProperty("Image size", wxPG_LABEL, sizeText));
      page->SetPropertyReadOnly(sizeRow, true);
      break;
    }
    default:
      break;
  }
  // The choice editor is set after the switch, once the row has been appended, and only for kinds
  // that showed a background row.
  if (background != nullptr) background->SetEditor(wxPGEditor_Choice);
}

// Value types follow the list at "Value type": 1 and 2 are Integer and Float, 3 is DateTime, and
// Text gets no format rows.
void PropertyInspector::AppendFormatRows(DragShape* element) {
  wxPropertyGridPage* page = GetPropertyPage();
  if (element->valueType == 3) {
    page->Append(MakeDateFormatRow(*element));
  } else if (element->valueType == 1 || element->valueType == 2) {
    page->Append(MakeDecimalsRow(*element));
    page->Append(MakeDecimalSeparatorRow(*element));
    page->Append(MakeThousandsSeparatorRow(*element));
  }
}

// Updates the format rows in place instead of rebuilding the page. Missing rows are appended at
// the end and rows that no longer apply are deleted. For example, changing Float to DateTime
// deletes the three number rows and appends "Date format"; changing Integer to Float leaves the
// page untouched.
void PropertyInspector::AdjustFormatRows(DragShape* element) {
  const NameColumnFit fit(*this);
  wxPropertyGridPage* page = GetPropertyPage();
  const int type = element->valueType;
  wxPGProperty* date = page->GetPropertyByName("Date format");
  if (type == 3) {
    if (date == nullptr) page->Append(MakeDateFormatRow(*element));
  } else if (date != nullptr) {
    page->DeleteProperty(date);
  }
  const bool numeric = type == 1 || type == 2;
  struct NumberRow {
    const char* name;
    wxPGProperty* (*make)(const DragShape&);
  };
  const NumberRow rows[] = {{"Decimals", MakeDecimalsRow},
                            {"Decimal separator", MakeDecimalSeparatorRow},
                            {"Thousands separator", MakeThousandsSeparatorRow}};
  for (const NumberRow& row : rows) {
    wxPGProperty* present = page->GetPropertyByName(row.name);
    // A row already present is kept as it is, so an edit in progress on it is not disturbed.
    if (numeric && present == nullptr) page->Append(row.make(*element));
    if (!numeric && present != nullptr) page->DeleteProperty(present);
  }
}
