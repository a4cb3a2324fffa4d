/*
 * Tests the debug log. While the switch is off, DebugLog writes nothing. While it is on, each call
 * appends one line to Quorvels_debug.log in the log folder: a local date-time stamp, a space, the
 * UTF-8 text and CR LF. The file is created with mode 0666 under the umask. The fixture points the
 * folder at a fresh directory for each test and removes it afterwards. Other tests check the line
 * format in set time zones, whole lines from eight threads, and the default folder next to the
 * executable.
 */
#include "base/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points the log at a fresh temporary folder; the switch starts off.
class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty QUORVELS_TEST_WORK counts as unset, and the system temporary folder is used
    // instead.
    const char* base = std::getenv("QUORVELS_TEST_WORK");
    std::string pattern = (base && *base ? std::string(base) : fs::temp_directory_path().string()) +
                          "/debug_log_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the string then holds the created path; if it
    // fails, the test stops here.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The switch is turned off before the folder is set, so no state left from another test writes
    // into the new folder.
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.string()));
  }

  void TearDown() override {
    SetDebugLogEnabled(false);
    // An empty folder brings back the default folder beside the executable, as the
    // DefaultsToTheRunningExecutablesFolder test shows.
    SetDebugLogFolderForTesting(wxString());
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path LogFile() const { return folder_ / "Quorvels_debug.log"; }

  std::string ReadLog() const {
    std::ifstream in(LogFile(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Lines split at CR LF; the text must end in CR LF.
  std::vector<std::string> LogLines() const {
    const std::string content = ReadLog();
    std::vector<std::string> lines;
    size_t start = 0;
    // Any text left after the last CR LF is reported as a failure and not returned as a line.
    while (start < content.size()) {
      const size_t end = content.find("\r\n", start);
      if (end == std::string::npos) {
        ADD_FAILURE() << "unterminated line: " << content.substr(start);
        break;
      }
      lines.push_back(content.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  fs::path folder_;
};

// The stamp is 19 characters plus a space, which is why the tests compare substr(20) against the
// logged text.
const std::regex kStamp(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) )");

TEST_F(DebugLogTest, SwitchedOffWritesNothing) {
  EXPECT_FALSE(IsDebugLogEnabled());
  DebugLog("[FillData] build");
  EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(DebugLogTest, FirstLineCreatesTheFileLaterLinesAppend) {
  SetDebugLogEnabled(true);
  EXPECT_TRUE(IsDebugLogEnabled());
  const std::time_t before = std::time(nullptr);
  DebugLog("[DataCache] build");
  ASSERT_TRUE(fs::exists(LogFile()));
  DebugLog("[FillData] finished report=\"Sales\" rows=3 cols=2 totalMs=5");
  const std::time_t after = std::time(nullptr);

  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, kStamp)) << line;
    std::tm local{};
    local.tm_year = std::stoi(m[1]) - 1900;
    local.tm_mon = std::stoi(m[2]) - 1;
    local.tm_mday = std::stoi(m[3]);
    local.tm_hour = std::stoi(m[4]);
    local.tm_min = std::stoi(m[5]);
    local.tm_sec = std::stoi(m[6]);
    // A value of -1 lets mktime decide about daylight saving, so the local stamp turns back into
    // the right epoch second to compare with before and after.
    local.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&local);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
  }
  EXPECT_EQ(lines[0].substr(20), "[DataCache] build");
  EXPECT_EQ(lines[1].substr(20), "[FillData] finished report=\"Sales\" rows=3 cols=2 totalMs=5");
}

TEST_F(DebugLogTest, SwitchingOffStopsTheLines) {
  SetDebugLogEnabled(true);
  DebugLog("[UI Open] one");
  SetDebugLogEnabled(false);
  DebugLog("[UI Open] two");
  SetDebugLogEnabled(true);
  DebugLog("[UI Open] three");
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(20), "[UI Open] one");
  EXPECT_EQ(lines[1].substr(20), "[UI Open] three");
}

TEST_F(DebugLogTest, TextIsUtf8WithoutByteOrderMark) {
  SetDebugLogEnabled(true);
  DebugLog(wxString::FromUTF8("[Load] report=\"Zażółć gęślą jaźń\" \xF0\x9F\x93\x8A"));
  const std::string content = ReadLog();
  ASSERT_GE(content.size(), 3u);
  // The file must not start with the UTF-8 byte order mark.
  EXPECT_NE(content.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(content.substr(20), "[Load] report=\"Zażółć gęślą jaźń\" \xF0\x9F\x93\x8A\r\n");
}

TEST_F(DebugLogTest, FileIsCreatedReadableAndWritableByAllUnderTheUmask) {
  // A zero umask leaves the requested mode unmasked, so the file must come out exactly 0666; the
  // old mask is put back right after the write.
  const mode_t old_mask = ::umask(0);
  SetDebugLogEnabled(true);
  DebugLog("[Render] x");
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat(LogFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
}

TEST_F(DebugLogTest, UnwritableFolderLosesTheLineQuietly) {
  // The nested folder does not exist: the line is dropped without an error, and no folder is
  // created.
  SetDebugLogFolderForTesting(wxString::FromUTF8((folder_ / "missing" / "deeper").string()));
  SetDebugLogEnabled(true);
  DebugLog("[Render] lost");
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(DebugLogTest, LinesFromManyThreadsStayWhole) {
  SetDebugLogEnabled(true);
  constexpr int kThreads = 8;
  constexpr int kLines = 150;
  // Each line carries 3000 padding characters, so a write that is not whole would show up in the
  // full-line match below.
  const std::string padding(3000, 'x');  // long lines make torn writes likely
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &padding] {
      for (int i = 0; i < kLines; ++i)
        DebugLog(wxString::Format("[Thread] t=%d i=%d ", t, i) + wxString::FromUTF8(padding));
    });
  }
  for (auto& thread : threads) thread.join();

  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  const std::regex whole(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[Thread\] t=(\d) i=(\d+) x{3000}$)");
  std::vector<std::vector<int>> seen(kThreads);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
    seen[std::stoi(m[1])].push_back(std::stoi(m[2]));
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kLines));
    // Each thread's lines must appear in the order that thread wrote them.
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[t][i], i);  // each thread's own order
  }
}

