// The tests decode with the program's handlers and no others, so a format the
// program cannot read does not pass here.

#include <gtest/gtest.h>
#include <wx/image.h>

#include <set>

#include "images/image_handlers.h"

namespace {

std::multiset<wxBitmapType> RegisteredTypes() {
  std::multiset<wxBitmapType> types;
  for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
    types.insert(static_cast<wxImageHandler*>(node->GetData())->GetType());
  }
  return types;
}

TEST(ImageHandlers, TestsSeeExactlyTheProgramsHandlers) {
  const std::multiset<wxBitmapType> expected = {wxBITMAP_TYPE_BMP, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_ICO,
                                                wxBITMAP_TYPE_CUR, wxBITMAP_TYPE_ANI, wxBITMAP_TYPE_XPM};
  EXPECT_EQ(RegisteredTypes(), expected);
  EXPECT_EQ(wxImage::FindHandler(wxBITMAP_TYPE_JPEG), nullptr);
  EXPECT_EQ(wxImage::FindHandler(wxBITMAP_TYPE_GIF), nullptr);
  RegisterReportImageHandlers();  // again: nothing is added twice
  EXPECT_EQ(RegisteredTypes(), expected);
}

}  // namespace
