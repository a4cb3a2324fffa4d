/*
 * Prints one page to a PDF file through a GTK print operation in export mode, with the toolkit's
 * printer context drawing on GTK's print context. PrintPageThroughGtk builds a margin-free page
 * setup of the given size in millimetres and connects DrawPage to the draw-page signal with a Page
 * that carries the draw callback. It then runs the operation and turns a GTK error, a DrawPage
 * failure or a result other than apply into the error text, checked in that order.
 */
#include "support/gtk_export_print.h"

#include <gtk/gtk.h>

#include <wx/cmndata.h>
#include <wx/gtk/print.h>

namespace testsupport {

namespace {

struct Page {
  const std::function<void(wxPrinterDC&)>* draw;
  std::string error;
};

// As the toolkit's GTK printer draws a page: its printer context on GTK's
// print context, the page begun and ended around the drawing.
void DrawPage(GtkPrintOperation* operation, GtkPrintContext* context, gint, gpointer data) {
  // A failure here is written into the Page and read by PrintPageThroughGtk after the run returns,
  // since the signal handler has no way to return one.
  auto* page = static_cast<Page*>(data);
  wxPrintData print;
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(print.GetNativeData());
  if (native == nullptr) {
    page->error = "the toolkit does not print through GTK";
    return;
  }
  native->SetPrintJob(operation);
  native->SetPrintContext(context);
  wxPrinterDC dc(print);
  if (!dc.IsOk()) {
    page->error = "no printer context";
    return;
  }
  dc.StartPage();
  (*page->draw)(dc);
  dc.EndPage();
}

}  // namespace

bool PrintPageThroughGtk(const std::string& pdf, const wxSize& paperMm, const std::function<void(wxPrinterDC&)>& draw,
                         std::string* error) {
  GtkPrintOperation* operation = gtk_print_operation_new();
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_paper_size_new_custom("page", "page", paperMm.GetWidth(), paperMm.GetHeight(), GTK_UNIT_MM);
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  // No margins: the printer context's pixels start at the paper's corner.
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  gtk_print_operation_set_default_page_setup(operation, setup);
  // The operation holds its own page setup, so the local reference is dropped here.
  g_object_unref(setup);
  gtk_print_operation_set_n_pages(operation, 1);
  gtk_print_operation_set_export_filename(operation, pdf.c_str());
  // page lives on this stack frame and draw-page writes into it; the run is not made asynchronous,
  // so it returns only after the page has been drawn.
  Page page{&draw, {}};
  g_signal_connect(operation, "draw-page", G_CALLBACK(DrawPage), &page);
  GError* failure = nullptr;
  const GtkPrintOperationResult result =
      gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &failure);
  g_object_unref(operation);
  if (failure != nullptr) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  if (!page.error.empty()) {
    *error = page.error;
    return false;
  }
  if (result != GTK_PRINT_OPERATION_RESULT_APPLY) {
    *error = "the print operation did not print";
    return false;
  }
  return true;
}

}  // namespace testsupport
