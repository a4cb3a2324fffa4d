/*
 * Tests the application-service helpers: the report base name and the file filter, the probe that
 * tells a data export from a report by its first 4096 bytes, the settings keys for the last
 * working connection string, connection strings that leave the password out, the spread of a
 * connection over a report tree, the SQL icon's pixels, greyscale conversion and FreezeGuard
 * nesting. Tests that touch settings point them at a file inside a temporary folder made for that
 * test, so nothing reaches the user's own configuration.
 */
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "app/app_services.h"
#include "db/remembered_password.h"
#include "support/credential_store_double.h"
#include "db/connection_info.h"
#include "db/driver_registry.h"
#include "model/quorvel.h"
#include "platform/settings_store_location.h"

namespace {

// Each object makes its own empty folder. CreateTempFileName reserves a unique name by creating a
// file there, and that file is removed so a folder can take the path. The destructor deletes the
// folder and everything in it.
class TempDir {
 public:
  TempDir() {
    path_ = wxFileName::CreateTempFileName("qvl_app");
    wxRemoveFile(path_);
    wxMkdir(path_);
  }
  ~TempDir() { wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE); }
  wxString File(const wxString& name) const { return wxFileName(path_, name).GetFullPath(); }

 private:
  wxString path_;
};

// The file is opened in binary mode so the bytes land unchanged. A failed ASSERT here returns from
// this helper only, not from the calling test, which then probes whatever file exists.
void WriteBytes(const wxString& path, const std::string& bytes) {
  wxFFile f(path, "wb");
  ASSERT_TRUE(f.IsOpened());
  ASSERT_TRUE(f.Write(bytes.data(), bytes.size()) == bytes.size());
}

// Traced in order: a null report gives "report", and a name alone gives the name. A path wins over
// the name and keeps the whole last component, both dots included, so no extension is trimmed.
// With both cleared, the fallback "report" returns.
TEST(ReportBaseName, PrefersTheFileNameThenTheReportName) {
  EXPECT_EQ(GetReportBaseName(nullptr), "report");
  Quorvel report("Sales");
  EXPECT_EQ(GetReportBaseName(&report), "Sales");
  report.path = "/data/reports/monthly.sales.json";
  EXPECT_EQ(GetReportBaseName(&report), "monthly.sales.json");
  report.path.clear();
  report.name.clear();
  EXPECT_EQ(GetReportBaseName(&report), "report");
}

// The text has the description|pattern pairs of a wx wildcard, so it yields two filters: JSON
// files and all files.
TEST(ReportFileWildcard, IsTheJsonFilter) {
  EXPECT_EQ(GetReportFileWildcard(), "Quorvels JSON (*.json)|*.json|All files (*.*)|*.*");
}

// The name becomes the generated test name through the lambda at the instantiation, so it must be
// unique and a valid identifier.
struct DataFileCase {
  const char* name;
  std::string bytes;
  bool expected;
};

class ReportDataFileTest : public ::testing::TestWithParam<DataFileCase> {};

TEST_P(ReportDataFileTest, ProbesTheFirst4096Bytes) {
  TempDir dir;
  const wxString path = dir.File("probe.json");
  WriteBytes(path, GetParam().bytes);
  EXPECT_EQ(IsReportDataFile(path), GetParam().expected);
}

// Together the cases fix the rule. The quoted key "format" and the quoted tag must both lie inside
// the first 4096 bytes. An unquoted key or a bare tag is not enough. A file far larger than 4096
// bytes passes when both sit near its start, and fails when the tag first shows up around byte
// 6000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportDataFileTest,
    ::testing::Values(
        DataFileCase{"export", "{\"format\": \"QuorvelsData\", \"version\": 1}", true},
        DataFileCase{"report", "{\"fmt\": \"Quorvels\", \"ver\": 4}", false},
        DataFileCase{"unquotedKey", "{format: \"QuorvelsData\"}", false},
        DataFileCase{"tagOnly", "QuorvelsData", false},
        DataFileCase{"empty", "", false},
        DataFileCase{"tagAfter4096",
                     "{\"format\": \"x\", \"pad\": \"" + std::string(6000, 'a') + "\"QuorvelsData\"}",
                     false},
        DataFileCase{"bothWithinBigFile",
                     "{\"format\": \"QuorvelsData\", \"pad\": \"" + std::string(9000, 'a') + "\"}",
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// A path that cannot be opened gives false rather than an error.
TEST(ReportDataFile, MissingFileIsNoDataFile) {
  EXPECT_FALSE(IsReportDataFile("/nonexistent/qvl/none.json"));
}

struct KeyCase {
  const char* type;
  const char* key;
};

class LastConnectionKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LastConnectionKeyTest, SanitisesTheServerType) {
  EXPECT_EQ(LastConnectionConfigKey(wxString::FromUTF8(GetParam().type)),
            wxString::FromUTF8(GetParam().key));
}

// The type is lowercased and its spaces, dashes and underscores are dropped, so "My_Sql-Db"
// becomes "mysqldb". A type with nothing left after that, such as an empty one or "  - _ ", maps
// to the generic key with no suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastConnectionKeyTest,
    ::testing::Values(KeyCase{"", "/Database/LastWorkingConnectionString"},
                      KeyCase{"  - _ ", "/Database/LastWorkingConnectionString"},
                      KeyCase{"SQL Server", "/Database/LastWorkingConnectionString/sqlserver"},
                      KeyCase{" PostgreSQL ", "/Database/LastWorkingConnectionString/postgresql"},
                      KeyCase{"My_Sql-Db", "/Database/LastWorkingConnectionString/mysqldb"}));

