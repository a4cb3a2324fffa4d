/*
 * Tests the generation limits. ValidateGenerationSettings checks timeout, maximum rows, maximum
 * data size and batch rows in that order and reports the first range that fails.
 * Quorvel::SetGenerationSettings stores valid settings, dropping prepared data only when the row
 * or data limit changes. It leaves everything as it was on invalid or equal input.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "model/generation_settings.h"
#include "model/quorvel.h"

namespace {

// Settings are given in field order: timeout seconds, maximum rows, maximum data MiB, batch rows.
struct SettingsCase {
  GenerationSettings settings;
  const char* message;  // empty: valid
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.settings.timeoutSeconds << "/" << c.settings.maxRows << "/" << c.settings.maxDataMiB << "/"
      << c.settings.batchRows;
}

class GenerationSettingsValidation : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(GenerationSettingsValidation, GivesTheMessageOfTheFirstFailingField) {
  const SettingsCase& c = GetParam();
  // Starts with a non-empty error to show that a valid result clears it.
  wxString error = "stale";
  const bool ok = ValidateGenerationSettings(c.settings, &error);
  EXPECT_EQ(ok, std::string(c.message).empty());
  EXPECT_EQ(error.utf8_string(), c.message);
  // Passing no error string must give the same verdict.
  EXPECT_EQ(ValidateGenerationSettings(c.settings, nullptr), ok);
}

// All bounds are inclusive: 0..86400 seconds, 1..5000000 rows, 1..2047 MiB and 1..65536 batch
// rows. The first two cases sit on the edges, and each single failure lies just past one of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenerationSettingsValidation,
    ::testing::Values(
        SettingsCase{{0, 1, 1, 1}, ""}, SettingsCase{{86400, 5000000, 2047, 65536}, ""},
        SettingsCase{{120, 500000, 256, 256}, ""},
        SettingsCase{{86401, 500000, 256, 256}, "Generation timeout must be between 0 and 86400 seconds."},
        SettingsCase{{120, 0, 256, 256}, "Maximum row count must be between 1 and 5000000."},
        SettingsCase{{120, 5000001, 256, 256}, "Maximum row count must be between 1 and 5000000."},
        SettingsCase{{120, 500000, 0, 256}, "Maximum data size must be between 1 and 2047 MiB."},
        SettingsCase{{120, 500000, 2048, 256}, "Maximum data size must be between 1 and 2047 MiB."},
        SettingsCase{{120, 500000, 256, 0}, "Batch row count must be between 1 and 65536."},
        SettingsCase{{120, 500000, 256, 65537}, "Batch row count must be between 1 and 65536."},
        // Several bad fields: the first in field order wins.
        SettingsCase{{90000, 0, 0, 0}, "Generation timeout must be between 0 and 86400 seconds."},
        SettingsCase{{10, 0, 0, 0}, "Maximum row count must be between 1 and 5000000."}));

// A report with one fake prepared row and a valid data state.
void GiveReportData(Quorvel& report) {
  // Builds one row holding the cell "x", with dataValid set and a cache key, so that a test can
  // see whether a change drops the data.
  report.rows = NewPreparedRowArray(1);
  report.rows[0] = NewPreparedRow(1);
  report.rows[0][0].push_back("x");
  report.rowCount = 1;
  report.rowCapacity = 1;
  report.columnNames.push_back("id");
  report.dataValid = 1;
  report.dataCacheKey = "key";
}

// Each case differs from 120/500000/256/256 in one field. A timeout or batch change keeps the
// data, while a row or data limit change drops it.
TEST(SetGenerationSettings, TimeoutOrBatchChangeKeepsTheDataRowOrDataLimitChangeDropsThem) {
  struct Case {
    GenerationSettings settings;
    bool keepsData;
  } cases[] = {
      {{30, 500000, 256, 256}, true},
      {{120, 500000, 256, 64}, true},
      {{120, 1000, 256, 256}, false},
      {{120, 500000, 100, 256}, false},
  };
  for (const Case& c : cases) {
    Quorvel report("r");
    GiveReportData(report);
    wxString error;
    EXPECT_TRUE(report.SetGenerationSettings(c.settings, &error));
    EXPECT_TRUE(report.GetGenerationSettings() == c.settings);
    // Dropped data shows as rowCount 0, dataValid 0 and an empty cache key.
    EXPECT_EQ(report.rowCount, c.keepsData ? 1 : 0);
    EXPECT_EQ(report.dataValid, c.keepsData ? 1 : 0);
    EXPECT_EQ(report.dataCacheKey.empty(), !c.keepsData);
  }
}

TEST(SetGenerationSettings, InvalidSettingsChangeNothing) {
  Quorvel report("r");
  GiveReportData(report);
  const std::uint64_t revision = report.layoutRevision;
  wxString error;
  // A refused set returns the validation message and leaves the stored settings, the data and
  // layoutRevision as they were.
  EXPECT_FALSE(report.SetGenerationSettings({120, 0, 256, 256}, &error));
  EXPECT_EQ(error, "Maximum row count must be between 1 and 5000000.");
  EXPECT_TRUE(report.GetGenerationSettings() == GenerationSettings{});
  EXPECT_EQ(report.rowCount, 1);
  EXPECT_EQ(report.layoutRevision, revision);
}

TEST(SetGenerationSettings, EqualSettingsAreANoOp) {
  Quorvel report("r");
  GiveReportData(report);
  const std::uint64_t revision = report.layoutRevision;
  // Setting the same values returns true without touching the data or layoutRevision; a null error
  // pointer is accepted.
  EXPECT_TRUE(report.SetGenerationSettings(GenerationSettings{}, nullptr));
  EXPECT_EQ(report.rowCount, 1);
  EXPECT_EQ(report.layoutRevision, revision);
}

}  // namespace
