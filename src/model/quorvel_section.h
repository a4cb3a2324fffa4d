#pragma once
// One horizontal band of a report, owning the elements placed on it.

#include <cstdint>
#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/object.h>
#include <wx/string.h>

class DragShape;

// Codes stored in QuorvelSection::kind; compare directly with the integer.
namespace SectionKind {
enum Value : std::int32_t {
  ReportHeader = 0,
  PageHeader = 1,
  Details = 2,
  ReportFooter = 3,
  PageFooter = 4,
  GroupHeader = 5,
  GroupFooter = 6,
};
}

class QuorvelSection : public wxObject {
 public:
  QuorvelSection(const wxString& name, std::int32_t height, std::int32_t top, std::int32_t kind, bool visible,
                 std::int32_t order, const wxColour& backgroundColor, const wxString& visibleWhen,
                 const wxString& hideWhen);
  // Deletes every element of shapes once, even when listed twice.
  ~QuorvelSection() override;

  QuorvelSection(const QuorvelSection&) = delete;
  QuorvelSection& operator=(const QuorvelSection&) = delete;

  wxString name;
  std::int32_t kind;          // SectionKind
  std::int32_t top;           // layout units: heights of the sections before it
  std::int32_t canvasOffset;  // design page only: 4 units per section before it
  std::int32_t height;        // layout units
  std::int32_t order;         // saved with the section; layout does not use it
  bool isDetails;             // created as a details section
  std::vector<DragShape*> shapes;  // owned, in drawing order
  bool visible;
  wxColour backgroundColor;
  wxString visibleWhen;  // condition that must hold for the band to print
  wxString hideWhen;     // condition under which the band is left out
  wxString groupId;      // ReportGroup id of a group header or footer
  wxBrush brush;         // cached background brush for drawing
};
