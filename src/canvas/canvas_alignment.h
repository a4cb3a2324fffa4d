#pragma once
// Alignment, equal sizing and distribution of the selected elements, as
// functions of the model. Modes are AlignMode values (canvas_commands.h).

#include <cstdint>
#include <vector>

class DragShape;

// At least three elements for the distribute modes, two for the others;
// the vertical modes (top, bottom, centre vertically, distribute
// vertically) also need every element in one section.
bool SelectionCanAlign(const std::vector<DragShape*>& selection, std::int32_t mode);

// The element the others follow: the focused one when it is selected, else
// the last selected.
DragShape* AlignReference(const std::vector<DragShape*>& selection, DragShape* focused);

// Applies mode to the selection; reference stays put in modes 0 to 8.
// Does not check SelectionCanAlign.
void AlignShapes(const std::vector<DragShape*>& selection, const DragShape* reference, std::int32_t mode);
