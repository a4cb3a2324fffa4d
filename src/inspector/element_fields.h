#pragma once
// Lookups the element page and its change handler share.

class DragShape;
class Quorvel;

// The index of the parameter a parameter field shows (by the element's
// name, its value, or its value written as {?name}); -1 when none.
int FindParameterOfField(const Quorvel* report, const DragShape& element);

// The index of the summary a summary field shows (by the element's name, its
// value, or its value written as {#name}); -1 when none.
int FindSummaryOfField(const Quorvel* report, const DragShape& element);
