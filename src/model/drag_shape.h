#pragma once
// One report element: label, frame, line, field, image, subreport or chart.

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

#include "chart/definition/chart_definition.h"
#include "model/rule_text.h"

class Quorvel;
class QuorvelSection;
class wxDC;

// Codes stored in DragShape::kind; compare directly with the integer.
namespace ShapeKind {
enum Value : std::int32_t {
  Unknown = 0,
  Label = 1,
  Frame = 2,
  Line = 3,
  DataField = 4,
  VarField = 5,
  ParamField = 6,
  SumField = 7,
  Image = 8,
  SubReport = 9,
  Chart = 10,
};
}

// Codes stored in DragShape::barcode.
namespace BarcodeType {
enum Value : std::int32_t {
  None = 0,
  Ean13 = 1,
  Code128 = 2,
  DataMatrix = 3,
  Code39 = 4,
  Ean8 = 5,
  UpcA = 6,
  QrCode = 7,
};
}

// Toolkit pen cap codes stored in DragShape::lineCap.
inline constexpr std::int32_t kLineCapRound = 130;
inline constexpr std::int32_t kLineCapProjecting = 131;
inline constexpr std::int32_t kLineCapButt = 132;

// Kind code of a report-file kind name, ignoring letter case; 0 when unknown.
std::int32_t ShapeKindFromName(const wxString& name);

class DragShape : public wxObject {
 public:
  // A chart element (kind 10) gets its name as the chart title, the category
  // expression "category" and one sample series.
  DragShape(std::int32_t kind, const wxString& name, const wxString& value, QuorvelSection* section);
  ~DragShape() override;
  // Every member copied: colours, font and bitmap share their data, texts and
  // conditional formats are copied, the chart deeply; section points to the
  // same section, whose list does not hold the copy.
  DragShape(const DragShape& other) = default;
  DragShape& operator=(const DragShape&) = delete;

  // Run-time drawing (render library): text is the resolved text, the
  // offsets locate the section's band, bandBottom is the band's lower edge.
  // Only the drawing context changes.
  void Draw(wxDC& dc, std::int32_t bandBottom, const wxString& text, std::int32_t xOffset,
            std::int32_t yOffset) const;
  // Design-page drawing with the raw value; overlay is a second context on
  // the same surface for the selection frame and hover edges.
  void DrawDesign(wxDC& dc, wxDC& overlay, bool selected, bool hover) const;
  // (x, section top + canvasOffset + y, width, height) on the design page.
  wxRect GetCanvasRect() const;
  wxPoint GetPosition() const;      // within the section
  wxPoint GetPagePosition() const;  // (x, section top + y)

  wxBitmap& GetBitmap() { return bitmap; }
  const wxBitmap& GetBitmap() const { return bitmap; }

  // Display formatting of integer (valueType 1) and decimal (valueType 2)
  // elements: pattern, grouping when it fits the width, "#" fill otherwise.
  void FormatIntegerText(wxString& text, wxDC& dc) const;
  void FormatDecimalText(wxString& text, wxDC& dc) const;
  void InsertThousandsSeparators(wxString& text) const;

  // Loads an image file and keeps it as PNG data (drag_shape_image.cpp).
  // With report (the top report holding the element), the new image must fit
  // the report's image budget beside its other images.
  bool LoadImageFile(const wxString& path, wxString* error = nullptr, const Quorvel* report = nullptr);

  wxString name;  // a subreport element's name is its subreport's name
  std::int32_t kind;
  std::int32_t width = 0;   // layout units
  std::int32_t height = 0;  // layout units
  wxString value;
  std::int32_t x = 0;  // relative to the section
  std::int32_t y = 0;  // relative to the section's top
  wxColour borderColor;
  wxColour textColor;
  wxColour backgroundColor;
  wxFont font;
  std::int32_t alignment = 80;  // wxLEFT | wxTOP bit values
  std::int32_t barcode = BarcodeType::None;
  bool canGrow = false;
  // A growing text keeps at most max(1, maxLines) lines, as the wrap does:
  // 0 keeps only its first line. A growing image grows to at most maxLines
  // times the element's height; for it, 0 sets no limit.
  std::int32_t maxLines = 0;
  std::int32_t valueType = 0;  // 0 text, 1 integer, 2 decimal, 3 date
  wxString dateFormat;
  wxString decimalPoint = "1.00";
  wxString decimalSeparator = ",";
  wxString thousandsSeparator = " ";
  std::int32_t borderWidth = 1;
  std::int32_t lineCap = kLineCapProjecting;
  bool extendBottom = false;
  bool moveBottom = false;
  wxString imageData;    // base64 of the embedded image
  wxString imageFormat;  // e.g. "png"
  wxString imagePath;    // last loaded from; not saved
  reportchart::ChartDefinition chart;
  std::vector<ConditionalFormat> conditionalFormats;
  wxString style;  // name of a report StyleRule
  wxString table;
  wxString tableField;
  QuorvelSection* section;  // owner, not owned
  wxBitmap bitmap;
};
