#pragma once
// Word wrapping one line at a time. WrapText (element_drawing.h) joins these
// lines; measuring and drawing a long text walk them instead, so that no
// wrapped copy of the text is made and a walk can stop at the last line that
// shows. Lines break at line feeds: the text walked has its other breaks made
// line feeds first (WithLineFeeds, line_breaks.h), so that the spans given
// index that text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/dc.h>
#include <wx/string.h>

#include "render/character_kinds.h"
#include "render/long_text.h"

// The lines of WrapText(text, width, maxLines), each a span of text that
// joins its spaces; a line break inside a word stays inside its line.
// Measuring a long text takes a while: each measurement beats the thread's
// heartbeat, each word is a round of its loop, and the walk stops once the
// generation current on this thread is cancelled.
class WrappedLines {
 public:
  WrappedLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc);
  // The next line; false when there is none left or the walk was stopped.
  bool Next(TextSpan& line);
  // Whether the walk was stopped before its last line: the lines given are
  // then short of the text.
  bool Stopped() const { return stopped_; }

 private:
  // Whether a word's width measured alone, with the space before it, is
  // what it adds to a line, and the scripts of its first and last letters
  // (kCommon when it has none).
  struct WordLook {
    bool plain = true;
    CharacterKind first = CharacterKind::kCommon;
    CharacterKind last = CharacterKind::kCommon;
  };
  WordLook LookAt(std::size_t begin, std::size_t end);
  // Takes the word's scripts into the line's, which then may no longer add
  // up word by word (mixed_).
  void NoteScripts(const WordLook& look, bool startsLine);

  const wxString& text_;
  std::int32_t width_;
  std::int32_t maxLines_;
  wxDC& dc_;
  CharacterKinds kinds_;
  // Whether the candidate of the line so far, a space and the word
  // [wordBegin, at_) is wider than the width; the word's last line begins
  // at wordBreak. When it is not, tail_ describes the candidate's last line.
  bool CandidateWider(std::size_t wordBegin, std::size_t wordBreak, const WordLook& look);
  // Whether [from, at_) measured whole is wider; when it is not, tail_ is
  // its last line, which begins at lastLine, measured whole.
  bool MeasuredWider(std::size_t from, std::size_t lastLine);
  // The line is known to fit up to at_.
  void Fitted();
  // When the line's words were taken on a sum that may be off: whether the
  // line, measured whole, had to be cut short to fit; then the walk goes on
  // after its new end. candidateWider: the candidate up to at_, the line and
  // the word after it, was measured wider. A cancel meanwhile stops the walk.
  bool ShortenedToFit(bool candidateWider);
  // The word [wordBegin, at_) begins a line.
  void StartLine(std::size_t wordBegin, std::size_t wordBreak, const WordLook& look);

  std::size_t at_ = 0;
  TextSpan line_;
  // Where the line's last line break ends; when the line was measured and
  // fits, what comes before it does.
  std::size_t lastBreak_ = 0;
  bool lineFits_ = false;
  bool firstWord_ = true;
  // Whether the line's last word is one whose width measured alone adds up
  // (WordLook::plain).
  bool lastWordPlain_ = false;
  // The script of the line's last letters, and whether the line holds a
  // word that does not add up or changes script: the engine lays such a
  // line out in runs that its words measured alone may not match (paired
  // brackets take the script of the first of them), so that none of its
  // joins is taken as adding up.
  CharacterKind lineScript_ = CharacterKind::kCommon;
  bool mixed_ = false;
  // Whether the line holds words taken on a sum that may be off, after
  // fitsTo_, up to which it is known to fit.
  bool unsure_ = false;
  std::size_t fitsTo_ = 0;
  // Whether the line was cut short, so that the next word begins a line.
  bool restart_ = false;
  bool done_ = false;
  bool stopped_ = false;
  std::int32_t lines_ = 0;
  // The last line of the line so far, once it fits: its width, the words
  // summed onto it since it was last measured whole, and the characters it
  // reads as now and when it was last measured whole.
  struct Tail {
    std::int64_t width = 0;
    std::int64_t joins = 0;
    std::size_t characters = 0;
    std::size_t measured = 0;
  } tail_;
  wxCoord em_ = -1;  // the font's height, once asked for
  std::vector<std::size_t> ends_;  // ShortenedToFit's word ends
};

// The lines a growing block of text shows: the wrapped lines split at their
// line breaks.
class ShownLines {
 public:
  ShownLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc);
  // The next line; false when there is none left or the walk was stopped.
  bool Next(TextSpan& line);
  bool Stopped() const { return wrapped_.Stopped(); }

 private:
  const wxString& text_;
  WrappedLines wrapped_;
  TextSpan rest_;  // of the current wrapped line, not yet split
  bool pending_ = false;
};

// WrapText's result, or nothing when the wrap was stopped before its end.
std::optional<wxString> WrapTextUnlessStopped(const wxString& text, std::int32_t width, std::int32_t maxLines,
                                              wxDC& dc);
