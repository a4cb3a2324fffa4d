#pragma once
// Text measuring with a per-thread cache of extents, and label drawing on top
// of it. Pages repeat the same texts in the same fonts (captions, headers,
// numbers), and each measurement costs a layout of the toolkit's text engine.

#include <cstddef>
#include <cstdint>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// A number per font that draws alike (its native description and
// decorations; 0 for no font), kept per thread. Comparing fonts field by
// field asks the text engine for the font's family, which is slow, and the
// toolkit's own comparison rounds the size to whole points.
int FontIdentity(const wxFont& font);
bool SameFont(const wxFont& a, const wxFont& b);

// Extent of a single text in the context's current font, in logical units,
// as wxDC::GetTextExtent gives it. Each text the engine measures or draws
// here beats the thread's heartbeat (run_support/work_beat.h).
wxSize CachedTextExtent(wxDC& dc, const wxString& text);

// Extent of a text split into lines (line_breaks.h), as
// wxDC::GetMultiLineTextExtent gives it for lines split at line feeds;
// lineHeight (optional) receives the height one line advances.
wxSize CachedMultiLineTextExtent(wxDC& dc, const wxString& text, wxCoord* lineHeight = nullptr);

// One line of text at (x, y), as wxDC::DrawText draws it.
void DrawTextLine(wxDC& dc, const wxString& line, wxCoord x, wxCoord y);

// wxDC::DrawLabel without a bitmap or accelerator: lines split at every line
// break (line_breaks.h), each aligned horizontally (256 centre, 512 right),
// the block vertically (2048 centre, 1024 bottom) in the rectangle. A single
// left and top aligned line needs no measuring at all. A long text
// (long_text.h) is laid out only where the clipping box lets it show.
void DrawTextLabel(wxDC& dc, const wxString& text, const wxRect& rect, int alignment);

// What the calling thread has handed the text engine to measure or draw
// since the last reset: characters in all, and the most at once (for tests;
// the engine's memory follows the longest).
struct TextEngineUse {
  std::uint64_t characters = 0;
  std::size_t longest = 0;
};
TextEngineUse TextEngineUseSinceReset();
void ResetTextEngineUse();
// Called wherever a text goes to the engine.
void CountTextEngineUse(std::size_t characters);

// Entries held by the calling thread's cache (for tests).
std::size_t TextExtentCacheSize();
void ClearTextExtentCache();
