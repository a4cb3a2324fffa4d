#pragma once
// The canvas's private element clipboard: what a copy of an element takes
// along and what it leaves at its defaults.

class DragShape;
class Quorvel;
class wxBitmap;
class wxString;

// A new element holding the copied fields of from (kind, name, value, size,
// position, table and field, colours, font, alignment, barcode, border
// width, image and chart); everything else keeps the constructor's default.
// Nothing is shared with from: the bitmap is a pixel copy of its own.
DragShape* CopyShapeForClipboard(const DragShape& from);

// A bitmap with the same pixels (and mask or alpha) that shares no data
// with source, so drawing into either leaves the other alone.
wxBitmap CopyBitmapPixels(const wxBitmap& source);

// Whether report can take shape's image within the report's image budget (a
// caller's tighter budget, when one is open, wins); error explains a refusal.
// A report whose images exceed the budget would lose some when it is opened.
bool PasteFitsImageBudget(const Quorvel& report, const DragShape& shape, wxString* error);
