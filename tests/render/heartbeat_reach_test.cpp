// The heartbeat is tied to the work that costs, so that no loop above it
// outruns it: a layout whose one loop measures long words, or measures a
// long line of tabbed words whole again and again while it cuts the line
// short, and a formula of a condition that runs to its limit, in a layout
// and in a page drawn. Each calls its heartbeat with gaps of processor time
// well below what one of those loops or formulas takes, and ends soon after
// the heartbeat said stop. Bounded by processor time, so that a busy machine
// only makes the calls come sooner in it; each case runs in a child that
// its processor time ends, should the work not stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include <wx/font.h>

#include "engine/formula_sandbox.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "render/layout_heartbeat.h"
#include "render/page_drawing_control.h"
#include "render/text_label.h"
#include "run_support/generation_control.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/drawing_canvas.h"
#include "support/processor_time.h"
#include "support/report_fixture.h"

namespace {

using testsupport::ProcessorSeconds;

// Far above the heartbeat's interval, far below what one of the loops here
// takes. A formula that compares texts of 4 MiB has the bound of such work.
constexpr double kBeatBound = 0.2 * testsupport::kProcessorTimeScale;
// The heartbeat says stop once the work has taken this much, a few calls in.
constexpr double kStopAfter = 0.3;

// A heartbeat that notes the longest stretch of processor time without a
// call, from the start of the work to the stop it says once kStopAfter has
// passed, and whether a generation was current in it.
class Beats {
 public:
  Beats() : start_(ProcessorSeconds()), last_(start_) {}

  bool Call() {
    const double now = ProcessorSeconds();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    generationSeen_ = generationSeen_ || CurrentGeneration() != nullptr;
    if (stopAt_ < 0 && now - start_ >= kStopAfter) stopAt_ = now;
    return stopAt_ < 0;
  }

  // What the child hands back once the work has returned: the longest gap
  // and the time from the stop to the end in whole milliseconds, and
  // whether a generation was seen.
  std::string Note() const {
    const double end = ProcessorSeconds();
    const double longest = stopAt_ < 0 ? std::max(longest_, end - last_) : longest_;
    const double afterStop = stopAt_ < 0 ? -1 : end - stopAt_;
    return std::to_string(static_cast<long>(longest * 1000)) + " " +
           std::to_string(static_cast<long>(afterStop * 1000)) + " " + (generationSeen_ ? "generation" : "none");
  }

 private:
  double start_;
  double last_;
  double longest_ = 0;
  double stopAt_ = -1;
  bool generationSeen_ = false;
};

struct Ending {
  long longestMs = -1;
  long afterStopMs = -1;
  std::string generation;
  std::string rest;  // what the work said of its end
};

Ending RunBounded(const std::function<std::string()>& work) {
  const testsupport::ChildOutcome outcome = testsupport::RunInChildWithin(30, work);
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.exitCode, 0) << "the child went on past its processor time";
  Ending ending;
  std::istringstream read(outcome.output);
  read >> ending.longestMs >> ending.afterStopMs >> ending.generation;
  std::getline(read >> std::ws, ending.rest);
  return ending;
}

void ExpectBeatsAndAStopHeard(const Ending& ending, double bound = kBeatBound) {
  EXPECT_GE(ending.longestMs, 0);
  EXPECT_LT(ending.longestMs, bound * 1000) << "the longest time without a heartbeat";
  EXPECT_GE(ending.afterStopMs, 0) << "the heartbeat never said stop";
  EXPECT_LT(ending.afterStopMs, bound * 1000) << "the time from the stop to the work's end";
}

// The formula state keeps the blocks a run frees for the next runs: run
// once in the child, the formulas then measured take no fresh memory, whose
// page faults (copies of the parent's pages, in a child) cost tens of
// milliseconds inside one instruction on some machines.
void WarmTheFormulaState() {
  bool ok = false;
  EvaluateLuaFormula(BigTextCondition(), &ok, "warm");
  EXPECT_TRUE(ok);
}

// Likewise the first layout in a child writes to pages it shares with the
// parent (the text engine's caches, the allocator's): a first run, stopped
// at its first heartbeat, copies them before the run that is measured,
// which then starts from a layout cache and an extent cache left empty.
void WarmTheLayout(Quorvel& report) {
  {
    LayoutHeartbeatScope stopAtOnce([] { return false; });
    std::int32_t pages = 0, footer = 0, header = 0;
    report.PreparePrinting(1068, &pages, &footer, &header, false);
  }
  report.InvalidateLayout();
  ClearTextExtentCache();
}

