// Expands the report's sections into bands, one per section and row, and
// paginates them. Every pass is linear in bands and group runs: keep ranges
// are walked by cursors, because the next band to place only moves forward,
// and a block's height is summed when its first band comes up (at most
// twice: a block that does not fit starts the next page).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "run_support/generation_control.h"
#include "model/layout_band_arena.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "render/layout_heartbeat.h"
#include "render/layout_scope.h"
#include "render/section_height_memo.h"

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// No group key changes between two rows.
constexpr std::int32_t kNoChange = std::numeric_limits<std::int32_t>::max();
// Layouts whose bands take less stay on the heap: a subreport measured on
// every row lays out many small reports.
constexpr std::uint64_t kArenaBytes = std::uint64_t{1} << 20;

std::int32_t Clamp32(std::int64_t value) {
  if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
  if (value < 0) return 0;
  return static_cast<std::int32_t>(value);
}

// A band of the band list before it is placed. The list holds one per
// section and row, so it names its section by the memo's number.
struct PendingBand {
  std::int32_t row;
  std::int32_t height;
  std::uint32_t slot;
  std::int8_t kind;
  bool startsGroup;
  bool endsGroup;
};

// Sections measured together for one row (page headers, page footers):
// their total is kept once no row can change it.
struct SectionList {
  std::vector<std::uint32_t> slots;
  bool fixed = false;
  std::int64_t fixedSum = 0;
};

// State of one BuildLayout call.
class LayoutBuilder {
 public:
  LayoutBuilder(Quorvel& report, wxDC* dc, std::int32_t height, bool omitHeaders)
      : report(report), memo(report, dc), H(height), omitHeaders(omitHeaders) {}

  bool Build(std::int32_t* outMaxFooterHeight, std::int32_t* outReportHeaderHeight, std::int32_t* outTotalHeight);

 private:
  // What a band of the section carries besides its row.
  struct Entry {
    QuorvelSection* section;
    std::int32_t kind;
    std::int32_t group;
  };

  std::int32_t GroupCount() const { return report.groups ? static_cast<std::int32_t>(report.groups->GetCount()) : 0; }
  const ReportGroup* GroupRecord(std::int32_t g) const {
    return (g >= 0 && g < GroupCount()) ? report.groups->GetGroup(g) : nullptr;
  }
  // The lowest group up to the innermost active one whose key tells rows
  // row - 1 and row apart (the rule of Quorvel::GroupStartsAt/GroupEndsAt:
  // a run of group j starts at row and ends at row - 1 exactly when this is
  // <= j); kNoChange when none.
  std::int32_t ChangeLevel(std::int32_t row) const {
    for (std::int32_t i = 0; i <= innermost; ++i)
      if (keyed[static_cast<size_t>(i)] &&
          !report.groupKeys.SameKey(static_cast<size_t>(row) - 1, static_cast<size_t>(row), static_cast<size_t>(i)))
        return i;
    return kNoChange;
  }

