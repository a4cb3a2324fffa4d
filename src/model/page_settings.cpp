// Page size, orientation and margins of a report and their bridge to the
// toolkit's print data.
#include <algorithm>
#include <utility>

#include <wx/cmndata.h>
#include <wx/paper.h>

#include "model/quorvel.h"

namespace {

// One entry of the built-in paper sizes, in whole millimetres, keyed by the toolkit's paper id.
struct KnownPaper {
  std::int32_t id;
  std::int32_t widthMm;
  std::int32_t heightMm;
};

// Used when the toolkit's paper database is absent or does not know the id.
constexpr KnownPaper kKnownPapers[] = {
    {1, 216, 279},  {2, 216, 356},  {3, 210, 297},    {12, 297, 420},   {14, 148, 210},
    {64, 420, 594}, {68, 105, 148}, {117, 841, 1189}, {118, 594, 841},
};

// Writes the message when the caller asked for one and returns false, so each check can return its
// result directly.
bool Fail(wxString* error, const char* message) {
  if (error) *error = wxString::FromUTF8(message);
  return false;
}

// Size of a known paper id in mm; false for a custom paper.
bool LookUpPaper(std::int32_t id, wxSize& size) {
  const KnownPaper* known = nullptr;
  for (const KnownPaper& paper : kKnownPapers) {
    // An id outside this table counts as custom, even when the toolkit's database would know it.
    if (paper.id == id) known = &paper;
  }
  if (!known) return false;
  if (wxThePrintPaperDatabase) {
    if (const wxPrintPaperType* type = wxThePrintPaperDatabase->FindPaperType(static_cast<wxPaperSize>(id))) {
      // The database counts tenths of a millimetre.
      const int width = type->GetWidth() / 10;
      const int height = type->GetHeight() / 10;
      // For example, 2100 by 2970 tenths give 210 by 297 mm, while a size that rounds down to 0
      // counts as custom.
      if (width <= 0 || height <= 0) return false;
      size = wxSize(width, height);
      return true;
    }
  }
  // When there is no database, or the database lacks the id, the table's own size is used.
  size = wxSize(known->widthMm, known->heightMm);
  return true;
}

}  // namespace

// Nothing is stored until every check passes, so a false return leaves the page settings
// unchanged.
bool Quorvel::ValidatePageSettings(std::int32_t newPaperId, std::int32_t newOrientation, const wxSize& paperSizeMm,
                                   const wxPoint& marginTopLeft, const wxPoint& marginBottomRight, wxString* error) {
  if (error) error->clear();
  if (newOrientation != kOrientationPortrait && newOrientation != kOrientationLandscape)
    return Fail(error, "Orientation must be portrait or landscape.");

  wxSize size;
  if (!LookUpPaper(newPaperId, size)) {
    // An unknown id becomes 0, the custom paper, and takes the size the caller gave.
    newPaperId = 0;
    size = paperSizeMm;
  }
  // The paper is stored portrait, short side first, so the orientation alone decides the shape of
  // the page.
  if (size.x > size.y) size = wxSize(size.y, size.x);
  if (size.x < 1 || size.y < 1 || size.x > 3276 || size.y > 3276)
    return Fail(error, "Paper dimensions must be between 1 and 3276 mm.");

  // The margins are widened to long long so that adding two of them cannot overflow int.
  const long long left = marginTopLeft.x;
  const long long top = marginTopLeft.y;
  const long long right = marginBottomRight.x;
  const long long bottom = marginBottomRight.y;
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return Fail(error, "Page margins cannot be negative.");

  const bool landscape = newOrientation == kOrientationLandscape;
  // For example, A4 (210 by 297) in landscape gives a page 297 wide and 210 high, so left plus
  // right must stay below 297.
  const long long pageWidth = landscape ? size.y : size.x;
  const long long pageHeight = landscape ? size.x : size.y;
  if (left + right >= pageWidth || top + bottom >= pageHeight)
    return Fail(error, "Page margins leave no printable area.");

  paperId = newPaperId;
  widthMm = size.x;
  heightMm = size.y;
  orientation = newOrientation;
  marginLeft = marginTopLeft.x;
  marginTop = marginTopLeft.y;
  marginRight = marginBottomRight.x;
  marginBottom = marginBottomRight.y;
  // The layout depends on the page area, so it is dropped after each accepted change.
  InvalidateLayout();
  return true;
}

std::unique_ptr<wxPrintData> Quorvel::MakePrintData(const wxPrintData* base) const {
  auto data = std::make_unique<wxPrintData>();
  // Printer choices such as copies, printer name, duplex, bin and driver data come from base,
  // while the page fields below always come from the report.
  if (base) {
    data->SetNoCopies(base->GetNoCopies());
    data->SetCollate(base->GetCollate());
    data->SetOrientationReversed(base->IsOrientationReversed());
    data->SetPrinterName(base->GetPrinterName());
    data->SetColour(base->GetColour());
    data->SetDuplex(base->GetDuplex());
    data->SetQuality(base->GetQuality());
    data->SetBin(base->GetBin());
    data->SetMedia(base->GetMedia());
    data->SetPrintMode(base->GetPrintMode());
    data->SetFilename(base->GetFilename());
    if (base->GetPrivDataLen() > 0)
      data->SetPrivData(base->GetPrivData(), base->GetPrivDataLen());
  } else {
    // Without a base, the data print to the printer, one copy.
    data->SetPrintMode(wxPRINT_MODE_PRINTER);
    data->SetNoCopies(1);
  }
  data->SetOrientation(orientation == kOrientationLandscape ? wxLANDSCAPE : wxPORTRAIT);
  data->SetPaperId(static_cast<wxPaperSize>(paperId));
  data->SetPaperSize(wxSize(widthMm, heightMm));
  return data;
}

std::unique_ptr<wxPageSetupDialogData> Quorvel::MakePageSetupData(const wxPrintData* base) const {
  std::unique_ptr<wxPrintData> printData = MakePrintData(base);
  auto data = std::make_unique<wxPageSetupDialogData>(*printData);
  // Setting the size through the page-setup data derives a paper id from it;
  // the report's own id is put back afterwards.
  data->SetPaperSize(wxSize(widthMm, heightMm));
  data->GetPrintData().SetPaperId(static_cast<wxPaperSize>(paperId));
  data->GetPrintData().SetPaperSize(wxSize(widthMm, heightMm));
  data->GetPrintData().SetOrientation(orientation == kOrientationLandscape ? wxLANDSCAPE : wxPORTRAIT);
  // The margins are the report's own, in millimetres, as a left/top pair and a right/bottom pair.
  data->SetMarginTopLeft(wxPoint(marginLeft, marginTop));
  data->SetMarginBottomRight(wxPoint(marginRight, marginBottom));
  return data;
}

bool Quorvel::ApplyPageSetup(const wxPageSetupDialogData& data, wxString* error) {
  const wxPrintData& printData = data.GetPrintData();
  wxSize size = data.GetPaperSize();
  // A dialog result without its own paper size falls back to the size in its print data.
  if (size.x <= 0 || size.y <= 0) size = printData.GetPaperSize();
  // The paper lookup, every check and the storing all happen in ValidatePageSettings, so a
  // rejected setup changes nothing.
  return ValidatePageSettings(static_cast<std::int32_t>(printData.GetPaperId()),
                              static_cast<std::int32_t>(printData.GetOrientation()), size, data.GetMarginTopLeft(),
                              data.GetMarginBottomRight(), error);
}
