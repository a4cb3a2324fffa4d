// Report file reader: round trips, long keys and aliases, damaged files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "base/debug_log.h"
#include "model/chart_block.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_reader.h"
#include "model/report_tables.h"
#include "model/report_writer.h"
#include "images/image_budget.h"
#include "images/image_bytes_check.h"
#include "images/report_image.h"
#include "report_file_test_support.h"

namespace {

// Encodes a 3 by 2 image with one red pixel as PNG base64, for the inline image element of
// FillReport; a failed encode is reported through EXPECT_TRUE but still returns whatever base64
// holds.
wxString SmallPngBase64() {
  wxImage image(3, 2);
  image.SetRGB(0, 0, 255, 0, 0);
  wxString base64;
  EXPECT_TRUE(EncodeImageAsPngData(image, nullptr, &base64));
  return base64;
}

// Creates a shape in the section and appends it to section->shapes, so shapes appear in the order
// of the calls; the returned pointer lets the caller set kind-specific fields.
DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const wxString& name) {
  auto* shape = new DragShape(kind, name, "value of " + name, section);
  // x and width are derived from kind, so shapes of two different kinds differ in both and a shape
  // read back in the wrong slot fails ExpectSameReport.
  shape->x = 4 * kind;
  shape->y = 2;
  shape->width = 100 + kind;
  shape->height = 20;
  section->shapes.push_back(shape);
  return shape;
}

// Builds a report that uses every shape kind and every table (parameters, variables, groups,
// summaries, styles), then recurses: depth 0 adds sub1, sub1 adds sub2, and sub2 stops because
// depth 2 is not below 2, giving two levels of subreports.
void FillReport(Quorvel& report, int depth) {
  report.connectionString = "ServerType=SQLite;Server=/tmp/r.db";
  // The SQL holds a single quote and a non-ASCII letter, so the writer and reader must carry both
  // through the file unchanged.
  report.sql = "select * from t where a = '/ł'";
  report.parameters->Add("p1", "10", "col");
  report.variables->Add("v1", "return 1");
  ReportGroup group;
  group.id = "g1";
  group.name = "Group one";
  group.expression = "{$t.a}";
  group.keepTogether = true;
  group.orphanRows = 7;
  report.groups->AddGroup(group);
  // One summary points at group g1 and one at no group, so both the bound and the unbound case go
  // through the file.
  report.summaries->Add("s1", "t.a", 1, 1, "g1");
  report.summaries->Add("s2", "t.b", 0, 0, "");
  report.styles = ParseStyleRules("Head => font:DejaVu Sans Bold 12;text:#ff0000");

  auto* header = new QuorvelSection("Header", 80, 0, SectionKind::GroupHeader, true, 3,
                                    wxColour(10, 20, 30), "{?p1} = 1", "");
  // The header's groupId must name the group added above for the round trip to keep the link.
  header->groupId = "g1";
  report.sections.push_back(header);
  auto* details = new QuorvelSection("Details", 60, 80, SectionKind::Details, false, 0, *wxWHITE, "", "x = 1");
  report.sections.push_back(details);

  DragShape* label = AddShape(header, ShapeKind::Label, "label");
  label->font = wxFont(wxFontInfo(14).FaceName("DejaVu Sans").Bold().Italic());
  label->textColor = wxColour(200, 0, 0);
  label->backgroundColor = wxColour(0, 0, 255, 128);
  label->alignment = 256;
  label->canGrow = true;
  label->maxLines = 3;
  label->style = "Head";
  label->conditionalFormats = ParseConditionalFormats("{$t.a} > 1 => text:#00ff00;bold:1");
  AddShape(header, ShapeKind::Frame, "frame")->borderWidth = 3;
  DragShape* line = AddShape(details, ShapeKind::Line, "line");
  line->lineCap = kLineCapRound;
  DragShape* field = AddShape(details, ShapeKind::DataField, "field");
  field->table = "t";
  field->tableField = "a";
  field->valueType = 2;
  field->decimalPoint = "1.000";
  field->decimalSeparator = ".";
  field->thousandsSeparator = "'";
  field->barcode = BarcodeType::Code128;
  field->extendBottom = true;
  field->moveBottom = true;
  AddShape(details, ShapeKind::VarField, "var")->dateFormat = "YYYY-MM-DD";
  AddShape(details, ShapeKind::ParamField, "param");
  AddShape(details, ShapeKind::SumField, "sum");
  DragShape* image = AddShape(details, ShapeKind::Image, "image");
  // An inline picture: ExpectSameReport requires the loaded copy of any shape with imageData to
  // have a valid bitmap.
  image->imageData = SmallPngBase64();
  image->imageFormat = "png";
  // An image bound to a table field with no inline data, so the bitmap check in ExpectSameReport
  // is skipped for it.
  DragShape* imageField = AddShape(details, ShapeKind::Image, "imagefield");
  imageField->table = "t";
  imageField->tableField = "picture";
  DragShape* chart = AddShape(details, ShapeKind::Chart, "chart");
  chart->chart.categoryExpression = "{$t.a}";
  chart->chart.pivotExpression = "{$t.b}";
  chart->chart.valueAxis.autoMin = false;
  chart->chart.valueAxis.min = -2.5;
  reportchart::ChartTargetLine target;
  target.label = "goal";
  target.value = 0.1;
  target.color = wxColour(1, 2, 3);
  chart->chart.targetLines.push_back(target);
  // series[0] is set directly, so this relies on a new chart already holding at least one series.
  chart->chart.series[0].color = wxColour(4, 5, 6);

  if (depth < 2) {
    auto* sub = new Quorvel("sub" + wxString::Format("%d", depth + 1));
    FillReport(*sub, depth + 1);
    sub->isSubreport = true;
    report.subReports.push_back(sub);
    // The subreport element carries the subreport's name, and it is added before the partition
    // below so it stays ahead of the line.
    AddShape(details, ShapeKind::SubReport, sub->name);
  }
  // Lines are read back after the other elements of their section.
  std::stable_partition(details->shapes.begin(), details->shapes.end(),
                        [](const DragShape* s) { return s->kind != ShapeKind::Line; });
}

