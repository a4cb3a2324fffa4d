#include "app/explorer_tree_ctrl.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

namespace {

bool IsPrintableAscii(const wxScopedCharBuffer& utf8) {
  for (size_t i = 0; i < utf8.length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Label sizes in the tree's normal font, on the tree's own cairo context,
// as the toolkit's client DC measures them (a fresh layout per call): one
// reused layout, and for printable ASCII (one line, left to right, nothing
// for the layout to break or place) the layout's own steps of itemizing and
// shaping without building a layout at all.
class LabelMeasurer {
 public:
  LabelMeasurer(cairo_t* cr, const PangoFontDescription* font)
      : layout(pango_cairo_create_layout(cr)), attributes(pango_attr_list_new()), glyphs(pango_glyph_string_new()) {
    pango_layout_set_font_description(layout, font);
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(font));
    context = pango_layout_get_context(layout);
    if (pango_context_get_round_glyph_positions(context)) shapeFlags = PANGO_SHAPE_ROUND_POSITIONS;
  }
  ~LabelMeasurer() {
    pango_glyph_string_free(glyphs);
    pango_attr_list_unref(attributes);
    g_object_unref(layout);
  }
  LabelMeasurer(const LabelMeasurer&) = delete;
  LabelMeasurer& operator=(const LabelMeasurer&) = delete;

  void Measure(const wxScopedCharBuffer& utf8, int* width, int* height) {
    if (shapeAscii && IsPrintableAscii(utf8)) {
      Shape(utf8, width, height);
    } else {
      Layout(utf8, width, height);
    }
  }

  void Layout(const wxScopedCharBuffer& utf8, int* width, int* height) {
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
    pango_layout_get_pixel_size(layout, width, height);
  }

  void Shape(const wxScopedCharBuffer& utf8, int* width, int* height) {
    const char* text = utf8.data();
    const int length = static_cast<int>(utf8.length());
    GList* items = pango_itemize(context, text, 0, length, attributes, nullptr);
    // The line's logical box: the runs side by side on one baseline.
    int w = 0, top = 0, bottom = 0;
    for (GList* node = items; node; node = node->next) {
      auto* item = static_cast<PangoItem*>(node->data);
      pango_shape_with_flags(text + item->offset, item->length, text, length, &item->analysis, glyphs, shapeFlags);
      PangoRectangle logical;
      pango_glyph_string_extents(glyphs, item->analysis.font, nullptr, &logical);
      w += logical.width;
      top = std::min(top, logical.y);
      bottom = std::max(bottom, logical.y + logical.height);
      pango_item_free(item);
    }
    g_list_free(items);
    *width = PANGO_PIXELS_CEIL(w);
    *height = PANGO_PIXELS_CEIL(bottom - top);
  }

  // Only a shortcut that gave the layout's sizes on the probes is used.
  void KeepShapingOnlyIf(bool agreed) { shapeAscii = agreed; }

 private:
  PangoLayout* layout;
  PangoContext* context = nullptr;
  PangoAttrList* attributes;
  PangoGlyphString* glyphs;
  PangoShapeFlags shapeFlags = PANGO_SHAPE_NONE;
  bool shapeAscii = true;
};

// A DC that measures the normal font with the measurer and anything else
// (bold items, items with their own font) with the toolkit's client DC.
class LabelMeasureImpl : public wxGCDCImpl {
 public:
  LabelMeasureImpl(wxDC* owner, wxClientDC& client, const wxFont& normal, LabelMeasurer& measurer)
      : wxGCDCImpl(owner), client(client), normal(normal), measurer(measurer) {
    wxGCDCImpl::SetFont(normal);
  }

  void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height, wxCoord* descent,
                       wxCoord* externalLeading, const wxFont* font) const override {
    const wxFont& used = font && font->IsOk() ? *font : GetFont();
    if (descent || externalLeading || !used.IsSameAs(normal) || text.empty()) {
      client.GetTextExtent(text, width, height, descent, externalLeading, &used);
      return;
    }
    int w = 0, h = 0;
    measurer.Measure(text.utf8_str(), &w, &h);
    if (width) *width = w;
    if (height) *height = h;
  }

 private:
  wxClientDC& client;
  wxFont normal;
  LabelMeasurer& measurer;
};

class LabelMeasureDC : public wxDC {
 public:
  LabelMeasureDC(wxClientDC& client, const wxFont& normal, LabelMeasurer& measurer)
      : wxDC(new LabelMeasureImpl(this, client, normal, measurer)) {}
};

constexpr int kProbes = 16;

}  // namespace

size_t ExplorerTreeCtrl::MeasureChildLabels(const wxTreeItemId& parent) {
  if (!parent.IsOk() || !m_normalFont.IsOk() || !m_normalFont.GetNativeFontInfo()) return 0;
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = GetFirstChild(parent, cookie);
  if (!first.IsOk()) return 0;

  // Set up as the toolkit's own layout pass sets up its DC.
  wxClientDC client(this);
  PrepareDC(client);
  client.SetFont(m_normalFont);
  wxGraphicsContext* gc = client.GetGraphicsContext();
  auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  if (!cr) return 0;
  LabelMeasurer measurer(cr, m_normalFont.GetNativeFontInfo()->description);

  // The first labels are measured every way: the layout must give what the
  // client DC gives, or the toolkit keeps its own measuring; the shortcut
  // must give what the layout gives, or only the layout is used.
  bool layoutAgrees = true, shapingAgrees = true;
  int probes = 0;
  for (wxTreeItemId child = first; child.IsOk() && probes < kProbes; child = GetNextSibling(child), ++probes) {
    const wxString text = GetItemText(child);
    if (text.empty()) continue;
    const wxScopedCharBuffer utf8 = text.utf8_str();
    wxCoord expectedWidth = 0, expectedHeight = 0;
    client.GetTextExtent(text, &expectedWidth, &expectedHeight);
    int width = -1, height = -1;
    measurer.Layout(utf8, &width, &height);
    layoutAgrees = layoutAgrees && width == expectedWidth && height == expectedHeight;
    if (IsPrintableAscii(utf8)) {
      measurer.Shape(utf8, &width, &height);
      shapingAgrees = shapingAgrees && width == expectedWidth && height == expectedHeight;
    }
  }
  if (!layoutAgrees) return 0;
  measurer.KeepShapingOnlyIf(shapingAgrees);

  size_t sized = 0;
  {
    LabelMeasureDC dc(client, m_normalFont, measurer);
    int level = 0;
    for (wxTreeItemId up = parent; up.IsOk(); up = GetItemParent(up)) ++level;
    for (wxTreeItemId child = first; child.IsOk(); child = GetNextChild(parent, cookie)) {
      // Laid out again by the expansion; this only fills in the size.
      int y = 0;
      CalculateLevel(static_cast<wxGenericTreeItem*>(child.GetID()), dc, level, y);
      ++sized;
    }
  }
  // The pass above also gave the children provisional places: have the
  // toolkit lay the tree out before it paints or hit-tests again.
  if (sized > 0) m_dirty = true;
  return sized;
}
