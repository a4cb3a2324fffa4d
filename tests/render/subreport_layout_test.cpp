// A report with a subreport bound to its rows, both reading a real SQLite
// file: how often the subreport is generated, how tall it makes the parent's
// bands, where its first page is drawn, and what a failing, self-naming,
// slow or cancelled subreport does to the parent's layout.
//
// Parent: six orders of customers 1, 1, 2, 1, 3, 2 (three distinct), one
// Details section 30 high with the subreport element at (100, 5), 150 x 10.
// Subreport "Lines": a Details section 20 high holding a green box 100 x 18
// per line; customer 1 has two lines, 2 three and 3 one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/debug_log.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "render/layout_heartbeat.h"
#include "render/subreport_preparation.h"
#include "run_support/generation_control.h"
#include "support/drawing_canvas.h"
#include "support/report_fixture.h"

namespace {

using rendertest::Canvas;
using rendertest::InkInside;
using rendertest::PixelAt;
using rendertest::Rgb;

constexpr std::int32_t kPrintable = 1000;
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kWhite{255, 255, 255};

QuorvelSection* AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  auto* section = new QuorvelSection(name, height, 0, kind, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  return section;
}

DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const wxString& name, int x, int y, int w, int h) {
  auto* shape = new DragShape(kind, name, "", section);
  shape->x = x;
  shape->y = y;
  shape->width = w;
  shape->height = h;
  section->shapes.push_back(shape);
  return shape;
}

// A subreport named name whose Details section holds a green box per row,
// and a subreport element naming it on the given section.
Quorvel* AddSubreport(Quorvel& owner, QuorvelSection* on, const wxString& name, DragShape** element = nullptr) {
  auto* sub = new Quorvel(name);
  sub->isSubreport = true;
  QuorvelSection* details = AddSection(*sub, "Details", SectionKind::Details, 20);
  DragShape* box = AddShape(details, ShapeKind::Frame, "box", 0, 0, 100, 18);
  box->backgroundColor = wxColour(0, 255, 0);
  box->borderWidth = 0;
  owner.subReports.push_back(sub);
  DragShape* shape = AddShape(on, ShapeKind::SubReport, name, 100, 5, 150, 10);
  if (element) *element = shape;
  return sub;
}

class SubreportLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting(wxString::FromUTF8(folder_.Path()));
    std::string error;
    ASSERT_TRUE(CreateSqliteDatabase(database_,
                                     "CREATE TABLE orders(id INTEGER, customer INTEGER);"
                                     "INSERT INTO orders VALUES (1, 1), (2, 1), (3, 2), (4, 1), (5, 3), (6, 2);"
                                     "CREATE TABLE lines(customer_id INTEGER, item TEXT);"
                                     "INSERT INTO lines VALUES (1, 'a'), (1, 'b'), (2, 'c'), (2, 'd'), (2, 'e'),"
                                     " (3, 'f');",
                                     &error))
        << error;
    parent_.SetConnectionString(SqliteConnectionString(database_));
    parent_.sql = "SELECT id AS \"orders.id\", customer AS \"orders.customer\" FROM orders ORDER BY id";
    parent_.variables->Add("Cust", "return {$orders.customer}");
    details_ = AddSection(parent_, "Details", SectionKind::Details, 30);
    lines_ = AddSubreport(parent_, details_, "Lines", &element_);
    lines_->SetConnectionString(SqliteConnectionString(database_));
    lines_->sql = "SELECT item AS \"lines.item\" FROM lines";
    lines_->parameters->Add("customer", "{@@Cust}", "customer_id");
  }
  void TearDown() override {
    SetDebugLogEnabled(false);
    SetDebugLogFolderForTesting(wxString());
  }

  std::int32_t Prepare() {
    std::int32_t pages = 0, footer = 0, header = 0;
    return parent_.PreparePrinting(kPrintable, &pages, &footer, &header, false);
  }
  wxImage RenderFirstPage() {
    Canvas canvas(400, kPrintable);
    parent_.RenderPage(canvas.dc(), 1, 1, 0, 0);
    return canvas.Image();
  }
  std::vector<std::int32_t> BandHeights() const {
    std::vector<std::int32_t> heights;
    for (const LayoutPage& page : parent_.layoutPages)
      for (const LayoutBand& band : page.bands) heights.push_back(band.height);
    return heights;
  }
  std::string LogText() const {
    std::ifstream in(folder_.File("Quorvels_debug.log"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempFolder folder_;
  std::string database_ = folder_.File("orders.db");
  Quorvel parent_{"Orders"};
  QuorvelSection* details_ = nullptr;
  Quorvel* lines_ = nullptr;
  DragShape* element_ = nullptr;
};

TEST_F(SubreportLayout, GeneratedOncePerDistinctBindingAndGrowsTheBands) {
  element_->canGrow = true;
  SetDebugLogEnabled(true);
  const std::uint64_t revision = lines_->dataRevision;
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  EXPECT_EQ(lines_->dataRevision - revision, 3u);  // customers 1, 2 and 3
  EXPECT_EQ(parent_.preparedSubreports.size(), 3u);
  EXPECT_EQ(parent_.subreportsByElementRow.size(), 6u);
  // Rows of the same customer share one entry, wherever they stand.
  EXPECT_EQ(parent_.subreportsByElementRow.at({element_, 0}), parent_.subreportsByElementRow.at({element_, 3}));
  EXPECT_EQ(parent_.subreportsByElementRow.at({element_, 2}), parent_.subreportsByElementRow.at({element_, 5}));
  EXPECT_NE(parent_.subreportsByElementRow.at({element_, 0}), parent_.subreportsByElementRow.at({element_, 2}));
  // Element at y 5 grown to 20 per line, in a section 30 high: 45, 45, 65,
  // 45, 30, 65.
  EXPECT_EQ(BandHeights(), (std::vector<std::int32_t>{45, 45, 65, 45, 30, 65}));
  // Entries are charged width x height x 4: 150 x (40 + 60 + 20) x 4.
  EXPECT_EQ(parent_.subreportCacheBytes, 72000u);
  EXPECT_NE(LogText().find("[SubreportCache] builds=3 hits=3 bytes=72000"), std::string::npos) << LogText();
  // The subreport's parameter holds the last binding.
  EXPECT_EQ(lines_->parameters->GetCurrentValue(0), "2");
}

TEST_F(SubreportLayout, FirstPageIsDrawnAtTheElementsPlace) {
  element_->canGrow = true;
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  const wxImage page = RenderFirstPage();
  // Row 0 (two lines) at y 0: boxes at y 5..22 and 25..42 from x 100.
  EXPECT_EQ(PixelAt(page, 150, 14), kGreen);
  EXPECT_EQ(PixelAt(page, 150, 34), kGreen);
  EXPECT_EQ(PixelAt(page, 98, 14), kWhite);
  EXPECT_EQ(PixelAt(page, 150, 24), kWhite);  // between the two lines
  EXPECT_EQ(PixelAt(page, 205, 14), kWhite);  // right of the 100-wide box
  // Row 2 (three lines) starts at 45 + 45 = 90: its third box at 90 + 5 + 40.
  EXPECT_EQ(PixelAt(page, 150, 144), kGreen);
  // Row 4 (one line) at 90 + 65 + 45 = 200: one box, nothing below it.
  EXPECT_EQ(PixelAt(page, 150, 214), kGreen);
  EXPECT_EQ(PixelAt(page, 150, 234), kWhite);
}

TEST_F(SubreportLayout, FixedHeightElementShowsWhatFitsItsBox) {
  element_->height = 30;  // one 20-unit line fits, the second does not
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  EXPECT_EQ(BandHeights(), (std::vector<std::int32_t>(6, 35)));
  const wxImage page = RenderFirstPage();
  EXPECT_EQ(PixelAt(page, 150, 14), kGreen);
  EXPECT_EQ(PixelAt(page, 150, 30), kWhite);  // the second line is on a later page
}

// Geometry at the ends of the 32-bit range, as a report file may hold it:
// two report headers of the largest height (the second starts where the
// first ends, at the largest position), a vertical line of the largest
// width and an element far above its band. The first page is recorded and
// replayed in the element's box without any sum wrapping.
TEST_F(SubreportLayout, ExtremeGeometryIsRecordedAndReplayedInItsBox) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  QuorvelSection* first = AddSection(*lines_, "RH1", SectionKind::ReportHeader, kMax);
  DragShape* box = AddShape(first, ShapeKind::Frame, "top", 0, 0, 100, 18);
  box->backgroundColor = wxColour(0, 255, 0);
  box->borderWidth = 0;
  DragShape* line = AddShape(first, ShapeKind::Line, "wide", 120, 0, kMax, 18);
  line->value = "Vertical";
  QuorvelSection* second = AddSection(*lines_, "RH2", SectionKind::ReportHeader, kMax);
  DragShape* far = AddShape(second, ShapeKind::Line, "far", 0, -2000000000, 100, -2000000000);
  far->extendBottom = true;
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  EXPECT_EQ(BandHeights(), (std::vector<std::int32_t>(6, 30)));
  const wxImage page = RenderFirstPage();
  EXPECT_EQ(PixelAt(page, 150, 14), kGreen);
  EXPECT_EQ(PixelAt(page, 98, 14), kWhite);  // nothing left of the element's box
  EXPECT_EQ(InkInside(page, wxRect(252, 0, 148, 400)), 0);  // nor right of it
}

TEST_F(SubreportLayout, ParentParameterIsBoundForEveryRow) {
  parent_.parameters->Add("Who", "3", "");
  lines_->parameters->SetCurrentValue(0, "");
  lines_->parameters->values[0] = "{??Who}";
  lines_->parameters->currentValues[0] = "{??Who}";
  element_->canGrow = true;
  const std::uint64_t revision = lines_->dataRevision;
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  EXPECT_EQ(lines_->dataRevision - revision, 1u);
  EXPECT_EQ(parent_.preparedSubreports.size(), 1u);
  EXPECT_EQ(BandHeights(), (std::vector<std::int32_t>(6, 30)));  // customer 3: one line, 5 + 20
  EXPECT_EQ(lines_->parameters->GetCurrentValue(0), "3");
}

TEST(SubreportBinding, OnlyWholePlaceholdersAreBound) {
  Quorvel parent("Parent");
  parent.parameters->Add("CustomerId", "0", "");
  parent.parameters->SetCurrentValue(0, "42");
  parent.variables->Add("Total", "return 7");
  Quorvel sub("Sub");
  sub.parameters->Add("a", "{??CustomerId}", "");
  sub.parameters->Add("b", "id={??CustomerId}", "");
  sub.parameters->Add("c", "{@@Total}", "");  // no prepared column: the formula
  sub.parameters->Add("d", "{??Nobody}", "");
  const wxString key = BindSubreportParameters(parent, sub, 0);
  EXPECT_EQ(sub.parameters->GetCurrentValue(0), "42");
  EXPECT_EQ(sub.parameters->GetCurrentValue(1), "id={??CustomerId}");
  EXPECT_EQ(sub.parameters->GetCurrentValue(2), "return 7");
  EXPECT_EQ(sub.parameters->GetCurrentValue(3), "{??Nobody}");
  EXPECT_EQ(key.utf8_string(),
            "1:4"
            "1:a14:{??CustomerId}2:42"
            "1:b17:id={??CustomerId}17:id={??CustomerId}"
            "1:c9:{@@Total}8:return 7"
            "1:d10:{??Nobody}10:{??Nobody}");
}

TEST_F(SubreportLayout, FailingSubreportDrawsItsMessageInItsElement) {
  lines_->sql = "SELECT item FROM missing_table";
  element_->height = 60;
  element_->canGrow = true;
  DragShape* label = AddShape(details_, ShapeKind::Frame, "mark", 10, 5, 50, 20);
  label->backgroundColor = wxColour(0, 0, 255);
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  const auto entry = parent_.subreportsByElementRow.at({element_, 0});
  EXPECT_TRUE(entry->failure.StartsWith("Lines: ")) << entry->failure;
  EXPECT_NE(entry->failure.Find("missing_table"), wxNOT_FOUND) << entry->failure;
  // Failing rows of one binding share the message entry: three builds.
  EXPECT_EQ(parent_.preparedSubreports.size(), 3u);
  const wxImage page = RenderFirstPage();
  EXPECT_EQ(PixelAt(page, 30, 15), (Rgb{0, 0, 255}));       // the rest of the band is drawn
  EXPECT_GT(InkInside(page, wxRect(100, 5, 150, 60)), 20);  // the message
  EXPECT_EQ(InkInside(page, wxRect(252, 0, 148, 400)), 0);  // and nothing beside its box
}

TEST_F(SubreportLayout, SubreportNeverGetsMoreRowsThanItsParentAllows) {
  GenerationSettings settings = parent_.GetGenerationSettings();
  settings.maxRows = 6;
  wxString error;
  ASSERT_TRUE(parent_.SetGenerationSettings(settings, &error)) << error;
  lines_->sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50)"
                " SELECT x AS \"lines.item\", 1 AS customer_id FROM c";
  lines_->parameters->values[0] = "";
  lines_->parameters->currentValues[0] = "";
  lines_->parameters->filters[0] = "";
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  const auto entry = parent_.subreportsByElementRow.at({element_, 0});
  EXPECT_TRUE(entry->failure.StartsWith("Lines: ")) << entry->failure;
  EXPECT_EQ(lines_->GetGenerationSettings().maxRows, 500000u);  // its own settings are kept
}

