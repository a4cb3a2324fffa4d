#pragma once
// What a preview's canvas shows of its page, drawn into a bitmap (GTK cannot
// read a window's pixels back), waiting for the page to be drawn, and how
// many pages previews have rendered.

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/textfile.h>

#include "app/preview/report_preview_page.h"
#include "support/event_wait.h"

namespace apptest {

inline int PixelsShown(ReportPreviewPage* page, const std::function<bool(int r, int g, int b)>& colour) {
  wxPreviewCanvas* canvas = page->GetCanvas();
  const wxSize size = canvas->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    page->GetPreview()->PaintPage(canvas, dc);
  }
  const wxImage image = bitmap.ConvertToImage();
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (colour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))) ++count;
    }
  }
  return count;
}

// A preview draws its page in a deferred call once its tab is up.
inline bool RunUntilPageDrawn(ReportPreviewPage* page) {
  return testsupport::RunDeferredCallsUntil(
      [page] { return page->GetPreview() && page->GetPreview()->PageDrawn() && !page->GetPreview()->IsDrawing(); });
}

inline bool Red(int r, int g, int b) { return r > 200 && g < 80 && b < 80; }

// The lines of the debug log so far that tell of a page drawn (or cut short).
inline std::vector<wxString> PreviewRenderLines(const wxString& log) {
  std::vector<wxString> lines;
  wxTextFile file;
  if (!wxFileExists(log) || !file.Open(log)) return lines;
  for (size_t i = 0; i < file.GetLineCount(); ++i)
    if (file[i].Contains("[PreviewRender] page=")) lines.push_back(file[i]);
  return lines;
}

// Renders of preview pages written to the debug log so far.
inline int PreviewRenders(const wxString& log) { return static_cast<int>(PreviewRenderLines(log).size()); }

}  // namespace apptest
