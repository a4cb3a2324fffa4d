#include "render/measured_lines.h"

#include <algorithm>
#include <functional>
#include <list>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "render/layout_scope.h"
#include "render/text_label.h"
#include "render/text_wrap.h"

namespace {

// As the extent cache, the store is bounded, by entries and by bytes. A text
// is known by a digest of 128 bits and its length, not by a copy of it: a
// long report's texts would weigh four bytes a character, many times what
// their lines weigh.
constexpr std::size_t kMaxEntries = 65536;
constexpr std::size_t kMaxWeight = std::size_t{8} << 20;
// What an entry costs besides its lines (its nodes, the lines' block), and
// what each kept line costs.
constexpr std::size_t kEntryWeight = 224;
constexpr std::size_t kLineWeight = sizeof(TextSpan);

std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A second digest beside the standard library's, made another way, so that
// two texts that share one are still told apart.
std::uint64_t SecondDigest(std::wstring_view text) {
  std::uint64_t h = 0x243f6a8885a308d3ULL ^ text.size();
  for (const wchar_t c : text) {
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(c)) * 0x9e3779b97f4a7c15ULL;
    h = Rotl(h, 29) * 0xbf58476d1ce4e5b9ULL;
  }
  h ^= h >> 31;
  h *= 0x94d049bb133111ebULL;
  return h ^ (h >> 29);
}

struct Key {
  int font = 0;
  std::int32_t width = 0;
  std::int32_t maxLines = 0;
  std::size_t length = 0;
  std::uint64_t digest = 0;
  std::uint64_t second = 0;

  bool operator==(const Key& o) const {
    return std::tie(font, width, maxLines, length, digest, second) ==
           std::tie(o.font, o.width, o.maxLines, o.length, o.digest, o.second);
  }
};

Key KeyOf(int font, std::int32_t width, std::int32_t maxLines, const wxString& text) {
  const std::wstring_view view(text.wc_str(), text.length());
  return Key{font, width, maxLines, view.size(), std::hash<std::wstring_view>()(view), SecondDigest(view)};
}

