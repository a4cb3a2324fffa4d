#pragma once

#include <cstdint>
#include <vector>

#include "db/db_interfaces.h"

// A stream sink that buffers the stream into a QueryResult: one ResultSet per
// statement with columns; `affected` of the last statement without columns.
class LegacyResultCollector : public IDbStreamSink {
 public:
  explicit LegacyResultCollector(QueryResult* target) : target_(target) {}

  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override;
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override;
  bool EndResultSet(int32_t affected, wxString* error) override;

 private:
  QueryResult* target_ = nullptr;
  ResultSet* current_ = nullptr;
  bool noColumns_ = false;
};
