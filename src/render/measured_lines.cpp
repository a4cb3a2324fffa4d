#include "render/measured_lines.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "render/text_label.h"
#include "render/text_wrap.h"

namespace {

// As the extent cache: when either fills up, it starts over. A kept line
// weighs as six characters (a span takes 24 bytes, a character 4), so that
// a text of many short lines is bounded too.
constexpr std::size_t kMaxEntries = 65536;
constexpr std::size_t kMaxWeight = std::size_t{8} << 20;
constexpr std::size_t kLineWeight = 6;

struct KeyView {
  int font = 0;
  std::int32_t width = 0;
  std::int32_t maxLines = 0;
  std::wstring_view text;

  bool operator==(const KeyView& o) const {
    return std::tie(font, width, maxLines, text) == std::tie(o.font, o.width, o.maxLines, o.text);
  }
};

std::wstring_view ViewOf(const wxString& text) { return std::wstring_view(text.wc_str(), text.length()); }

struct Key {
  int font = 0;
  std::int32_t width = 0;
  std::int32_t maxLines = 0;
  wxString text;

  KeyView View() const { return KeyView{font, width, maxLines, ViewOf(text)}; }
};

KeyView ViewOfKey(const Key& key) { return key.View(); }
KeyView ViewOfKey(const KeyView& key) { return key; }

struct KeyHash {
  using is_transparent = void;
  template <class K>
  std::size_t operator()(const K& key) const {
    const KeyView v = ViewOfKey(key);
    std::size_t h = std::hash<std::wstring_view>()(v.text);
    for (const std::int64_t part : {std::int64_t{v.font}, std::int64_t{v.width}, std::int64_t{v.maxLines}})
      h ^= std::hash<std::int64_t>()(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

struct KeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return ViewOfKey(a) == ViewOfKey(b);
  }
};

struct Store {
  std::unordered_map<Key, std::shared_ptr<const MeasuredLines>, KeyHash, KeyEqual> entries;
  std::size_t weight = 0;  // of what is kept
};

Store& Kept() {
  thread_local Store store;
  return store;
}

std::shared_ptr<const MeasuredLines> Find(const KeyView& key) {
  Store& store = Kept();
  const auto found = store.entries.find(key);
  return found == store.entries.end() ? nullptr : found->second;
}

void Keep(const KeyView& key, std::shared_ptr<const MeasuredLines> lines) {
  const std::size_t weight = key.text.length() + kLineWeight * lines->lines.size();
  if (weight > kMaxWeight) return;  // too long to keep a copy of
  Store& store = Kept();
  if (store.entries.size() >= kMaxEntries || store.weight + weight > kMaxWeight) {
    store.entries.clear();
    store.weight = 0;
  }
  Key owned{key.font, key.width, key.maxLines, wxString(key.text.data(), key.text.length())};
  if (store.entries.insert_or_assign(std::move(owned), std::move(lines)).second) store.weight += weight;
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
  Keep(KeyView{FontIdentity(dc.GetFont()), width, maxLines, ViewOf(text)}, lines);
  return lines;
}

std::shared_ptr<const MeasuredLines> LinesAsMeasured(const wxString& text, std::int32_t width,
                                                     std::int32_t maxLines, const wxFont& font, std::int64_t needed) {
  const KeyView key{FontIdentity(font), width, maxLines, ViewOf(text)};
  if (std::shared_ptr<const MeasuredLines> kept = Find(key)) return kept;
  std::optional<MeasuringContextScope> own;
  if (!MeasuringContextScope::Current()) own.emplace();
  wxDC* dc = MeasuringContextScope::Current()->Context();
  if (!dc) return nullptr;
  UseFont(*dc, font);
  wxCoord height = 0;
  if (FitsOnOneLine(*dc, text, width, &height)) {
    // As the wrap joins a line's words: without the spaces around them.
    const wchar_t* data = text.wc_str();
    const std::size_t n = text.length();
    std::size_t begin = 0;
    while (begin < n && data[begin] == L' ') ++begin;
    std::size_t end = n;
    while (end > begin && data[end - 1] == L' ') --end;
    auto one = std::make_shared<MeasuredLines>();
    one->lines.push_back(TextSpan{begin, end, true});
    one->lineHeight = std::max<wxCoord>(height, 1);
    return one;
  }
  bool stopped = false;
  std::shared_ptr<const MeasuredLines> lines = Walk(*dc, text, width, maxLines, needed, &stopped);
  if (lines->complete) Keep(key, lines);
  return lines;
}
