/*
 * Checks PreparedCell, which keeps one text as UTF-8 bytes, and the row helpers that build arrays
 * of cells with an optional shared text block. Texts go in as wxString through push_back or
 * SetText, or as bytes through SetUtf8, and come out as bytes through Utf8 or decoded through
 * Text. A cell in a row can also point at bytes in its row's block through BorrowUtf8. The
 * parameter cases walk text sizes across the cell's own storage, the heap and the borrow limit.
 * The single tests cover copies, moves, SetUtf8 fed from the cell's own bytes, and rows whose
 * cells NewPreparedRow and DeletePreparedRow must free exactly once.
 */
#include "model/prepared_cell.h"
#include "model/prepared_data_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a wxString from chosen character values, so a case can hold an astral character or a lone
// surrogate, which no valid UTF-8 literal can spell.
wxString Wide(std::initializer_list<wxChar> chars) { return wxString(std::wstring(chars)); }

struct TextCase {
  const char* name;
  wxString text;
  std::string utf8;  // what the cell keeps
};

class CellTexts : public testing::TestWithParam<TextCase> {};

// The text goes in as a wxString and must come out as exactly the expected bytes, and Text must be
// those bytes decoded. PreparedUtf8Size must count the same bytes without a cell. Refilling a
// second cell from the raw bytes through SetUtf8 must then read back equal to the first.
TEST_P(CellTexts, KeepTheirUtf8AndReadBack) {
  const TextCase& c = GetParam();
  PreparedCell cell;
  cell.push_back(c.text);
  EXPECT_FALSE(cell.empty());
  EXPECT_EQ(std::string(cell.Utf8()), c.utf8);
  EXPECT_EQ(cell.Text(), wxString::FromUTF8(c.utf8.data(), c.utf8.size()));
  EXPECT_EQ(PreparedUtf8Size(c.text), c.utf8.size());

  PreparedCell fromBytes;
  fromBytes.SetUtf8(c.utf8.data(), c.utf8.size());
  EXPECT_EQ(fromBytes.Text(), cell.Text());
}

const std::string kFifteen = "abcdefghijklmno";
const std::string kLong(1000, 'x');