  std::uint32_t AddEntry(QuorvelSection* section, std::int32_t group) {
    const std::uint32_t slot = memo.Slot(section);
    if (slot == entries.size()) entries.push_back({section, section->kind, group});
    return slot;
  }
  std::int64_t Sum(SectionList& list, std::int32_t row) {
    if (list.fixed) return list.fixedSum;
    std::int64_t sum = 0;
    bool fixed = true;
    for (const std::uint32_t slot : list.slots) {
      sum += memo.Height(slot, row);
      fixed = fixed && memo.Fixed(slot);
    }
    if (fixed) {
      list.fixed = true;
      list.fixedSum = sum;
    }
    return sum;
  }
  void AddBand(std::uint32_t slot, std::int32_t row, bool starts, bool ends) {
    const std::int32_t h = memo.Height(slot, row);
    if (h <= 0) return;
    if (bandCount == bandCapacity) GrowBands();
    new (&bands[bandCount++]) PendingBand{row, h, slot, static_cast<std::int8_t>(entries[slot].kind), starts, ends};
    bandHeights += h;
    if (entries[slot].kind == SectionKind::ReportHeader) reportHeaderHeights += h;
  }
  void GrowBands();
  void CloseRun(std::int32_t g) {
    std::int32_t& start = runStart[static_cast<size_t>(g)];
    const std::int32_t last = static_cast<std::int32_t>(bandCount) - 1;
    if (start >= 0 && last >= start) ranges.push_back({g, start, last});
    start = -1;
  }
  // The row of the first band at or after b with a row, -1 none. Only a
  // report without rows has bands without one.
  std::int32_t NextRow(std::int32_t b) const {
    for (size_t k = static_cast<size_t>(b); k < bandCount; ++k)
      if (bands[k].row >= 0) return bands[k].row;
    return -1;
  }
  void ReserveBands();
  void BuildBands();
  void ReservePages(std::vector<LayoutPage>& pages);
  void Paginate(std::vector<LayoutPage>& pages, std::int64_t& maxFooter, std::int64_t& total);

  Quorvel& report;
  SectionHeightMemo memo;
  const std::int32_t H;
  const bool omitHeaders;

  std::vector<bool> active;  // gets bands, ranges, repeated headers
  std::vector<bool> keyed;   // enabled, not a summary reference: its key changes close inner runs
  std::int32_t innermost = -1;  // the last active group: the group of every Details band
  std::vector<Entry> entries;   // by memo slot
  std::vector<std::uint32_t> reportHeaders, details, reportFooters;
  SectionList pageHeaders, pageFooters;
  std::vector<std::vector<std::uint32_t>> groupHeaders, groupFooters;
  // The band list. A large one lies at the top of a block of the pages'
  // arena, and the pages' bands are written from below it over the bands
  // already placed (a placed band takes twice the room of a listed one),
  // so a first layout touches little more fresh memory than its pages need.
  PendingBand* bands = nullptr;
  size_t bandCount = 0;
  size_t bandCapacity = 0;
  bool bandsInArena = false;
  char* lentBase = nullptr;
  std::vector<PendingBand> heapBands;
  std::shared_ptr<LayoutBandArena> arena;
  std::int64_t bandHeights = 0;
  std::int64_t reportHeaderHeights = 0;
  std::vector<KeepRange> ranges;  // in closing order, so sorted by lastBand
  std::vector<std::int32_t> runStart;
};

// The band and range arrays sized once from the row and run counts: grown
// one band at a time they copy the whole table over and over and leave
// half of it unused.
void LayoutBuilder::ReserveBands() {
  const std::int32_t rows = report.rowCount;
  std::uint64_t listed = reportHeaders.size() + reportFooters.size() +
                            static_cast<std::uint64_t>(std::max(rows, 0)) * details.size();
  std::uint64_t rangeCount = 0;
  if (innermost >= 0 && rows > 0) {
    // Runs of group j: the first row's, and one more where the level is <= j.
    std::vector<std::uint64_t> changes(static_cast<size_t>(innermost) + 1, 0);
    for (std::int32_t i = 1; i < rows; ++i) {
      const std::int32_t level = ChangeLevel(i);
      if (level != kNoChange) ++changes[static_cast<size_t>(level)];
    }
    std::uint64_t runs = 1;
    for (std::int32_t j = 0; j <= innermost; ++j) {
      runs += changes[static_cast<size_t>(j)];
      if (!active[static_cast<size_t>(j)]) continue;
      rangeCount += runs;
      listed += runs * (groupHeaders[static_cast<size_t>(j)].size() + groupFooters[static_cast<size_t>(j)].size());
    }
  }
  ranges.reserve(static_cast<size_t>(rangeCount));
  const std::uint64_t bandCount = listed;

  // Room below the list for the pages: a guess from the designed heights
  // (at a page per printable height, three times over); a report whose
  // pages need more continues them in a block of their own.
  std::int64_t designed = 0;
  for (const std::uint32_t slot : details) designed += std::max(entries[slot].section->height, 0);
  std::uint64_t frames = pageHeaders.slots.size() + pageFooters.slots.size() + 1;
  for (const auto& list : groupHeaders) frames += list.size();
  const std::uint64_t pageGuess =
      static_cast<std::uint64_t>(designed) * static_cast<std::uint64_t>(std::max(rows, 0)) /
          static_cast<std::uint64_t>(H) + 1;
  const std::uint64_t listBytes = bandCount * sizeof(PendingBand);
  const std::uint64_t pageBytes = (bandCount + 3 * pageGuess * frames) * sizeof(LayoutBand);
  if (pageBytes >= kArenaBytes && listBytes + pageBytes < (std::uint64_t{1} << 46)) {
    arena = std::make_shared<LayoutBandArena>(static_cast<size_t>(pageBytes / 8));
    const size_t blockBytes =
        static_cast<size_t>((listBytes + pageBytes + (std::uint64_t{4} << 20)) & ~((std::uint64_t{2} << 20) - 1));
    if (char* block = arena->LendBlock(blockBytes)) {
      lentBase = block;
      bands = reinterpret_cast<PendingBand*>(block + blockBytes - listBytes);
      bandCapacity = static_cast<size_t>(bandCount);
      bandsInArena = true;
      return;
    }
  }
  heapBands.resize(static_cast<size_t>(bandCount));
  bands = heapBands.data();
  bandCapacity = heapBands.size();
}

