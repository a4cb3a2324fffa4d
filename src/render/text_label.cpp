#include "render/text_label.h"

#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/hashmap.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "render/line_breaks.h"
#include "render/long_text.h"
#include "run_support/work_beat.h"

namespace {

// Enough for many pages of distinct texts; when it fills up it starts over.
// The characters bound it too: long texts would otherwise hold gigabytes.
constexpr std::size_t kMaxEntries = 200000;
constexpr std::size_t kMaxCharacters = std::size_t{8} << 20;

// What text metrics depend on besides the font: the kind of surface and its
// scaling. Memory, printer and PostScript contexts measure differently.
struct SurfaceKey {
  const wxClassInfo* kind = nullptr;
  double userX = 1, userY = 1, logicalX = 1, logicalY = 1;
  wxMappingMode mapMode = wxMM_TEXT;

  bool operator==(const SurfaceKey& o) const {
    return std::tie(kind, userX, userY, logicalX, logicalY, mapMode) ==
           std::tie(o.kind, o.userX, o.userY, o.logicalX, o.logicalY, o.mapMode);
  }
};

SurfaceKey SurfaceOf(const wxDC& dc) {
  SurfaceKey key;
  key.kind = dc.GetImpl() ? dc.GetImpl()->GetClassInfo() : nullptr;
  dc.GetUserScale(&key.userX, &key.userY);
  dc.GetLogicalScale(&key.logicalX, &key.logicalY);
  key.mapMode = dc.GetMapMode();
  return key;
}

using ExtentMap = std::unordered_map<wxString, wxSize, wxStringHash, wxStringEqual>;

struct FontTable {
  SurfaceKey surface;
  int font = 0;  // FontIdentity
  ExtentMap extents;
};

struct ExtentCache {
  std::vector<std::unique_ptr<FontTable>> tables;
  std::size_t entries = 0;
  std::size_t characters = 0;  // of the texts held
  FontTable* last = nullptr;  // fonts repeat element after element
};

ExtentCache& ThreadCache() {
  thread_local ExtentCache cache;
  return cache;
}

// Fonts by their shared data, each held so that its data cannot be freed and
// its address given to another font while it is known here; descriptions
// name the fonts that draw alike.
struct FontRegistry {
  std::unordered_map<const wxObjectRefData*, std::pair<wxFont, int>> byData;
  std::unordered_map<wxString, int, wxStringHash, wxStringEqual> byDescription;
};

FontRegistry& Fonts() {
  thread_local FontRegistry registry;
  return registry;
}

FontTable& TableFor(wxDC& dc) {
  ExtentCache& cache = ThreadCache();
  const SurfaceKey surface = SurfaceOf(dc);
  const int font = FontIdentity(dc.GetFont());
  if (cache.last && cache.last->font == font && cache.last->surface == surface) return *cache.last;
  FontTable* table = nullptr;
  for (const auto& t : cache.tables) {
    if (t->font == font && t->surface == surface) {
      table = t.get();
      break;
    }
  }
  if (!table) {
    cache.tables.push_back(std::make_unique<FontTable>());
    table = cache.tables.back().get();
    table->surface = surface;
    table->font = font;
  }
  cache.last = table;
  return *table;
}

}  // namespace

int FontIdentity(const wxFont& font) {
  if (!font.IsOk()) return 0;
  FontRegistry& fonts = Fonts();
  const wxObjectRefData* data = font.GetRefData();
  const auto known = fonts.byData.find(data);
  if (known != fonts.byData.end()) return known->second.second;
  wxString description = font.GetNativeFontInfoDesc();
  if (font.GetUnderlined()) description += "|underlined";
  if (font.GetStrikethrough()) description += "|struck";
  const int id = fonts.byDescription.emplace(description, static_cast<int>(fonts.byDescription.size()) + 1)
                     .first->second;
  if (fonts.byData.size() >= 4096) fonts.byData.clear();
  fonts.byData.emplace(data, std::make_pair(font, id));
  return id;
}

bool SameFont(const wxFont& a, const wxFont& b) { return a.IsSameAs(b) || FontIdentity(a) == FontIdentity(b); }

wxSize CachedTextExtent(wxDC& dc, const wxString& text) {
  if (text.empty()) return wxSize(0, 0);
  FontTable& table = TableFor(dc);
  const auto found = table.extents.find(text);
  if (found != table.extents.end()) return found->second;
  wxCoord w = 0;
  wxCoord h = 0;
  CountTextEngineUse(text.length());
  dc.GetTextExtent(text, &w, &h);
  ExtentCache& cache = ThreadCache();
  if (text.length() <= kMaxCharacters) {
    if (cache.entries >= kMaxEntries || cache.characters + text.length() > kMaxCharacters) {
      for (const auto& t : cache.tables) t->extents.clear();
      cache.entries = 0;
      cache.characters = 0;
    }
    table.extents.emplace(text, wxSize(w, h));
    ++cache.entries;
    cache.characters += text.length();
  }
  // A measurement is what a layout's loops spend their time on. The beat
  // comes last: what the heartbeat lets run may measure, and clear the cache.
  WorkBeat();
  return wxSize(w, h);
}