// Compares only face, size, weight and style, the font properties the report file is expected to
// keep.
void ExpectSameFont(const wxFont& a, const wxFont& b) {
  EXPECT_EQ(a.GetFaceName(), b.GetFaceName());
  EXPECT_EQ(a.GetPointSize(), b.GetPointSize());
  EXPECT_EQ(a.GetWeight(), b.GetWeight());
  EXPECT_EQ(a.GetStyle(), b.GetStyle());
}

// Compares a written report with its reloaded copy field by field, index by index; shapes must
// therefore come back in the same order, which is why FillReport moves lines to the end first.
void ExpectSameReport(const Quorvel& a, const Quorvel& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.sql, b.sql);
  EXPECT_EQ(a.connectionString, b.connectionString);
  EXPECT_EQ(a.parameters->names, b.parameters->names);
  EXPECT_EQ(a.parameters->values, b.parameters->values);
  EXPECT_EQ(a.parameters->filters, b.parameters->filters);
  EXPECT_EQ(a.variables->formulas, b.variables->formulas);
  ASSERT_EQ(a.groups->groups.size(), b.groups->groups.size());
  // Only the first group's flags are compared; FillReport adds exactly one group per report.
  EXPECT_EQ(a.groups->groups[0].orphanRows, b.groups->groups[0].orphanRows);
  EXPECT_EQ(a.groups->groups[0].keepTogether, b.groups->groups[0].keepTogether);
  EXPECT_EQ(a.summaries->scopes, b.summaries->scopes);
  EXPECT_EQ(a.summaries->types, b.summaries->types);
  EXPECT_EQ(a.summaries->groupIds, b.summaries->groupIds);
  EXPECT_EQ(FormatStyleRules(a.styles), FormatStyleRules(b.styles));
  ASSERT_EQ(a.sections.size(), b.sections.size());
  for (size_t i = 0; i < a.sections.size(); ++i) {
    const QuorvelSection& sa = *a.sections[i];
    const QuorvelSection& sb = *b.sections[i];
    EXPECT_EQ(sa.name, sb.name);
    EXPECT_EQ(sa.top, sb.top);
    EXPECT_EQ(sa.kind, sb.kind);
    EXPECT_EQ(sa.visible, sb.visible);
    EXPECT_EQ(sa.order, sb.order);
    EXPECT_EQ(sa.backgroundColor, sb.backgroundColor);
    EXPECT_EQ(sa.groupId, sb.groupId);
    EXPECT_EQ(sa.visibleWhen, sb.visibleWhen);
    EXPECT_EQ(sa.hideWhen, sb.hideWhen);
    ASSERT_EQ(sa.shapes.size(), sb.shapes.size());
    for (size_t j = 0; j < sa.shapes.size(); ++j) {
      const DragShape& ea = *sa.shapes[j];
      const DragShape& eb = *sb.shapes[j];
      SCOPED_TRACE(ea.name.utf8_string());
      EXPECT_EQ(ea.kind, eb.kind);
      EXPECT_EQ(ea.name, eb.name);
      EXPECT_EQ(ea.value, eb.value);
      EXPECT_EQ(ea.x, eb.x);
      EXPECT_EQ(ea.width, eb.width);
      EXPECT_EQ(ea.textColor, eb.textColor);
      EXPECT_EQ(ea.backgroundColor, eb.backgroundColor);
      EXPECT_EQ(ea.borderColor, eb.borderColor);
      EXPECT_EQ(ea.alignment, eb.alignment);
      EXPECT_EQ(ea.lineCap, eb.lineCap);
      EXPECT_EQ(ea.decimalPoint, eb.decimalPoint);
      EXPECT_EQ(ea.thousandsSeparator, eb.thousandsSeparator);
      EXPECT_EQ(ea.table, eb.table);
      EXPECT_EQ(ea.tableField, eb.tableField);
      EXPECT_EQ(ea.imageData, eb.imageData);
      EXPECT_EQ(ea.barcode, eb.barcode);
      EXPECT_EQ(ea.moveBottom, eb.moveBottom);
      EXPECT_EQ(FormatConditionalFormats(ea.conditionalFormats), FormatConditionalFormats(eb.conditionalFormats));
      ExpectSameFont(ea.font, eb.font);
      // The reader is expected to hand back normalised charts, so the original is normalised on a
      // copy before comparing; the named fields are checked one by one as well, so a failure names
      // the field.
      if (ea.kind == ShapeKind::Chart) {
        reportchart::ChartDefinition normalised(ea.chart);
        normalised.Normalize();
        EXPECT_TRUE(normalised == eb.chart);
        EXPECT_EQ(normalised.categoryExpression, eb.chart.categoryExpression);
        EXPECT_EQ(normalised.pivotExpression, eb.chart.pivotExpression);
        EXPECT_EQ(normalised.title, eb.chart.title);
        EXPECT_EQ(normalised.series, eb.chart.series);
        EXPECT_EQ(normalised.targetLines, eb.chart.targetLines);
        EXPECT_EQ(normalised.valueAxis, eb.chart.valueAxis);
        EXPECT_EQ(normalised.backgroundColor, eb.chart.backgroundColor);
        EXPECT_EQ(normalised.limit, eb.chart.limit);
      }
      if (!ea.imageData.empty()) {
        EXPECT_TRUE(eb.bitmap.IsOk());
      }
    }
  }
  ASSERT_EQ(a.subReports.size(), b.subReports.size());
  for (size_t i = 0; i < a.subReports.size(); ++i) {
    // Every loaded subreport must carry isSubreport, and the comparison recurses through all
    // levels.
    EXPECT_TRUE(b.subReports[i]->isSubreport);
    ExpectSameReport(*a.subReports[i], *b.subReports[i]);
  }
}