// Not reached while the count above is right; kept so that a wrong count
// costs memory, not the layout.
void LayoutBuilder::GrowBands() {
  std::vector<PendingBand> grown(std::max<size_t>(16, bandCapacity * 2));
  std::copy(bands, bands + bandCount, grown.begin());
  heapBands = std::move(grown);
  bands = heapBands.data();
  bandCapacity = heapBands.size();
  bandsInArena = false;
}

void LayoutBuilder::BuildBands() {
  const std::int32_t rows = report.rowCount;
  runStart.assign(static_cast<size_t>(GroupCount()), -1);
  ReserveBands();
  const std::int32_t firstRow = rows > 0 ? 0 : -1;
  const std::int32_t lastRow = rows > 0 ? rows - 1 : -1;
  const std::int32_t u = innermost;

  for (const std::uint32_t s : reportHeaders) AddBand(s, firstRow, false, false);
  // The level between row i - 1 and row i; row 0 starts every run.
  std::int32_t level = 0;
  for (std::int32_t i = 0; i < rows; ++i) {
    // Measuring may generate subreports row after row: after a cancel no
    // more are measured, and pagination reports it at its first page.
    LayoutBeat();
    if (IsCurrentGenerationCancelled() || !report.layoutError.empty()) return;
    const std::int32_t next = u >= 0 && i + 1 < rows ? ChangeLevel(i + 1) : kNoChange;
    if (level <= u) {
      if (i > 0) {
        for (std::int32_t j = u; j >= level; --j) {
          if (!active[static_cast<size_t>(j)]) continue;
          for (const std::uint32_t s : groupFooters[static_cast<size_t>(j)]) AddBand(s, i - 1, false, true);
          CloseRun(j);
        }
      }
      for (std::int32_t j = level; j <= u; ++j) {
        if (!active[static_cast<size_t>(j)]) continue;
        runStart[static_cast<size_t>(j)] = static_cast<std::int32_t>(bandCount);
        for (const std::uint32_t s : groupHeaders[static_cast<size_t>(j)]) AddBand(s, i, true, false);
      }
    }
    const bool starts = u >= 0 && level <= u;
    const bool ends = u >= 0 && (i == rows - 1 || next <= u);
    for (const std::uint32_t s : details) AddBand(s, i, starts, ends);
    level = next;
  }
  if (rows > 0) {
    for (std::int32_t j = u; j >= 0; --j) {
      if (!active[static_cast<size_t>(j)] || runStart[static_cast<size_t>(j)] < 0) continue;
      for (const std::uint32_t s : groupFooters[static_cast<size_t>(j)]) AddBand(s, lastRow, false, true);
      CloseRun(j);
    }
  }
  for (const std::uint32_t s : reportFooters) AddBand(s, lastRow, false, false);
}

