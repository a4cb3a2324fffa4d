#pragma once
// The group keys of the prepared rows: one text per row and report group.
// A row holds only the number of its key; the texts are kept once per run
// of equal keys, back to back in one buffer (rows of one group share a
// key, so a large table holds few texts).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "model/prepared_cell.h"

class PreparedGroupKeys {
 public:
  // rows x groups keys, each the empty text.
  void Assign(std::size_t rows, std::size_t groups);
  void clear();
  bool empty() const { return rowCount == 0; }
  std::size_t size() const { return rowCount; }  // rows
  std::size_t GroupCount() const { return groupCount; }

  // False outside the table and for a key a hand-filled row lacks.
  bool HasKey(std::size_t row, std::size_t group) const { return Index(row, group) != kMissing; }
  // Outside the table, or missing, a key reads as the empty text.
  wxString Key(std::size_t row, std::size_t group) const;
  // Valid until the next key is set.
  std::string_view KeyUtf8(std::size_t row, std::size_t group) const { return Text(Index(row, group)); }
  bool SameKey(std::size_t rowA, std::size_t rowB, std::size_t group) const {
    const std::uint32_t a = Index(rowA, group), b = Index(rowB, group);
    return a == b || Text(a) == Text(b);
  }
  // Writes inside the table only.
  void SetKey(std::size_t row, std::size_t group, const wxString& key);
  // A cell without text leaves the key missing.
  void SetKey(std::size_t row, std::size_t group, const PreparedCell& key);
  void SetKeyUtf8(std::size_t row, std::size_t group, std::string_view key);

  // For rows filled by hand: one more row with these keys. The groups
  // past its keys are missing from it; a row with more keys than the others
  // widens the table, the new groups missing from the earlier rows.
  void AppendRow(const std::vector<wxString>& keys);
  // The keys the row has, in group order.
  std::vector<wxString> RowKeys(std::size_t row) const;

 private:
  static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;  // also outside the table

  std::uint32_t Index(std::size_t row, std::size_t group) const {
    return row < rowCount && group < groupCount ? indices[row * groupCount + group] : kMissing;
  }
  std::string_view Text(std::uint32_t index) const {
    if (index == kMissing) return std::string_view();
    return std::string_view(bytes.data() + starts[index], starts[index + 1] - starts[index]);
  }
  // The number of a text equal to key, added when the last one differs.
  std::uint32_t Intern(std::string_view key, std::uint32_t near);

  std::vector<std::uint32_t> indices;  // row after row
  std::string bytes;                   // the texts, back to back
  std::vector<std::size_t> starts{0, 0};  // text i is bytes[starts[i], starts[i + 1]); text 0 is empty
  std::size_t rowCount = 0;
  std::size_t groupCount = 0;
};