// Saves a full report with two nested subreports, loads it into a report with another name, and
// requires the same content, the file's path recorded and page settings kept.
TEST(ReportFileReader, RoundTripEveryKindTableAndTwoSubreportLevels) {
  TempFolder folder;
  Quorvel original("Main");
  FillReport(original, 0);
  original.marginTop = 10;
  original.orientation = kOrientationLandscape;
  const wxString path = folder.Path("main.json");
  wxString error;
  ASSERT_TRUE(SaveReportJson(path, &original, &error)) << error;

  Quorvel loaded("empty");
  // An empty fallback connection string; the file holds its own, and 0 is the result for a clean
  // load.
  ASSERT_EQ(loaded.LoadFromFile(path, ""), 0);
  EXPECT_EQ(loaded.path, path);
  EXPECT_EQ(loaded.marginTop, 10);
  EXPECT_EQ(loaded.orientation, kOrientationLandscape);
  ASSERT_EQ(loaded.subReports.size(), 1u);
  ASSERT_EQ(loaded.subReports[0]->subReports.size(), 1u);
  ExpectSameReport(original, loaded);

  // Writing the loaded report gives the same bytes again.
  std::string first, second;
  // Serialising the original and the loaded copy must give identical bytes, so any field the
  // reader drops or changes shows up here even if ExpectSameReport does not compare it.
  ASSERT_TRUE(SerializeReportJson(&original, first));
  ASSERT_TRUE(SerializeReportJson(&loaded, second));
  EXPECT_EQ(first, second);
}

// Mixes long keys, short keys and odd values in one file; the expectations below show which key
// wins when both are given, and how bad entries are repaired or dropped.
TEST(ReportFileReader, LongKeysAndAliases) {
  TempFolder folder;
  const wxString path = folder.Path("long.json");
  WriteFile(path,
            R"({"format":"QUORVELS","name":"Long","n":"short","sqlCommand":"select 2","sql":"no",)"
            R"("page":{"paperId":3,"orientation":"Landscape","widthMm":210,"heightMm":297},)"
            R"("margins":{"top":5,"left":6,"right":7,"bottom":8},)"
            R"("parameters":[{"name":"a","value":"1","filter":"f"},7],"variables":[{"name":"v","formula":"1"}],)"
            R"("g":[{"gid":"g","n":"G","v":"x","en":"0","rh":1,"or":99},{"id":"g","name":"H","orphanRows":0}],)"
            R"("summaries":[{"name":"s","value":"x","type":"1","scope":"GROUP","gid":"H"},)"
            R"({"n":"t","scope":"group","groupId":"missing"},{"n":"u","scope":2}],)"
            R"("sections":[{"name":"A","height":100,"type":5,"visible":"false","groupId":"g",)"
            R"("shapes":[{"type":"Line","name":"l1"},{"type":"label","name":"x","width":9,"textColor":"#102030",)"
            R"("alignment":"0"},{"type":"Text"},{"type":"Line","name":"l2"},{"type":"subreport"}]},)"
            R"({"n":"B","h":"50","bgc":"nonsense","gid":"G"},{"n":"C","h":100},"junk"],)"
            R"("subReports":[{"fmt":"other"},{"name":"S1"}]})");
  Quorvel report("x");
  ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  // Both "name" and "n" are present; the long key wins, as "sqlCommand" wins over "sql".
  EXPECT_EQ(report.name, "Long");
  EXPECT_EQ(report.sql, "select 2");
  EXPECT_EQ(report.orientation, kOrientationLandscape);
  EXPECT_EQ(report.marginTop, 5);
  EXPECT_EQ(report.marginBottom, 8);
  // The non-object 7 in the parameter list still gives a parameter, one with an empty name.
  ASSERT_EQ(report.parameters->GetCount(), 2u);
  EXPECT_EQ(report.parameters->filters[0], "f");
  EXPECT_EQ(report.parameters->names[1], "");
  ASSERT_EQ(report.groups->GetCount(), 2u);
  EXPECT_EQ(report.groups->groups[0].id, "g");
  EXPECT_FALSE(report.groups->groups[0].enabled);
  EXPECT_TRUE(report.groups->groups[0].repeatHeader);
  // An orphan row count of 99 is stored as 50 and one of 0 as 1, so the value is kept within 1 to
  // 50.
  EXPECT_EQ(report.groups->groups[0].orphanRows, 50);
  // The second group repeats id "g" and is renamed "g_2" instead of being dropped.
  EXPECT_EQ(report.groups->groups[1].id, "g_2");
  EXPECT_EQ(report.groups->groups[1].orphanRows, 1);
  ASSERT_EQ(report.summaries->GetCount(), 3u);
  EXPECT_EQ(report.summaries->types[0], 1);
  EXPECT_EQ(report.summaries->scopes[0], 1);
  // The summary's gid "H" is no id but the second group's name, and it resolves to that group's
  // new id "g_2"; scope "GROUP" is read case-insensitively as 1.
  EXPECT_EQ(report.summaries->groupIds[0], "g_2");
  EXPECT_EQ(report.summaries->scopes[1], 0);
  // A group id that matches nothing leaves the summary at scope 0 with no group, and the number 2
  // as scope also gives 0.
  EXPECT_EQ(report.summaries->groupIds[1], "");
  EXPECT_EQ(report.summaries->scopes[2], 0);
  // The string "junk" in the section list is skipped, leaving three sections.
  ASSERT_EQ(report.sections.size(), 3u);
  EXPECT_FALSE(report.sections[0]->visible);
  EXPECT_EQ(report.sections[0]->groupId, "g");
  // Section B names the group by "G", its name, and gets its id "g"; the unreadable colour falls
  // back to white.
  EXPECT_EQ(report.sections[1]->groupId, "g");
  EXPECT_EQ(report.sections[1]->backgroundColor, *wxWHITE);
  EXPECT_EQ(report.sections[1]->top, 100);
  // Tops are running sums of the heights read: A is 100 tall, B's height "50" is read from text,
  // so C starts at 150.
  EXPECT_EQ(report.sections[2]->top, 150);
  const auto& shapes = report.sections[0]->shapes;
  // Five entries give four shapes: the unknown kind "Text" is dropped and the two lines move
  // behind the others, in their own order.
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0]->kind, ShapeKind::Label);
  EXPECT_EQ(shapes[0]->width, 9);
  EXPECT_EQ(shapes[0]->alignment, 0);
  EXPECT_EQ(shapes[0]->textColor, wxColour(16, 32, 48));
  // With no background colour in the file a label gets fully transparent black.
  EXPECT_EQ(shapes[0]->backgroundColor, wxColour(0, 0, 0, 0));
  EXPECT_EQ(shapes[1]->kind, ShapeKind::SubReport);
  EXPECT_EQ(shapes[2]->name, "l1");
  EXPECT_EQ(shapes[3]->name, "l2");
  ASSERT_EQ(report.subReports.size(), 1u);
  // The subreport tagged with a foreign format is dropped; the other one is kept.
  EXPECT_EQ(report.subReports[0]->name, "S1");
}

