#pragma once
// What a report's decoded images take, for its image budget.

#include <cstdint>

class DragShape;
class Quorvel;

// Decoded bytes of the element bitmaps of the report and its subreports,
// leaving out except (an element whose image is about to be replaced).
std::uint64_t ReportImageBytes(const Quorvel& report, const DragShape* except = nullptr);