TEST_F(SubreportLayout, SubreportNamingItselfIsRefused) {
  // Lines holds itself and names itself on its own Details section.
  lines_->subReports.push_back(lines_);
  AddShape(lines_->sections[0], ShapeKind::SubReport, "Lines", 0, 0, 80, 18);
  element_->canGrow = true;
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  bool refused = false;
  for (const auto& [key, entry] : lines_->subreportsByElementRow)
    refused = refused || entry->failure.Contains("includes itself");
  lines_->subReports.clear();
  EXPECT_TRUE(refused);
}

TEST_F(SubreportLayout, SubreportsNamingEachOtherAreRefused) {
  // Lines -> Inner -> Lines.
  Quorvel* inner = AddSubreport(*lines_, lines_->sections[0], "Inner");
  inner->SetConnectionString(SqliteConnectionString(database_));
  inner->sql = "SELECT 1 AS \"one.one\"";
  inner->subReports.push_back(lines_);
  AddShape(inner->sections[0], ShapeKind::SubReport, "Lines", 0, 0, 80, 18);
  element_->canGrow = true;
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  bool refused = false;
  for (const auto& [key, entry] : inner->subreportsByElementRow)
    refused = refused || entry->failure.Contains("'Lines' includes itself");
  inner->subReports.clear();
  EXPECT_TRUE(refused);
}

