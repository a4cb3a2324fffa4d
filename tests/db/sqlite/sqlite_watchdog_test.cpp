/*
 * Checks that SqliteExecutionWatchdog stops a running sqlite3_step when a deadline passes or a
 * cancel flag is set, that it reports which of the two fired, and that it stops at once when
 * neither fires. The fixture prepares a recursive count that has no end, so the step returns only
 * when something interrupts it. Each test builds the watchdog over that handle and steps. It then
 * calls Stop before it reads TimedOut and Cancelled.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "db/sqlite/sqlite_watchdog.h"
#include "db/temp_folder.h"

namespace {

using Clock = SqliteExecutionWatchdog::Clock;

// A raw handle without a progress handler, so only the watchdog can stop a step.
class RawHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open_v2((folder_.Path() / "raw.db").c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(
                  db_, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c", -1,
                  &statement_, nullptr),
              SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_finalize(statement_);
    sqlite3_close(db_);
  }

  dbtest::TempFolder folder_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

TEST_F(RawHandle, DeadlineInterruptsTheStep) {
  StreamingOptions options;
  const auto start = Clock::now();
  // The third argument turns the deadline on. The deadline is 100 ms after start, so an
  // interrupted step should take at least that long.
  SqliteExecutionWatchdog watchdog(db_, options, true, start + std::chrono::milliseconds(100));
  EXPECT_EQ(sqlite3_step(statement_), SQLITE_INTERRUPT);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  watchdog.Stop();
  EXPECT_TRUE(watchdog.TimedOut());
  EXPECT_FALSE(watchdog.Cancelled());
  EXPECT_GE(elapsed, 100);
  // The lower bound shows the step was not cut off before the deadline. The 5 s upper bound leaves
  // room for a slow machine.
  EXPECT_LT(elapsed, 5000);
}

TEST_F(RawHandle, CancelFlagInterruptsTheStep) {
  DbCancelFlag flag{0};
  StreamingOptions options;
  options.cancelFlag = &flag;
  // The deadline is off here even though it equals now. Only the flag, set 100 ms later by the
  // thread, may end the step.
  SqliteExecutionWatchdog watchdog(db_, options, false, Clock::now());
  std::thread canceller([&flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    flag.store(1);
  });
  EXPECT_EQ(sqlite3_step(statement_), SQLITE_INTERRUPT);
  canceller.join();
  watchdog.Stop();
  EXPECT_TRUE(watchdog.Cancelled());
  EXPECT_FALSE(watchdog.TimedOut());
}

TEST(SqliteWatchdog, StopsPromptlyWithoutInterrupting) {
  StreamingOptions options;
  const auto start = Clock::now();
  {
    SqliteExecutionWatchdog watchdog(nullptr, options, true, start + std::chrono::hours(1));
    watchdog.Stop();
    watchdog.Stop();
    EXPECT_FALSE(watchdog.TimedOut());
    EXPECT_FALSE(watchdog.Cancelled());
  }
  // A total under one second shows that neither Stop, called twice, nor the destructor waited for
  // the one-hour deadline.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
}

}  // namespace
