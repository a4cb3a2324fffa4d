/*
 * Checks IsValidConnectionString against a table. Text with no key=value pair, or only empty
 * pairs, fails, and so does a ServerType the checker does not accept. An accepted ServerType or a
 * Driver key passes, with keys and values matched regardless of letter case and the spaces around
 * them.
 */
#include <gtest/gtest.h>

#include "model/connection_string_check.h"

namespace {

struct ValidityCase {
  const char* text;
  bool valid;
};

class ConnectionStringValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ConnectionStringValidity, FollowsTheParser) {
  const ValidityCase& c = GetParam();
  // The case text is printed when a check fails.
  EXPECT_EQ(IsValidConnectionString(wxString::FromUTF8(c.text)), c.valid) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionStringValidity,
                         ::testing::Values(ValidityCase{"", false}, ValidityCase{"   ", false},
                                           ValidityCase{"no pairs at all", false}, ValidityCase{";;=x;", false},
                                           ValidityCase{"ServerType=DB2;Server=h", false},
                                           ValidityCase{"ServerType=SQLite;Server=/tmp/a.db", true},
                                           ValidityCase{"ServerType=PostgreSQL;Host=h", true},
                                           ValidityCase{"Driver=Some SQL Server client;Server=h", true},
                                           ValidityCase{" servertype = mysql ; server = h ", true}));

}  // namespace