// A file with only a name loads and gets the reader's defaults: margin 0, paper id 3, 500000 rows
// and no sections.
TEST(ReportFileReader, MinimalObjectGetsTheReaderDefaults) {
  TempFolder folder;
  const wxString path = folder.Path("min.json");
  WriteFile(path, R"({"n":"A"})");
  Quorvel report("x");
  ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  EXPECT_EQ(report.name, "A");
  EXPECT_EQ(report.marginTop, 0);
  EXPECT_EQ(report.paperId, 3);
  EXPECT_EQ(report.generation.maxRows, 500000u);
  EXPECT_TRUE(report.sections.empty());
}

// Charts under both "chart" and "ch", with bad limits, a bare number as series, a decimal comma
// and a non-object chart.
TEST(ReportFileReader, ChartKeysAndRepairs) {
  TempFolder folder;
  const wxString path = folder.Path("chart.json");
  WriteFile(path, R"({"s":[{"sh":[)"
                  R"({"k":"Chart","chart":{"category":"a","categoryExpression":"b","limit":0,)"
                  R"("series":[{"id":"x"},5],"targetLines":[{"value":"2,5"}],"valueAxis":{"autoMin":false,"min":3}}},)"
                  R"({"k":"Chart","ch":{"categoryExpression":"b","limit":"oops"}},)"
                  R"({"k":"Chart","chart":7}]}]})");
  Quorvel report("x");
  ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  const auto& shapes = report.sections.at(0)->shapes;
  ASSERT_EQ(shapes.size(), 3u);
  const reportchart::ChartDefinition& c = shapes[0]->chart;
  // "category" and "categoryExpression" are both given and "category" wins.
  EXPECT_EQ(c.categoryExpression, "a");
  // A limit of 0 and a limit of "oops" both give the default 200.
  EXPECT_EQ(c.limit, 200u);
  ASSERT_EQ(c.series.size(), 2u);
  // The first series has only an id and gets it as its name; the number 5 in the list becomes a
  // second series with an id filled in.
  EXPECT_EQ(c.series[0].name, "x");
  EXPECT_FALSE(c.series[1].id.empty());
  ASSERT_EQ(c.targetLines.size(), 1u);
  // The text "2,5" is read with the comma as decimal point, and a target line without colour gets
  // (192, 0, 0).
  EXPECT_DOUBLE_EQ(c.targetLines[0].value, 2.5);
  EXPECT_EQ(c.targetLines[0].color, wxColour(192, 0, 0));
  EXPECT_FALSE(c.valueAxis.autoMin);
  EXPECT_DOUBLE_EQ(c.valueAxis.min, 3.0);
  EXPECT_EQ(shapes[1]->chart.categoryExpression, "b");
  EXPECT_EQ(shapes[1]->chart.limit, 200u);
  // No chart object: the constructor's sample chart stays.
  EXPECT_EQ(shapes[2]->chart.categoryExpression, "category");
}

