// The look that Paste format carries, the property page watches and drawing
// starts from: every field of it is seen and carried, and nothing else is.
#include <gtest/gtest.h>

#include <functional>

#include "model/drag_shape.h"
#include "model/drag_shape_look.h"
#include "model/quorvel_section.h"

namespace {

struct LookEdit {
  const char* field;
  std::function<void(DragShape&)> edit;
};

const LookEdit kLookEdits[] = {
    {"borderColor", [](DragShape& s) { s.borderColor = wxColour(0, 128, 0); }},
    {"textColor", [](DragShape& s) { s.textColor = *wxRED; }},
    {"backgroundColor", [](DragShape& s) { s.backgroundColor = wxColour(250, 240, 200); }},
    {"font", [](DragShape& s) { s.font = wxFontInfo(15).Family(wxFONTFAMILY_SWISS).Bold(); }},
    {"alignment", [](DragShape& s) { s.alignment = wxALIGN_CENTER_HORIZONTAL | wxALIGN_BOTTOM; }},
    {"barcode", [](DragShape& s) { s.barcode = BarcodeType::QrCode; }},
    {"borderWidth", [](DragShape& s) { s.borderWidth = 4; }},
};

TEST(DragShapeLook, EveryFieldIsSeenAndCarried) {
  QuorvelSection section("Details", 50, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  for (const LookEdit& e : kLookEdits) {
    SCOPED_TRACE(e.field);
    const DragShape plain(ShapeKind::Label, "plain", "text", &section);
    DragShape edited(plain);
    e.edit(edited);
    ASSERT_NE(LookOf(edited), LookOf(plain)) << "the look misses the field";

    DragShape target(ShapeKind::Frame, "target", "frame", &section);
    target.x = 7;
    target.width = 30;
    target.dateFormat = "dd.MM.yyyy";
    ApplyLook(target, LookOf(edited));
    EXPECT_EQ(LookOf(target), LookOf(edited));
    // Only the look: kind, texts and geometry stay.
    EXPECT_EQ(target.kind, ShapeKind::Frame);
    EXPECT_EQ(target.name, "target");
    EXPECT_EQ(target.value, "frame");
    EXPECT_EQ(target.x, 7);
    EXPECT_EQ(target.width, 30);
    EXPECT_EQ(target.dateFormat, "dd.MM.yyyy");
  }
}

}  // namespace
