#pragma once
// Drawing order within a section: later in the section's list is on top.

class DragShape;

// Whether the element has a section and is not the last of its list.
bool CanShapeMoveForward(const DragShape* shape);

// Swaps the element with its successor, or with toFront until it is last,
// so the others keep their order; false when it was last or has no section.
bool MoveShapeForward(DragShape* shape, bool toFront);
