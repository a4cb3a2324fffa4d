// Word wrapping for growing texts; section measuring wraps with the same
// lines so that a band is as tall as what is drawn in it.

#include "render/text_wrap.h"

#include <algorithm>
#include <iterator>
#include <utility>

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

// Whether a word's width measured alone, with the space before it, is what
// it adds to a line. Not so for a tab, which reaches to a stop counted from
// the line's start, nor for a character the engine draws from another font
// or in another direction: the run it starts or ends takes the space next
// to it into that font. Printable ASCII adds up, also in a font that lacks
// it (all of it then comes from one other font). Where a word, or the word
// before it, holds anything else, the line it ends up on is measured whole.
bool PlainWord(const wchar_t* begin, const wchar_t* end) {
  for (const wchar_t* c = begin; c != end; ++c) {
    if ((*c < 0x20 || *c > 0x7e) && *c != L'\n') return false;
  }
  return true;
}

// The characters text[begin, end) reads as when its spaces are joined.
std::size_t JoinedLength(const wchar_t* data, std::size_t begin, std::size_t end) {
  std::size_t length = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (data[i] != L' ' || i == begin || data[i - 1] != L' ') ++length;
  }
  return length;
}

}  // namespace

WrappedLines::WrappedLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc)
    : text_(text), width_(width), maxLines_(maxLines), dc_(dc) {
  line_.joinSpaces = true;
}

bool WrappedLines::MeasuredWider(std::size_t from, std::size_t lastLine) {
  if (lastLine <= from) {
    const wxCoord width = SpanWidth(dc_, text_, TextSpan{from, at_, true}, width_);
    if (width > width_) return true;
    tail_.width = width;
  } else {
    if (SpanWiderThan(dc_, text_, TextSpan{from, at_, true}, width_)) return true;
    tail_.width = SpanWidth(dc_, text_, TextSpan{lastLine, at_, true});
  }
  tail_.joins = 0;
  tail_.characters = tail_.measured = JoinedLength(text_.wc_str(), std::max(from, lastLine), at_);
  Fitted();
  return false;
}

void WrappedLines::Fitted() {
  unsure_ = false;
  fitsTo_ = at_;
}

bool WrappedLines::CandidateWider(std::size_t wordBegin, std::size_t wordBreak, bool plainWord) {
  const bool broken = wordBreak > wordBegin;
  const bool plainJoin = plainWord && lastWordPlain_;
  lastWordPlain_ = plainWord;
  // The first word of the text, or of a line that the word before it did
  // not fit into, was never measured: the candidate is measured whole.
  if (firstWord_) return MeasuredWider(wordBegin, broken ? wordBreak : wordBegin);
  if (!lineFits_) return MeasuredWider(line_.begin, broken ? wordBreak : lastBreak_);
  // A text with line breaks is as wide as its widest line, and the lines of
  // the line so far, up to its last break, are known to fit: only what
  // follows that break can pass the width. The candidate of the whole of a
  // short text is measured whole: its caller has mostly measured it already
  // (the extent cache holds it). So is a word with a break whose words may
  // not add up, so that the line is known to fit up to its last break.
  const bool sure = plainJoin && !unsure_;
  if ((line_.begin == 0 && at_ == text_.length() && at_ <= kWholeTextLength) || (broken && !sure))
    return MeasuredWider(lastBreak_, broken ? wordBreak : lastBreak_);

  // What follows the break is the line's last line and the space and the
  // word up to its first break together, but for rounding; only when the
  // sum is too near the width for that is it measured whole.
  const wchar_t* data = text_.wc_str();
  const std::size_t headEnd = static_cast<std::size_t>(std::find(data + wordBegin, data + at_, L'\n') - data);
  const std::size_t characters = tail_.characters + 1 + (headEnd - wordBegin);
  // A word after the first has a space before it.
  const std::int64_t sum = tail_.width + SpanWidth(dc_, text_, TextSpan{wordBegin - 1, headEnd, true});
  std::int64_t slack = (tail_.joins + 1) * kJoinSlack;
  if (characters > kWholeTextLength) {
    if (em_ < 0) em_ = std::max<wxCoord>(CachedTextExtent(dc_, "W").y, 1);
    // What was last measured in chunks keeps its chunks; a part measured
    // whole is cut anew.
    const std::size_t added = tail_.measured > kWholeTextLength ? characters - tail_.measured : characters;
    slack += 2 * static_cast<std::int64_t>(NewChunkBoundaries(added)) * em_;
  }
  if (!sure) {
    // Words that may not add up are taken while their sum leaves room, and
    // the line is measured whole where it ends (ShortenedToFit).
    if (sum + slack <= width_) {
      tail_ = Tail{sum, tail_.joins + 1, characters, tail_.measured};
      unsure_ = true;
      return false;
    }
    return MeasuredWider(lastBreak_, lastBreak_);
  }
  if (sum - slack > width_) return true;
  if (sum + slack > width_) {
    const wxCoord exact = SpanWidth(dc_, text_, TextSpan{lastBreak_, headEnd, true}, width_);
    if (exact > width_) return true;
    tail_ = Tail{exact, 0, characters, characters};
  } else {
    tail_ = Tail{sum, tail_.joins + 1, characters, tail_.measured};
  }
  if (broken) {
    // The word's own lines after its first break, measured alone.
    if (SpanWiderThan(dc_, text_, TextSpan{headEnd + 1, at_, true}, width_)) return true;
    tail_.width = SpanWidth(dc_, text_, TextSpan{wordBreak, at_, true});
    tail_.joins = 0;
    tail_.characters = tail_.measured = at_ - wordBreak;  // a word holds no spaces
  }
  Fitted();
  return false;
}

