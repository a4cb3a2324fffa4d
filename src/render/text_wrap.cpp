// Word wrapping for growing texts; section measuring wraps with the same
// lines so that a band is as tall as what is drawn in it.

#include "render/text_wrap.h"

#include <algorithm>
#include <iterator>

#include "render/element_drawing.h"
#include "render/layout_heartbeat.h"
#include "render/text_label.h"
#include "run_support/generation_control.h"

namespace {

// A line measured word by word is the sum of its words' widths, each with
// the space before it; the engine gives each width rounded to a whole unit,
// so that each join may put the sum a unit and a half off the line measured
// whole (the join's pair of letters is not kerned with a space between).
constexpr std::int64_t kJoinSlack = 2;

}  // namespace

WrappedLines::WrappedLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc)
    : text_(text), width_(width), maxLines_(maxLines), dc_(dc) {
  line_.joinSpaces = true;
}

std::int64_t WrappedLines::ChunkSlack(std::size_t length) {
  // At each cut between chunks a kerned pair of letters may lose its
  // kerning, which never reaches the font's height; the pieces of a long
  // word are cut elsewhere than the whole line.
  if (em_ < 0) em_ = std::max<wxCoord>(CachedTextExtent(dc_, "W").y, 1);
  return 2 * static_cast<std::int64_t>(length / kChunkLength + 2) * em_;
}

bool WrappedLines::MeasuredWider(std::size_t from, std::size_t lastLine, std::size_t tailLength) {
  if (lastLine <= from) {
    const wxCoord width = SpanWidth(dc_, text_, TextSpan{from, at_, true}, width_);
    if (width > width_) return true;
    tailWidth_ = width;
  } else {
    if (SpanWiderThan(dc_, text_, TextSpan{from, at_, true}, width_)) return true;
    tailWidth_ = SpanWidth(dc_, text_, TextSpan{lastLine, at_, true});
  }
  tailSlack_ = 0;
  tailLength_ = measuredLength_ = tailLength;
  return false;
}

bool WrappedLines::CandidateWider(std::size_t wordBegin, std::size_t wordBreak) {
  const bool broken = wordBreak > wordBegin;
  // The first word of the text, or of a line that the word before it did
  // not fit into, was never measured: the candidate is measured whole.
  if (firstWord_) {
    const std::size_t lastLine = broken ? wordBreak : wordBegin;
    return MeasuredWider(wordBegin, lastLine, at_ - lastLine);
  }
  if (!lineFits_) {
    return MeasuredWider(line_.begin, broken ? wordBreak : lastBreak_,
                         broken ? at_ - wordBreak : line_.end - lastBreak_ + 1 + (at_ - wordBegin));
  }

  // A text with line breaks is as wide as its widest line, and the lines of
  // the line so far, up to its last break, are known to fit: what follows
  // that break, a space and the word up to its first break is the line that
  // can pass the width. It is as wide as the line's last line and the space
  // and the word together, but for rounding; only when the sum is too near
  // the width for that is the line measured whole again.
  const wchar_t* data = text_.wc_str();
  const std::size_t headEnd = static_cast<std::size_t>(std::find(data + wordBegin, data + at_, L'\n') - data);
  const std::size_t length = tailLength_ + 1 + (headEnd - wordBegin);
  // A word after the first has a space before it.
  const std::int64_t sum = tailWidth_ + SpanWidth(dc_, text_, TextSpan{wordBegin - 1, headEnd, true});
  std::int64_t slack = tailSlack_ + kJoinSlack;
  // A line measured whole in chunks: what was measured of it last keeps its
  // chunks, the rest is cut anew.
  if (length > kWholeTextLength)
    slack += ChunkSlack(measuredLength_ > kWholeTextLength ? length - measuredLength_ : length);
  std::int64_t head = sum;
  if (sum - slack > width_) return true;
  if (sum + slack > width_) {
    const wxCoord exact = SpanWidth(dc_, text_, TextSpan{lastBreak_, headEnd, true}, width_);
    if (exact > width_) return true;
    head = exact;
    tailSlack_ = 0;
    measuredLength_ = length;
  } else {
    tailSlack_ += kJoinSlack;
  }
  if (!broken) {
    tailWidth_ = head;
    tailLength_ = length;
    return false;
  }
  // The word's own lines after its first break, measured alone.
  if (SpanWiderThan(dc_, text_, TextSpan{headEnd + 1, at_, true}, width_)) return true;
  tailWidth_ = SpanWidth(dc_, text_, TextSpan{wordBreak, at_, true});
  tailSlack_ = 0;
  tailLength_ = measuredLength_ = at_ - wordBreak;
  return false;
}

bool WrappedLines::Next(TextSpan& line) {
  if (done_) return false;
  const wchar_t* data = text_.wc_str();
  const std::size_t n = text_.length();
  while (at_ < n) {
    while (at_ < n && data[at_] == L' ') ++at_;
    if (at_ >= n) break;
    LayoutBeat();
    if (IsCurrentGenerationCancelled()) {
      done_ = true;
      return false;
    }
    const std::size_t wordBegin = at_;
    at_ = static_cast<std::size_t>(std::find(data + at_, data + n, L' ') - data);
    const wchar_t* br = std::find(std::make_reverse_iterator(data + at_), std::make_reverse_iterator(data + wordBegin),
                                  L'\n').base();
    const std::size_t wordBreak = static_cast<std::size_t>(br - data);  // wordBegin when it has none
    // The line so far, a space and the word; or the first word alone.
    const bool wider = CandidateWider(wordBegin, wordBreak);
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
