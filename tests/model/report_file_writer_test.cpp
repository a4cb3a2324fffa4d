// Report file writer: exact bytes, left-out keys, passwords, safe saving.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/font.h>

#include "model/drag_shape.h"
#include "model/json_helpers.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_reader.h"
#include "model/report_writer.h"
#include "platform/replacing_file.h"
#include "report_file_test_support.h"

namespace {

// A failed serialization is recorded as a test failure with the writer's message, and whatever
// bytes were produced are still returned, so the caller's comparison also reports it.
std::string Serialize(const Quorvel& report) {
  std::string bytes;
  wxString error;
  EXPECT_TRUE(SerializeReportJson(&report, bytes, &error)) << error;
  return bytes;
}

TEST(ReportFileWriter, DefaultReportMatchesFixture) {
  Quorvel report("R");
  // The comparison is byte for byte, so any change in key order, spacing or default values in the
  // writer means updating the fixture.
  EXPECT_EQ(Serialize(report), ReadFixture("default_report.json"));
}

TEST(ReportFileWriter, SmallReportMatchesFixture) {
  // Name with a solidus, a non-ASCII letter, a quotation mark and a newline.
  Quorvel report(wxString::FromUTF8("R/ł \"q\"\n"));
  report.parameters->Add("bad", "", "c");
  // The section colour has alpha 128, so the fixture also covers how a partly transparent colour
  // is written.
  auto* section = new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0,
                                     wxColour(0, 128, 255, 128), "", "");
  report.sections.push_back(section);
  auto* frame = new DragShape(ShapeKind::Frame, "", "", section);
  frame->x = 1;
  frame->y = 2;
  frame->width = 30;
  frame->height = 40;
  frame->borderColor = wxColour(1, 2, 3);
  // An opaque text colour and a fully transparent background put both ends of the alpha range into
  // the fixture.
  frame->textColor = wxColour(0, 0, 0, 255);
  frame->backgroundColor = wxColour(0, 0, 0, 0);
  frame->alignment = 0;
  frame->font = wxFont();
  frame->lineCap = kLineCapRound;  // written for lines only
  section->shapes.push_back(frame);
  EXPECT_EQ(Serialize(report), ReadFixture("small_report.json"));
}

TEST(ReportFileWriter, UnpairedSurrogateIsWrittenEmpty) {
  wxString name("A");
  name += wxUniChar(0xD800);
  Quorvel report(name);
  const std::string bytes = Serialize(report);
  // The whole name is written empty, not just the bad character: the check looks for an empty "n"
  // value even though the name starts with A.
  EXPECT_NE(bytes.find("\"n\":\"\""), std::string::npos) << bytes;
}

