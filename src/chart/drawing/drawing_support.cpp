#include "chart/drawing/drawing_support.h"

#include <algorithm>
#include <cmath>

#include <memory>

#include <wx/brush.h>
#include <wx/dcgraph.h>
#include <wx/image.h>
#include <wx/pen.h>

#include "chart/data/chart_number.h"
#include "chart/drawing/native_paths.h"

namespace reportchart {

wxColour SeriesColour(const PreparedData& data, std::size_t i) {
  if (i < data.seriesColours.size() && data.seriesColours[i].IsOk()) return data.seriesColours[i];
  return DefaultSeriesColour(static_cast<std::uint32_t>(i % 12));
}

double ValueAt(const PreparedCategory& category, std::size_t i) {
  return i < category.values.size() ? category.values[i] : 0.0;
}

bool FirstValue(const PreparedCategory& category, double& value) {
  if (category.values.empty()) return false;
  value = category.values.front();
  return true;
}

wxString ValueLabel(const ChartDefinition& definition, double value) {
  return FormatLikeSample(definition.valueLabelFormat, value);
}

void DrawTextCentred(wxDC& dc, const wxString& text, std::int32_t cx, std::int32_t cy) {
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(text, &tw, &th);
  dc.DrawText(text, cx - tw / 2, cy - th / 2);
}

namespace {

// Drops repeated points and points in the middle of a straight run: a line
// through them looks the same and strokes faster.
std::vector<wxPoint> WithoutStraightRuns(const std::vector<wxPoint>& points) {
  std::vector<wxPoint> kept;
  kept.reserve(points.size());
  for (const wxPoint& p : points) {
    if (!kept.empty() && kept.back() == p) continue;
    if (kept.size() >= 2) {
      const wxPoint& a = kept[kept.size() - 2];
      const wxPoint& b = kept.back();
      const std::int64_t abx = b.x - a.x, aby = b.y - a.y, bpx = p.x - b.x, bpy = p.y - b.y;
      if (abx * bpy - aby * bpx == 0 && abx * bpx + aby * bpy > 0) {
        kept.back() = p;
        continue;
      }
    }
    kept.push_back(p);
  }
  return kept;
}

}  // namespace

void DrawPolyline(wxDC& dc, const std::vector<wxPoint>& all) {
  const std::vector<wxPoint> points = WithoutStraightRuns(all);
  if (points.size() < 2) return;
  // Up to 32 segments are one path. A longer line is dense enough for its
  // segments to cross the same rows, and the filler steps every sub-row of a
  // row for all the edges crossing it as soon as one of them begins, ends or
  // crosses another there: short pieces keep those edges few.
  const std::size_t piece = points.size() <= 33 ? 32 : 4;
  for (std::size_t start = 0; start + 1 < points.size(); start += piece) {
    const std::size_t count = std::min(piece + 1, points.size() - start);
    dc.DrawLines(static_cast<int>(count), points.data() + start);
  }
}

wxGraphicsContext* GraphicsOf(wxDC& dc) {
  if (!dc.IsKindOf(wxCLASSINFO(wxGCDC))) return nullptr;
  return static_cast<wxGCDC&>(dc).GetGraphicsContext();
}

namespace {

// Many dots at whole pixels, unscaled: one dot drawn into a small picture
// and copied to every place, which costs far less than filling each.
bool StampDots(wxGraphicsContext& gc, NativePaths* native, const wxColour& colour, const std::vector<wxPoint>& centres,
               std::int32_t diameter) {
  if (centres.size() < 64 || diameter <= 0 || !gc.GetTransform().IsIdentity()) return false;
  wxImage image(diameter, diameter);
  image.InitAlpha();
  for (int y = 0; y < diameter; ++y)
    for (int x = 0; x < diameter; ++x) {
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, 0);
    }
  {
    std::unique_ptr<wxGraphicsContext> painter(wxGraphicsContext::Create(image));
    if (!painter) return false;
    painter->SetPen(*wxTRANSPARENT_PEN);
    painter->SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    painter->DrawEllipse(0, 0, diameter, diameter);
  }
  const wxGraphicsBitmap stamp = gc.CreateBitmapFromImage(image);
  const std::int32_t half = diameter / 2;
  std::vector<wxPoint> corners;
  corners.reserve(centres.size());
  for (const wxPoint& p : centres) corners.emplace_back(p.x - half, p.y - half);
  if (native && native->Stamp(stamp, corners)) return true;
  for (const wxPoint& p : corners) gc.DrawBitmap(stamp, p.x, p.y, diameter, diameter);
  return true;
}

}  // namespace

void FillDots(wxDC& dc, const std::vector<wxPoint>& centres, std::int32_t diameter) {
  const std::int32_t half = diameter / 2;
  if (wxGraphicsContext* gc = GraphicsOf(dc)) {
    if (StampDots(*gc, NativePaths::For(dc).get(), dc.GetBrush().GetColour(), centres, diameter)) return;
    // A few dots per path: one fill per dot costs a call each, one fill of
    // them all makes the filler slow down badly.
    constexpr std::size_t kPerPath = 16;
    for (std::size_t start = 0; start < centres.size(); start += kPerPath) {
      wxGraphicsPath path = gc->CreatePath();
      for (std::size_t k = start; k < std::min(start + kPerPath, centres.size()); ++k)
        path.AddEllipse(centres[k].x - half, centres[k].y - half, diameter, diameter);
      gc->FillPath(path, wxWINDING_RULE);
    }
    return;
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (const wxPoint& p : centres) dc.DrawEllipse(p.x - half, p.y - half, diameter, diameter);
}

std::int32_t ClampPixel(double value) {
  constexpr double kLimit = 1 << 22;
  if (std::isnan(value)) return 0;
  if (value > kLimit) return static_cast<std::int32_t>(kLimit);
  if (value < -kLimit) return static_cast<std::int32_t>(-kLimit);
  return static_cast<std::int32_t>(value);
}

}  // namespace reportchart
