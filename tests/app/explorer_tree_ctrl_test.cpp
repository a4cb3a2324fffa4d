// The explorer's tree measures a node's new labels ahead of its expansion;
// what the tree then shows must be what the toolkit's tree shows for the
// same items, to the pixel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/time.h>

#include "app/explorer_tree_ctrl.h"
#include "app/tree_icons.h"

namespace {

struct Label {
  const char* utf8;
  bool bold = false;
  bool ownFont = false;
};

// Plain names, kerning pairs, spaces and punctuation, names the shortcut
// leaves to the full layout (accents, other scripts, right to left, a tab),
// and items in another font.
const Label kLabels[] = {
    {"t1"}, {"orders"}, {"AVATAR Wo To"}, {"order items "}, {" leading"}, {"back\\slash"},
    {"x_y-z.(1)[2]{3}"}, {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}, {"i"}, {"Gr\xc3\xb6\xc3\x9f" "e"},
    {"\xe5\x90\x8d\xe5\x89\x8d"}, {"\xd8\xac\xd8\xaf\xd9\x88\xd9\x84"}, {"tab\there"}, {"bold table", true},
    {"own font", false, true}, {"caf\xc3\xa9 au lait"}, {"AV"},
};

class ExplorerTreeCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "trees", wxDefaultPosition, wxSize(600, 500));
    const long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT;
    plain_ = new wxTreeCtrl(frame_, wxID_ANY, wxPoint(0, 0), wxSize(280, 450), style);
    explorer_ = new ExplorerTreeCtrl(frame_, wxID_ANY, wxPoint(300, 0), wxSize(280, 450), style);
    plain_->AssignImageList(CreateTreeImageList());
    explorer_->AssignImageList(CreateTreeImageList());
    frame_->Show();
    wxTheApp->Yield();
  }
  void TearDown() override {
    frame_->Destroy();
    wxTheApp->ProcessIdle();
  }

  // Root, a "Database" node and the labels under it, each with a child.
  wxTreeItemId Fill(wxTreeCtrl* tree, size_t repeats = 1) {
    const wxTreeItemId root = tree->AddRoot("Quorvels", 2);
    tree->AppendItem(root, "Standards", 0);
    const wxTreeItemId database = tree->AppendItem(root, "Database", 11);
    for (size_t r = 0; r < repeats; ++r) {
      for (const Label& label : kLabels) {
        const wxTreeItemId item = tree->AppendItem(database, wxString::FromUTF8(label.utf8), 12);
        tree->AppendItem(item, "(load columns)", 18);
        if (label.bold) tree->SetItemBold(item);
        if (label.ownFont) tree->SetItemFont(item, wxFont(wxFontInfo(14).Family(wxFONTFAMILY_ROMAN)));
      }
    }
    tree->Expand(root);
    return database;
  }

  static std::vector<wxTreeItemId> Children(const wxTreeCtrl& tree, const wxTreeItemId& parent) {
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie))
      children.push_back(c);
    return children;
  }

  void ExpectSameRects(const wxTreeItemId& plainNode, const wxTreeItemId& explorerNode) {
    EXPECT_EQ(explorer_->GetVirtualSize(), plain_->GetVirtualSize());
    const std::vector<wxTreeItemId> a = Children(*plain_, plainNode);
    const std::vector<wxTreeItemId> b = Children(*explorer_, explorerNode);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      for (bool textOnly : {true, false}) {
        wxRect expected, actual;
        ASSERT_TRUE(plain_->GetBoundingRect(a[i], expected, textOnly));
        ASSERT_TRUE(explorer_->GetBoundingRect(b[i], actual, textOnly));
        EXPECT_EQ(actual, expected) << plain_->GetItemText(a[i]) << (textOnly ? " (text)" : "");
      }
    }
    EXPECT_EQ(explorer_->GetBestSize(), plain_->GetBestSize());
  }

  // GTK shows a scroll bar a size allocation after the tree asked for it.
  void YieldUntilScrollbarsSettle() {
    const wxLongLong deadline = wxGetLocalTimeMillis() + 5000;
    do {
      wxTheApp->Yield();
      wxTheApp->ProcessIdle();
    } while (explorer_->GetClientSize() != plain_->GetClientSize() && wxGetLocalTimeMillis() < deadline);
  }

  wxFrame* frame_ = nullptr;
  wxTreeCtrl* plain_ = nullptr;
  ExplorerTreeCtrl* explorer_ = nullptr;
};

TEST_F(ExplorerTreeCtrlTest, MeasuredLabelsExpandAsTheToolkitLaysThemOut) {
  const wxTreeItemId plainNode = Fill(plain_, 3);
  const wxTreeItemId explorerNode = Fill(explorer_, 3);
  EXPECT_EQ(explorer_->MeasureChildLabels(explorerNode), 3 * std::size(kLabels));
  plain_->Expand(plainNode);
  explorer_->Expand(explorerNode);
  ExpectSameRects(plainNode, explorerNode);
  YieldUntilScrollbarsSettle();
  ExpectSameRects(plainNode, explorerNode);
}

// The loading call measures inside a frozen tree and the expansion follows;
// measuring a node that is already open must not leave its items misplaced.
TEST_F(ExplorerTreeCtrlTest, MeasuringInAFrozenOrOpenNodeKeepsTheLayout) {
  const wxTreeItemId plainNode = Fill(plain_);
  const wxTreeItemId explorerNode = Fill(explorer_);
  plain_->Expand(plainNode);
  explorer_->Expand(explorerNode);
  plain_->Freeze();
  const wxTreeItemId plainAdded = plain_->AppendItem(plainNode, "added later", 12);
  plain_->Thaw();
  explorer_->Freeze();
  const wxTreeItemId explorerAdded = explorer_->AppendItem(explorerNode, "added later", 12);
  EXPECT_GT(explorer_->MeasureChildLabels(explorerNode), 0u);
  explorer_->Thaw();
  YieldUntilScrollbarsSettle();
  ExpectSameRects(plainNode, explorerNode);
  wxRect expected, actual;
  ASSERT_TRUE(plain_->GetBoundingRect(plainAdded, expected));
  ASSERT_TRUE(explorer_->GetBoundingRect(explorerAdded, actual));
  EXPECT_EQ(actual, expected);
}

TEST_F(ExplorerTreeCtrlTest, NothingToMeasure) {
  const wxTreeItemId root = explorer_->AddRoot("Quorvels", 2);
  EXPECT_EQ(explorer_->MeasureChildLabels(root), 0u);
  EXPECT_EQ(explorer_->MeasureChildLabels(wxTreeItemId()), 0u);
}

}  // namespace
