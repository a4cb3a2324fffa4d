#pragma once
// Every canvas that is alive, so that what one of them frees no other keeps.
// A report may be shown by several design pages at once (a subreport opened
// in two tabs), each with its own history, selection and clipboard; every
// path that frees elements or sections of a report, or takes elements into
// one canvas's history, tells all of them through ForgetInEveryCanvas.

#include <vector>

class DragShape;
class MyCanvas;
class Quorvel;
class QuorvelSection;

// Called by the canvas's constructors and destructor.
void RegisterCanvas(MyCanvas* canvas);
void UnregisterCanvas(MyCanvas* canvas);

// The canvases showing report, in the order they were made.
std::vector<MyCanvas*> CanvasesShowing(const Quorvel* report);

// Before the elements or sections of report are freed or taken out of the
// report: every canvas showing it, except keeper, forgets them. keeper is the
// canvas whose history takes the elements (a deletion, an undone insertion);
// it keeps its own records of them.
void ForgetInEveryCanvas(const Quorvel* report, const std::vector<DragShape*>& shapes,
                         const std::vector<QuorvelSection*>& sections, const MyCanvas* keeper = nullptr);
