// Word wrapping for growing texts; section measuring wraps with the same
// lines so that a band is as tall as what is drawn in it.

#include "render/text_wrap.h"

#include <algorithm>
#include <iterator>

#include "render/element_drawing.h"

WrappedLines::WrappedLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc)
    : text_(text), width_(width), maxLines_(maxLines), dc_(dc) {
  line_.joinSpaces = true;
}

bool WrappedLines::CandidateWider(std::size_t wordBegin) {
  // A text with line breaks is as wide as its widest line, and the lines of
  // a line that was measured, up to its last break, are known to fit: only
  // what follows that break is measured again.
  const std::size_t from = firstWord_ ? wordBegin : lineFits_ ? lastBreak_ : line_.begin;
  return SpanWiderThan(dc_, text_, TextSpan{from, at_, true}, width_);
}

bool WrappedLines::Next(TextSpan& line) {
  if (done_) return false;
  const wchar_t* data = text_.wc_str();
  const std::size_t n = text_.length();
  while (at_ < n) {
    while (at_ < n && data[at_] == L' ') ++at_;
    if (at_ >= n) break;
    const std::size_t wordBegin = at_;
    at_ = static_cast<std::size_t>(std::find(data + at_, data + n, L' ') - data);
    const wchar_t* br = std::find(std::make_reverse_iterator(data + at_), std::make_reverse_iterator(data + wordBegin),
                                  L'\n').base();
    const std::size_t wordBreak = static_cast<std::size_t>(br - data);  // wordBegin when it has none
    // The line so far, a space and the word; or the first word alone.
    const bool wider = CandidateWider(wordBegin);
    const bool first = firstWord_;
    firstWord_ = false;
    if (wider) {
      ++lines_;
      if (lines_ >= maxLines_) break;  // this word and the rest are dropped
      line = line_;
      line_ = TextSpan{wordBegin, at_, true};
      lastBreak_ = wordBreak;
      lineFits_ = false;
      return true;
    }
    if (first) {
      line_ = TextSpan{wordBegin, at_, true};
      lastBreak_ = wordBreak;
    } else {
      line_.end = at_;
      if (wordBreak > wordBegin) lastBreak_ = wordBreak;
    }
    lineFits_ = true;
  }
  done_ = true;
  line = line_;
  return true;
}

ShownLines::ShownLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc)
    : text_(text), wrapped_(text, width, maxLines, dc) {}

bool ShownLines::Next(TextSpan& line) {
  if (!pending_) {
    if (!wrapped_.Next(rest_)) return false;
    pending_ = true;
  }
  const wchar_t* data = text_.wc_str();
  const std::size_t end = rest_.empty() ? rest_.begin : rest_.end;
  const std::size_t br = static_cast<std::size_t>(std::find(data + rest_.begin, data + end, L'\n') - data);
  line = TextSpan{rest_.begin, br, rest_.joinSpaces};
  if (br < end) {
    rest_.begin = br + 1;
  } else {
    pending_ = false;
  }
  return true;
}

wxString WrapText(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc) {
  wxString result;
  WrappedLines lines(text, width, maxLines, dc);
  TextSpan line;
  bool first = true;
  while (lines.Next(line)) {
    if (!first) result += '\n';
    first = false;
    result += SpanText(text, line);
  }
  return result;
}
