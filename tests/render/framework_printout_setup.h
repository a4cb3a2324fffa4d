#pragma once
// A printout set up on a printer's DC as the print framework sets it up
// before it asks for pages.

#include <wx/dc.h>
#include <wx/dcps.h>
#include <wx/gdicmn.h>

#include "render/printout.h"

inline void SetUpPrintoutAsTheFrameworkDoes(MyPrintout& printout, wxDC& dc, const wxRect& paperPixels) {
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(dc.GetResolution(), dc.GetResolution());
  printout.SetDC(&dc);
  int w = 0, h = 0;
  dc.GetSize(&w, &h);
  printout.SetPageSizePixels(w, h);
  printout.SetPaperRectPixels(paperPixels);
  dc.GetSizeMM(&w, &h);
  printout.SetPageSizeMM(w, h);
  printout.OnPreparePrinting();
}

// A PostScript page has no margin outside the paper.
inline void SetUpPrintoutAsTheFrameworkDoes(MyPrintout& printout, wxPostScriptDC& dc) {
  int w = 0, h = 0;
  dc.GetSize(&w, &h);
  SetUpPrintoutAsTheFrameworkDoes(printout, dc, wxRect(0, 0, w, h));
}
