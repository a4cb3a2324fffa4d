#include "render/long_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "render/text_label.h"
#include "run_support/generation_control.h"
#include "run_support/work_beat.h"

namespace {

// What the engine is given at a time when a long text is measured.
constexpr std::size_t kChunkLength = 4096;
// The first stretch of a long line tried for drawing: most fonts fill a page
// with fewer characters; a stretch that does not reach far enough doubles.
constexpr std::size_t kFirstStretchLength = 256;
// The most of one line drawn at once, whatever its widths say: characters
// without width would otherwise take a long line whole.
constexpr std::size_t kMaxDrawnLength = 262144;

// Appends to out up to limit characters of the span, read from the raw
// index from on; returns the raw index after the last one read. A space
// right after a space is left out of a span that joins its spaces.
std::size_t AppendSpan(const wxString& text, const TextSpan& span, std::size_t from, std::size_t limit,
                       wxString& out) {
  const wchar_t* data = text.wc_str();
  const std::size_t end = std::min(span.end, text.length());
  std::size_t i = std::max(from, span.begin);
  std::size_t taken = 0;
  out.reserve(out.length() + std::min(limit, end > i ? end - i : 0));
  for (; i < end && taken < limit; ++i) {
    const wchar_t c = data[i];
    if (span.joinSpaces && c == L' ' && i > span.begin && data[i - 1] == L' ') continue;
    out += c;
    ++taken;
  }
  return i;
}

wxSize DirectExtent(wxDC& dc, const wxString& text) {
  if (text.empty()) return wxSize(0, 0);
  wxCoord w = 0;
  wxCoord h = 0;
  CountTextEngineUse(text.length());
  dc.GetTextExtent(text, &w, &h);
  WorkBeat();
  return wxSize(w, h);
}

// The raw index at which a stretch of about length characters ending at end
// begins, not before begin.
std::size_t StartBefore(const TextSpan& span, std::size_t end, std::size_t length) {
  return end - span.begin > length ? end - length : span.begin;
}

wxCoord Clamped(std::int64_t value) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 29;
  return static_cast<wxCoord>(std::clamp(value, -kLimit, kLimit));
}

// A long line at y: from its start at x (left), or ending at x (right), only
// as far as visible reaches; a centred one chunk by chunk around x.
void DrawLongLine(wxDC& dc, const wxString& text, const TextSpan& line, const wxRect& rect, int alignment,
                  const wxRect& visible, wxCoord y) {
  if (alignment & wxALIGN_RIGHT) {
    const wxCoord right = rect.GetRight() + 1;
    const wxCoord needed = right - visible.GetLeft();
    wxString stretch;
    for (std::size_t length = kFirstStretchLength;; length *= 2) {
      stretch.clear();
      const std::size_t from = StartBefore(line, line.end, std::min(length, kMaxDrawnLength));
      AppendSpan(text, line, from, wxString::npos, stretch);
      if (from == line.begin || length >= kMaxDrawnLength || DirectExtent(dc, stretch).x > needed) break;
    }
    DrawTextLine(dc, stretch, right - DirectExtent(dc, stretch).x, y);
    return;
  }
  if (alignment & wxALIGN_CENTRE_HORIZONTAL) {
    // Each chunk's width and the raw index it ends at.
    std::vector<std::pair<std::size_t, wxCoord>> chunks;
    std::int64_t total = 0;
    for (std::size_t at = line.begin; at < line.end;) {
      wxString chunk;
      at = AppendSpan(text, line, at, kChunkLength, chunk);
      const wxCoord width = DirectExtent(dc, chunk).x;
      chunks.emplace_back(at, width);
      total += width;
    }
    std::int64_t x = (std::int64_t{rect.GetLeft()} + rect.GetRight() + 1 - total) / 2;
    std::size_t from = line.begin;
    std::size_t k = 0;
    for (; k < chunks.size() && x + chunks[k].second < visible.GetLeft(); ++k) {
      x += chunks[k].second;
      from = chunks[k].first;
    }
    std::size_t to = from;
    std::int64_t reach = x;
    for (; k < chunks.size() && reach <= visible.GetRight() && to - from < kMaxDrawnLength; ++k) {
      reach += chunks[k].second;
      to = chunks[k].first;
    }
    wxString stretch;
    AppendSpan(text, TextSpan{line.begin, to, line.joinSpaces}, from, wxString::npos, stretch);
    DrawTextLine(dc, stretch, Clamped(x), y);
    return;
  }
  const wxCoord needed = visible.GetRight() + 1 - rect.GetLeft();
  wxString stretch;
  for (std::size_t length = kFirstStretchLength;; length *= 2) {
    stretch.clear();
    const std::size_t limit = std::min(length, kMaxDrawnLength);
    const std::size_t after = AppendSpan(text, line, line.begin, limit, stretch);
    if (after >= line.end || limit >= kMaxDrawnLength || DirectExtent(dc, stretch).x > needed) break;
  }
  DrawTextLine(dc, stretch, rect.GetLeft(), y);
}

}  // namespace

TextSpan WordsOf(const wxString& text) {
  const wchar_t* data = text.wc_str();
  const std::size_t n = text.length();
  std::size_t begin = 0;
  while (begin < n && data[begin] == L' ') ++begin;
  std::size_t end = n;
  while (end > begin && data[end - 1] == L' ') --end;
  return TextSpan{begin, end, true};
}

wxString SpanText(const wxString& text, const TextSpan& span, std::size_t limit) {
  wxString out;
  AppendSpan(text, span, span.begin, limit, out);
  return out;
}