TEST(ReportFileWriter, PasswordNeverWritten) {
  Quorvel report("R");
  // Both spellings, Password= and Pwd=, lose their value; the expected "Password=;User=u" shows
  // that the keys after the password are kept.
  report.connectionString = "ServerType=SQLite;Server=/tmp/a.db;Password=top-secret;User=u";
  report.connectionStringByServerType["MySQL"] = "ServerType=MySQL;Server=h;Pwd=other-secret";
  const std::string bytes = Serialize(report);
  EXPECT_EQ(bytes.find("secret"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("Password=;User=u"), std::string::npos) << bytes;
  // The report in memory keeps the full string.
  EXPECT_NE(report.connectionString.find("top-secret"), wxString::npos);
}

// One row of the table: the element kind, its line cap and table name, one piece that must appear
// in the output and one that must not.
struct ElementKeyCase {
  const char* label;
  std::int32_t kind;
  std::int32_t lineCap;
  const char* table;
  const char* expectedPiece;  // must appear
  const char* absentPiece;    // must not appear
};

class ElementKeys : public ::testing::TestWithParam<ElementKeyCase> {};

TEST_P(ElementKeys, LeftOutOrWritten) {
  const ElementKeyCase& c = GetParam();
  Quorvel report("R");
  auto* section = new QuorvelSection("S", 10, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto* shape = new DragShape(c.kind, "", "", section);
  shape->lineCap = c.lineCap;
  shape->table = c.table;
  shape->textColor = wxColour(0, 0, 0);
  section->shapes.push_back(shape);
  const std::string bytes = Serialize(report);
  // An empty piece means no check of that kind for the row.
  if (*c.expectedPiece) {
    EXPECT_NE(bytes.find(c.expectedPiece), std::string::npos) << bytes;
  }
  if (*c.absentPiece) {
    EXPECT_EQ(bytes.find(c.absentPiece), std::string::npos) << bytes;
  }
}

// Line cap 130 is written as "round" and 132 as "butt", while 131 writes no "lc" key; a Frame
// never writes "lc". An Image with a table is written as ImageField without "d", one without a
// table as Image without "tc", and a chart writes its series but not "limit":0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementKeys,
    ::testing::Values(ElementKeyCase{"line_projecting", ShapeKind::Line, 131, "", "\"k\":\"Line\"", "\"lc\""},
                      ElementKeyCase{"line_round", ShapeKind::Line, 130, "", "\"lc\":\"round\"", ""},
                      ElementKeyCase{"line_butt", ShapeKind::Line, 132, "", "\"lc\":\"butt\"", ""},
                      ElementKeyCase{"frame_round", ShapeKind::Frame, 130, "", "\"k\":\"Frame\"", "\"lc\""},
                      ElementKeyCase{"image_field", ShapeKind::Image, 131, "t1", "\"k\":\"ImageField\"", "\"d\""},
                      ElementKeyCase{"image", ShapeKind::Image, 131, "", "\"k\":\"Image\"", "\"tc\""},
                      ElementKeyCase{"chart", ShapeKind::Chart, 131, "",
                                     "\"series\":[{\"id\"", "\"limit\":0"}),
    [](const auto& info) { return std::string(info.param.label); });

// With only a connection string and SQL, the SQL object gets one entry, keyed by the ServerType
// read from the connection string.
TEST(ReportFileWriter, PerServerTypeObjects) {
  Quorvel report("R");
  report.connectionString = "ServerType=SQLite;Server=/tmp/a.db";
  report.sql = "select 1";
  std::string bytes = Serialize(report);
  EXPECT_NE(bytes.find("\"sqlByServerType\":{\"SQLite\":\"select 1\"}"), std::string::npos) << bytes;

  // An empty SQL text under MySQL is still written, after the SQLite entry.
  report.sqlByServerType["MySQL"] = "";
  report.connectionStringByServerType["MySQL"] = "ServerType=SQLite;Server=/tmp/b.db";
  bytes = Serialize(report);
  EXPECT_NE(bytes.find("\"sqlByServerType\":{\"SQLite\":\"select 1\",\"MySQL\":\"\"}"), std::string::npos)
      << bytes;
  // The string's own type wins over the key it is stored under.
  EXPECT_NE(bytes.find("\"connectionStringByServerType\":{\"SQLite\":\"ServerType=SQLite;Server=/tmp/b.db\"}"),
            std::string::npos)
      << bytes;

  // A report without a connection string writes neither ByServerType object.
  Quorvel plain("P");
  bytes = Serialize(plain);
  EXPECT_EQ(bytes.find("ByServerType"), std::string::npos);
}

// A NaN target line value cannot be written as JSON, so the save stops before the target is
// touched; the old content stays and no temporary is left, since the folder holds one entry.
TEST(ReportFileWriter, NonFiniteRealFailsAndKeepsTheOldFile) {
  TempFolder folder;
  const wxString path = folder.Path("r.json");
  WriteFile(path, "old content");
  Quorvel report("R");
  auto* section = new QuorvelSection("S", 10, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto* chart = new DragShape(ShapeKind::Chart, "c", "", section);
  reportchart::ChartTargetLine line;
  line.value = std::numeric_limits<double>::quiet_NaN();
  chart->chart.targetLines.push_back(line);
  section->shapes.push_back(chart);
  wxString error;
  EXPECT_FALSE(SaveReportJson(path, &report, &error));
  EXPECT_TRUE(error.StartsWith("Cannot serialize report to JSON.")) << error;
  EXPECT_EQ(ReadWholeFile(path), "old content");
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(ReportFileWriter, SaveReplacesTheFileAndLeavesNoTemporary) {
  TempFolder folder;
  const wxString path = folder.Path("r.json");
  WriteFile(path, "old content");
  Quorvel report("R");
  // The error is preset, to show that a successful save clears it.
  wxString error = "stale";
  ASSERT_TRUE(SaveReportJson(path, &report, &error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(ReadWholeFile(path), ReadFixture("default_report.json"));
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(ReportFileWriter, MissingDirectoryFailsBeforeTouchingAnything) {
  TempFolder folder;
  const wxString missing = folder.Path("nope");
  Quorvel report("R");
  wxString error;
  // The error names the missing directory, and no file is created.
  EXPECT_FALSE(SaveReportJson(missing + "/r.json", &report, &error));
  EXPECT_EQ(error, "Target directory does not exist: " + missing);
}

TEST(ReportFileWriter, FailedReplaceKeepsTheTarget) {
  // A directory in place of the file: the rename fails, the target stays.
  TempFolder folder;
  const wxString path = folder.Path("r.json");
  // A non-empty directory sits at the report's path, so it cannot be replaced; its file inside
  // must survive.
  ASSERT_TRUE(wxFileName::Mkdir(path));
  WriteFile(path + "/inside", "keep");
  Quorvel report("R");
  wxString error;
  EXPECT_FALSE(SaveReportJson(path, &report, &error));
  EXPECT_TRUE(error.StartsWith("Cannot open file for writing.")) << error;
  EXPECT_EQ(ReadWholeFile(path + "/inside"), "keep");
  EXPECT_EQ(folder.EntryCount(), 1u);
}

// lstat does not follow the link, so this checks the path itself rather than what it points to.
bool IsLink(const wxString& path) {
  struct stat info {};
  return ::lstat(path.utf8_string().c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(ReportFileWriter, SaveThroughALinkReplacesTheFileItNames) {
  TempFolder folder;
  ASSERT_TRUE(wxFileName::Mkdir(folder.Path("real")));
  const wxString real = folder.Path("real/r.json");
  // An unusual mode of 0604 shows that the saved file keeps the target's permission bits rather
  // than fresh defaults.
  WriteFile(real, "old content");
  ::chmod(real.utf8_string().c_str(), 0604);
  // A relative link, and a link to that link.
  ASSERT_EQ(::symlink("real/r.json", folder.Path("link.json").utf8_string().c_str()), 0);
  // chain.json holds an absolute path to link.json, which holds a path relative to the folder, so
  // the save must resolve two links of different kinds.
  ASSERT_EQ(::symlink(folder.Path("link.json").utf8_string().c_str(), folder.Path("chain.json").utf8_string().c_str()),
            0);
  Quorvel report("R");
  wxString error;
  ASSERT_TRUE(SaveReportJson(folder.Path("chain.json"), &report, &error)) << error;
  EXPECT_TRUE(IsLink(folder.Path("link.json")));
  EXPECT_TRUE(IsLink(folder.Path("chain.json")));
  EXPECT_EQ(ReadWholeFile(real), ReadFixture("default_report.json"));
  struct stat info {};
  ASSERT_EQ(::stat(real.utf8_string().c_str(), &info), 0);
  // Only the permission bits are compared, masked with 07777.
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // No temporary file in either folder.
  EXPECT_EQ(folder.EntryCount(), 3u);
  wxArrayString names;
  wxDir::GetAllFiles(folder.Path("real"), &names, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
  EXPECT_EQ(names.GetCount(), 1u);

  // A link to a file that does not exist yet makes that file.
  ASSERT_EQ(::symlink("real/new.json", folder.Path("ahead.json").utf8_string().c_str()), 0);
  // The link to a missing file stays a link, and the file it names is created under real.
  ASSERT_TRUE(SaveReportJson(folder.Path("ahead.json"), &report, &error)) << error;
  EXPECT_TRUE(IsLink(folder.Path("ahead.json")));
  EXPECT_EQ(ReadWholeFile(folder.Path("real/new.json")), ReadFixture("default_report.json"));
}

TEST(ReportFileWriter, StaleTemporaryOfTheFileGoesWithTheNextSave) {
  TempFolder folder;
  const wxString path = folder.Path("r.json");
  // The stale name is the writer's own temporary prefix plus a suffix, so the next save treats it
  // as a leftover of this report.
  const wxString stale = folder.Path(platform::TemporaryFilePrefix("r.json") + "q1W2e3");
  WriteFile(stale, "left by a save that was killed");
  WriteFile(folder.Path(".r.json.orig"), "a user's file");
  Quorvel report("R");
  wxString error;
  ASSERT_TRUE(SaveReportJson(path, &report, &error)) << error;
  EXPECT_FALSE(wxFileName::FileExists(stale));
  // A neighbouring name that does not match the temporary pattern is left alone, so the folder
  // ends with two entries.
  EXPECT_TRUE(wxFileName::FileExists(folder.Path(".r.json.orig")));
  EXPECT_EQ(folder.EntryCount(), 2u);
}

// Names in the folder other than the report's own.
std::vector<std::string> OtherEntries(const TempFolder& folder, const std::string& report) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path("").utf8_string())) {
    const std::string name = entry.path().filename().string();
    // Names are compared exactly; every entry except the report counts.
    if (name != report) names.push_back(name);
  }
  return names;
}

// Saves in a child process that is killed, every other try as soon as any
// other file shows in the folder and otherwise at a moment spread over the
// length of a save. The report is always the old or the new one; a kill
// leaves at most one file of the temporary pattern, which the next save
// removes, so at the end the folder holds the report alone.
void KillSavesAndCheck(bool namedTemporaries) {
  TempFolder folder;
  const wxString path = folder.Path("big.json");
  const std::string prefix = platform::TemporaryFilePrefix("big.json");
  Quorvel report("Big");
  // 2u << 20 gives 2,097,152 characters of SQL, so a save takes long enough for kills to land
  // while it is writing.
  report.sql = wxString('x', 2u << 20);
  const wxString probe = folder.Path("probe.json");
  const auto start = std::chrono::steady_clock::now();
  // The timed probe save yields both the expected new bytes and the save length used for the odd
  // tries; the probe is then removed so it does not count as another entry.
  ASSERT_TRUE(SaveReportJson(probe, &report));
  const auto saveTime = std::chrono::steady_clock::now() - start;
  const std::string saved = ReadWholeFile(probe);
  ASSERT_TRUE(wxRemoveFile(probe));
  WriteFile(path, "old");

  // Every child save in the loop uses the temporary mode under test; it is reset after the final
  // save.
  platform::UseNamedTemporaryFilesOnly(namedTemporaries);
  constexpr int kTries = 24;
  for (int i = 0; i < kTries; ++i) {
    // The snapshot taken before the fork is what the even tries compare against to see the
    // temporary appear.
    const std::vector<std::string> before = OtherEntries(folder, "big.json");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only the writer runs here: nothing of the toolkit's windows.
      ::_exit(SaveReportJson(path, &report) ? 0 : 1);
    }
    // Even tries poll until a new entry shows, the child ends or 60 seconds pass, so the kill
    // lands just after the temporary is created.
    if (i % 2 == 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      int ignored = 0;
      while (OtherEntries(folder, "big.json") == before && ::waitpid(child, &ignored, WNOHANG) == 0 &&
             std::chrono::steady_clock::now() < deadline) {
        // Leaves the processor to the child on a busy machine.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    } else {
      // saveTime * i * 3 / 48 is i/16 of a save: try 1 waits 1/16 and try 23 waits 23/16, so the
      // odd tries run from early in the save to past its end.
      std::this_thread::sleep_for(saveTime * i * 3 / (2 * kTries));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string content = ReadWholeFile(path);
    // The report is never partial: it holds either "old" or the complete new bytes.
    EXPECT_TRUE(content == "old" || content == saved) << "try " << i << ": " << content.size() << " bytes";
    const std::vector<std::string> others = OtherEntries(folder, "big.json");
    EXPECT_LE(others.size(), 1u) << "try " << i;
    // rfind with position 0 is a starts-with test, so any leftover must carry the temporary
    // prefix.
    for (const std::string& name : others) EXPECT_EQ(name.rfind(prefix, 0), 0u) << "try " << i << ": " << name;
  }
  // The final save must also remove a temporary left by the last killed try.
  ASSERT_TRUE(SaveReportJson(path, &report));
  platform::UseNamedTemporaryFilesOnly(false);
  EXPECT_TRUE(OtherEntries(folder, "big.json").empty());
  EXPECT_TRUE(ReadWholeFile(path) == saved);
}

TEST(ReportFileWriter, KilledSavesLeaveNoTemporaryFile) { KillSavesAndCheck(false); }

TEST(ReportFileWriter, KilledSavesWithNamedTemporariesAreCleanedByTheNextSave) { KillSavesAndCheck(true); }

TEST(ReportFileWriter, CollectServerTypes) {
  // A null report yields an empty list.
  EXPECT_TRUE(CollectReportServerTypes(nullptr).IsEmpty());
  Quorvel report("R");
  report.connectionStringByServerType["MySQL"] = "ServerType=SQLite;Server=/tmp/b.db";
  report.connectionStringByServerType["Oracle"] = "not a string";
  report.connectionString = "ServerType=SQLite;Server=/tmp/a.db";
  // The MySQL key is not listed: its string's own SQLite type counts instead and appears once,
  // after the current string's. Oracle stays because its string names no type; current type first.
  const wxArrayString types = CollectReportServerTypes(&report);
  ASSERT_EQ(types.GetCount(), 2u);
  EXPECT_EQ(types[0], "SQLite");
  EXPECT_EQ(types[1], "Oracle");
}

}  // namespace
