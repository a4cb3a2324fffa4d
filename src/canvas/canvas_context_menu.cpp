/*
 * Builds and shows the design canvas's right-click menu. ShowCanvasContextMenu runs the steps in
 * order: ContextMenuTarget picks the element, FocusContextMenuTarget selects it and shows its
 * properties, and BuildCanvasContextMenu then reads the updated selection and clipboard to enable
 * items. The paste point is set before the popup opens. The popup goes through a replaceable hook,
 * so the whole sequence can run without a real menu loop.
 */
#include "canvas/canvas_context_menu.h"

#include <utility>

#include <wx/intl.h>

#include "canvas/canvas.h"
#include "canvas/canvas_commands.h"
#include "canvas/canvas_menu_icons.h"
#include "canvas/canvas_selection.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "model/drag_shape.h"

namespace {

constexpr int kTargetMargin = 4;

// Function-local static holding the popup override; while it is empty the canvas's own PopupMenu
// is used.
ContextMenuPopup& PopupHook() {
  static ContextMenuPopup hook;
  return hook;
}

// Adds an item with the icon CanvasMenuIcon gives for id, when that bitmap is valid, then sets its
// enabled state.
wxMenuItem* AppendEntry(wxMenu& menu, int id, const wxString& label, bool enabled) {
  auto* item = new wxMenuItem(&menu, id, label);
  const wxBitmap icon = CanvasMenuIcon(id);
  if (icon.IsOk()) item->SetBitmap(icon);
  menu.Append(item);
  item->Enable(enabled);
  return item;
}

// The kind caption, followed by ": " and the element's name only when that name is not empty.
wxString TargetCaption(const DragShape* target) {
  wxString caption = ElementKindCaption(target->kind);
  const wxString name = ElementCaptionName(target);
  if (!name.empty()) caption += ": " + name;
  return caption;
}

}  // namespace

DragShape* ContextMenuTarget(const MyCanvas& canvas, const wxPoint& p) {
  DragShape* focused = canvas.focusedShape;
  // The handles lie inside the grown rectangle, so one test covers both.
  if (focused && focused->section &&
      (HitTestHandle(focused, p) != ResizeHandle::None ||
       ShapeCanvasRect(focused).Inflate(kTargetMargin).Contains(p)))
    return focused;
  return canvas.HitTestElement(p);
}

// A target that is already selected becomes the focus without dropping the rest of the selection;
// otherwise the selection becomes just the target. A subreport gets its own properties page.
void FocusContextMenuTarget(MyCanvas& canvas, DragShape* target) {
  if (!target) return;
  if (canvas.IsSelected(target)) {
    canvas.focusedShape = target;
    canvas.EnsureFocusSelected();
  } else {
    canvas.SelectOnly(target);
  }
  DesignHost* host = canvas.designPage ? canvas.designPage->frame : nullptr;
  if (!host) return;
  if (target->kind == ShapeKind::SubReport) {
    host->ShowSubreportProperties(target);
  } else {
    host->ShowElementProperties(target);
  }
}

std::unique_ptr<wxMenu> BuildCanvasContextMenu(const MyCanvas& canvas, const DragShape* target) {
  auto menu = std::make_unique<wxMenu>();
  const bool hasTarget = target != nullptr;
  if (hasTarget) {
    menu->Append(wxID_ANY, TargetCaption(target))->Enable(false);
    menu->AppendSeparator();
    if (target->kind == ShapeKind::SubReport) {
      menu->Append(CanvasCommandId::EditSubreport, _("&Edit subreport"));
      menu->AppendSeparator();
    }
  }

  // Forward and To Front share one enabled state, and both are off without a target.
  const bool forward = hasTarget && canvas.CanMoveForward(target);
  auto* move = new wxMenu();
  AppendEntry(*move, CanvasCommandId::Forward, _("Forward"), forward);
  AppendEntry(*move, CanvasCommandId::ToFront, _("To Front"), forward);
  menu->AppendSubMenu(move, _("Move"));
  menu->AppendSeparator();

  AppendEntry(*menu, CanvasCommandId::Cut, _("Cu&t"), hasTarget);
  AppendEntry(*menu, CanvasCommandId::Copy, _("&Copy"), hasTarget);
  AppendEntry(*menu, CanvasCommandId::Paste, _("&Paste"), canvas.HasClipboardShape());
  AppendEntry(*menu, CanvasCommandId::Delete, _("&Delete"), hasTarget);
  menu->AppendSeparator();
  AppendEntry(*menu, CanvasCommandId::CopyFormat, _("Copy &format"), hasTarget);
  // Paste format is reached from the main window only.
  AppendEntry(*menu, CanvasCommandId::PasteFormat, _("Paste f&ormat"), false);
  menu->AppendSeparator();

  auto* align = new wxMenu();
  for (const AlignMenuEntry& entry : kAlignMenuEntries) {
    if (entry.separatorBefore) align->AppendSeparator();
    // The id is AlignFirst plus the mode, the inverse of OnAlignCommand's mapping; CanAlign
    // enables each entry for the current selection.
    align->Append(CanvasCommandId::AlignFirst + entry.mode, _(entry.label))->Enable(canvas.CanAlign(entry.mode));
  }
  menu->AppendSubMenu(align, _("&Align"));
  return menu;
}

// Focusing runs before the menu is built because CanAlign and the other enabled states read the
// selection that the click has just changed.
void ShowCanvasContextMenu(MyCanvas& canvas, const wxPoint& p) {
  DragShape* target = ContextMenuTarget(canvas, p);
  FocusContextMenuTarget(canvas, target);
  std::unique_ptr<wxMenu> menu = BuildCanvasContextMenu(canvas, target);
  // Paste from this menu puts the element's top left corner on the click.
  if (canvas.HasClipboardShape()) canvas.SetPastePoint(p);
  if (PopupHook()) {
    PopupHook()(canvas, *menu);
  } else {
    canvas.PopupMenu(menu.get());
  }
  if (target) canvas.Refresh(false);
}

void SetContextMenuPopupForTesting(ContextMenuPopup popup) { PopupHook() = std::move(popup); }