// Every binding gets rows lines of 20 units, whatever it binds.
std::string LinesSql(int rows) {
  return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(rows) +
         ") SELECT x AS \"lines.item\" FROM c";
}

TEST_F(SubreportLayout, FixedElementIsChargedItsOwnBox) {
  element_->width = 100;
  element_->height = 50;
  lines_->parameters->filters[0] = "";
  parent_.variables->formulas[0] = "return 1";  // one binding for all rows
  parent_.variables->currentFormulas[0] = "return 1";
  ASSERT_GE(Prepare(), 0) << parent_.lastError;
  EXPECT_EQ(parent_.preparedSubreports.size(), 1u);
  EXPECT_EQ(parent_.subreportCacheBytes, 20000u);  // 100 x 50 x 4
}

TEST_F(SubreportLayout, GrowingEntryAbove64MiBFailsTheLayout) {
  // 1,000 units wide and 1,000 lines (20,000 units): 80,000,000 bytes.
  element_->width = 1000;
  element_->canGrow = true;
  lines_->sql = LinesSql(1000);
  lines_->parameters->filters[0] = "";
  EXPECT_EQ(Prepare(), -1);
  EXPECT_EQ(parent_.lastError, "Subreport 'Lines' bitmap exceeds the 64 MiB limit.");
  EXPECT_TRUE(parent_.layoutPages.empty());
  EXPECT_TRUE(parent_.preparedSubreports.empty());
}

