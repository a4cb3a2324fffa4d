/*
 * Tests the report's problem check (Validate), the lookups of SQL and connection strings per
 * server type, and loading images into elements, all on reports built in memory. EmptyReport gives
 * the five-section layout the designer starts with, and AddShape adds elements to a section.
 * Messages reduces a problem list to its texts, so a whole list can be compared in order. That
 * order is part of what is checked. Report-level problems come first, then groups, then summaries,
 * then section and element problems in section order.
 */
#include "model/report_check.h"

#include "model/drag_shape.h"
#include "model/report_image_memory.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "images/report_image.h"
#include "support/report_fixture.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <zlib.h>

#include <fstream>
#include <memory>

namespace {

// kSqlite's Data Source value is what SetConnectionString copies into dataSourceText ("a.db").
const char kSqlite[] = "Data Source=a.db;Version=3";
const char kPostgres[] = "Driver=PostgreSQL (libpq);Server=h;Port=6543";

// A new report as the designer makes it: five sections, no SQL.
std::unique_ptr<Quorvel> EmptyReport() {
  // Five sections, each 100 high, stacked at tops 0, 100, 200, 300 and 400; "Details" is
  // sections[2].
  auto report = std::make_unique<Quorvel>("r");
  const char* names[] = {"Report header", "Page header", "Details", "Page footer", "Report footer"};
  std::int32_t top = 0;
  for (int i = 0; i < 5; ++i) {
    report->sections.push_back(new QuorvelSection(names[i], 100, top, i, true, i, *wxWHITE, "", ""));
    top += 100;
  }
  return report;
}

std::unique_ptr<Quorvel> ReportWithSql() {
  auto report = EmptyReport();
  report->sql = "select 1";
  return report;
}

// The section takes ownership of the shape; the pointer is returned so the test can keep setting
// its fields.
DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const wxString& name, wxRect box) {
  auto* shape = new DragShape(kind, name, "", section);
  shape->x = box.x;
  shape->y = box.y;
  shape->width = box.width;
  shape->height = box.height;
  section->shapes.push_back(shape);
  return shape;
}

std::vector<wxString> Messages(const std::vector<ReportProblem>& problems) {
  std::vector<wxString> out;
  for (const ReportProblem& p : problems) out.push_back(p.message);
  return out;
}

// A fresh report has sections but no SQL, so only that one problem is reported. It is
// report-level, so it has no section and no section name.
TEST(ReportCheck, NewEmptyReportLacksOnlySql) {
  auto report = EmptyReport();
  const auto problems = report->Validate();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].message, "The report has no SQL query.");
  EXPECT_TRUE(problems[0].sectionName.empty());
  EXPECT_EQ(problems[0].section, nullptr);
}

// SQL stored only for MySQL does not count when the connection is SQLite. Once the connection is
// PostgreSQL and PostgreSQL SQL exists, only the missing sections are reported. The sections
// problem comes before the SQL problem.
TEST(ReportCheck, NoSectionsAndSqlOnlyForAnotherServer) {
  Quorvel report("r");
  report.connectionString = kSqlite;
  report.sqlByServerType["MySQL"] = "select 1";
  EXPECT_EQ(Messages(report.Validate()),
            (std::vector<wxString>{"The report has no sections.", "The report has no SQL query."}));
  report.connectionString = kPostgres;
  report.sqlByServerType["PostgreSQL"] = "select 2";
  EXPECT_EQ(Messages(report.Validate()), (std::vector<wxString>{"The report has no sections."}));
}

// Groups are enabled by default. "Empty" is flagged for having no expression, while the disabled
// group is not flagged itself. "count" needs no source field but the sum "total" does. "gone" and
// the Details section point to a group id that does not exist, and "disabled" points to a disabled
// group.
TEST(ReportCheck, GroupsAndSummaries) {
  auto report = ReportWithSql();
  ReportGroup empty;
  empty.id = "g_empty";
  empty.name = "Empty";
  report->groups->AddGroup(empty);
  ReportGroup off;
  off.id = "g_off";
  off.name = "Customers";
  off.expression = "customer";
  off.enabled = false;
  report->groups->AddGroup(off);
  report->summaries->Add("count", "", kSummaryCount, kSummaryScopeReport, "");
  report->summaries->Add("total", "", kSummarySum, kSummaryScopeReport, "");
  report->summaries->Add("gone", "amount", kSummarySum, kSummaryScopeGroup, "deleted");
  report->summaries->Add("disabled", "amount", kSummarySum, kSummaryScopeGroup, "g_off");
  report->sections[2]->groupId = "deleted";
  EXPECT_EQ(Messages(report->Validate()),
            (std::vector<wxString>{"Group 'Empty' is enabled but has no expression.",
                                   "Summary 'total' has no source field.",
                                   "Summary 'gone' is bound to a group that no longer exists.",
                                   "Summary 'disabled' is bound to group 'Customers', which is disabled.",
                                   "The section belongs to a group that no longer exists."}));
}

