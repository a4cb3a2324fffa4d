#pragma once

#include <wx/defs.h>
#include <wx/filehistory.h>
#include <wx/windowid.h>

// Identifiers of the main window's commands and controls. They come from the
// toolkit's running counter at program start, before any window exists.
namespace qvid {

extern const wxWindowID Frame;
extern const wxWindowID TreeCtrl;
extern const wxWindowID Notebook;
extern const wxWindowID ToolBar;
extern const wxWindowID PropertiesPanel;
extern const wxWindowID StatusBar;

// File menu
extern const wxWindowID MenuNew;
extern const wxWindowID MenuOpen;
extern const wxWindowID MenuOpenRecent;
extern const wxWindowID MenuSave;
extern const wxWindowID MenuSaveAs;
extern const wxWindowID MenuExportPdf;
extern const wxWindowID MenuExportData;
extern const wxWindowID DatabaseConnection;  // menu item and tool
extern const wxWindowID SqlEditor;           // menu item and tool
extern const wxWindowID MenuCheckReport;
extern const wxWindowID MenuDataPreview;
extern const wxWindowID MenuPreview;
extern const wxWindowID MenuPageSetup;
extern const wxWindowID MenuPrint;
extern const wxWindowID MenuQuit;

// Edit menu
extern const wxWindowID MenuUndo;
extern const wxWindowID MenuRedo;
extern const wxWindowID MenuCut;
extern const wxWindowID MenuCopy;
extern const wxWindowID MenuPaste;
extern const wxWindowID MenuDelete;
extern const wxWindowID MenuSelectAll;
extern const wxWindowID MenuCopyFormat;
extern const wxWindowID MenuPasteFormat;
extern const wxWindowID MenuAlign;

// View, Debug, Help
extern const wxWindowID MenuZoomIn;
extern const wxWindowID MenuZoomOut;
extern const wxWindowID MenuZoomActual;
extern const wxWindowID MenuDebugLog;
extern const wxWindowID MenuAbout;

// Tools with identifiers of their own
extern const wxWindowID ToolNew;
extern const wxWindowID ToolOpen;
extern const wxWindowID ToolSave;
extern const wxWindowID ToolPreview;
extern const wxWindowID ToolPrint;

// Popup menus of the explorer tree
extern const wxWindowID PopupAdd;
extern const wxWindowID PopupDelete;

// Eleven consecutive identifiers; identifier minus AlignFirst is the AlignMode.
inline constexpr int kAlignCount = 11;
wxWindowID AlignFirst();

// The nine recent-file entries.
inline constexpr int kRecentFileCount = 9;
inline constexpr wxWindowID RecentFirst = wxID_FILE1;  // 5051
inline constexpr wxWindowID RecentLast = wxID_FILE9;   // 5059

}  // namespace qvid
