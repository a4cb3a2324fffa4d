// The reach of a drawing context at its scale and origins, and geometry
// held within it: memory contexts as the PDF export and the preview use them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "render/drawing_reach.h"

namespace {

// One context setting: the user scale on both axes and the device and logical origins, applied in
// that order before the reach is taken.
struct ContextCase {
  double scale;
  wxPoint deviceOrigin;
  wxPoint logicalOrigin;
};

// Scales from 1e-4 to 8 with zero origins, plus a shifted device origin, a shifted logical origin
// and a device origin two million pixels to the left.
const ContextCase kContexts[] = {
    {1.0, {0, 0}, {0, 0}},      {2.0, {0, 0}, {0, 0}},       {8.0, {0, 0}, {0, 0}},
    {0.1, {0, 0}, {0, 0}},      {3.7, {40, -900}, {0, 0}},   {2.0, {0, 0}, {-60, 25}},
    {1e-4, {0, 0}, {0, 0}},     {4.0, {-2000000, 0}, {0, 0}},
};

// Each edge of the reach lands within kDeviceReach device pixels, and the
// unit past it beyond, unless the edge is the logical bound itself.
TEST(DrawingReach, EdgesLandWithinTheDeviceReachAndNoFurther) {
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  for (const ContextCase& c : kContexts) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.deviceOrigin.x << "," << c.deviceOrigin.y << " "
                                    << c.logicalOrigin.x << "," << c.logicalOrigin.y);
    dc.SetUserScale(c.scale, c.scale);
    dc.SetDeviceOrigin(c.deviceOrigin.x, c.deviceOrigin.y);
    dc.SetLogicalOrigin(c.logicalOrigin.x, c.logicalOrigin.y);
    const DrawingReach reach(dc);
    // Device position of logical 0, from device = (logical - logicalOrigin) * scale +
    // deviceOrigin; for scale 3.7 and device origin (40, -900), logical x 10 lands at 40 + 37 =
    // 77.
    const double originX = (0 - c.logicalOrigin.x) * c.scale + c.deviceOrigin.x;
    const double originY = (0 - c.logicalOrigin.y) * c.scale + c.deviceOrigin.y;
    const auto deviceX = [&](std::int64_t x) { return originX + static_cast<double>(x) * c.scale; };
    const auto deviceY = [&](std::int64_t y) { return originY + static_cast<double>(y) * c.scale; };
    const double limit = static_cast<double>(kDeviceReach);
    for (const std::int64_t x : {reach.left(), reach.right()}) EXPECT_LE(std::abs(deviceX(x)), limit) << x;
    for (const std::int64_t y : {reach.top(), reach.bottom()}) EXPECT_LE(std::abs(deviceY(y)), limit) << y;
    // An edge clamped to the logical bound has no unit beyond it to test, so the one-step-past
    // check runs only for edges inside it.
    if (reach.left() > -kPageEdgeLimit) {
      EXPECT_GT(std::abs(deviceX(reach.left() - 1)), limit);
    }
    if (reach.right() < kPageEdgeLimit) {
      EXPECT_GT(std::abs(deviceX(reach.right() + 1)), limit);
    }
    if (reach.top() > -kPageEdgeLimit) {
      EXPECT_GT(std::abs(deviceY(reach.top() - 1)), limit);
    }
    if (reach.bottom() < kPageEdgeLimit) {
      EXPECT_GT(std::abs(deviceY(reach.bottom() + 1)), limit);
    }
    EXPECT_LT(reach.left(), reach.right());
    EXPECT_LT(reach.top(), reach.bottom());
  }
}

// A box in wide coordinates, the alignment flags it is drawn with, whether HoldForAlignment lets
// it show, and the rectangle it narrows to.
struct AlignCase {
  const char* what;
  WideRect box;
  int alignment;
  bool shows;
  wxRect expected;
};

// At scale 1 the reach is [-2^22, 2^22] both ways.
constexpr std::int64_t kR = kDeviceReach;
// Centred example: x -1e9 with width 2000000300 ends at 1000000300, so its centre is 150; the far
// side stops at kR + 1 and the near side is cut by the same amount to 299 - kR, giving width 2kR -
// 298 around the same centre 150.
const AlignCase kAlignments[] = {
    {"within reach: the box itself", {10, 20, 300, 40}, wxALIGN_CENTRE, true, {10, 20, 300, 40}},
    {"left aligned keeps its left edge", {-100, 0, 3 * kR, 10}, 0, true, {-100, 0, int(kR + 101), 10}},
    {"left edge past the reach", {-2000000000, 0, 2000000300, 10}, 0, false, {}},
    {"right aligned keeps its right edge", {-2000000000, 0, 2000000300, 10}, wxALIGN_RIGHT, true,
     {int(-kR), 0, int(kR + 300), 10}},
    {"right edge past the reach", {0, 0, 2000000000, 10}, wxALIGN_RIGHT, false, {}},
    {"centred narrows evenly", {-1000000000, 0, 2000000300, 10}, wxALIGN_CENTRE_HORIZONTAL, true,
     {int(299 - kR), 0, int(2 * kR - 298), 10}},
    {"centre past the reach", {kR, 0, 2000000000, 10}, wxALIGN_CENTRE_HORIZONTAL, false, {}},
    {"right wins over centre", {-2000000000, 0, 2000000300, 10}, wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL, true,
     {int(-kR), 0, int(kR + 300), 10}},
    {"bottom aligned keeps its bottom", {0, -2000000000, 10, 2000000150}, wxALIGN_BOTTOM, true,
     {0, int(-kR), 10, int(kR + 150)}},
    {"an empty box shows nothing", {0, 0, 0, 10}, 0, false, {}},
    {"a negative width shows nothing", {100, 0, -2000000000, 10}, wxALIGN_RIGHT, false, {}},
};

TEST(DrawingReach, TextBoxesKeepTheEdgeOrCentreTheTextIsPlacedFrom) {
  wxBitmap bitmap(16, 16, 24);
  wxMemoryDC dc(bitmap);
  // A fresh memory context has scale 1 and zero origins, so its reach is exactly plus or minus kR;
  // the asserts make sure the table's kR-based rectangles apply.
  const DrawingReach reach(dc);
  ASSERT_EQ(reach.left(), -kR);
  ASSERT_EQ(reach.right(), kR);
  for (const AlignCase& c : kAlignments) {
    wxRect box;
    // The out rectangle is compared only when the box shows.
    EXPECT_EQ(reach.HoldForAlignment(c.box, c.alignment, &box), c.shows) << c.what;
    if (c.shows) {
      EXPECT_EQ(box, c.expected) << c.what;
    }
  }
}

}  // namespace
