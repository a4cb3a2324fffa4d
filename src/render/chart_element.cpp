#include "render/chart_element.h"

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>

#include "render/text_label.h"

void DrawChartElement(wxDC& dc, const wxRect& rect, const reportchart::ChartDefinition& definition,
                      const std::shared_ptr<reportchart::PreparedData>&) {
  if (rect.width <= 0 || rect.height <= 0) return;
  reportchart::ChartDefinition chart(definition);
  chart.Normalize();

  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  const wxFont oldFont = dc.GetFont();
  const wxColour oldText = dc.GetTextForeground();
  wxRect oldClip;
  const bool clipped = dc.GetClippingBox(oldClip);

  const int points = rect.height < 90 ? 7 : rect.height < 140 ? 8 : 10;
  dc.SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetClippingRegion(rect);
  dc.SetPen(chart.borderWidth > 0 ? wxPen(chart.borderColor, chart.borderWidth, wxPENSTYLE_SOLID)
                                  : *wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(chart.backgroundColor, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(rect);
  if (!chart.title.empty()) {
    dc.SetTextForeground(chart.textColor);
    DrawTextLabel(dc, chart.title, wxRect(rect.x, rect.y, rect.width, 24), wxALIGN_CENTRE);
  }

  dc.DestroyClippingRegion();
  if (clipped) dc.SetClippingRegion(oldClip);
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
  if (oldFont.IsOk()) dc.SetFont(oldFont);
  dc.SetTextForeground(oldText);
}
