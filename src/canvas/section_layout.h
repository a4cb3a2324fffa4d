#pragma once
// Where the section bands lie on the design page. Heights are summed in 64
// bits: a damaged file or a typed height can make them add up past an int.

#include <cstdint>
#include <limits>

class Quorvel;
class QuorvelSection;

// Window coordinates are int, and so is the range the toolkit scrolls: the
// design page is at most as tall as it can scroll at the largest zoom (4).
inline constexpr int kMaxPageExtent = (std::numeric_limits<int>::max() - 1024) / 4;
// Section tops are held at most here, past everything that can be scrolled
// to: a band that starts beyond the page's end is never drawn nor hit, and a
// top plus its separators still fits an int.
inline constexpr int kMaxSectionTop = 2 * kMaxPageExtent;

// Gives every section its top (the heights before it, within 0 and
// kMaxSectionTop) and its separator offset (4 per section before it), and
// returns the extent: all heights plus a separator per section.
std::int64_t LayOutSectionBands(Quorvel* report);

// The page height that holds the extent, within what can be scrolled.
int ScrollablePageExtent(std::int64_t extent);

// The band's first row on the page and the row after its last.
std::int64_t BandTop(const QuorvelSection& section);
std::int64_t BandBottom(const QuorvelSection& section);

// A page coordinate as an int, held within the section top limit either
// way: beyond it nothing can be reached, and sums of it stay within an int.
int PageCoordinate(std::int64_t value);
