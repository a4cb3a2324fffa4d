#pragma once
// Rounding, guide search and snapping of the design page, as plain functions
// over numbers so that the window classes stay thin.

#include <cstdint>
#include <vector>

// v rounded to the nearest integer, halves away from zero: the designer
// rounds this way everywhere.
int RoundHalfAway(double v);

// A coordinate summed in 64 bits, held within what an element's fields hold:
// extreme geometry from a damaged file never wraps round.
int ClampedCoordinate(std::int64_t value);

// Hit tolerance for guides in layout units: about 6 window pixels at any zoom.
int GuideTolerance(double zoom);

// Index of the guide nearest to value among those at most tolerance away; of
// equally near guides the one added first; -1 when none is that close.
int FindNearestGuide(const std::vector<int>& guides, int value, int tolerance);

// How far to move an element so that one of its two edges lies on a guide,
// measured in window pixels at zoom: the nearest guide within 4 pixels wins,
// the first edge and the guide added first on ties. False when none is close.
// Pixels are counted in 64 bits; a shift past the int range is held at its end.
bool GuideSnapShift(const std::vector<int>& guides, int firstEdge, int secondEdge, double zoom, int* shift);