// SetUp registers the drivers before any connection string is built. Because dir_ is declared
// before settings_, the settings file is released before its folder is deleted.
class LastConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDriversRegistered();
    settings_ = std::make_unique<platform::ScopedSettingsFile>(dir_.File("settings.conf"));
  }
  // Get(false) does not create a config. A missing key leaves value untouched, so it reads as
  // empty.
  wxString Stored(const wxString& key) {
    wxString value;
    wxConfigBase::Get(false)->Read(key, &value);
    return value;
  }
  TempDir dir_;
  std::unique_ptr<platform::ScopedSettingsFile> settings_;
};

// Takes the first registered driver. The test below asserts its server type is "SQL Server", so it
// depends on the order of registration.
wxString SqlServerString() {
  DbConnectionInfo info;
  info.driver = GetDriverNames().front();
  info.server = "db.example";
  info.database = "sales";
  info.user = "reporter";
  return BuildConnectionString(info);
}

// One save writes the same text under the generic key and under the sanitised type key. Loading
// with an empty type reads the generic key. Loading with a type reads only that type's key, so
// MySQL comes back empty.
TEST_F(LastConnectionTest, SavesUnderTheGenericAndTheTypeKey) {
  const wxString text = SqlServerString();
  ASSERT_TRUE(IsValidConnectionString(text)) << text;
  ASSERT_EQ(GetConnectionServerType(text), "SQL Server");
  SaveLastWorkingConnectionString(text);
  EXPECT_EQ(Stored("/Database/LastWorkingConnectionString"), text);
  EXPECT_EQ(Stored("/Database/LastWorkingConnectionString/sqlserver"), text);
  EXPECT_EQ(LoadLastWorkingConnectionString(""), text);
  EXPECT_EQ(LoadLastWorkingConnectionString("SQL Server"), text);
  EXPECT_EQ(LoadLastWorkingConnectionString("MySQL"), "") << "no fallback to the generic key";
}

// Neither an empty text nor one without key=value pairs creates the generic key. A stored value
// that is not a valid connection string reads back as empty.
TEST_F(LastConnectionTest, InvalidTextsAreNeitherSavedNorRead) {
  SaveLastWorkingConnectionString("");
  SaveLastWorkingConnectionString("no pairs at all");
  EXPECT_FALSE(wxConfigBase::Get(false)->Exists("/Database/LastWorkingConnectionString"));
  wxConfigBase::Get(false)->Write("/Database/LastWorkingConnectionString", "garbage");
  EXPECT_EQ(LoadLastWorkingConnectionString(""), "");
}

// For both ticks, the formatted text lacks the password and parses back with an empty one. The
// store double gains one secret only when remember is set. FillRememberedPassword still returns
// true when nothing is stored, and the password is then left empty.
TEST(FormatConnectionString, NeverCarriesThePasswordAndRemembersItOnlyWhenAsked) {
  EnsureDriversRegistered();
  testsupport::ScopedMemoryCredentialStore store;
  DbConnectionInfo info;
  info.driver = GetDriverNames().front();
  info.server = "db.example";
  info.user = "reporter";
  info.password = "s3cret-Pw";
  for (bool remember : {false, true}) {
    const wxString text = FormatConnectionString(info, remember);
    EXPECT_FALSE(text.Contains("s3cret-Pw")) << text;
    DbConnectionInfo parsed;
    ASSERT_TRUE(ParseConnectionString(text, &parsed, nullptr)) << text;
    EXPECT_EQ(parsed.user, "reporter");
    EXPECT_TRUE(parsed.password.empty());
    EXPECT_EQ(store->secrets.size(), remember ? 1u : 0u);
    // The text found again leads to the remembered password.
    ASSERT_TRUE(FillRememberedPassword(&parsed));
    EXPECT_EQ(parsed.password, remember ? "s3cret-Pw" : "");
  }
}