// A picture of one colour as stored in a file: its base64 and its bytes.
struct StoredPicture {
  wxString base64;
  std::string bytes;
};

// Fills the whole image with one colour whose red channel is the shade, so a decoded bitmap shows
// which picture it came from; bytes keeps the decoded base64 for exact comparison with a saved
// file.
StoredPicture Picture(int width, int height, unsigned char shade) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), shade, static_cast<unsigned char>(255 - shade), 40);
  StoredPicture picture;
  EXPECT_TRUE(EncodeImageAsPngData(image, nullptr, &picture.base64));
  picture.bytes = DecodeBase64Text(picture.base64);
  return picture;
}

// The JSON of one image element with inline PNG data under "d", in the short-key form the reader
// accepts.
std::string ImageElement(const StoredPicture& picture) {
  return R"({"k":"Image","n":"photo","w":40,"h":40,"d":{"fmt":"png","b64":")" + picture.base64.ToStdString() +
         R"("}})";
}

// The images of a saved file in file order, decoded.
std::vector<std::string> SavedImageBytes(const std::string& file) {
  std::vector<std::string> images;
  const std::string key = R"("b64":")";
  // Each occurrence of the key starts one image; the base64 runs to the next double quote, which
  // base64 text never contains.
  for (size_t at = file.find(key); at != std::string::npos; at = file.find(key, at + 1)) {
    const size_t begin = at + key.size();
    images.push_back(DecodeBase64Text(wxString::FromUTF8(file.substr(begin, file.find('"', begin) - begin))));
  }
  return images;
}

