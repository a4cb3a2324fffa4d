#include "model/prepared_group_keys.h"

#include <utility>

void PreparedGroupKeys::Assign(std::size_t rows, std::size_t groups) {
  std::vector<PreparedCell> fresh(rows * groups);
  for (PreparedCell& cell : fresh) cell.emplace_back();
  cells = std::move(fresh);
  rowCount = rows;
  groupCount = groups;
}

void PreparedGroupKeys::clear() {
  std::vector<PreparedCell>().swap(cells);
  rowCount = 0;
  groupCount = 0;
}

wxString PreparedGroupKeys::Key(std::size_t row, std::size_t group) const {
  const PreparedCell* cell = At(row, group);
  return cell ? cell->Text() : wxString();
}

std::string_view PreparedGroupKeys::KeyUtf8(std::size_t row, std::size_t group) const {
  const PreparedCell* cell = At(row, group);
  return cell ? cell->Utf8() : std::string_view();
}

void PreparedGroupKeys::SetKey(std::size_t row, std::size_t group, const wxString& key) {
  if (PreparedCell* cell = At(row, group)) cell->SetText(key);
}

void PreparedGroupKeys::SetKey(std::size_t row, std::size_t group, const PreparedCell& key) {
  if (PreparedCell* cell = At(row, group)) *cell = key;
}

void PreparedGroupKeys::AppendRow(const std::vector<wxString>& keys) {
  if (keys.size() > groupCount) {
    PreparedGroupKeys wider;
    wider.cells.resize(rowCount * keys.size());
    wider.rowCount = rowCount;
    wider.groupCount = keys.size();
    for (std::size_t r = 0; r < rowCount; ++r)
      for (std::size_t g = 0; g < groupCount; ++g) wider.cells[r * keys.size() + g] = std::move(cells[r * groupCount + g]);
    *this = std::move(wider);
  }
  cells.resize(cells.size() + groupCount);
  ++rowCount;
  for (std::size_t g = 0; g < keys.size(); ++g) SetKey(rowCount - 1, g, keys[g]);
}

std::vector<wxString> PreparedGroupKeys::RowKeys(std::size_t row) const {
  std::vector<wxString> keys;
  if (row >= rowCount) return keys;
  for (std::size_t g = 0; g < groupCount && HasKey(row, g); ++g) keys.push_back(Key(row, g));
  return keys;
}