// "clipped" ends at y 90 + 20 = 110, past its section's height of 100. "outside" starts at x -5
// and also has zero width, so it gives two problems. The section with height 0 reports only its
// own height, with no element attached, and its element "inflat" gets no clipping problem.
TEST(ReportCheck, ElementPlacementAndSize) {
  auto report = ReportWithSql();
  QuorvelSection* details = report->sections[2];
  AddShape(details, ShapeKind::Label, "clipped", wxRect(0, 90, 50, 20));
  AddShape(details, ShapeKind::Label, "outside", wxRect(-5, 0, 0, 10));
  QuorvelSection* flat = report->sections[3];
  flat->height = 0;
  AddShape(flat, ShapeKind::Label, "inflat", wxRect(0, 90, 50, 20));
  const auto problems = report->Validate();
  EXPECT_EQ(Messages(problems),
            (std::vector<wxString>{"The object extends below its section and will be clipped.",
                                   "The object is placed outside the page.", "The object has no size.",
                                   "Section height is not positive."}));
  EXPECT_EQ(problems[0].elementName, "clipped");
  EXPECT_EQ(problems[0].sectionName, "Details");
  EXPECT_EQ(problems[0].section, details);
  EXPECT_EQ(problems[2].elementName, "outside");
  EXPECT_EQ(problems[3].element, nullptr);
}

// A data field with a table but no tableField is flagged, and "ok" with both is not. In the chart,
// the Count series needs no value field but "Summed" does, and CurrentGroup scope with a missing
// group is flagged. "bare" only reports that it has no series.
TEST(ReportCheck, DataFieldsAndCharts) {
  auto report = ReportWithSql();
  QuorvelSection* details = report->sections[2];
  DragShape* field = AddShape(details, ShapeKind::DataField, "f", wxRect(0, 0, 10, 10));
  field->table = "t";
  DragShape* good = AddShape(details, ShapeKind::DataField, "ok", wxRect(0, 0, 10, 10));
  good->table = "t";
  good->tableField = "a";
  DragShape* chart = AddShape(details, ShapeKind::Chart, "c", wxRect(0, 0, 10, 10));
  chart->chart.categoryExpression.clear();
  chart->chart.series.clear();
  reportchart::ChartSeries counted;
  counted.name = "Counted";
  counted.aggregate = reportchart::ChartAggregate::Count;
  reportchart::ChartSeries summed;
  summed.name = "Summed";
  chart->chart.series = {counted, summed};
  chart->chart.scope = reportchart::ChartScope::CurrentGroup;
  chart->chart.groupId = "deleted";
  DragShape* bare = AddShape(details, ShapeKind::Chart, "bare", wxRect(0, 0, 10, 10));
  bare->chart.series.clear();
  EXPECT_EQ(Messages(report->Validate()),
            (std::vector<wxString>{"The data field has no column assigned.", "The chart has no category field.",
                                   "Chart series 'Summed' has no value field.",
                                   "The chart is bound to a group that is missing or disabled.",
                                   "The chart has no series."}));
}

// With a SQLite connection and no SQLite entry, the active SQL falls back to the main sql. The
// type lookup ignores case and spaces ("my sql" finds MySQL), and an unknown type gives the main
// sql. Once the connection is MySQL, the MySQL entry becomes active.
TEST(ReportServerSql, ActiveSqlFollowsMainConnection) {
  Quorvel report("r");
  report.sql = "main";
  report.sqlByServerType["MySQL"] = "my";
  report.connectionString = kSqlite;
  EXPECT_EQ(report.GetActiveSql(), "main");
  EXPECT_EQ(report.GetSqlForServerType("my sql"), "my");
  EXPECT_EQ(report.GetSqlForServerType("Oracle"), "main");
  report.connectionString = "Driver=MySQL (MariaDB Connector/C);Server=h;Port=3306";
  EXPECT_EQ(report.GetActiveSql(), "my");
}