// The page list, and where the pages' bands start: so far below the end
// of the band list as they are expected to need, so that they end where it
// ends. Too low a guess moves the last pages into a block of their own.
void LayoutBuilder::ReservePages(std::vector<LayoutPage>& pages) {
  std::int64_t frame = 0;
  std::uint64_t extras = pageHeaders.slots.size() + pageFooters.slots.size();
  for (const SectionList* list : {&pageHeaders, &pageFooters})
    for (const std::uint32_t slot : list->slots) frame += std::max(entries[slot].section->height, 0);
  for (std::int32_t j = 0; j <= innermost; ++j) {
    const ReportGroup* record = GroupRecord(j);
    if (record && record->repeatHeader && active[static_cast<size_t>(j)])
      extras += groupHeaders[static_cast<size_t>(j)].size();
  }
  const std::int64_t room = std::max<std::int64_t>(H - frame, 1);
  std::uint64_t pageCount = static_cast<std::uint64_t>(bandHeights / room) + 1;
  pageCount = std::min<std::uint64_t>(pageCount + pageCount / 8 + 1, bandCount + 1);
  pages.reserve(static_cast<size_t>(pageCount));
  if (!bandsInArena) return;
  const std::uint64_t bytes = (bandCount + pageCount * extras) * sizeof(LayoutBand);
  char* end = reinterpret_cast<char*>(bands + bandCount);
  arena->StartTakesAt(end - std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(end - lentBase)));
}