struct KeyHash {
  std::size_t operator()(const Key& key) const {
    std::size_t h = key.digest;
    for (const std::int64_t part : {std::int64_t{key.font}, std::int64_t{key.width}, std::int64_t{key.maxLines}})
      h ^= std::hash<std::int64_t>()(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

// Lines are kept for the pages still to be drawn. Those the newest layout
// kept wait for their drawing and are not given up for others: a long
// report's pages are drawn in order, and the first pages' lines are then the
// ones the next drawing needs. What a drawing has found or wrapped can go,
// least recently drawn first, and so can what an older layout kept and no
// drawing took (its pages may never be drawn). When nothing can go, a new
// text is not kept: its drawing wraps it on a measuring context.
struct Entry {
  std::shared_ptr<const MeasuredLines> lines;
  std::size_t weight = 0;
  bool awaiting = false;
  std::list<const Key*>::iterator place;
};

struct Store {
  std::unordered_map<Key, Entry, KeyHash> entries;
  std::list<const Key*> awaiting;  // kept by the newest layout, in the order it kept them
  std::list<const Key*> drawn;     // may go, the least recently drawn first
  std::uint64_t layout = 0;        // the newest layout that kept lines
  std::size_t weight = 0;          // of what is kept
};

Store& Kept() {
  thread_local Store store;
  return store;
}

void Forget(Store& store, const Key* key) {
  const auto found = store.entries.find(*key);
  store.weight -= found->second.weight;
  (found->second.awaiting ? store.awaiting : store.drawn).erase(found->second.place);
  store.entries.erase(found);
}

// Room for weight more: false when what is left all waits for its drawing.
bool MakeRoom(Store& store, std::size_t weight) {
  while (store.entries.size() >= kMaxEntries || store.weight + weight > kMaxWeight) {
    if (store.drawn.empty()) return false;
    Forget(store, store.drawn.front());
  }
  return true;
}

// A layout's lines wait for their drawing; a drawing's may go.
void Keep(const Key& key, std::shared_ptr<const MeasuredLines> lines, std::uint64_t layout) {
  const std::size_t weight = kEntryWeight + kLineWeight * lines->lines.size();
  if (weight > kMaxWeight) return;  // too many lines to keep
  Store& store = Kept();
  const bool awaiting = layout != 0;
  if (awaiting && layout != store.layout) {
    // The lines an older layout kept for pages still to be drawn go first.
    for (const Key* k : store.awaiting) store.entries.find(*k)->second.awaiting = false;
    store.drawn.splice(store.drawn.begin(), store.awaiting);
    store.layout = layout;
  }
  if (const auto found = store.entries.find(key); found != store.entries.end()) Forget(store, &found->first);
  if (!MakeRoom(store, weight)) return;
  const auto [it, inserted] = store.entries.try_emplace(key);
  std::list<const Key*>& order = awaiting ? store.awaiting : store.drawn;
  it->second.lines = std::move(lines);
  it->second.weight = weight;
  it->second.awaiting = awaiting;
  it->second.place = order.insert(order.end(), &it->first);
  store.weight += weight;
}

// The kept lines of the text, taken by a drawing: they may go once others
// need the room. Lines that reach past the text are not its own.
std::shared_ptr<const MeasuredLines> FindForDrawing(const Key& key) {
  Store& store = Kept();
  const auto found = store.entries.find(key);
  if (found == store.entries.end()) return nullptr;
  Entry& entry = found->second;
  if (!entry.lines->lines.empty() && entry.lines->lines.back().end > key.length) return nullptr;
  store.drawn.splice(store.drawn.end(), entry.awaiting ? store.awaiting : store.drawn, entry.place);
  entry.awaiting = false;
  return entry.lines;
}

// The lines as the wrap gives them; a long text's only until they are taller
// than needed, when needed is not negative. Each advances by the height the
// drawing of a label of them gives: a short text's by its last line that is
// not empty (the toolkit's rule), a long text's by its first (long_text.h).
std::shared_ptr<MeasuredLines> Walk(wxDC& dc, const wxString& text, std::int32_t width, std::int32_t maxLines,
                                    std::int64_t needed, bool* stopped) {
  auto out = std::make_shared<MeasuredLines>();
  const bool longText = IsLongText(text);
  wxCoord height = 0;
  ShownLines lines(text, width, maxLines, dc);
  TextSpan line;
  while (lines.Next(line)) {
    out->lines.push_back(line);
    if (!line.empty()) {
      if (!longText) {
        height = CachedTextExtent(dc, SpanText(text, line)).y;
      } else if (height == 0) {
        height = LongTextLineHeight(dc, text, line);
      }
    }
    if (longText && needed >= 0 && height > 0 &&
        static_cast<std::int64_t>(out->lines.size()) * height > needed) {
      out->complete = false;
      break;
    }
  }
  *stopped = lines.Stopped();
  if (*stopped) out->complete = false;
  out->lines.shrink_to_fit();  // kept for pages to come
  if (height <= 0) height = CachedTextExtent(dc, "W").y;
  out->lineHeight = std::max<wxCoord>(height, 1);
  return out;
}

void UseFont(wxDC& dc, const wxFont& font) {
  if (font.IsOk() && !SameFont(dc.GetFont(), font)) dc.SetFont(font);
}

thread_local MeasuringContextScope* innermost = nullptr;

}  // namespace

// Made as print preparation makes the layout's: a 1 x 1 bitmap of 24 bits.
struct MeasuringContextScope::Holder {
  Holder() : bitmap(1, 1, 24) {
    if (bitmap.IsOk()) dc.SelectObject(bitmap);
  }
  ~Holder() {
    if (bitmap.IsOk()) dc.SelectObject(wxNullBitmap);
  }
  wxBitmap bitmap;
  wxMemoryDC dc;
};

MeasuringContextScope::MeasuringContextScope() : outer_(innermost) { innermost = this; }

MeasuringContextScope::~MeasuringContextScope() { innermost = outer_; }

MeasuringContextScope* MeasuringContextScope::Current() { return innermost; }

wxDC* MeasuringContextScope::Context() {
  if (!holder_) holder_ = std::make_unique<Holder>();
  return holder_->bitmap.IsOk() && holder_->dc.IsOk() ? &holder_->dc : nullptr;
}

bool FitsOnOneLine(wxDC& dc, const wxString& text, std::int32_t width, wxCoord* height) {
  if (IsLongText(text) || text.find('\n') != wxString::npos) return false;
  const wxSize whole = CachedTextExtent(dc, text);
  if (whole.x > width) return false;
  *height = whole.y;
  return true;
}

std::shared_ptr<const MeasuredLines> MeasureLines(wxDC& dc, const wxString& text, std::int32_t width,
                                                  std::int32_t maxLines) {
  bool stopped = false;
  std::shared_ptr<const MeasuredLines> lines = Walk(dc, text, width, maxLines, -1, &stopped);
  if (stopped) return nullptr;
  Keep(KeyOf(FontIdentity(dc.GetFont()), width, maxLines, text), lines, CurrentLayoutNumber());
  return lines;
}

std::shared_ptr<const MeasuredLines> LinesAsMeasured(const wxString& text, std::int32_t width,
                                                     std::int32_t maxLines, const wxFont& font, std::int64_t needed) {
  const Key key = KeyOf(FontIdentity(font), width, maxLines, text);
  if (std::shared_ptr<const MeasuredLines> kept = FindForDrawing(key)) return kept;
  std::optional<MeasuringContextScope> own;
  if (!MeasuringContextScope::Current()) own.emplace();
  wxDC* dc = MeasuringContextScope::Current()->Context();
  if (!dc) return nullptr;
  UseFont(*dc, font);
  wxCoord height = 0;
  if (FitsOnOneLine(*dc, text, width, &height)) {
    auto one = std::make_shared<MeasuredLines>();
    one->lines.push_back(WordsOf(text));
    one->lineHeight = std::max<wxCoord>(height, 1);
    return one;
  }
  bool stopped = false;
  std::shared_ptr<const MeasuredLines> lines = Walk(*dc, text, width, maxLines, needed, &stopped);
  if (lines->complete) Keep(key, lines, 0);
  return lines;
}

wxCoord WidthAsMeasured(const wxString& line, const wxFont& font) {
  std::optional<MeasuringContextScope> own;
  if (!MeasuringContextScope::Current()) own.emplace();
  wxDC* dc = MeasuringContextScope::Current()->Context();
  if (!dc) return 0;
  UseFont(*dc, font);
  return CachedTextExtent(*dc, line).x;
}
