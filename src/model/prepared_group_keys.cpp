/*
 * Stores and reads the group key table. Each row and group cell holds a uint32 number into one
 * shared text buffer. The setters turn a text into that number through Intern, which reuses the
 * row above's number or the newest text before it appends a new one. Assign and clear reset the
 * buffer to its single empty text, number 0. AppendRow grows the table one row at a time for
 * hand-filled rows and widens it when a row brings more groups.
 */
#include "model/prepared_group_keys.h"

#include <new>
#include <utility>

#include "base/utf8_text.h"

// Every key starts as number 0, the empty text, so HasKey is true for every cell. bytes and starts
// shrink back to that one text, which drops every text stored before.
void PreparedGroupKeys::Assign(std::size_t rows, std::size_t groups) {
  std::vector<std::uint32_t> fresh(rows * groups, 0);
  indices = std::move(fresh);
  bytes.clear();
  starts.assign(2, 0);
  rowCount = rows;
  groupCount = groups;
}

// Swapping with empty containers gives their memory back instead of only setting their sizes to
// zero.
void PreparedGroupKeys::clear() {
  std::vector<std::uint32_t>().swap(indices);
  std::string().swap(bytes);
  starts.assign(2, 0);
  rowCount = 0;
  groupCount = 0;
}

wxString PreparedGroupKeys::Key(std::size_t row, std::size_t group) const {
  const std::string_view key = KeyUtf8(row, group);
  return DbFromUtf8(key.data(), key.size());
}

// Empty keys all map to text 0. A nonempty key is compared with two texts only, near and the
// newest one (last), so equal keys that are not adjacent get separate copies. For example, keys A,
// B, A in consecutive rows store three texts. It throws before a new number could reach kMissing.
std::uint32_t PreparedGroupKeys::Intern(std::string_view key, std::uint32_t near) {
  if (key.empty()) return 0;
  if (near != kMissing && Text(near) == key) return near;
  const std::uint32_t last = static_cast<std::uint32_t>(starts.size() - 2);
  if (Text(last) == key) return last;
  if (last + 1 >= kMissing) throw std::bad_alloc();
  bytes.append(key.data(), key.size());
  starts.push_back(bytes.size());
  return last + 1;
}

void PreparedGroupKeys::SetKey(std::size_t row, std::size_t group, const wxString& key) {
  if (row >= rowCount || group >= groupCount) return;
  PreparedCell cell;  // the cell's form of the text
  cell.SetText(key);
  SetKeyUtf8(row, group, cell.Utf8());
}

void PreparedGroupKeys::SetKey(std::size_t row, std::size_t group, const PreparedCell& key) {
  if (row >= rowCount || group >= groupCount) return;
  // An empty cell marks the key missing, while an empty text given to SetKeyUtf8 stores text 0,
  // which HasKey counts as present.
  if (key.empty()) {
    indices[row * groupCount + group] = kMissing;
    return;
  }
  SetKeyUtf8(row, group, key.Utf8());
}

void PreparedGroupKeys::SetKeyUtf8(std::size_t row, std::size_t group, std::string_view key) {
  if (row >= rowCount || group >= groupCount) return;
  // Most rows take the key of the row above.
  const std::uint32_t above = row > 0 ? indices[(row - 1) * groupCount + group] : kMissing;
  indices[row * groupCount + group] = Intern(key, above);
}

// Rows already stored are copied into the wider layout, and the new groups are set to kMissing.
// The new row starts with every group missing, and only the given keys are then set.
void PreparedGroupKeys::AppendRow(const std::vector<wxString>& keys) {
  if (keys.size() > groupCount) {
    std::vector<std::uint32_t> wider(rowCount * keys.size(), kMissing);
    for (std::size_t r = 0; r < rowCount; ++r)
      for (std::size_t g = 0; g < groupCount; ++g) wider[r * keys.size() + g] = indices[r * groupCount + g];
    indices = std::move(wider);
    groupCount = keys.size();
  }
  indices.resize(indices.size() + groupCount, kMissing);
  ++rowCount;
  for (std::size_t g = 0; g < keys.size(); ++g) SetKey(rowCount - 1, g, keys[g]);
}

std::vector<wxString> PreparedGroupKeys::RowKeys(std::size_t row) const {
  std::vector<wxString> keys;
  if (row >= rowCount) return keys;
  // Stops at the first missing group, so a key that comes after a gap is not returned.
  for (std::size_t g = 0; g < groupCount && HasKey(row, g); ++g) keys.push_back(Key(row, g));
  return keys;
}
