#pragma once
// The main window's output commands on one report: PDF export, prepared data
// export, page settings, a preview tab and printing. Each but page settings
// first prepares the data through EnsureReportDataPrepared and stops quietly
// when that fails (the progress dialog has told the user).

#include <functional>

#include <wx/string.h>

class MyPrintout;
class Quorvel;
class QuorvelsFrame;
class ReportPreviewPage;
class wxPrintDialogData;
class wxWindow;

// The report file's name without folder and extension, else the report's
// name, else "report".
wxString ExportBaseName(const Quorvel* report);
// The path with the extension set to ext unless it already has it in some
// letter case.
wxString ForceFileExtension(const wxString& path, const wxString& ext);
// CSV for the second filter or a name ending in ".csv", else JSON.
bool ChooseCsvExport(int filterIndex, const wxString& path);
// "Preview - " and the report's file name, else its name, else "report".
wxString PreviewTabTitle(const Quorvel* report);

void ExportReportPdf(QuorvelsFrame* frame, Quorvel* report);
void ExportPreparedReportData(QuorvelsFrame* frame, Quorvel* report);
// applied runs after the report took the new page settings, for the design
// page to follow them (canvas size, rulers, properties, modified state).
void EditReportPageSettings(QuorvelsFrame* frame, Quorvel* report, const std::function<void()>& applied);
// The new tab, or null when nothing was opened.
ReportPreviewPage* ShowReportPreview(QuorvelsFrame* frame, Quorvel* report);
void PrintReportPages(QuorvelsFrame* frame, Quorvel* report);
// Prints a printout of the report through the print dialog owned by parent,
// its pages under the progress of print_progress.h, and says how it ended: a
// page cut short by the report's time-out or a Cancel ends the job as
// cancelled, with a message that says the output is not whole; a failure
// ends it with its message. False when nothing was printed whole.
bool PrintLaidOutPages(wxWindow* parent, Quorvel* report, MyPrintout& printout, wxPrintDialogData& dialogData);
