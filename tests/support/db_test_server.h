#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "db/connection_info.h"
#include "db/db_interfaces.h"

namespace testsupport {

// The value of an environment variable, null when unset or empty.
const char* EnvironmentValue(const char* name);

// The server that scripts/services started, read from PREFIX_HOST, _PORT,
// _USER, _PASSWORD and _DB (e.g. prefix "QUORVELS_PG"); empty when any is unset.
std::optional<DbConnectionInfo> ServerFromEnvironment(const char* prefix, const wxString& driver);

// Counts what a stream delivers and can refuse the row numbered refuseAt.
class CountingSink : public IDbStreamSink {
 public:
  bool BeginResultSet(const std::vector<ResultColumn>& columns, wxString*) override;
  bool Row(const StreamCell* cells, uint32_t count, wxString* error) override;
  bool EndResultSet(int32_t affected, wxString*) override;

  int sets = 0;
  uint64_t rows = 0;
  uint64_t refuseAt = 0;
  int32_t lastAffected = -2;
};

}  // namespace testsupport
