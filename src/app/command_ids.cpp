/*
 * Defines the main window's command and control identifiers, each taken from wxNewId while static
 * objects are initialised, plus a block for the align entries that is reserved on first use.
 */
#include "app/command_ids.h"

#include <wx/utils.h>

namespace qvid {

// Each wxNewId call returns a new value from the toolkit's counter, so these identifiers all
// differ from one another; their values follow the order of definition in this file.
const wxWindowID Frame = wxNewId();
const wxWindowID TreeCtrl = wxNewId();
const wxWindowID Notebook = wxNewId();
const wxWindowID ToolBar = wxNewId();
const wxWindowID PropertiesPanel = wxNewId();
const wxWindowID StatusBar = wxNewId();

const wxWindowID MenuNew = wxNewId();
const wxWindowID MenuOpen = wxNewId();
const wxWindowID MenuOpenRecent = wxNewId();
const wxWindowID MenuSave = wxNewId();
const wxWindowID MenuSaveAs = wxNewId();
const wxWindowID MenuExportPdf = wxNewId();
const wxWindowID MenuExportData = wxNewId();
const wxWindowID DatabaseConnection = wxNewId();
const wxWindowID SqlEditor = wxNewId();
const wxWindowID MenuCheckReport = wxNewId();
const wxWindowID MenuDataPreview = wxNewId();
const wxWindowID MenuPreview = wxNewId();
const wxWindowID MenuPageSetup = wxNewId();
const wxWindowID MenuPrint = wxNewId();
const wxWindowID MenuQuit = wxNewId();

const wxWindowID MenuUndo = wxNewId();
const wxWindowID MenuRedo = wxNewId();
const wxWindowID MenuCut = wxNewId();
const wxWindowID MenuCopy = wxNewId();
const wxWindowID MenuPaste = wxNewId();
const wxWindowID MenuDelete = wxNewId();
const wxWindowID MenuSelectAll = wxNewId();
const wxWindowID MenuCopyFormat = wxNewId();
const wxWindowID MenuPasteFormat = wxNewId();
const wxWindowID MenuAlign = wxNewId();

const wxWindowID MenuZoomIn = wxNewId();
const wxWindowID MenuZoomOut = wxNewId();
const wxWindowID MenuZoomActual = wxNewId();
const wxWindowID MenuDebugLog = wxNewId();
const wxWindowID MenuAbout = wxNewId();

const wxWindowID ToolNew = wxNewId();
const wxWindowID ToolOpen = wxNewId();
const wxWindowID ToolSave = wxNewId();
const wxWindowID ToolPreview = wxNewId();
const wxWindowID ToolPrint = wxNewId();

const wxWindowID PopupAdd = wxNewId();
const wxWindowID PopupDelete = wxNewId();

// The static initialiser runs on the first call only, so every caller gets the same first
// identifier of kAlignCount consecutive ones. For example, the entry with AlignMode 2 has
// identifier AlignFirst() + 2.
wxWindowID AlignFirst() {
  // Reserved once from the identifier manager and never released.
  static const wxWindowID first = wxIdManager::ReserveId(kAlignCount);
  return first;
}

}  // namespace qvid
