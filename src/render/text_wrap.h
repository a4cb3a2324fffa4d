#pragma once
// Word wrapping one line at a time. WrapText (element_drawing.h) joins these
// lines; measuring and drawing a long text walk them instead, so that no
// wrapped copy of the text is made and a walk can stop at the last line that
// shows.

#include <cstddef>
#include <cstdint>

#include <wx/dc.h>
#include <wx/string.h>

#include "render/long_text.h"

// The lines of WrapText(text, width, maxLines), each a span of text that
// joins its spaces; a line break inside a word stays inside its line.
// Measuring a long text takes a while: the layout's heartbeat beats at every
// word, and the lines end early once the generation current on this thread
// is cancelled (the caller then tells the stop by that generation).
class WrappedLines {
 public:
  WrappedLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc);
  // The next line; false when there is none left.
  bool Next(TextSpan& line);

 private:
  const wxString& text_;
  std::int32_t width_;
  std::int32_t maxLines_;
  wxDC& dc_;
  // Whether the candidate of the line so far, a space and the word
  // [wordBegin, at_) is wider than the width; the word's last line begins
  // at wordBreak. When it is not, tailWidth_ holds its last line's width.
  bool CandidateWider(std::size_t wordBegin, std::size_t wordBreak);
  // Whether [from, at_) measured whole is wider; when it is not, tailWidth_
  // holds the exact width of its last line, which begins at lastLine and
  // reads as tailLength characters.
  bool MeasuredWider(std::size_t from, std::size_t lastLine, std::size_t tailLength);
  // How far a sum of pieces may be off a long line measured whole in chunks
  // when so many of its characters were not measured whole with it.
  std::int64_t ChunkSlack(std::size_t length);

  std::size_t at_ = 0;
  TextSpan line_;
  // Where the line's last line break ends; when the line was measured and
  // fits, what comes before it does.
  std::size_t lastBreak_ = 0;
  bool lineFits_ = false;
  bool firstWord_ = true;
  bool done_ = false;
  std::int32_t lines_ = 0;
  // When the line fits: the width of its last line (the sum of its words'
  // widths since it was last measured whole), how far off that sum may be,
  // the characters it reads as, and those it read as when last measured.
  std::int64_t tailWidth_ = 0;
  std::int64_t tailSlack_ = 0;
  std::size_t tailLength_ = 0;
  std::size_t measuredLength_ = 0;
  wxCoord em_ = -1;  // the font's height, once asked for
};

// The lines a growing block of text shows: the wrapped lines split at their
// line breaks.
class ShownLines {
 public:
  ShownLines(const wxString& text, std::int32_t width, std::int32_t maxLines, wxDC& dc);
  // The next line; false when there is none left.
  bool Next(TextSpan& line);

 private:
  const wxString& text_;
  WrappedLines wrapped_;
  TextSpan rest_;  // of the current wrapped line, not yet split
  bool pending_ = false;
};