wxSize CachedMultiLineTextExtent(wxDC& dc, const wxString& given, wxCoord* lineHeight) {
  // The toolkit's rules: an empty line is as tall as the line before it, or
  // as "W" when it comes first; one line advances by the last measured height.
  // A line measured whole must hold no break the engine would lay out.
  wxString storage;
  const wxString& text = WithLineFeeds(given, storage);
  wxCoord widthMax = 0;
  wxCoord total = 0;
  wxCoord heightDefault = 0;
  wxCoord heightLine = 0;
  size_t start = 0;
  const size_t length = text.length();
  while (true) {
    size_t end = text.find('\n', start);
    if (end == wxString::npos) end = length;
    if (end == start) {
      if (!heightDefault) heightDefault = heightLine;
      if (!heightDefault) heightDefault = CachedTextExtent(dc, "W").y;
      total += heightDefault;
    } else {
      const wxSize line = CachedTextExtent(dc, text.substr(start, end - start));
      if (line.x > widthMax) widthMax = line.x;
      heightLine = line.y;
      total += heightLine;
    }
    if (end >= length) break;
    start = end + 1;
  }
  if (lineHeight) *lineHeight = heightLine;
  return wxSize(widthMax, total);
}

// One line of text. On a context that draws through a graphics context (the
// memory DC on GTK 3) the line goes straight to it: the toolkit's DrawText
// measures every text only to widen the DC's bounding box, which nothing here
// reads, and that measuring cost as much as the drawing. The composition mode
// is the one the toolkit's DrawText uses for text.
void DrawTextLine(wxDC& dc, const wxString& line, wxCoord x, wxCoord y) {
  CountTextEngineUse(line.length());
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  if (gc == nullptr || dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || dc.GetLogicalFunction() != wxCOPY) {
    dc.DrawText(line, x, y);
  } else {
    const wxCompositionMode mode = gc->GetCompositionMode();
    if (mode != wxCOMPOSITION_OVER) gc->SetCompositionMode(wxCOMPOSITION_OVER);
    gc->DrawText(line, x, y);
    if (mode != wxCOMPOSITION_OVER) gc->SetCompositionMode(mode);
  }
  WorkBeat();
}

void DrawTextLabel(wxDC& dc, const wxString& given, const wxRect& rect, int alignment) {
  if (given.empty()) return;
  wxString storage;
  const wxString& text = WithLineFeeds(given, storage);
  if (IsLongText(text)) return DrawLongTextLabel(dc, text, rect, alignment);
  const bool singleLine = text.find('\n') == wxString::npos;
  const int placing = wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM | wxALIGN_CENTRE_VERTICAL;
  if (singleLine && !(alignment & placing)) {
    DrawTextLine(dc, text, rect.x, rect.y);
    return;
  }
  wxCoord heightLine = 0;
  const wxSize block = CachedMultiLineTextExtent(dc, text, &heightLine);
  wxCoord x = rect.GetLeft();
  if (alignment & wxALIGN_RIGHT) {
    x = rect.GetRight() - block.x + 1;
  } else if (alignment & wxALIGN_CENTRE_HORIZONTAL) {
    x = (rect.GetLeft() + rect.GetRight() + 1 - block.x) / 2;
  }
  wxCoord y = rect.GetTop();
  if (alignment & wxALIGN_BOTTOM) {
    y = rect.GetBottom() - block.y + 1;
  } else if (alignment & wxALIGN_CENTRE_VERTICAL) {
    y = (rect.GetTop() + rect.GetBottom() + 1 - block.y) / 2;
  }
  size_t start = 0;
  const size_t length = text.length();
  while (true) {
    size_t end = text.find('\n', start);
    if (end == wxString::npos) end = length;
    if (end > start) {
      const wxString line = singleLine ? text : text.substr(start, end - start);
      wxCoord lineX = x;
      if (alignment & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL)) {
        const wxCoord width = CachedTextExtent(dc, line).x;
        lineX += (alignment & wxALIGN_RIGHT) ? block.x - width : (block.x - width) / 2;
      }
      DrawTextLine(dc, line, lineX, y);
    }
    y += heightLine;
    if (end >= length) break;
    start = end + 1;
  }
}

namespace {

TextEngineUse& ThreadEngineUse() {
  thread_local TextEngineUse use;
  return use;
}

}  // namespace

TextEngineUse TextEngineUseSinceReset() { return ThreadEngineUse(); }

void ResetTextEngineUse() { ThreadEngineUse() = TextEngineUse(); }

void CountTextEngineUse(std::size_t characters) {
  TextEngineUse& use = ThreadEngineUse();
  use.characters += characters;
  use.longest = std::max(use.longest, characters);
}

std::size_t TextExtentCacheSize() { return ThreadCache().entries; }

void ClearTextExtentCache() {
  ExtentCache& cache = ThreadCache();
  cache.tables.clear();
  cache.entries = 0;
  cache.characters = 0;
  cache.last = nullptr;
}