// Fifteen and sixteen bytes sit on either side of the point where a text moves to the heap. Polish
// letters take two bytes each and the astral character takes four. A lone surrogate is stored as
// EF BF BD, the three-byte replacement character. The NUL case is three bytes long, so the cell
// must go by the stored length rather than stop at the first zero byte.
INSTANTIATE_TEST_SUITE_P(
    PreparedCell, CellTexts,
    testing::Values(TextCase{"empty", wxString(), ""}, TextCase{"short", "12.50", "12.50"},
                    TextCase{"fifteen", kFifteen, kFifteen}, TextCase{"sixteen", kFifteen + "p", kFifteen + "p"},
                    // 14 ASCII bytes and a two-byte letter: 16 bytes, on the heap.
                    TextCase{"boundary", wxString::FromUTF8("abcdefghijklmn\xC5\x82"), "abcdefghijklmn\xC5\x82"},
                    TextCase{"polish", wxString::FromUTF8("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85"),
                             "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85"},
                    TextCase{"astral", Wide({'a', 0x1F600, 'b'}), "a\xF0\x9F\x98\x80" "b"},
                    TextCase{"lone surrogate", Wide({'x', 0xD800, 'y'}), "x\xEF\xBF\xBDy"},
                    TextCase{"nul inside", wxString(L"a\0b", 3), std::string("a\0b", 3)},
                    TextCase{"long", kLong, kLong}),
    [](const testing::TestParamInfo<TextCase>& info) {
      // Test parameter names may hold only letters, digits and underscores, so "lone surrogate"
      // becomes "lone_surrogate".
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// Around the bytes a cell holds itself and the longest text it can borrow.
INSTANTIATE_TEST_SUITE_P(
    PreparedCellSizes, CellTexts,
    testing::Values(TextCase{"seven", "1234567", "1234567"}, TextCase{"eight", "12345678", "12345678"},
                    TextCase{"six_and_a_letter", wxString::FromUTF8("12345Å"), "12345Å"},
                    TextCase{"borrow_limit", std::string(PreparedCell::kMaxBorrowedBytes, 'b'),
                             std::string(PreparedCell::kMaxBorrowedBytes, 'b')},
                    TextCase{"past_borrow_limit", std::string(PreparedCell::kMaxBorrowedBytes + 1, 'c'),
                             std::string(PreparedCell::kMaxBorrowedBytes + 1, 'c')},
                    TextCase{"very_long", std::string(100000, 'd'), std::string(100000, 'd')}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Each size is copied, moved and assigned over a short text, and all three must read the same
// bytes. The last SetUtf8 takes its bytes from inside the cell's own storage. For a size of 8 it
// reads 7 bytes starting one past the old start, so the new text has to be taken before the old
// storage is reused or freed.
TEST(PreparedCell, CopiesAndMovesOfEverySize) {
  for (const std::size_t size : {std::size_t{7}, std::size_t{8}, PreparedCell::kMaxBorrowedBytes,
                                 PreparedCell::kMaxBorrowedBytes + 1, std::size_t{50000}}) {
    const std::string text(size, 'q');
    PreparedCell original;
    original.SetUtf8(text.data(), text.size());
    PreparedCell copy(original);
    PreparedCell moved(std::move(original));
    EXPECT_TRUE(original.empty());  // NOLINT: a moved-from cell holds no text
    PreparedCell assigned;
    assigned.SetText("before");
    assigned = copy;
    EXPECT_EQ(copy.Utf8(), text) << size;
    EXPECT_EQ(moved.Utf8(), text) << size;
    EXPECT_EQ(assigned.Utf8(), text) << size;
    // A part of its own long text, then shorter again.
    moved.SetUtf8(moved.Utf8().data() + 1, size - 1);
    EXPECT_EQ(moved.Utf8(), text.substr(1)) << size;
  }
}

// The block holds kMaxBorrowedBytes + 10 bytes. row[0] is given all of them, which is over the
// limit, so it must keep its own copy: it still reads the original text after memset overwrites
// the block. row[1] borrows exactly the limit. The copy taken from it before the memset must hold
// its own bytes, so it keeps the original text.
TEST(PreparedCell, TextsPastTheBorrowLimitAreCopied) {
  const std::string text(PreparedCell::kMaxBorrowedBytes + 10, 'k');
  char* texts = nullptr;
  PreparedRow row = NewPreparedRow(2, text.size(), &texts);
  std::memcpy(texts, text.data(), text.size());
  row[0].BorrowUtf8(texts, text.size());
  row[1].BorrowUtf8(texts, PreparedCell::kMaxBorrowedBytes);
  const PreparedCell atLimit(row[1]);
  std::memset(texts, 'z', text.size());  // the block's bytes change
  EXPECT_EQ(row[0].Utf8(), text);
  EXPECT_EQ(atLimit.Utf8(), text.substr(0, PreparedCell::kMaxBorrowedBytes));
  DeletePreparedRow(row);
}

// A cell keeps only its first text. emplace_back adds an empty text, which makes the cell
// non-empty, and the later push_back of "later" is ignored. SetText replaces the text whatever it
// held, and clear makes the cell empty again.
TEST(PreparedCell, OnlyTheFirstTextCountsAndNoTextReadsEmpty) {
  PreparedCell cell;
  EXPECT_TRUE(cell.empty());
  EXPECT_EQ(cell.size(), 0u);
  EXPECT_EQ(PreparedCellText(cell), "");
  cell.emplace_back();  // the empty text is a text
  EXPECT_FALSE(cell.empty());
  cell.push_back("later");
  EXPECT_EQ(cell.Text(), "");

  PreparedCell first;
  first.push_back(kLong);
  first.push_back("second");
  EXPECT_EQ(first.Text(), kLong);
  first.SetText("replaced");
  EXPECT_EQ(first.Text(), "replaced");
  first.clear();
  EXPECT_TRUE(first.empty());
}

// The loop runs once with a short text and once with a long one, so each storage kind is copied,
// assigned over a long heap text, assigned to itself, moved from and moved into.
TEST(PreparedCell, CopiesAreDeepAndMovesEmptyTheSource) {
  for (const std::string& text : {std::string("short"), kLong}) {
    PreparedCell original;
    original.SetUtf8(text.data(), text.size());
    PreparedCell copy(original);
    original.SetText("changed");
    EXPECT_EQ(std::string(copy.Utf8()), text);

    PreparedCell assigned;
    assigned.push_back(kLong);
    assigned = copy;
    EXPECT_EQ(std::string(assigned.Utf8()), text);
    assigned = assigned;  // NOLINT: self-assignment keeps the text
    EXPECT_EQ(std::string(assigned.Utf8()), text);

    PreparedCell moved(std::move(copy));
    EXPECT_EQ(std::string(moved.Utf8()), text);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from cell holds no text
    PreparedCell target;
    target.push_back(kLong);
    target = std::move(moved);
    EXPECT_EQ(std::string(target.Utf8()), text);
  }
}

// kLong is cut to 500 of its own bytes, and the result is still on the heap. Those are then cut to
// 3 bytes, which move into the cell. Last, a short in-cell text is cut from offset 2, turning
// "abcdef" into "cde". In each step the source overlaps the destination.
TEST(PreparedCell, TakesAPartOfItsOwnBytes) {
  PreparedCell large;
  large.SetUtf8(kLong.data(), kLong.size());
  const std::string_view own = large.Utf8();
  large.SetUtf8(own.data() + 10, 500);
  EXPECT_EQ(std::string(large.Utf8()), std::string(500, 'x'));
  const std::string_view again = large.Utf8();
  large.SetUtf8(again.data() + 1, 3);  // from the heap into the cell
  EXPECT_EQ(std::string(large.Utf8()), "xxx");

  PreparedCell small;
  small.SetUtf8("abcdef", 6);
  const std::string_view inside = small.Utf8();
  small.SetUtf8(inside.data() + 2, 3);
  EXPECT_EQ(std::string(small.Utf8()), "cde");
}

// row[3] = row[0] gives two cells their own copies of kLong, and row[2] is never written.
// DeletePreparedRow must free each text once, whether a cell was written, copied into or left
// empty.
TEST(PreparedCell, RowsFreeTheirCells) {
  // Run under the address checker this shows a leak or a double free.
  PreparedRow row = NewPreparedRow(4);
  row[0].push_back(kLong);
  row[1].push_back("x");
  row[3] = row[0];
  EXPECT_EQ(row[3].Text(), kLong);
  EXPECT_TRUE(row[2].empty());
  DeletePreparedRow(row);
}

}  // namespace

namespace {

// The block has three spare bytes past the text. row[1] borrows a zero-length text at that end.
// Copying row[0] or moving it out, and move-assigning row[2], must give cells that own their
// bytes, because all of them still read the text after the block is overwritten and freed.
// Assigning from the moved-from row[0] gives an empty cell.
TEST(PreparedCell, BorrowedTextsOfARowBlockAreCopiedOut) {
  const std::string text = "a text longer than fifteen bytes";
  char* texts = nullptr;
  PreparedRow row = NewPreparedRow(3, text.size() + 3, &texts);
  ASSERT_NE(texts, nullptr);
  std::memcpy(texts, text.data(), text.size());
  row[0].BorrowUtf8(texts, text.size());
  row[1].BorrowUtf8(texts + text.size(), 0);  // short ones are copied in
  PreparedCell copied(row[0]);
  PreparedCell moved(std::move(row[0]));
  PreparedCell assigned;
  assigned = row[0];  // the moved-from cell holds no text
  row[2].BorrowUtf8(texts, text.size());
  PreparedCell movedAgain;
  movedAgain = std::move(row[2]);
  std::memset(texts, 'z', text.size());  // the block's bytes change, then go
  DeletePreparedRow(row);
  EXPECT_EQ(std::string(copied.Utf8()), text);
  EXPECT_EQ(std::string(moved.Utf8()), text);
  EXPECT_EQ(std::string(movedAgain.Utf8()), text);
  EXPECT_TRUE(assigned.empty());
}

// The 40-byte borrowed text is cut to 20 of its own bytes from offset 1, then replaced by a short
// owned text before the row is freed. DeletePreparedRow also accepts a null row.
TEST(PreparedCell, ABorrowedCellCanBeReplaced) {
  const std::string text(40, 'b');
  char* texts = nullptr;
  PreparedRow row = NewPreparedRow(1, text.size(), &texts);
  std::memcpy(texts, text.data(), text.size());
  row[0].BorrowUtf8(texts, text.size());
  const std::string_view own = row[0].Utf8();
  row[0].SetUtf8(own.data() + 1, 20);  // a part of its borrowed bytes
  EXPECT_EQ(std::string(row[0].Utf8()), std::string(20, 'b'));
  row[0].SetText("short");
  EXPECT_EQ(row[0].Text(), "short");
  DeletePreparedRow(row);
  DeletePreparedRow(nullptr);
}

}  // namespace