// Five images, two of them in a subreport, against a budget for two: the
// first two in file order are shown, the others are kept without being
// decoded, and a save writes every one of them back byte for byte.
TEST(ReportFileReader, ImagesPastTheBudgetAreKeptInTheFileButNotShown) {
  TempFolder folder;
  std::vector<StoredPicture> pictures;
  // Shades 0, 40, 80, 120 and 160, so picture i has red 40 * i.
  for (int i = 0; i < 5; ++i) pictures.push_back(Picture(128, 128, static_cast<unsigned char>(40 * i)));
  const wxString path = folder.Path("images.json");
  WriteFile(path, R"({"s":[{"sh":[)" + ImageElement(pictures[0]) + "," + ImageElement(pictures[1]) + "]},{\"sh\":[" +
                      ImageElement(pictures[2]) + R"(]}],"sr":[{"s":[{"sh":[)" + ImageElement(pictures[3]) + "," +
                      ImageElement(pictures[4]) + "]}]}]}");
  Quorvel report("x");
  std::string log;
  {
    // The budget covers two decoded 128 by 128 images plus 1000 bytes, too little for a third; the
    // block limits the scope to this one load.
    ImageBudgetScope budget(2 * DecodedImageBytes(128, 128) + 1000);
    log = LoadLogged(report, path, folder);
    // Pictures 2, 3 and 4 are refused, so the budget runs across sections and into the subreport
    // in file order.
    EXPECT_EQ(budget.Budget().Refused(), 3u);
  }
  EXPECT_NE(log.find("3 images are kept in the file but not shown. The report's images would need more than "
                     "132072 bytes of memory."),
            std::string::npos)
      << log;
  ASSERT_EQ(report.sections.size(), 2u);
  ASSERT_EQ(report.subReports.size(), 1u);
  const std::vector<const DragShape*> images = {
      report.sections[0]->shapes.at(0), report.sections[0]->shapes.at(1), report.sections[1]->shapes.at(0),
      report.subReports[0]->sections.at(0)->shapes.at(0), report.subReports[0]->sections.at(0)->shapes.at(1)};
  for (size_t i = 0; i < images.size(); ++i) {
    // Only the first two elements get a bitmap, yet all five keep their base64 and format.
    EXPECT_EQ(images[i]->bitmap.IsOk(), i < 2) << i;
    EXPECT_EQ(images[i]->imageData, pictures[i].base64) << i;
    EXPECT_EQ(images[i]->imageFormat, "png") << i;
  }

  const wxString saved = folder.Path("saved.json");
  wxString error;
  ASSERT_TRUE(SaveReportJson(saved, &report, &error)) << error;
  const std::vector<std::string> written = SavedImageBytes(ReadWholeFile(saved));
  ASSERT_EQ(written.size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(written[i] == pictures[i].bytes) << i;

  // With room for them, the saved file shows every image, each its own.
  Quorvel again("y");
  // This load has no budget scope of its own, and every image is expected to decode.
  ASSERT_EQ(again.LoadFromFile(saved, ""), 0);
  const std::vector<const DragShape*> shown = {
      again.sections[0]->shapes.at(0), again.sections[0]->shapes.at(1), again.sections[1]->shapes.at(0),
      again.subReports.at(0)->sections.at(0)->shapes.at(0), again.subReports.at(0)->sections.at(0)->shapes.at(1)};
  for (size_t i = 0; i < shown.size(); ++i) {
    ASSERT_TRUE(shown[i]->bitmap.IsOk()) << i;
    // The red value at the centre proves each element shows its own picture, not a neighbour's.
    EXPECT_EQ(shown[i]->bitmap.ConvertToImage().GetRed(64, 64), 40 * i) << i;
  }
}

// An image larger than the decoder takes is kept the same way and named in
// the message; bytes that are no image are kept too, without a word.
TEST(ReportFileReader, ImageLargerThanTheDecoderTakesIsKept) {
  TempFolder folder;
  // One pixel wider than kMaxImageSide, so the decoder refuses it by size, not by budget.
  const StoredPicture wide = Picture(static_cast<int>(kMaxImageSide) + 1, 1, 90);
  const wxString path = folder.Path("wide.json");
  WriteFile(path, R"({"s":[{"sh":[)" + ImageElement(wide) +
                      R"(,{"k":"Image","d":{"fmt":"png","b64":"bm90IGFuIGltYWdl"}}]}]})");
  Quorvel report("x");
  const std::string log = LoadLogged(report, path, folder);
  const DragShape* kept = report.sections.at(0)->shapes.at(0);
  EXPECT_FALSE(kept->bitmap.IsOk());
  EXPECT_EQ(kept->imageData, wide.base64);
  EXPECT_EQ(report.sections.at(0)->shapes.at(1)->imageData, "bm90IGFuIGltYWdl");
  EXPECT_NE(log.find(("1 image is kept in the file but not shown. " +
                      ImageTooLargeMessage(kMaxImageSide + 1, 1)).ToStdString()),
            std::string::npos)
      << log;
  std::string bytes;
  ASSERT_TRUE(SerializeReportJson(&report, bytes));
  const std::vector<std::string> written = SavedImageBytes(bytes);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(written[0] == wide.bytes);
  // The bytes that are no image are written back as they were read.
  EXPECT_EQ(written[1], "not an image");
}

// An image the user picks for an element whose image was kept undecoded
// replaces it, in the element and in the file.
TEST(ReportFileReader, ImagePickedForAKeptImageReplacesIt) {
  TempFolder folder;
  const StoredPicture old = Picture(128, 128, 10);
  const wxString path = folder.Path("kept.json");
  WriteFile(path, R"({"s":[{"sh":[)" + ImageElement(old) + "]}]}");
  Quorvel report("x");
  {
    // A budget of 100 bytes; the assertions below require that the 128 by 128 image stays
    // undecoded under it.
    ImageBudgetScope none(100);
    ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  }
  DragShape* element = report.sections.at(0)->shapes.at(0);
  ASSERT_FALSE(element->bitmap.IsOk());
  ASSERT_EQ(element->imageData, old.base64);

  const wxString file = folder.Path("new.png");
  wxImage picked(8, 6);
  picked.SetRGB(wxRect(0, 0, 8, 6), 200, 10, 10);
  ASSERT_TRUE(picked.SaveFile(file, wxBITMAP_TYPE_PNG));
  wxString error;
  // Loading a picture file into the element gives it a bitmap and new imageData in place of the
  // kept base64.
  ASSERT_TRUE(element->LoadImageFile(file, &error, &report)) << error;
  EXPECT_TRUE(element->bitmap.IsOk());
  std::string bytes;
  ASSERT_TRUE(SerializeReportJson(&report, bytes));
  const std::vector<std::string> written = SavedImageBytes(bytes);
  ASSERT_EQ(written.size(), 1u);
  // The file holds one image, the new one, and not the kept bytes.
  EXPECT_EQ(written[0], DecodeBase64Text(element->imageData));
  EXPECT_FALSE(written[0] == old.bytes);
}

// One damaged or unusual file: its name (the extension matters), its bytes and the result
// LoadFromFile must return.
struct DamagedCase {
  const char* label;
  const char* fileName;
  std::string bytes;
  std::int32_t expected;
};

class DamagedFiles : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFiles, GetTheirResult) {
  const DamagedCase& c = GetParam();
  TempFolder folder;
  const wxString path = folder.Path(c.fileName);
  WriteFile(path, c.bytes);
  // The report gets a name and a margin before loading, so a refused load can be shown to leave it
  // untouched.
  Quorvel report("untouched");
  report.marginTop = 33;
  EXPECT_EQ(report.LoadFromFile(path, ""), c.expected);
  // Result 2 means the file was refused: name, margin and path must stay as they were, and the
  // path stays empty.
  if (c.expected == 2) {
    EXPECT_EQ(report.name, "untouched");
    EXPECT_EQ(report.marginTop, 33);
    EXPECT_TRUE(report.path.empty());
  }
}

// Builds {"s": followed by the given number of nested arrays, to test refusal by nesting depth.
std::string Deep(int levels) {
  std::string text = "{\"s\":";
  for (int i = 0; i < levels; ++i) text += "[";
  for (int i = 0; i < levels; ++i) text += "]";
  return text + "}";
}

// Nests the given number of objects, each holding its subreport list under "sr", around an empty
// object.
std::string DeepSubreports(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "{\"sr\":[";
  text += "{}";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text;
}