bool SpanWiderThan(wxDC& dc, const wxString& text, const TextSpan& span, wxCoord width) {
  wxString chunk;
  AppendSpan(text, span, span.begin, kWholeTextLength + 1, chunk);
  if (chunk.length() <= kWholeTextLength) return CachedTextExtent(dc, chunk).x > width;
  // Longer: as wide as its widest line, as the engine measures a text with
  // line breaks; each line chunk by chunk, and the first chunks of a line
  // almost always pass the width already.
  const wchar_t* data = text.wc_str();
  for (std::size_t at = span.begin; at <= span.end;) {
    const std::size_t br = static_cast<std::size_t>(std::find(data + at, data + span.end, L'\n') - data);
    const TextSpan line{at, br, span.joinSpaces};
    std::int64_t sum = 0;
    // A cancelled layout stops here too: its result is not used.
    for (std::size_t from = line.begin; from < line.end && !IsCurrentGenerationCancelled();) {
      chunk.clear();
      from = AppendSpan(text, line, from, kChunkLength, chunk);
      sum += DirectExtent(dc, chunk).x;
      if (sum > width) return true;
    }
    at = br + 1;
  }
  return false;
}

wxCoord SpanWidth(wxDC& dc, const wxString& text, const TextSpan& span, wxCoord limit) {
  wxString chunk;
  std::size_t at = AppendSpan(text, span, span.begin, kWholeTextLength + 1, chunk);
  if (chunk.length() <= kWholeTextLength) return CachedTextExtent(dc, chunk).x;
  std::int64_t sum = 0;
  at = span.begin;
  while (at < span.end && sum <= limit && !IsCurrentGenerationCancelled()) {
    chunk.clear();
    at = AppendSpan(text, span, at, kChunkLength, chunk);
    sum += DirectExtent(dc, chunk).x;
  }
  return static_cast<wxCoord>(std::min<std::int64_t>(sum, std::numeric_limits<wxCoord>::max()));
}

std::size_t NewChunkBoundaries(std::size_t added) {
  // The added characters hold at most added / kChunkLength boundaries; the
  // part's last chunk, cut short, is cut again, and the span's last one too.
  return added / kChunkLength + 2;
}

wxCoord TextWidthUpTo(wxDC& dc, const wxString& text, wxCoord limit) {
  if (!IsLongText(text)) return CachedTextExtent(dc, text).x;
  const TextSpan whole{0, text.length(), false};
  std::int64_t sum = 0;
  for (std::size_t at = 0; at < whole.end && sum <= limit;) {
    wxString chunk;
    at = AppendSpan(text, whole, at, kChunkLength, chunk);
    sum += DirectExtent(dc, chunk).x;
  }
  return static_cast<wxCoord>(std::min<std::int64_t>(sum, std::numeric_limits<wxCoord>::max()));
}

wxCoord LongTextLineHeight(wxDC& dc, const wxString& text, const TextSpan& line) {
  const wxString chunk = SpanText(text, line, kChunkLength);
  const wxCoord height = chunk.empty() ? CachedTextExtent(dc, "W").y : DirectExtent(dc, chunk).y;
  return std::max<wxCoord>(height, 1);
}

wxRect VisibleBox(wxDC& dc) {
  wxRect box;
  dc.GetClippingBox(box);
  return box;
}

void DrawSpanLine(wxDC& dc, const wxString& text, const TextSpan& line, const wxRect& rect, int alignment,
                  const wxRect& visible, wxCoord y) {
  if (line.empty()) return;
  if (line.length() > kWholeTextLength) return DrawLongLine(dc, text, line, rect, alignment, visible, y);
  const wxString shown = SpanText(text, line);
  wxCoord x = rect.GetLeft();
  if (alignment & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL)) {
    const wxCoord width = CachedTextExtent(dc, shown).x;
    x = (alignment & wxALIGN_RIGHT) ? rect.GetRight() + 1 - width : (rect.GetLeft() + rect.GetRight() + 1 - width) / 2;
  }
  DrawTextLine(dc, shown, x, y);
}

void DrawLongTextLabel(wxDC& dc, const wxString& text, const wxRect& rect, int alignment) {
  const wxRect visible = VisibleBox(dc);
  if (text.empty() || visible.IsEmpty()) return;
  const wchar_t* data = text.wc_str();
  const std::size_t n = text.length();
  const std::int64_t lineCount = 1 + std::count(data, data + n, L'\n');
  // The first line that is not empty sets the height of every line.
  TextSpan first;
  for (std::size_t at = 0; at <= n;) {
    const wchar_t* br = std::find(data + at, data + n, L'\n');
    const std::size_t end = static_cast<std::size_t>(br - data);
    if (end > at) {
      first = TextSpan{at, end, false};
      break;
    }
    at = end + 1;
  }
  if (first.empty()) return;
  const std::int64_t lineHeight = LongTextLineHeight(dc, text, first);
  const std::int64_t block = lineCount * lineHeight;
  std::int64_t y = rect.GetTop();
  if (alignment & wxALIGN_BOTTOM) {
    y = rect.GetBottom() - block + 1;
  } else if (alignment & wxALIGN_CENTRE_VERTICAL) {
    y = (std::int64_t{rect.GetTop()} + rect.GetBottom() + 1 - block) / 2;
  }
  // A line a line height above or below the box may still reach into it.
  const std::int64_t top = std::int64_t{visible.GetTop()} - lineHeight;
  const std::int64_t bottom = std::int64_t{visible.GetBottom()} + 1 + lineHeight;
  for (std::size_t at = 0; at <= n && y < bottom; y += lineHeight) {
    const wchar_t* br = std::find(data + at, data + n, L'\n');
    const std::size_t end = static_cast<std::size_t>(br - data);
    if (y + lineHeight > top) DrawSpanLine(dc, text, TextSpan{at, end, false}, rect, alignment, visible, Clamped(y));
    at = end + 1;
  }
}