void LayoutBuilder::Paginate(std::vector<LayoutPage>& pages, std::int64_t& maxFooter, std::int64_t& total) {
  const std::int32_t n = static_cast<std::int32_t>(bandCount);
  const std::int32_t groupCount = GroupCount();
  auto kindAt = [&](std::int32_t k) { return bands[static_cast<size_t>(k)].kind; };

  // Bands from footerTail on are all ReportFooter bands.
  std::int32_t footerTail = n;
  while (footerTail > 0 && kindAt(footerTail - 1) == SectionKind::ReportFooter) --footerTail;

  std::vector<std::int32_t> byFirst(ranges.size());
  for (size_t k = 0; k < ranges.size(); ++k) byFirst[k] = static_cast<std::int32_t>(k);
  std::stable_sort(byFirst.begin(), byFirst.end(),
                   [&](std::int32_t a, std::int32_t c) { return ranges[static_cast<size_t>(a)].firstBand < ranges[static_cast<size_t>(c)].firstBand; });
  size_t firstCursor = 0, lastCursor = 0;
  // Per group, its ranges in run order, with a cursor for the repeated headers.
  std::vector<std::vector<std::int32_t>> groupRanges(static_cast<size_t>(groupCount));
  for (size_t k = 0; k < ranges.size(); ++k)
    groupRanges[static_cast<size_t>(ranges[k].group)].push_back(static_cast<std::int32_t>(k));
  std::vector<size_t> groupCursor(static_cast<size_t>(groupCount), 0);

  ReservePages(pages);
  const LayoutBandAllocator<LayoutBand> allocator(arena);
  // A page's bands are gathered here and then copied once into the page,
  // which so takes exactly the memory it needs.
  std::vector<LayoutBand> placed;
  placed.reserve(64);

  auto place = [&](const PendingBand& band, std::int64_t& y) {
    const Entry& entry = entries[band.slot];
    LayoutBand out;
    out.section = entry.section;
    out.row = band.row;
    out.y = Clamp32(y);
    out.height = band.height;
    out.group = entry.group;
    out.startsGroup = band.startsGroup;
    out.endsGroup = band.endsGroup;
    placed.push_back(out);
    y += band.height;
  };
  auto addSections = [&](const std::vector<std::uint32_t>& list, std::int32_t row, bool repeated, std::int64_t& y) {
    for (const std::uint32_t slot : list) {
      const std::int32_t h = memo.Height(slot, row);
      if (h <= 0) continue;
      const Entry& entry = entries[slot];
      LayoutBand out;
      out.section = entry.section;
      out.row = row;
      out.y = Clamp32(y);
      out.height = h;
      out.group = entry.group;
      out.repeatedHeader = repeated;
      placed.push_back(out);
      y += h;
    }
  };

  std::int32_t b = 0;
  while (b < n || (n == 0 && pages.empty())) {
    LayoutBeat();
    if (IsCurrentGenerationCancelled()) {
      report.layoutError = LayoutStopText();
      return;
    }
    const bool firstPage = pages.empty();
    placed.clear();
    std::int32_t pageFirstRow = -1, pageLastRow = -1;
    const std::int32_t pageRow = NextRow(b);
    std::int64_t y = 0;
    bool hasContent = false;

    if (firstPage) {
      while (b < n && kindAt(b) == SectionKind::ReportHeader) {
        place(bands[static_cast<size_t>(b)], y);
        hasContent = true;
        ++b;
      }
    }
    if (firstPage || b < footerTail) addSections(pageHeaders.slots, pageRow, false, y);
    if (b > 0 && b < n) {
      for (std::int32_t j = 0; j < groupCount; ++j) {
        const ReportGroup* record = GroupRecord(j);
        if (!record || !record->repeatHeader || !active[static_cast<size_t>(j)]) continue;
        const auto& list = groupRanges[static_cast<size_t>(j)];
        size_t& cursor = groupCursor[static_cast<size_t>(j)];
        while (cursor < list.size() && ranges[static_cast<size_t>(list[cursor])].lastBand < b) ++cursor;
        if (cursor < list.size() && ranges[static_cast<size_t>(list[cursor])].firstBand < b)
          addSections(groupHeaders[static_cast<size_t>(j)], pageRow, true, y);
      }
    }

    while (b < n) {
      const PendingBand& B = bands[static_cast<size_t>(b)];
      std::int32_t blockEnd = b;
      bool breakBefore = false;
      while (firstCursor < byFirst.size() && ranges[static_cast<size_t>(byFirst[firstCursor])].firstBand < b) ++firstCursor;
      for (size_t k = firstCursor; k < byFirst.size() && ranges[static_cast<size_t>(byFirst[k])].firstBand == b; ++k) {
        const KeepRange& r = ranges[static_cast<size_t>(byFirst[k])];
        const ReportGroup* record = GroupRecord(r.group);
        if (!record) continue;
        if (record->pageBreakBefore) breakBefore = true;
        if (record->keepTogether) blockEnd = std::max(blockEnd, r.lastBand);
      }
      if (breakBefore && hasContent) break;

      if (B.kind == SectionKind::GroupHeader) {
        std::int32_t scanEnd = b;
        std::int32_t k = b + 1;
        while (k < n && bands[static_cast<size_t>(k)].row == B.row) {
          scanEnd = k;
          if (kindAt(k) == SectionKind::Details) {
            ++k;
            while (k < n && bands[static_cast<size_t>(k)].row == B.row && kindAt(k) == SectionKind::Details)
              scanEnd = k++;
            break;
          }
          ++k;
        }
        blockEnd = std::max(blockEnd, scanEnd);
        const ReportGroup* record = GroupRecord(entries[B.slot].group);
        if (record && record->orphanRows > 1) {
          // Counting stops at orphanRows, so a long keep range costs nothing here.
          std::int32_t count = 0;
          for (std::int32_t m = b; m <= blockEnd && count < record->orphanRows; ++m)
            if (kindAt(m) == SectionKind::Details) ++count;
          while (count < record->orphanRows && blockEnd + 1 < n && kindAt(blockEnd + 1) == SectionKind::Details) {
            ++blockEnd;
            ++count;
          }
        }
      }
      if (B.kind == SectionKind::Details &&
          !(b > 0 && kindAt(b - 1) == SectionKind::Details && bands[static_cast<size_t>(b) - 1].row == B.row)) {
        std::int32_t runEnd = b;
        while (runEnd + 1 < n && bands[static_cast<size_t>(runEnd) + 1].row == B.row &&
               (kindAt(runEnd + 1) == SectionKind::Details || kindAt(runEnd + 1) == SectionKind::GroupFooter))
          ++runEnd;
        blockEnd = std::max(blockEnd, runEnd);
      }

      std::int64_t blockHeight = 0;
      std::int32_t lastDetail = -1;
      for (std::int32_t k = b; k <= blockEnd; ++k) {
        blockHeight += bands[static_cast<size_t>(k)].height;
        if (kindAt(k) == SectionKind::Details) lastDetail = k;
      }
      const std::int32_t blockRow = lastDetail >= 0 ? bands[static_cast<size_t>(lastDetail)].row : pageLastRow;
      const std::int64_t F = Sum(pageFooters, blockRow >= 0 ? blockRow : pageRow);
      const std::int64_t P = Sum(pageHeaders, B.row >= 0 ? B.row : pageRow);
      if (hasContent && P + F + blockHeight <= H && y + blockHeight + F > H) break;

      std::int32_t r2 = B.kind == SectionKind::Details ? B.row : pageLastRow;
      if (r2 < 0) r2 = pageRow;
      const std::int64_t F2 = Sum(pageFooters, r2);
      if (hasContent && y + B.height + F2 > H) break;

      place(B, y);
      hasContent = true;
      if (B.kind == SectionKind::Details) {
        if (pageFirstRow < 0) pageFirstRow = B.row;
        pageLastRow = B.row;
      }

      bool breakAfter = false;
      while (lastCursor < ranges.size() && ranges[lastCursor].lastBand < b) ++lastCursor;
      for (size_t k = lastCursor; k < ranges.size() && ranges[k].lastBand == b; ++k) {
        const ReportGroup* record = GroupRecord(ranges[k].group);
        if (record && record->pageBreakAfter) breakAfter = true;
      }
      ++b;
      if (breakAfter && b < n) break;
    }

    const std::int32_t footerRow = pageLastRow >= 0 ? pageLastRow : pageRow;
    const std::int64_t F = Sum(pageFooters, footerRow);
    maxFooter = std::max(maxFooter, F);
    std::int64_t fy = H - F;
    const std::int64_t contentY = y;
    addSections(pageFooters.slots, footerRow, false, fy);
    total += contentY + F;
    // The page's bands may cover the listed bands up to the one before b,
    // which the next block test still reads.
    if (bandsInArena) arena->SetLimit(reinterpret_cast<const char*>(bands + std::max(b - 1, 0)));
    LayoutPage page{LayoutBandVector(placed.begin(), placed.end(), allocator)};
    page.firstRow = pageFirstRow;
    page.lastRow = pageLastRow;
    page.contentHeight = Clamp32(contentY);
    page.footerHeight = Clamp32(F);
    pages.push_back(std::move(page));
  }
  // The band list is not read again: its memory goes back with the seal.
  if (arena) arena->Seal();
  bands = nullptr;
  bandCount = 0;
}

