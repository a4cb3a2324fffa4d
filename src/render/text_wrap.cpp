// Word wrapping for growing texts; section measuring wraps with the same
// lines so that a band is as tall as what is drawn in it.

#include "render/text_wrap.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "render/element_drawing.h"
#include "render/layout_heartbeat.h"
#include "render/line_breaks.h"
#include "render/text_label.h"
#include "run_support/generation_control.h"

namespace {

// A line measured word by word is the sum of its words' widths, each with
// the space before it; the engine gives each width rounded to a whole unit,
// so that each join may put the sum a unit and a half off the line measured
// whole (the join's pair of letters is not kerned with a space between).
constexpr std::int64_t kJoinSlack = 2;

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
    : text_(text), width_(width), maxLines_(maxLines), dc_(dc), kinds_(dc) {
  line_.joinSpaces = true;
}

// A word's width measured alone, with the space before it, is what it adds
// to a line when the engine lays out each of its characters from the
// font's own face, left to right, in a script that does not join letters
// (font_coverage.h). Not so for a tab, which reaches to a stop counted from
// the line's start, nor for a character drawn from another face or in
// another direction: the run it starts or ends takes the space next to it
// into that face. Printable ASCII adds up, also in a font that lacks it
// (all of it then comes from one other face). Where a word, or the word
// before it, holds anything else, the line it ends up on is measured whole.
WrappedLines::WordLook WrappedLines::LookAt(std::size_t begin, std::size_t end) {
  const wchar_t* data = text_.wc_str();
  WordLook look;
  for (std::size_t i = begin; i < end; ++i) {
    const CharacterKind kind = kinds_.Of(data[i]);
    if (kind == CharacterKind::kCommon) continue;
    if (kind == CharacterKind::kApart) {
      look.plain = false;
      continue;
    }
    if (look.first == CharacterKind::kCommon) look.first = kind;
    look.last = kind;
  }
  return look;
}

void WrappedLines::NoteScripts(const WordLook& look, bool startsLine) {
  if (startsLine) {
    lineScript_ = CharacterKind::kCommon;
    mixed_ = false;
  }
  if (!look.plain) mixed_ = true;
  // In the line, a quote or dash before a word of another script than the
  // line's last letters stays in the run before it, apart from the word's
  // first letter, with which it is kerned alone. Punctuation and digits
  // before the line's first letters join those letters' run in the line,
  // and alone make a run of no script, which is taken to measure the same
  // only before Latin letters (as for ASCII).
  if (look.first != CharacterKind::kCommon &&
      (lineScript_ == CharacterKind::kCommon ? !startsLine && look.first != CharacterKind::kLatin
                                             : look.first != lineScript_)) {
    mixed_ = true;
  }
  if (look.last != CharacterKind::kCommon) lineScript_ = look.last;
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

bool WrappedLines::CandidateWider(std::size_t wordBegin, std::size_t wordBreak, const WordLook& look) {
  const bool broken = wordBreak > wordBegin;
  NoteScripts(look, firstWord_);
  const bool plainJoin = look.plain && lastWordPlain_ && !mixed_;
  lastWordPlain_ = look.plain;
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

bool WrappedLines::ShortenedToFit(bool candidateWider) {
  if (!unsure_) return false;
  unsure_ = false;
  // A line is no narrower for a word more, so the line ends at the last of
  // its word ends up to which it fits; the line up to fitsTo_ was measured
  // and fits. A sum of words that do not add up may be far off (a tab
  // reaches to a stop counted from the line's start, so that words with
  // tabs may add half again what they measure alone), so the end is
  // searched for among the line's word ends: where the widths measured so
  // far put it, and by halving when that does not close in, each step one
  // measurement of the line.
  const wchar_t* data = text_.wc_str();
  ends_.clear();
  for (std::size_t i = fitsTo_ + 1; i <= line_.end; ++i) {
    if (data[i - 1] != L' ' && (i == line_.end || data[i] == L' ')) ends_.push_back(i);
  }
  if (ends_.empty()) return false;
  const auto widthTo = [this](std::size_t end) {
    return static_cast<double>(SpanWidth(dc_, text_, TextSpan{lastBreak_, end, true}));
  };
  // ends_[lo] fits (lo -1: fitsTo_) and ends_[hi] is wider (hi at the size:
  // the candidate); the line's start is where it is 0 wide.
  std::ptrdiff_t lo = -1;
  std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(ends_.size());
  double loAt = static_cast<double>(lastBreak_);
  double loWidth = 0;
  double hiAt = 0;
  double hiWidth = 0;
  // A candidate whose word holds a line break is as wide as its widest line.
  if (candidateWider && std::find(data + line_.end, data + at_, L'\n') == data + at_) {
    hiAt = static_cast<double>(at_);
    hiWidth = widthTo(at_);  // measured already: the extent cache holds a short one
  } else {
    const double last = widthTo(ends_.back());
    if (last <= width_) return false;
    hi = static_cast<std::ptrdiff_t>(ends_.size()) - 1;
    hiAt = static_cast<double>(ends_.back());
    hiWidth = last;
  }
  bool halve = false;
  std::ptrdiff_t left = hi - lo;
  while (hi - lo > 1 && !IsCurrentGenerationCancelled()) {
    std::ptrdiff_t probe = lo + (hi - lo) / 2;
    if (!halve && hiWidth > loWidth) {
      // The last word end before the width is reached, were the line as
      // wide for each character between the two measured ends.
      const double reach = loAt + (hiAt - loAt) * (width_ - loWidth) / (hiWidth - loWidth);
      const auto first = ends_.begin() + (lo + 1);
      const auto after = std::upper_bound(first, ends_.begin() + hi, reach);
      probe = std::clamp<std::ptrdiff_t>((after - ends_.begin()) - 1, lo + 1, hi - 1);
    }
    const double width = widthTo(ends_[static_cast<std::size_t>(probe)]);
    if (width <= width_) {
      lo = probe;
      loAt = static_cast<double>(ends_[static_cast<std::size_t>(probe)]);
      loWidth = width;
    } else {
      hi = probe;
      hiAt = static_cast<double>(ends_[static_cast<std::size_t>(probe)]);
      hiWidth = width;
    }
    // A step that did not halve what was left is followed by a halving.
    halve = !halve && 2 * (hi - lo) > left;
    left = hi - lo;
  }
  if (IsCurrentGenerationCancelled()) {
    done_ = stopped_ = true;
    return false;
  }
  const std::size_t end = lo < 0 ? fitsTo_ : ends_[static_cast<std::size_t>(lo)];
  if (end == line_.end) return false;
  line_.end = end;
  at_ = end;
  restart_ = true;
  return true;
}

void WrappedLines::StartLine(std::size_t wordBegin, std::size_t wordBreak, const WordLook& look) {
  line_ = TextSpan{wordBegin, at_, true};
  lastBreak_ = wordBreak;
  lineFits_ = false;
  lastWordPlain_ = look.plain;
  NoteScripts(look, true);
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
    const WordLook look = LookAt(wordBegin, at_);
    // The word after a line cut short was found not to fit behind it.
    if (restart_) {
      restart_ = false;
      StartLine(wordBegin, wordBreak, look);
      continue;
    }
    // The line so far, a space and the word; or the first word alone.
    const bool wider = CandidateWider(wordBegin, wordBreak, look);
    const bool first = firstWord_;
    firstWord_ = false;
    if (wider) {
      ++lines_;
      const bool shortened = ShortenedToFit(true);
      if (stopped_) return false;
      if (shortened) {
        if (lines_ >= maxLines_) done_ = true;  // the rest is dropped
        line = line_;
        return true;
      }
      if (lines_ >= maxLines_) break;  // this word and the rest are dropped
      line = line_;
      StartLine(wordBegin, wordBreak, look);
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
  const bool shortened = ShortenedToFit(false);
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
bool JoinLines(const wxString& given, std::int32_t width, std::int32_t maxLines, wxDC& dc, wxString& out) {
  wxString storage;
  const wxString& text = WithLineFeeds(given, storage);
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
