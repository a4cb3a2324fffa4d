/*
 * Draws a chart element into the part of its 64-bit rectangle that the context can reach: with
 * prepared data on pages, or with sample data on the design page. Both entry points first narrow
 * the box through DrawingReach and draw nothing when no part of it is in reach. DrawWithData runs
 * the chart drawing; when that returns false or throws a std::exception, DrawChartFrame draws the
 * background, border and title instead, then puts the context's pen, brush, font, text colour and
 * clipping back.
 */
#include "render/chart_element.h"

#include <exception>

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>

#include "chart/drawing/draw_chart.h"
#include "chart/drawing/sample_data.h"
#include "render/drawing_reach.h"
#include "render/text_label.h"

namespace {

// What a chart shows when its drawing fails: its frame and title.
void DrawChartFrame(wxDC& dc, const wxRect& rect, const reportchart::ChartDefinition& definition) {
  // The definition is const, so Normalize works on a copy.
  reportchart::ChartDefinition chart(definition);
  chart.Normalize();

  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  const wxFont oldFont = dc.GetFont();
  const wxColour oldText = dc.GetTextForeground();
  wxRect oldClip;
  // The return value records whether a clip was set, so that it can be restored after
  // DestroyClippingRegion.
  const bool clipped = dc.GetClippingBox(oldClip);

  // The font size follows the height: a chart 100 pixels high gets 8 points, one under 90 gets 7,
  // and one of 140 or more gets 10.
  const int points = rect.height < 90 ? 7 : rect.height < 140 ? 8 : 10;
  dc.SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetClippingRegion(rect);
  dc.SetPen(chart.borderWidth > 0 ? wxPen(chart.borderColor, chart.borderWidth, wxPENSTYLE_SOLID)
                                  : *wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(chart.backgroundColor, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(rect);
  if (!chart.title.empty()) {
    dc.SetTextForeground(chart.textColor);
    // The title is centred in a band 24 pixels tall across the top.
    DrawTextLabel(dc, chart.title, wxRect(rect.x, rect.y, rect.width, 24), wxALIGN_CENTRE);
  }

  dc.DestroyClippingRegion();
  if (clipped) dc.SetClippingRegion(oldClip);
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
  // Only a valid font is put back; otherwise the frame's font stays set.
  if (oldFont.IsOk()) dc.SetFont(oldFont);
  dc.SetTextForeground(oldText);
}

void DrawWithData(wxDC& dc, const wxRect& rect, const reportchart::ChartDefinition& chart,
                  const reportchart::PreparedData& data) {
  bool drawn = false;
  try {
    drawn = reportchart::DrawChart(dc, rect, chart, data);
  } catch (const std::exception&) {
    // Out of memory while drawing a huge chart: the page still shows where it is.
    drawn = false;
  }
  if (!drawn) DrawChartFrame(dc, rect, chart);
}

// The part of rect within the context's reach; false when none is.
bool HeldChartRect(wxDC& dc, const WideRect& rect, wxRect* held) {
  return dc.IsOk() && DrawingReach(dc).Hold(rect, held);
}

}  // namespace

void DrawChartElement(wxDC& dc, const WideRect& box, const reportchart::ChartDefinition& chart,
                      const std::shared_ptr<reportchart::PreparedData>& data) {
  wxRect rect;
  if (!HeldChartRect(dc, box, &rect)) return;
  // A null pointer draws as empty data; the static outlives the call that borrows it.
  static const reportchart::PreparedData kNoData;
  DrawWithData(dc, rect, chart, data ? *data : kNoData);
}

void DrawChartDesign(wxDC& dc, const WideRect& box, const reportchart::ChartDefinition& chart) {
  wxRect rect;
  if (!HeldChartRect(dc, box, &rect)) return;
  reportchart::PreparedData sample;
  try {
    // When sample data cannot be made, only the frame and title are shown.
    sample = reportchart::MakeSampleData(chart);
  } catch (const std::exception&) {
    DrawChartFrame(dc, rect, chart);
    return;
  }
  DrawWithData(dc, rect, chart, sample);
}