// Only the report and its direct subreports change. The null entry is skipped, the nested report
// keeps its text and a null root is accepted. The by-type entry is filed under PostgreSQL, the
// type of the text's driver, even though "SQLite" is passed.
TEST(ApplyConnectionToReportTree, ReachesTheReportAndItsDirectSubreportsOnly) {
  const wxString text = "Driver=PostgreSQL (libpq);Server=h;Port=6543";
  Quorvel report("Main");
  auto* first = new Quorvel("First");
  auto* second = new Quorvel("Second");
  auto* nested = new Quorvel("Nested");
  second->subReports.push_back(nested);
  report.subReports = {first, nullptr, second};
  nested->connectionString = "kept";
  ApplyConnectionToReportTree(&report, "SQLite", text);
  for (Quorvel* changed : {&report, first, second}) {
    EXPECT_EQ(changed->connectionString, text) << changed->name;
    EXPECT_EQ(changed->connectionStringByServerType["PostgreSQL"], text) << changed->name;
  }
  EXPECT_EQ(nested->connectionString, "kept");
  ApplyConnectionToReportTree(nullptr, "SQLite", text);
}

// The midpoints of all four borders are white and the pixel just inside the corner has the tile
// colour. At least six pixels in the inner 12x12 block are bright enough to be letters.
TEST(SqlIcon, IsASixteenPixelTileWithWhiteOutlineAndText) {
  const wxImage image = CreateSqlIconBitmap().ConvertToImage();
  ASSERT_EQ(image.GetWidth(), 16);
  ASSERT_EQ(image.GetHeight(), 16);
  auto rgb = [&](int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  };
  EXPECT_EQ(rgb(0, 8), *wxWHITE);
  EXPECT_EQ(rgb(8, 0), *wxWHITE);
  EXPECT_EQ(rgb(15, 8), *wxWHITE);
  EXPECT_EQ(rgb(8, 15), *wxWHITE);
  EXPECT_EQ(rgb(1, 1), wxColour(35, 95, 155));
  int light = 0;
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) light += rgb(x, y).Red() > 150;
  EXPECT_GT(light, 5) << "the letters are missing";

  // The whole word fits: text that ran wider than the tile was cut to "SQ".
  // Smoothed strokes of small letters are only partly white: count any pixel
  // clearly lighter than the tile.
  auto lightIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 1; y < 15; ++y)
      for (int x = x0; x <= x1; ++x) n += rgb(x, y).Red() > 100;
    return n;
  };
  EXPECT_EQ(lightIn(1, 1), 0) << "a free column inside the left edge";
  EXPECT_EQ(lightIn(14, 14), 0) << "a free column inside the right edge";
  EXPECT_GE(lightIn(2, 4), 3) << "the S";
  EXPECT_GE(lightIn(11, 13), 3) << "the L";
}

// At the tile pixel, equal red, green and blue show the result is grey. A null input gives an
// invalid bitmap instead of a grey one.
TEST(GreyscaleBitmap, GreysAValidBitmapAndRefusesANullOne) {
  const wxBitmap grey = CreateGreyscaleBitmap(CreateSqlIconBitmap());
  ASSERT_TRUE(grey.IsOk());
  const wxImage image = grey.ConvertToImage();
  EXPECT_EQ(image.GetRed(1, 1), image.GetGreen(1, 1));
  EXPECT_EQ(image.GetGreen(1, 1), image.GetBlue(1, 1));
  EXPECT_FALSE(CreateGreyscaleBitmap(wxNullBitmap).IsOk());
}

// wx counts Freeze calls, so the frame stays frozen until the outer guard ends. A guard on null
// does nothing. Destroy only queues the frame, and ProcessIdle deletes it before the test returns.
TEST(FreezeGuard, FreezesForItsLifetimeAndNests) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "guard");
  {
    FreezeGuard outer(frame);
    EXPECT_TRUE(frame->IsFrozen());
    {
      FreezeGuard inner(frame);
      EXPECT_TRUE(frame->IsFrozen());
    }
    EXPECT_TRUE(frame->IsFrozen());
  }
  EXPECT_FALSE(frame->IsFrozen());
  { FreezeGuard none(nullptr); }
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

}  // namespace
