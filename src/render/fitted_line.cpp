#include "render/fitted_line.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <tuple>
#include <vector>

#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include "render/text_label.h"
#include "run_support/work_beat.h"

namespace {

// The cairo context of a graphics context that draws text as the toolkit's
// own text drawing would: cairo's, transparent text copied over what is
// there.
cairo_t* PlainCairoOf(wxDC& dc) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  if (gc == nullptr || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
  if (dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || dc.GetLogicalFunction() != wxCOPY) return nullptr;
  return static_cast<cairo_t*>(gc->GetNativeContext());
}

// A context that draws on cairo itself (GTK's printer context).
cairo_t* OwnCairoOf(wxDC& dc) {
  if (dc.GetGraphicsContext() != nullptr || dc.GetImpl() == nullptr) return nullptr;
  return static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
}

// The text engine takes the context's font options for every text it lays
// out: hinted metrics off, it rounds advances to whole logical units.
void MetricsInProportion(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(cr, options);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// The line in the font as the graphics context lays a text out, but in
// proportion.
std::shared_ptr<PangoLayout> LayoutInProportion(cairo_t* cr, const wxFont& font, const wxString& line) {
  cairo_save(cr);
  MetricsInProportion(cr);
  std::shared_ptr<PangoLayout> layout(pango_cairo_create_layout(cr), g_object_unref);
  cairo_restore(cr);
  pango_layout_set_font_description(layout.get(), font.GetNativeFontInfo()->description);
  const wxScopedCharBuffer text = line.utf8_str();
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.length()));
  font.GTKSetPangoAttrs(layout.get());
  return layout;
}

// Where the baseline of a line in the context's font lies below its top, as
// the context lays the line out and in proportion. A line in one font has
// its font's, whatever its text, so that they are measured once per font and
// scale of the context (a page's lines share both).
struct Baselines {
  double laidOut = 0;
  double proportional = 0;
};

Baselines BaselinesOf(wxDC& dc, cairo_t* cr) {
  struct Known {
    int font;
    cairo_surface_type_t surface;
    cairo_matrix_t matrix;
    Baselines baselines;
  };
  thread_local std::vector<Known> known;
  const int font = FontIdentity(dc.GetFont());
  const cairo_surface_type_t surface = cairo_surface_get_type(cairo_get_target(cr));
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  for (const Known& k : known) {
    if (k.font == font && k.surface == surface &&
        std::tie(k.matrix.xx, k.matrix.yx, k.matrix.xy, k.matrix.yy) ==
            std::tie(matrix.xx, matrix.yx, matrix.xy, matrix.yy))
      return k.baselines;
  }
  Baselines baselines;
  double width = 0, height = 0, descent = 0;
  CountTextEngineUse(2);
  dc.GetGraphicsContext()->GetTextExtent("W", &width, &height, &descent);
  baselines.laidOut = height - descent;
  const std::shared_ptr<PangoLayout> layout = LayoutInProportion(cr, dc.GetFont(), "W");
  baselines.proportional = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
  if (known.size() >= 64) known.clear();
  known.push_back(Known{font, surface, matrix, baselines});
  return baselines;
}

}  // namespace

LineFit FitLine(wxDC& dc, const wxString& line, wxCoord natural, double target) {
  LineFit fit;
  fit.width = natural;
  if (natural <= target || line.empty() || target <= 0) return fit;
  // The line's width as it is drawn, where the context would lay its
  // baseline and where its baseline is drawn. A line with letters from
  // another font may lie lower than its font's (a taller font's ascent);
  // it keeps what its own font's baselines differ by.
  double width = natural;
  double baseline = 0;
  double drawnBaseline = 0;
  if (cairo_t* cr = PlainCairoOf(dc)) {
    CountTextEngineUse(line.length());
    fit.layout = LayoutInProportion(cr, dc.GetFont(), line);
    PangoRectangle logical;
    pango_layout_get_extents(fit.layout.get(), nullptr, &logical);
    width = static_cast<double>(logical.width) / PANGO_SCALE;
    drawnBaseline = static_cast<double>(pango_layout_get_baseline(fit.layout.get())) / PANGO_SCALE;
    const Baselines font = BaselinesOf(dc, cr);
    baseline = drawnBaseline + font.laidOut - font.proportional;
  } else if (OwnCairoOf(dc) != nullptr) {
    wxCoord w = 0, h = 0, d = 0;
    CountTextEngineUse(line.length());
    dc.GetTextExtent(line, &w, &h, &d);
    width = w;
    baseline = drawnBaseline = h - d;
  } else {
    return fit;
  }
  WorkBeat();
  fit.width = width;
  if (width > target) {
    fit.shrink = target / width;
    fit.width = target;
  }
  fit.lower = baseline - drawnBaseline * fit.shrink;
  return fit;
}

void DrawFittedLine(wxDC& dc, const wxString& line, const LineFit& fit, double x, wxCoord y) {
  if (!fit.Fitted()) {
    DrawTextLine(dc, line, static_cast<wxCoord>(std::lround(x)), y);
    return;
  }
  if (cairo_t* cr = fit.layout ? PlainCairoOf(dc) : nullptr) {
    // As the graphics context draws a text, but the layout as it was made:
    // its fonts keep the options it was made in, and its glyphs' places
    // scale with the context.
    CountTextEngineUse(line.length());
    cairo_save(cr);
    const wxColour& colour = dc.GetTextForeground();
    cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, x, y + fit.lower);
    cairo_scale(cr, fit.shrink, fit.shrink);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, fit.layout.get());
    cairo_restore(cr);
    WorkBeat();
    return;
  }
  cairo_t* cr = OwnCairoOf(dc);
  if (cr == nullptr) {
    DrawTextLine(dc, line, static_cast<wxCoord>(std::lround(x)), y);
    return;
  }
  // The context places the text at its own device coordinates and keeps
  // track of the colour it set on cairo: only the matrix is put back, so
  // that it does not think a colour is set that a restore took away.
  const wxCoord at = static_cast<wxCoord>(std::floor(x));
  double scaleX = 1, scaleY = 1, logicalX = 1, logicalY = 1;
  dc.GetUserScale(&scaleX, &scaleY);
  dc.GetLogicalScale(&logicalX, &logicalY);
  const double fromX = dc.LogicalToDeviceX(at);
  const double fromY = dc.LogicalToDeviceY(y);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_translate(cr, fromX + (x - at) * scaleX * logicalX, fromY + fit.lower * scaleY * logicalY);
  cairo_scale(cr, fit.shrink, fit.shrink);
  cairo_translate(cr, -fromX, -fromY);
  DrawTextLine(dc, line, at, y);
  cairo_set_matrix(cr, &matrix);
}