struct LayoutCase {
  const char* what;
  int words;
  const char* word;  // repeated; empty for none
  int letters;       // of each word, when it is one letter repeated
  char between;      // what separates the words
  std::int32_t width;
  bool slowCondition;
  bool numbered = false;  // each word followed by its number, so that no two lines measure alike
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

// The growing label's text.
wxString CaseText(const LayoutCase& c) {
  const wxString word = c.letters > 0 ? wxString(c.letters, 'x') : wxString::FromUTF8(c.word);
  wxString text;
  for (int i = 0; i < c.words; ++i) {
    if (i > 0) text += c.between;
    text += word;
    if (c.numbered) text << i;
  }
  return text;
}

class LayoutReach : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutReach, BeatsWithinTheBoundAndHearsTheStop) {
  const LayoutCase& c = GetParam();
  Quorvel report("reach");
  auto* section = new QuorvelSection("RH", 40, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto* label = new DragShape(ShapeKind::Label, "long", "short", section);
  label->width = c.width;
  label->height = 20;
  label->canGrow = true;
  label->maxLines = 1000000;
  label->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
  section->shapes.push_back(label);
  report.generation.timeoutSeconds = 0;
  {
    // Laid out here first with a short text, so that what the layout needs
    // of the display is set up before the fork: a child must not touch it.
    std::int32_t pages = 0, footer = 0, header = 0;
    ASSERT_GE(report.PreparePrinting(1068, &pages, &footer, &header, false), 0) << report.lastError;
  }
  label->value = CaseText(c);
  if (c.slowCondition) section->visibleWhen = SlowToLimitCondition();
  report.InvalidateLayout();
  const Ending ending = RunBounded([&] {
    ClearTextExtentCache();
    WarmTheFormulaState();
    WarmTheLayout(report);
    Beats beats;
    std::int32_t total = 0;
    {
      LayoutHeartbeatScope heartbeat([&beats] { return beats.Call(); });
      std::int32_t pages = 0, footer = 0, header = 0;
      total = report.PreparePrinting(1068, &pages, &footer, &header, false);
    }
    return beats.Note() + " " + std::to_string(total) + " " + report.lastError.utf8_string();
  });
  ExpectBeatsAndAStopHeard(ending, c.slowCondition ? testsupport::kMemoryWorkBeatBound : kBeatBound);
  EXPECT_EQ(ending.rest, "-1 Layout was cancelled.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutReach,
    ::testing::Values(
        // Each word is measured whole in chunks, a word to a line.
        LayoutCase{"long words", 100, "", 80000, ' ', 1000000, false},
        // Its chunks, a thousand of them, are measured in one loop.
        LayoutCase{"one word of four million letters", 1, "", 4000000, ' ', 100000000, false},
        // One word with line breaks: whether it is wider than the box is
        // measured line by line, chunk by chunk, in one loop.
        LayoutCase{"a word of a thousand lines", 1000, "", 4000, '\n', 100000000, false},
        // The sum of the words leaves room where the line measured whole,
        // its tabs reaching their stops, does not: its end is searched for
        // among its word ends, each step measuring the line whole again.
        LayoutCase{"a long line of tabbed words", 100000, "xxxxxx\tzz", 0, ' ', 100000, false, true},
        LayoutCase{"a condition that runs to its limit", 0, "", 0, ' ', 100, true}),
    testsupport::NameFromWhat());

// A page whose one element's conditional format runs to the formula's
// limit: the drawing's heartbeat is called as the formula runs, with no
// generation current, and its stop ends the formula and the page.
TEST(DrawingReach, AFormulaOfAConditionBeatsAndHearsTheStop) {
  Quorvel report("reach");
  auto* section = new QuorvelSection("RH", 40, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  auto* label = new DragShape(ShapeKind::Label, "slow", "slow", section);
  label->width = 200;
  label->height = 20;
  label->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
  section->shapes.push_back(label);
  report.generation.timeoutSeconds = 0;
  std::int32_t pages = 0, footer = 0, header = 0;
  ASSERT_GE(report.PreparePrinting(1068, &pages, &footer, &header, false), 0) << report.lastError;
  rendertest::Canvas canvas(720, 1068);
  // Drawn here first without the format, so that what drawing needs of the
  // display is set up before the fork.
  report.RenderPage(canvas.dc(), 1, pages, 0, 0);
  label->conditionalFormats.push_back(ConditionalFormat{SlowToLimitCondition(), *wxRED, wxColour(), 1, -1});
  const Ending ending = RunBounded([&] {
    WarmTheFormulaState();
    Beats beats;
    PageDrawingControl drawing(0);
    {
      PageDrawingScope scope(drawing, [&beats] { return beats.Call(); });
      report.RenderPage(canvas.dc(), 1, pages, 0, 0);
    }
    // Before the drawing's end gives the formulas' memory back.
    const std::string note = beats.Note() + " " + (drawing.Stopped() ? "stopped" : "drawn");
    drawing.Finish();
    return note;
  });
  ExpectBeatsAndAStopHeard(ending, testsupport::kMemoryWorkBeatBound);
  EXPECT_EQ(ending.generation, "none");
  EXPECT_EQ(ending.rest, "stopped");
}

}  // namespace
