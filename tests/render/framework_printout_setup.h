#pragma once
// A printout set up on a PostScript DC as the print framework sets it up
// before it asks for pages.

#include <wx/dcps.h>
#include <wx/gdicmn.h>

#include "render/printout.h"

inline void SetUpPrintoutAsTheFrameworkDoes(MyPrintout& printout, wxPostScriptDC& dc) {
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(dc.GetResolution(), dc.GetResolution());
  printout.SetDC(&dc);
  int w = 0, h = 0;
  dc.GetSize(&w, &h);
  printout.SetPageSizePixels(w, h);
  printout.SetPaperRectPixels(wxRect(0, 0, w, h));
  dc.GetSizeMM(&w, &h);
  printout.SetPageSizeMM(w, h);
  printout.OnPreparePrinting();
}
