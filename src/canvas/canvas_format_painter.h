#pragma once
// The format painter: an element's size and look (DragShapeLook: colours,
// font, alignment, barcode type and border width) carried over to other
// elements.

#include <vector>

class DragShape;

// A new element carrying only from's format (built from its kind, name,
// value and section).
DragShape* CopyShapeFormat(const DragShape& from);

// Copies the size and look of from onto to; nothing when either is null.
void ApplyShapeFormat(const DragShape* from, DragShape* to);

// Which elements Paste format changes: the focused one, or the whole
// selection when two or more are selected and the focused one is among them.
std::vector<DragShape*> FormatPasteTargets(const std::vector<DragShape*>& selection, DragShape* focused);