bool LayoutBuilder::Build(std::int32_t* outMaxFooterHeight, std::int32_t* outReportHeaderHeight,
                          std::int32_t* outTotalHeight) {
  report.layoutError.clear();
  const std::int32_t groupCount = GroupCount();
  active.assign(static_cast<size_t>(groupCount), false);
  keyed.assign(static_cast<size_t>(groupCount), false);
  for (std::int32_t g = 0; g < groupCount; ++g) {
    const ReportGroup* record = GroupRecord(g);
    if (!record || !record->enabled || report.IsSummaryReference(record->expression)) continue;
    keyed[static_cast<size_t>(g)] = true;
    active[static_cast<size_t>(g)] = !record->expression.empty();
    if (active[static_cast<size_t>(g)]) innermost = g;
  }

  groupHeaders.assign(static_cast<size_t>(groupCount), {});
  groupFooters.assign(static_cast<size_t>(groupCount), {});
  for (QuorvelSection* s : report.sections) {
    if (!s) continue;
    switch (s->kind) {
      case SectionKind::ReportHeader: reportHeaders.push_back(AddEntry(s, -1)); break;
      case SectionKind::PageHeader: if (!omitHeaders) pageHeaders.slots.push_back(AddEntry(s, -1)); break;
      case SectionKind::Details: details.push_back(AddEntry(s, innermost)); break;
      case SectionKind::ReportFooter: reportFooters.push_back(AddEntry(s, -1)); break;
      case SectionKind::PageFooter: if (!omitHeaders) pageFooters.slots.push_back(AddEntry(s, -1)); break;
      case SectionKind::GroupHeader:
      case SectionKind::GroupFooter: {
        if (s->groupId.empty() || !report.groups) break;
        int g = report.groups->IndexOfId(s->groupId);
        if (g < 0) g = report.groups->IndexOfName(s->groupId);
        if (g < 0 || g >= groupCount || !active[static_cast<size_t>(g)]) break;
        auto& lists = s->kind == SectionKind::GroupHeader ? groupHeaders : groupFooters;
        lists[static_cast<size_t>(g)].push_back(AddEntry(s, g));
        break;
      }
      default: break;
    }
  }

  BuildBands();
  if (!report.layoutError.empty()) return false;

  report.layoutPages.clear();
  report.pageFirstRows.clear();
  report.pageEndRows.clear();
  std::vector<LayoutPage> pages;
  std::int64_t maxFooter = 0, total = 0;
  Paginate(pages, maxFooter, total);
  if (!report.layoutError.empty()) return false;
  report.layoutPages = std::move(pages);
  report.pageFirstRows.reserve(report.layoutPages.size());
  report.pageEndRows.reserve(report.layoutPages.size());
  for (const LayoutPage& page : report.layoutPages) {
    report.pageFirstRows.push_back(page.firstRow >= 0 ? page.firstRow : report.rowCount);
    report.pageEndRows.push_back(page.lastRow >= 0 ? page.lastRow + 1 : report.rowCount);
  }
  report.ComputeGroupPages();
  if (!report.layoutError.empty()) return false;

  const std::int64_t headerSum = reportHeaderHeights;
  memo.InstallSubreportCaches();
  report.layoutHeight = H;
  report.layoutOmitHeaders = omitHeaders;
  report.layoutValid = true;
  report.layoutPageCount = std::max<std::int32_t>(1, static_cast<std::int32_t>(report.layoutPages.size()));
  if (outMaxFooterHeight) *outMaxFooterHeight = Clamp32(maxFooter);
  if (outReportHeaderHeight) *outReportHeaderHeight = Clamp32(headerSum);
  if (outTotalHeight) *outTotalHeight = Clamp32(total);
  return true;
}

}  // namespace

