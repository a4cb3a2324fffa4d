/*
 * Builds the About box and shows it from the main frame. BuildAboutDetails turns the version,
 * build time, toolkit, platform and driver names into one block of text. CreateAboutDialog lays
 * that text out read-only under the icon and title, with a Copy button that passes it to
 * CopyAboutDetails. QuorvelsFrame::OnAbout registers the drivers before it reads their names, then
 * shows the dialog modally and destroys it.
 */
#include "app/about_box.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/platinfo.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/version.h>

#include "app/app_art.h"
#include "app/quorvels_frame.h"
#include "app/tree_icons.h"
#include "db/driver_registry.h"

wxString BuildAboutDetails(const std::vector<wxString>& driverNames) {
  wxString text;
  // Version and stage are fixed text here. The build line comes from the compiler's __DATE__ and
  // __TIME__, so it changes each time this file is compiled.
  text << _("Version") << ": " << "1.0.0.0" << " (" << "Alpha" << ")\n";
  text << _("Build") << ": " << __DATE__ << " " << __TIME__ << "\n";
  text << "wxWidgets: " << wxVERSION_NUM_DOT_STRING << "\n";
  text << _("Platform") << ": " << wxPlatformInfo::Get().GetOperatingSystemDescription() << "\n";
  text << _("Database drivers") << ":\n";
  // With no drivers the block ends in an indented "none" with no trailing newline; each listed
  // driver's line ends with one.
  if (driverNames.empty()) {
    text << "    " << _("none");
  } else {
    for (const wxString& name : driverNames) text << "    " << name << "\n";
  }
  return text;
}

void CopyAboutDetails(const wxString& details) {
  // The clipboard is left untouched when it cannot be opened. When it opens, SetData gives the
  // text object to the clipboard, which then owns it.
  if (!wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(details));
  wxTheClipboard->Close();
}

wxDialog* CreateAboutDialog(wxWindow* parent, const wxString& details) {
  auto* dialog = new wxDialog(parent, wxID_ANY, _("About Quorvels"), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_DIALOG_STYLE, "dialog");
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);

  // The program's own icon stands in for the "icon" resource of other platforms.
  wxBitmap icon(CreateAppIconBundle().GetIcon(wxSize(32, 32)));
  // Falls back to a tree icon when the bundle yields no valid 32-pixel icon.
  if (!icon.IsOk()) icon = MakeTreeIcon(2);
  top->Add(new wxStaticBitmap(dialog, wxID_ANY, icon, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"), 0,
           wxTOP, 2);

  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* title = new wxStaticText(dialog, wxID_ANY, "Quorvels", wxDefaultPosition, wxDefaultSize, 0, "staticText");
  wxFont titleFont = title->GetFont();
  // The title is six points larger than the dialog's default font, and bold.
  titleFont.SetPointSize(titleFont.GetPointSize() + 6);
  titleFont.SetWeight(wxFONTWEIGHT_BOLD);
  title->SetFont(titleFont);
  column->Add(title, 0, wxBOTTOM, 4);
  column->Add(new wxStaticText(dialog, wxID_ANY,
                               _("Report designer: visual layout with groups, charts,\nbarcodes and subreports, "
                                 "printed or exported to\nPDF, CSV and JSON."),
                               wxDefaultPosition, wxDefaultSize, 0, "staticText"),
              0);
  top->Add(column, 1, wxEXPAND | wxLEFT, 10);
  main->Add(top, 0, wxEXPAND | wxALL, 12);

  main->Add(new wxStaticLine(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
            wxEXPAND | wxLEFT | wxRIGHT, 12);
  auto* text = new wxTextCtrl(dialog, wxID_ANY, details, wxDefaultPosition, wxSize(430, 185),
                              wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE, wxDefaultValidator, "text");
  // Matching the dialog's background with no border makes the read-only text look like a label,
  // while it can still be scrolled and selected.
  text->SetBackgroundColour(dialog->GetBackgroundColour());
  main->Add(text, 1, wxEXPAND | wxALL, 12);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* copy = new wxButton(dialog, wxID_COPY, _("Copy details"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
  buttons->Add(copy, 0);
  // The stretch spacer keeps Copy at the left edge and pushes Close to the right.
  buttons->AddStretchSpacer();
  auto* close = new wxButton(dialog, wxID_OK, _("Close"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  close->SetDefault();
  buttons->Add(close, 0);
  main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  // The lambda captures the details by value, so the handler keeps its own copy for as long as the
  // dialog lives.
  copy->Bind(wxEVT_BUTTON, [details](wxCommandEvent&) { CopyAboutDetails(details); });

  // Fits the dialog to its contents before centring, including the text box's 430 x 185 size.
  dialog->SetSizerAndFit(main);
  dialog->Centre(wxBOTH);
  return dialog;
}

void QuorvelsFrame::OnAbout(wxCommandEvent&) {
  EnsureDriversRegistered();
  wxDialog* dialog = CreateAboutDialog(this, BuildAboutDetails(GetDriverNames()));
  // ShowModal returns when Close or the window's close box ends the dialog. Destroy then frees it
  // at once, rather than leaving it to the frame's own destruction.
  dialog->ShowModal();
  dialog->Destroy();
}