// The results show that a byte order mark, trailing text, bad UTF-8, a foreign tag, a data export,
// an array root and an object with no known key are all refused, that a .txt file is parsed when
// its text is JSON, and that wrong value types are repaired while excessive nesting is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    ::testing::Values(
        DamagedCase{"empty", "a.json", "", 2}, DamagedCase{"blanks", "a.json", "   \n", 2},
        DamagedCase{"bom", "a.json", "\xEF\xBB\xBF{\"n\":\"A\"}", 2},
        DamagedCase{"truncated", "a.json", "{\"n\":\"A\",\"s\":[{\"n\":", 2},
        DamagedCase{"trailing_garbage", "a.json", "{\"n\":\"A\"} x", 2},
        DamagedCase{"invalid_utf8", "a.json", "{\"n\":\"\xC3\x28\"}", 2},
        DamagedCase{"foreign_tag", "a.json", "{\"fmt\":\"other\",\"s\":[]}", 2},
        DamagedCase{"data_export", "a.json", "{\"format\":\"QuorvelsData\",\"version\":1,\"rows\":[]}", 2},
        DamagedCase{"unknown_keys_only", "a.json", "{\"zzz\":1}", 2},
        DamagedCase{"array_root", "a.json", "[1,2]", 2},
        DamagedCase{"not_json_extension", "a.txt", "x{}", 2},
        DamagedCase{"other_extension_parsed", "a.txt", "  {\"n\":\"A\"}", 0},
        DamagedCase{"wrong_types", "a.json",
                    "{\"n\":5,\"page\":[],\"margins\":\"x\",\"generation\":{\"maxRows\":\"many\"},\"p\":{},"
                    "\"s\":[{\"n\":[],\"h\":{},\"sh\":[{\"k\":1},{\"k\":\"Label\",\"x\":\"zz\",\"f\":3}]}],"
                    "\"sr\":[5,\"x\"]}",
                    0},
        DamagedCase{"deep_arrays", "a.json", Deep(100000), 2},
        DamagedCase{"deep_subreports", "a.json", DeepSubreports(5000), 2},
        DamagedCase{"moderate_subreports", "a.json", DeepSubreports(20), 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that does not exist gives 1, apart from the 2 of a refused file.
TEST(ReportFileReader, MissingFile) {
  TempFolder folder;
  Quorvel report("x");
  EXPECT_EQ(report.LoadFromFile(folder.Path("none.json"), ""), 1);
}

// Checks when the fallback connection string passed to LoadFromFile is used and when the file's
// own one is.
TEST(ReportFileReader, FallbackConnection) {
  TempFolder folder;
  const wxString path = folder.Path("cs.json");
  WriteFile(path, R"({"n":"A","cs":"ServerType=SQLite;Server=/tmp/own.db","sr":[{"n":"S"}]})");
  {
    Quorvel report("x");
    // The file's own connection wins over the fallback, and the subreport, which has none, gets
    // its parent's.
    ASSERT_EQ(report.LoadFromFile(path, "ServerType=MySQL;Server=h"), 0);
    EXPECT_EQ(report.connectionString, "ServerType=SQLite;Server=/tmp/own.db");
    ASSERT_EQ(report.subReports.size(), 1u);
    EXPECT_EQ(report.subReports[0]->connectionString, report.connectionString);
  }
  {
    Quorvel report("x");
    // With false as third argument the fallback wins over the file's connection.
    ASSERT_EQ(report.LoadFromFile(path, "ServerType=MySQL;Server=h", false), 0);
    EXPECT_EQ(report.connectionString, "ServerType=MySQL;Server=h");
  }
  WriteFile(path, R"({"n":"A"})");
  {
    SetDebugLogFolderForTesting(folder.Path(""));
    SetDebugLogEnabled(true);
    Quorvel report("x");
    // The file has no connection, so the fallback is used; result 3 means the report loaded but
    // the database could not be reached, and the log must name that without the password.
    EXPECT_EQ(report.LoadFromFile(path, "ServerType=DB2;Server=h;Password=secret"), 3);
    SetDebugLogEnabled(false);
    EXPECT_EQ(report.name, "A");
    EXPECT_EQ(report.connectionString, "ServerType=DB2;Server=h;Password=secret");
    const std::string log = ReadWholeFile(DebugLogFilePath());
    EXPECT_NE(log.find("Cannot access database file."), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  }
}

// Counts every message the toolkit's log is given.
class CountingLog : public wxLog {
 public:
  int count = 0;

 protected:
  // Counts every record at any level; the text and details are ignored.
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }
};

TEST(ReportFileReader, UnreadableFileLogsNothing) {
  TempFolder folder;
  const wxString path = folder.Path("unreadable.json");
  // Root can read a file with mode 0, so a symlink to a file that refuses reading even to root
  // takes the file's place.
  if (::geteuid() == 0) {
    // Root reads any file whatever its mode; a write-only kernel setting
    // refuses even root.
    ASSERT_EQ(::symlink("/proc/sys/vm/drop_caches", path.utf8_string().c_str()), 0);
  } else {
    WriteFile(path, R"({"n":"A"})");
    ::chmod(path.utf8_string().c_str(), 0);
  }
  // If the file can still be opened, for example where modes are not enforced, the test has
  // nothing to check and is skipped.
  if (std::FILE* probe = std::fopen(path.utf8_string().c_str(), "rb")) {
    std::fclose(probe);
    GTEST_SKIP() << "no file here that cannot be read";
  }
  ASSERT_TRUE(wxFileName::FileExists(path));
  // The counting log replaces the active target for the load only; it is flushed before counting,
  // and the previous target is restored before it is deleted.
  auto* counting = new CountingLog;
  wxLog* previous = wxLog::SetActiveTarget(counting);
  Quorvel report("untouched");
  const std::int32_t result = report.LoadFromFile(path, "");
  wxLog::FlushActive();
  const int messages = counting->count;
  wxLog::SetActiveTarget(previous);
  delete counting;
  // An unreadable file is refused with 2, like a damaged one, and the load writes nothing to the
  // log.
  EXPECT_EQ(result, 2);
  EXPECT_EQ(report.name, "untouched");
  EXPECT_EQ(messages, 0);
}

struct CountCase {
  const char* json;      // the value of "histogramBins"
  std::uint32_t bins;
};

TEST(ReportFileReader, HistogramBinsAreComparedAsUnsigned) {
  // The expected bins show the rule: the number is taken as a 32-bit unsigned value and kept
  // between 2 and 100, so -1 (4294967295) gives 100 and 4294967298 (low bits 2) gives 2; numeric
  // text is read too, while text that is no number, or null, gives the default 10.
  const CountCase cases[] = {
      {"-1", 100},         {"-5", 100},          {"-2147483648", 100}, {"0", 2},         {"1", 2},
      {"2", 2},            {"57", 57},           {"100", 100},         {"101", 100},     {"500", 100},
      {"4294967295", 100},  // low 32 bits: -1
      {"4294967298", 2},    // low 32 bits: 2
      {"\"-3\"", 100},     {"-2.7", 100},        {"1e12", 100},        {"\"x\"", 10},   {"null", 10},
  };
  for (const CountCase& c : cases) {
    JsonDocument document;
    const std::string text = std::string(R"({"histogramBins":)") + c.json + "}";
    document.Parse(text.c_str());
    ASSERT_FALSE(document.HasParseError()) << text;
    reportchart::ChartDefinition chart;
    ASSERT_TRUE(ReadChartDefinition(&document, &chart));
    EXPECT_EQ(chart.histogramBins, c.bins) << c.json;
  }
  // The two limits follow the same rule: negative counts get their defaults.
  JsonDocument document;
  // limit -1 gives 200 and dynamicSeriesLimit -7 gives 12, each limit's default.
  document.Parse(R"({"limit":-1,"dynamicSeriesLimit":-7})");
  reportchart::ChartDefinition chart;
  ASSERT_TRUE(ReadChartDefinition(&document, &chart));
  EXPECT_EQ(chart.limit, 200u);
  EXPECT_EQ(chart.dynamicSeriesLimit, 12u);
}

TEST(ReportFileReader, SectionTopsOfHugeHeightsStopAtTheLargestPosition) {
  TempFolder folder;
  const wxString path = folder.Path("tall.json");
  // Three sections of the largest int32 height: the running top would overflow, and is kept at the
  // largest int32 value instead.
  WriteFile(path, R"({"s":[{"h":100},{"h":2147483647},{"h":2147483647},{"h":2147483647},{"h":5}]})");
  Quorvel report("x");
  ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  ASSERT_EQ(report.sections.size(), 5u);
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  // Tops are 0, then 100, then 100 plus the largest int32, which stops at the maximum and stays
  // there for the later sections.
  const std::int32_t expected[] = {0, 100, most, most, most};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(report.sections[i]->top, expected[i]) << i;

  WriteFile(path, R"({"s":[{"h":100},{"h":50},{"h":100},{"h":1}]})");
  Quorvel plain("x");
  ASSERT_EQ(plain.LoadFromFile(path, ""), 0);
  const std::int32_t tops[] = {0, 100, 150, 250};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(plain.sections[i]->top, tops[i]) << i;
}

TEST(ReportFileReader, ParsingRefusesDepthWithMessage) {
  JsonDocument document;
  wxString error;
  // Five levels past kMaxReportJsonDepth is refused with a message naming the depth, and ten
  // levels parse.
  EXPECT_FALSE(ParseReportFileBytes(Deep(kMaxReportJsonDepth + 5), document, &error));
  EXPECT_TRUE(error.Contains("levels deep")) << error;
  EXPECT_TRUE(ParseReportFileBytes(Deep(10), document, &error)) << error;
}

}  // namespace