bool Quorvel::BuildLayout(wxDC* dc, std::int32_t printableHeight, bool omitHeaders, std::int32_t* outMaxFooterHeight,
                          std::int32_t* outReportHeaderHeight, std::int32_t* outTotalHeight) {
  LayoutInProgressScope inProgress(this);
  LayoutBuilder builder(*this, dc, printableHeight < 1 ? 1 : printableHeight, omitHeaders);
  return builder.Build(outMaxFooterHeight, outReportHeaderHeight, outTotalHeight);
}

wxString Quorvel::GroupKeyAt(std::int32_t row, std::int32_t group) const {
  if (row < 0 || row >= rowCount || group < 0) return wxString();
  return groupKeys.Key(static_cast<size_t>(row), static_cast<size_t>(group));
}

namespace {

bool GroupBoundary(const Quorvel& report, std::int32_t row, std::int32_t g, std::int32_t step) {
  if (!report.groups || g < 0 || g >= static_cast<std::int32_t>(report.groups->GetCount())) return false;
  const ReportGroup* record = report.groups->GetGroup(g);
  if (!record || !record->enabled || record->expression.empty() || report.IsSummaryReference(record->expression))
    return false;
  if (row < 0 || row >= report.rowCount) return false;
  const std::int32_t other = row + step;
  if (other < 0 || other >= report.rowCount) return true;
  for (std::int32_t i = 0; i <= g; ++i) {
    const ReportGroup* outer = report.groups->GetGroup(i);
    if (!outer || !outer->enabled || report.IsSummaryReference(outer->expression)) continue;
    if (!report.groupKeys.SameKey(static_cast<size_t>(other), static_cast<size_t>(row), static_cast<size_t>(i)))
      return true;
  }
  return false;
}

}  // namespace