// With no per-type entries, Oracle gets an empty string, while an empty type and "mssql" both get
// the main connection string. "postgres" finds the entry stored under PostgreSQL.
TEST(ReportServerSql, ConnectionStringForType) {
  Quorvel report("r");
  report.connectionString = "Data Source=srv;Initial Catalog=db";
  EXPECT_EQ(report.GetConnectionStringForServerType("Oracle"), "");
  EXPECT_EQ(report.GetConnectionStringForServerType(""), report.connectionString);
  EXPECT_EQ(report.GetConnectionStringForServerType("mssql"), report.connectionString);
  report.connectionStringByServerType["PostgreSQL"] = kPostgres;
  EXPECT_EQ(report.GetConnectionStringForServerType("postgres"), kPostgres);
}

// SQL for a named type goes only into the map unless that type is the main connection's type. An
// empty type means the main connection's type (SQLite here), and then sql is set too. With no
// connection string, an empty type sets sql alone and adds no map entry.
TEST(ReportServerSql, SetSqlForServerType) {
  Quorvel report("r");
  report.sql = "main";
  report.connectionString = kSqlite;
  report.SetSqlForServerType("PostgreSQL", "pg");
  EXPECT_EQ(report.sqlByServerType["PostgreSQL"], "pg");
  EXPECT_EQ(report.sql, "main");
  report.SetSqlForServerType("", "lite");
  EXPECT_EQ(report.sqlByServerType["SQLite"], "lite");
  EXPECT_EQ(report.sql, "lite");
  Quorvel bare("b");
  bare.SetSqlForServerType("", "only main");
  EXPECT_EQ(bare.sql, "only main");
  EXPECT_TRUE(bare.sqlByServerType.empty());
}

// SetConnectionString returns true for text it cannot read as a connection string, and false for
// kSqlite. SetConnectionStringForServerType files the string under the type the string itself
// names (PostgreSQL), not under the type passed in. It returns 1 for unreadable text, which then
// becomes the main connectionString.
TEST(ReportServerSql, SetConnectionString) {
  Quorvel report("r");
  EXPECT_TRUE(report.SetConnectionString("not a connection string"));
  EXPECT_TRUE(report.dataSourceText.empty());
  EXPECT_FALSE(report.SetConnectionString(kSqlite));
  EXPECT_EQ(report.dataSourceText, "a.db");
  EXPECT_EQ(report.connectionStringByServerType["SQLite"], kSqlite);
  EXPECT_EQ(report.SetConnectionStringForServerType("Oracle", kPostgres), 0);
  EXPECT_EQ(report.connectionStringByServerType["PostgreSQL"], kPostgres);
  EXPECT_EQ(report.connectionStringByServerType.count("Oracle"), 0u);
  EXPECT_EQ(report.SetConnectionStringForServerType("Oracle", "junk"), 1);
  EXPECT_EQ(report.connectionString, "junk");
}

// A BMP picked for an element is stored as png data that decodes again. The element records the
// path and shows a 6 x 4 bitmap. A non-image file fails with the error shown below and leaves the
// earlier path in place.
TEST(ReportImageFile, LoadImageFileStoresPng) {
  auto report = EmptyReport();
  DragShape* shape = AddShape(report->sections[0], ShapeKind::Image, "img", wxRect(0, 0, 10, 10));
  const TempFolder folder;
  const wxString path = wxString::FromUTF8(folder.File("picture.bmp"));
  wxImage image(6, 4);
  ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_BMP));
  wxString error;
  ASSERT_TRUE(shape->LoadImageFile(path, &error)) << error;
  EXPECT_EQ(shape->imageFormat, "png");
  EXPECT_EQ(shape->imagePath, path);
  EXPECT_EQ(shape->bitmap.GetSize(), wxSize(6, 4));
  wxBitmap decoded;
  EXPECT_TRUE(LoadBitmapFromImageData(shape->imageData, shape->imageFormat, &decoded));

  const wxString text = wxString::FromUTF8(folder.File("text"));
  std::ofstream(text.fn_str()) << "not an image";
  EXPECT_FALSE(shape->LoadImageFile(text, &error));
  EXPECT_EQ(error, "Wybrany plik nie jest obslugiwanym obrazem.");
  EXPECT_EQ(shape->imagePath, path);
}