TEST_F(SubreportLayout, EntriesOfOneLayoutStayUnder256MiB) {
  // 800 lines each: 1,000 x 16,000 x 4 = 64,000,000 bytes an entry; every
  // order binds its own id, and the fifth entry passes 268,435,456.
  element_->width = 1000;
  element_->canGrow = true;
  lines_->sql = LinesSql(800);
  lines_->parameters->filters[0] = "";
  parent_.variables->formulas[0] = "return {$orders.id}";
  parent_.variables->currentFormulas[0] = "return {$orders.id}";
  EXPECT_EQ(Prepare(), -1);
  EXPECT_EQ(parent_.lastError, "Subreport bitmap cache exceeds the 256 MiB limit.");
}

// Long enough that only a stop can end it in a test's time.
constexpr const char* kEndlessSql =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000000000)"
    " SELECT count(*) AS \"lines.item\" FROM c";

// The parent's time-out ends its layout with the time-out's message, not as
// a cancel.
TEST_F(SubreportLayout, SlowSubreportStopsAtTheParentsTimeLimit) {
  GenerationSettings settings = parent_.GetGenerationSettings();
  settings.timeoutSeconds = 1;
  wxString error;
  ASSERT_TRUE(parent_.SetGenerationSettings(settings, &error)) << error;
  GenerationSettings own = lines_->GetGenerationSettings();
  own.timeoutSeconds = 0;  // it would run without end on its own
  ASSERT_TRUE(lines_->SetGenerationSettings(own, &error)) << error;
  lines_->sql = kEndlessSql;
  lines_->parameters->filters[0] = "";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Prepare(), -1);
  EXPECT_EQ(parent_.lastError, "Report generation timed out.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_TRUE(parent_.layoutPages.empty());
}

// A subreport that takes a while to read, bound to a different value on every
// row: the layout's heartbeat comes between two of them, however few beats
// their own layouts have, and its No stops the layout before the next one is
// read.
TEST_F(SubreportLayout, TheHeartbeatComesBetweenSlowSubreports) {
  parent_.variables->currentFormulas[0] = "return {$orders.id}";
  // Well over the heartbeat's interval of some tens of milliseconds, and
  // well under a second, each time it is read.
  lines_->sql =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000)"
      " SELECT count(*) AS \"lines.item\" FROM c";
  lines_->parameters->filters[0] = "";
  const std::uint64_t revision = lines_->dataRevision;
  std::int32_t result = 0;
  {
    LayoutHeartbeatScope heartbeat([&] { return lines_->dataRevision == revision; });
    result = Prepare();
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(parent_.lastError, "Layout was cancelled.");
  EXPECT_EQ(lines_->dataRevision - revision, 1u) << "subreports read after the first one, of six";
}

TEST_F(SubreportLayout, CancellingTheRunStopsTheSubreportsGeneration) {
  lines_->sql = kEndlessSql;
  lines_->parameters->filters[0] = "";
  auto control = std::make_shared<QuorvelGenerationControl>();
  ASSERT_TRUE(control->Begin());
  std::atomic<bool> done{false};
  // Cancels once the subreport's own run has started: the layout's control
  // then has a live follower.
  std::thread canceller([&] {
    while (!done.load()) {
      std::shared_ptr<QuorvelGenerationControl> layout;
      {
        std::lock_guard<std::mutex> lock(control->mutex);
        for (const auto& weak : control->followers)
          if ((layout = weak.lock())) break;
      }
      bool started = false;
      if (layout) {
        std::lock_guard<std::mutex> lock(layout->mutex);
        for (const auto& weak : layout->followers) started = started || !weak.expired();
      }
      if (started) {
        control->RequestCancel(CancelReason::Cancelled);
        return;
      }
      std::this_thread::yield();
    }
  });
  std::int32_t result = 0;
  {
    CurrentGenerationScope current(control.get());
    result = Prepare();
  }
  done = true;
  canceller.join();
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(control->IsCancelled());
  EXPECT_EQ(parent_.lastError, "Layout was cancelled.");
}

}  // namespace