bool Quorvel::GroupStartsAt(std::int32_t row, std::int32_t group) const { return GroupBoundary(*this, row, group, -1); }

bool Quorvel::GroupEndsAt(std::int32_t row, std::int32_t group) const { return GroupBoundary(*this, row, group, 1); }

void Quorvel::ComputeGroupPages() {
  const size_t count = layoutPages.size();
  groupPageNumbers.assign(count, 1);
  groupPageCounts.assign(count, 1);
  if (count == 0) return;
  std::int32_t outer = -1;
  if (groups) {
    for (size_t g = 0; g < groups->GetCount(); ++g) {
      const ReportGroup* record = groups->GetGroup(static_cast<int>(g));
      if (record && record->enabled && !record->expression.empty() && !IsSummaryReference(record->expression)) {
        outer = static_cast<std::int32_t>(g);
        break;
      }
    }
  }
  // The key of each page's key row; equal bytes are equal keys, so only
  // where they differ (the pages where a run may end) are texts decoded.
  std::vector<std::int32_t> keyRows(count, -1);
  if (outer >= 0) {
    for (size_t p = 0; p < count; ++p) {
      std::int32_t keyRow = layoutPages[p].firstRow;
      if (keyRow < 0)
        for (const LayoutBand& band : layoutPages[p].bands)
          if (band.row >= 0) {
            keyRow = band.row;
            break;
          }
      keyRows[p] = keyRow;
    }
  }
  auto keyBytes = [&](std::int32_t row) {
    if (row < 0 || row >= rowCount) return std::string_view();
    return groupKeys.KeyUtf8(static_cast<size_t>(row), static_cast<size_t>(outer));
  };
  auto sameKey = [&](size_t a, size_t b) {
    if (outer < 0 || keyBytes(keyRows[a]) == keyBytes(keyRows[b])) return true;
    return GroupKeyAt(keyRows[a], outer) == GroupKeyAt(keyRows[b], outer);
  };
  size_t start = 0;
  for (size_t p = 1; p <= count; ++p) {
    if (p < count && sameKey(p, start)) continue;
    for (size_t q = start; q < p; ++q) {
      groupPageNumbers[q] = static_cast<std::int32_t>(q - start + 1);
      groupPageCounts[q] = static_cast<std::int32_t>(p - start);
    }
    start = p;
  }
}

std::int32_t Quorvel::GroupPageNumber(std::int32_t page) const {
  if (page <= 0) return page;
  if (page <= static_cast<std::int32_t>(groupPageNumbers.size())) return groupPageNumbers[static_cast<size_t>(page) - 1];
  return page;
}

std::int32_t Quorvel::GroupPageCount(std::int32_t page) const {
  if (page > 0 && page <= static_cast<std::int32_t>(groupPageCounts.size()))
    return groupPageCounts[static_cast<size_t>(page) - 1];
  return cachedPageCount < 1 ? 1 : cachedPageCount;
}