// A file the picker may give: an oversized image keeps its own message, any
// other unusable file gets the unsupported-file message.
TEST(ReportImageFile, RefusedFilesKeepTheElementAsItWas) {
  auto report = EmptyReport();
  DragShape* shape = AddShape(report->sections[0], ShapeKind::Image, "img", wxRect(0, 0, 10, 10));
  const TempFolder folder;
  const wxString good = wxString::FromUTF8(folder.File("good.png"));
  ASSERT_TRUE(wxImage(5, 5).SaveFile(good, wxBITMAP_TYPE_PNG));
  // A good image is loaded first, so the refusals below can be shown to leave it unchanged.
  ASSERT_TRUE(shape->LoadImageFile(good, nullptr, report.get()));

  wxMemoryOutputStream out;
  ASSERT_TRUE(wxImage(4, 4).SaveFile(out, wxBITMAP_TYPE_PNG));
  std::string png(out.GetLength(), '\0');
  out.CopyTo(png.data(), png.size());
  for (int i = 0; i < 8; ++i) png[16 + i] = i % 4 == 1 ? '\x01' : '\0';  // IHDR 65536 x 65536
  // In a PNG the first chunk's type starts at byte 12 and is followed by 13 header bytes. The CRC
  // covers those 17 bytes and is stored big-endian at bytes 29 to 32, so it must be recomputed
  // after the width and height are changed.
  const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  const wxString huge = wxString::FromUTF8(folder.File("huge.png"));
  std::ofstream(huge.fn_str(), std::ios::binary) << png;
  const wxString xpm = wxString::FromUTF8(folder.File("picture.xpm"));
  ASSERT_TRUE(wxImage(3, 3).SaveFile(xpm, wxBITMAP_TYPE_XPM));
  const wxString jpeg = wxString::FromUTF8(folder.File("picture.jpg"));
  // Only a few header bytes are written, not a whole image.
  std::ofstream(jpeg.fn_str(), std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);

  wxString error;
  EXPECT_FALSE(shape->LoadImageFile(huge, &error, report.get()));
  // 65536 pixels per side is above the 16384 limit, so the size message is given instead of the
  // unsupported-file message.
  EXPECT_EQ(error, "The image is 65536 x 65536 pixels; at most 16384 pixels a side and 67108864 pixels in all can "
                   "be loaded.");
  for (const wxString& path : {xpm, jpeg}) {
    EXPECT_FALSE(shape->LoadImageFile(path, &error, report.get())) << path;
    EXPECT_EQ(error, "Wybrany plik nie jest obslugiwanym obrazem.") << path;
  }
  EXPECT_EQ(shape->imagePath, good);
  EXPECT_EQ(shape->bitmap.GetSize(), wxSize(5, 5));
}

// Each bitmap counts 4 bytes per pixel: a is 6 x 4 = 24 pixels and b is 3 x 3 = 9, so the total is
// 4 x 33 = 132. Labels add nothing, and passing a leaves a out. Counting the subreport alone gives
// only b.
TEST(ReportImageFile, ReportImageBytesCountsSubreportsAndLeavesOutTheReplaced) {
  auto report = EmptyReport();
  DragShape* a = AddShape(report->sections[0], ShapeKind::Image, "a", wxRect(0, 0, 10, 10));
  a->bitmap = wxBitmap(wxImage(6, 4));
  AddShape(report->sections[2], ShapeKind::Label, "label", wxRect(0, 0, 10, 10));
  auto* sub = new Quorvel("sub");
  sub->sections.push_back(new QuorvelSection("Details", 100, 0, 2, true, 0, *wxWHITE, "", ""));
  report->subReports.push_back(sub);
  DragShape* b = AddShape(sub->sections[0], ShapeKind::Image, "b", wxRect(0, 0, 10, 10));
  b->bitmap = wxBitmap(wxImage(3, 3));
  EXPECT_EQ(ReportImageBytes(*report), 4u * (24 + 9));
  EXPECT_EQ(ReportImageBytes(*report, a), 4u * 9);
  EXPECT_EQ(ReportImageBytes(*sub), 4u * 9);
}

}  // namespace