TEST(DebugLogLine, HasTheDateTimeTextAndCrLf) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // In UTC, 1700000000 is 2023-11-14 22:13:20, and 946684799 is the last second of 1999.
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(FormatDebugLogLine(1700000000, "[DataCache] build"),
            "2023-11-14 22:13:20 [DataCache] build\r\n");
  EXPECT_EQ(FormatDebugLogLine(946684799, ""), "1999-12-31 23:59:59 \r\n");
  // CET-1 is UTC plus one hour, so the same second is stamped 23:13:20.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(FormatDebugLogLine(1700000000, "x"), "2023-11-14 23:13:20 x\r\n");  // local time
  // Puts back the caller's TZ, or unsets it if it was not set, and tzset makes the C library read
  // it again.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(DebugLogPath, FolderOfTheExecutable) {
  // The folder is the path up to its last slash: a file at the root gives "/", and a bare name or
  // an empty path gives ".".
  EXPECT_EQ(DebugLogFolderForExecutable("/opt/quorvels/bin/quorvels"), "/opt/quorvels/bin");
  EXPECT_EQ(DebugLogFolderForExecutable("/quorvels"), "/");
  EXPECT_EQ(DebugLogFolderForExecutable("quorvels"), ".");
  EXPECT_EQ(DebugLogFolderForExecutable(""), ".");
}

TEST(DebugLogPath, DefaultsToTheRunningExecutablesFolder) {
  SetDebugLogFolderForTesting(wxString());
  // On Linux, /proc/self/exe links to the running binary.
  const fs::path executable = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(DebugLogFilePath().utf8_string(),
            (executable.parent_path() / "Quorvels_debug.log").string());
  SetDebugLogFolderForTesting("/tmp/somewhere");
  EXPECT_EQ(DebugLogFilePath(), "/tmp/somewhere/Quorvels_debug.log");
  SetDebugLogFolderForTesting(wxString());
}

}  // namespace