bool WrappedLines::ShortenedToFit() {
  if (!unsure_) return false;
  unsure_ = false;
  // A line is no narrower for a word more, so the first candidate that is
  // wider is found by taking words off the line's end until it fits; the
  // line up to fitsTo_ was measured and fits. The sum is seldom off by more
  // than a word, so this measures the line about once.
  const wchar_t* data = text_.wc_str();
  std::size_t end = line_.end;
  while (end > fitsTo_ && !IsCurrentGenerationCancelled() &&
         SpanWidth(dc_, text_, TextSpan{lastBreak_, end, true}, width_) > width_) {
    while (data[end - 1] != L' ') --end;
    while (data[end - 1] == L' ') --end;
  }
  if (IsCurrentGenerationCancelled()) {
    done_ = stopped_ = true;
    return false;
  }
  if (end == line_.end) return false;
  line_.end = end;
  at_ = end;
  restart_ = true;
  return true;
}

void WrappedLines::StartLine(std::size_t wordBegin, std::size_t wordBreak, bool plainWord) {
  line_ = TextSpan{wordBegin, at_, true};
  lastBreak_ = wordBreak;
  lineFits_ = false;
  lastWordPlain_ = plainWord;
  unsure_ = false;
  fitsTo_ = at_;  // a word alone stays on its line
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
      done_ = stopped_ = true;
      return false;
    }
    const std::size_t wordBegin = at_;
    at_ = static_cast<std::size_t>(std::find(data + at_, data + n, L' ') - data);
    const wchar_t* br = std::find(std::make_reverse_iterator(data + at_), std::make_reverse_iterator(data + wordBegin),
                                  L'\n').base();
    const std::size_t wordBreak = static_cast<std::size_t>(br - data);  // wordBegin when it has none
    const bool plain = PlainWord(data + wordBegin, data + at_);
    // The word after a line cut short was found not to fit behind it.
    if (restart_) {
      restart_ = false;
      StartLine(wordBegin, wordBreak, plain);
      continue;
    }
    // The line so far, a space and the word; or the first word alone.
    const bool wider = CandidateWider(wordBegin, wordBreak, plain);
    const bool first = firstWord_;
    firstWord_ = false;
    if (wider) {
      ++lines_;
      const bool shortened = ShortenedToFit();
      if (stopped_) return false;
      if (shortened) {
        if (lines_ >= maxLines_) done_ = true;  // the rest is dropped
        line = line_;
        return true;
      }
      if (lines_ >= maxLines_) break;  // this word and the rest are dropped
      line = line_;
      StartLine(wordBegin, wordBreak, plain);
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
  // The last line too is measured whole when its words may not add up.
  const bool shortened = ShortenedToFit();
  if (stopped_) return false;
  if (shortened) {
    ++lines_;
    if (lines_ >= maxLines_) done_ = true;
    line = line_;
    return true;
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

namespace {

// The lines joined into out; false when the wrap was stopped.
bool JoinLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc, wxString& out) {
  WrappedLines lines(text, width, maxLines, dc);
  TextSpan line;
  bool first = true;
  while (lines.Next(line)) {
    if (!first) out += '\n';
    first = false;
    out += SpanText(text, line);
  }
  return !lines.Stopped();
}

}  // namespace

std::optional<wxString> WrapTextUnlessStopped(const wxString& text, std::int32_t width, std::int32_t maxLines,
                                              wxDC& dc) {
  std::optional<wxString> wrapped(std::in_place);
  if (!JoinLines(text, width, maxLines, dc, *wrapped)) return std::nullopt;
  return wrapped;
}

wxString WrapText(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc) {
  wxString wrapped;
  JoinLines(text, width, maxLines, dc, wrapped);  // a stopped wrap's lines are what it gives
  return wrapped;
}
