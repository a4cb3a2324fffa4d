#pragma once

#include <vector>

#include <wx/string.h>

#include "db/db_interfaces.h"
#include "db/result_set.h"

// Buffers a stream into a QueryResult for drivers whose Execute runs through
// their streaming path. A statement without a row count (-1) leaves the count
// of an earlier statement in place; messages name the server.
class BufferingResultCollector : public IDbStreamSink {
 public:
  BufferingResultCollector(QueryResult* target, const wxString& serverName)
      : target_(target), serverName_(serverName) {}

  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString* error) override;
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override;
  bool EndResultSet(int32_t affected, wxString* error) override;

 private:
  QueryResult* target_;
  wxString serverName_;
  ResultSet* current_ = nullptr;
};