namespace {

// A page or generation setting in the file and the orientation, top margin and row limit it must
// load to; paper id is always expected to be 3.
struct PageCase {
  const char* label;
  const char* json;
  std::int32_t orientation;
  std::int32_t marginTop;
  std::uint32_t maxRows;
};

class PageRepairs : public ::testing::TestWithParam<PageCase> {};

// Every case loads with 0: bad values are replaced, not refused.
TEST_P(PageRepairs, AreRepairedNotRefused) {
  const PageCase& c = GetParam();
  TempFolder folder;
  const wxString path = folder.Path("p.json");
  WriteFile(path, c.json);
  Quorvel report("x");
  ASSERT_EQ(report.LoadFromFile(path, ""), 0);
  EXPECT_EQ(report.orientation, c.orientation);
  EXPECT_EQ(report.marginTop, c.marginTop);
  EXPECT_EQ(report.paperId, 3);
  EXPECT_EQ(report.generation.maxRows, c.maxRows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageRepairs,
    ::testing::Values(
        PageCase{"landscape_any_case", R"({"n":"m","mt":5,"page":{"orientation":"LandScape"}})", 2, 5, 500000},
        PageCase{"text_two", R"({"n":"m","mt":5,"page":{"orientation":"2"}})", 2, 5, 500000},
        PageCase{"number_two", R"({"n":"m","mt":5,"page":{"orientation":2}})", 2, 5, 500000},
        PageCase{"sideways_falls_back", R"({"n":"m","mt":5,"page":{"orientation":"sideways"}})", 1, 5, 500000},
        PageCase{"margins_too_wide", R"({"n":"m","mt":150,"ml":150,"mr":150,"mb":150})", 1, 0, 500000},
        PageCase{"margins_object_wins", R"({"n":"m","mt":1,"margins":{"top":9}})", 1, 9, 500000},
        PageCase{"generation_invalid", R"({"n":"g","generation":{"maxRows":0}})", 1, 0, 500000},
        PageCase{"generation_valid", R"({"n":"g","generation":{"maxRows":"1000"}})", 1, 0, 1000}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
