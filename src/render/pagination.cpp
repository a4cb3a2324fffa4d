// Expands the report's sections into bands, one per section and row, and
// paginates them. Every pass is linear in bands and group runs: block heights
// come from prefix sums and keep ranges are walked by cursors, because the
// next band to place only moves forward.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/huge_page_allocator.h"
#include "run_support/generation_control.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "render/layout_scope.h"
#include "render/section_height_memo.h"

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t Clamp32(std::int64_t value) {
  if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
  if (value < 0) return 0;
  return static_cast<std::int32_t>(value);
}

bool IsKind(const LayoutBand& band, std::int32_t kind) { return band.section && band.section->kind == kind; }

// State of one BuildLayout call.
class LayoutBuilder {
 public:
  LayoutBuilder(Quorvel& report, wxDC* dc, std::int32_t height, bool omitHeaders)
      : report(report), memo(report, dc), H(height), omitHeaders(omitHeaders) {}

  bool Build(std::int32_t* outMaxFooterHeight, std::int32_t* outReportHeaderHeight, std::int32_t* outTotalHeight);

 private:
  std::int32_t GroupCount() const { return report.groups ? static_cast<std::int32_t>(report.groups->GetCount()) : 0; }
  const ReportGroup* GroupRecord(std::int32_t g) const {
    return (g >= 0 && g < GroupCount()) ? report.groups->GetGroup(g) : nullptr;
  }
  std::string_view KeyAt(std::int32_t row, std::int32_t g) const {
    if (row < 0 || row >= report.rowCount || g < 0) return std::string_view();
    return report.groupKeys.KeyUtf8(static_cast<size_t>(row), static_cast<size_t>(g));
  }
  // Same rule as Quorvel::GroupStartsAt/GroupEndsAt, with the group tests
  // taken once per build.
  bool KeyChanges(std::int32_t row, std::int32_t other, std::int32_t g) const {
    for (std::int32_t i = 0; i <= g; ++i)
      if (keyed[static_cast<size_t>(i)] && KeyAt(other, i) != KeyAt(row, i)) return true;
    return false;
  }
  bool StartsAt(std::int32_t row, std::int32_t g) const {
    if (!active[static_cast<size_t>(g)] || row < 0 || row >= report.rowCount) return false;
    return row == 0 || KeyChanges(row, row - 1, g);
  }
  bool EndsAt(std::int32_t row, std::int32_t g) const {
    if (!active[static_cast<size_t>(g)] || row < 0 || row >= report.rowCount) return false;
    return row == report.rowCount - 1 || KeyChanges(row, row + 1, g);
  }

  std::int32_t Measure(QuorvelSection* section, std::int32_t row) { return memo.Height(section, row); }
  std::int64_t SumHeights(const std::vector<QuorvelSection*>& list, std::int32_t row) {
    std::int64_t sum = 0;
    for (QuorvelSection* s : list) sum += Measure(s, row);
    return sum;
  }
  void AddBand(QuorvelSection* section, std::int32_t row, std::int32_t group, bool starts, bool ends) {
    const std::int32_t h = Measure(section, row);
    if (h <= 0) return;
    LayoutBand band;
    band.section = section;
    band.row = row;
    band.height = h;
    band.group = group;
    band.startsGroup = starts;
    band.endsGroup = ends;
    bands.push_back(band);
  }
  void CloseRun(std::int32_t g) {
    std::int32_t& start = runStart[static_cast<size_t>(g)];
    const std::int32_t last = static_cast<std::int32_t>(bands.size()) - 1;
    if (start >= 0 && last >= start) ranges.push_back({g, start, last});
    start = -1;
  }
  void ReserveBands();
  void BuildBands();
  void Paginate(std::vector<LayoutPage>& pages, std::int64_t& maxFooter, std::int64_t& total);

  Quorvel& report;
  SectionHeightMemo memo;
  const std::int32_t H;
  const bool omitHeaders;

  std::vector<bool> active;  // gets bands, ranges, repeated headers
  std::vector<bool> keyed;   // enabled, not a summary reference: its key changes close inner runs
  std::vector<QuorvelSection*> reportHeaders, pageHeaders, details, reportFooters, pageFooters;
  std::vector<std::vector<QuorvelSection*>> groupHeaders, groupFooters;
  HugePageVector<LayoutBand> bands;
  std::vector<KeepRange> ranges;  // in closing order, so sorted by lastBand
  std::vector<std::int32_t> runStart;
};

// The band and range arrays sized once from the row and run counts: grown
// one band at a time they copy the whole table over and over and leave
// half of it unused.
void LayoutBuilder::ReserveBands() {
  const std::int32_t groupCount = GroupCount();
  std::uint64_t bandCount = reportHeaders.size() + reportFooters.size() +
                            static_cast<std::uint64_t>(report.rowCount) * details.size();
  std::uint64_t rangeCount = 0;
  for (std::int32_t j = 0; j < groupCount; ++j) {
    if (!active[static_cast<size_t>(j)]) continue;
    std::uint64_t runs = 0;
    for (std::int32_t i = 0; i < report.rowCount; ++i)
      if (StartsAt(i, j)) ++runs;
    rangeCount += runs;
    bandCount += runs * (groupHeaders[static_cast<size_t>(j)].size() + groupFooters[static_cast<size_t>(j)].size());
  }
  bands.reserve(static_cast<size_t>(bandCount));
  ranges.reserve(static_cast<size_t>(rangeCount));
}

void LayoutBuilder::BuildBands() {
  const std::int32_t groupCount = GroupCount();
  runStart.assign(static_cast<size_t>(groupCount), -1);
  ReserveBands();
  const std::int32_t firstRow = report.rowCount > 0 ? 0 : -1;
  const std::int32_t lastRow = report.rowCount > 0 ? report.rowCount - 1 : -1;

  for (QuorvelSection* s : reportHeaders) AddBand(s, firstRow, -1, false, false);
  for (std::int32_t i = 0; i < report.rowCount; ++i) {
    // Measuring may generate subreports row after row: after a cancel no
    // more are measured, and pagination reports it at its first page.
    if (IsCurrentGenerationCancelled() || !report.layoutError.empty()) return;
    if (i > 0) {
      for (std::int32_t j = groupCount - 1; j >= 0; --j) {
        if (!EndsAt(i - 1, j)) continue;
        for (QuorvelSection* s : groupFooters[static_cast<size_t>(j)]) AddBand(s, i - 1, j, false, true);
        CloseRun(j);
      }
    }
    for (std::int32_t j = 0; j < groupCount; ++j) {
      if (!StartsAt(i, j)) continue;
      runStart[static_cast<size_t>(j)] = static_cast<std::int32_t>(bands.size());
      for (QuorvelSection* s : groupHeaders[static_cast<size_t>(j)]) AddBand(s, i, j, true, false);
    }
    std::int32_t u = -1;
    for (std::int32_t j = groupCount - 1; j >= 0; --j)
      if (active[static_cast<size_t>(j)] && runStart[static_cast<size_t>(j)] >= 0) {
        u = j;
        break;
      }
    const bool starts = u >= 0 && StartsAt(i, u);
    const bool ends = u >= 0 && EndsAt(i, u);
    for (QuorvelSection* s : details) AddBand(s, i, u, starts, ends);
  }
  if (report.rowCount > 0) {
    for (std::int32_t j = groupCount - 1; j >= 0; --j) {
      if (!active[static_cast<size_t>(j)] || runStart[static_cast<size_t>(j)] < 0) continue;
      for (QuorvelSection* s : groupFooters[static_cast<size_t>(j)]) AddBand(s, lastRow, j, false, true);
      CloseRun(j);
    }
  }
  for (QuorvelSection* s : reportFooters) AddBand(s, lastRow, -1, false, false);
}

void LayoutBuilder::Paginate(std::vector<LayoutPage>& pages, std::int64_t& maxFooter, std::int64_t& total) {
  const std::int32_t n = static_cast<std::int32_t>(bands.size());
  const std::int32_t groupCount = GroupCount();

  // prefix[k]: sum of the heights of bands 0..k-1.
  HugePageVector<std::int64_t> prefix(static_cast<size_t>(n) + 1, 0);
  for (std::int32_t k = 0; k < n; ++k) prefix[static_cast<size_t>(k) + 1] = prefix[static_cast<size_t>(k)] + bands[static_cast<size_t>(k)].height;
  // lastDetails[k]: the last Details band at or before k, -1 none.
  HugePageVector<std::int32_t> lastDetails(static_cast<size_t>(n), -1);
  for (std::int32_t k = 0, last = -1; k < n; ++k) {
    if (IsKind(bands[static_cast<size_t>(k)], SectionKind::Details)) last = k;
    lastDetails[static_cast<size_t>(k)] = last;
  }
  // nextRowBand[k]: the row of the first band at or after k with a row, -1 none.
  HugePageVector<std::int32_t> nextRow(static_cast<size_t>(n) + 1, -1);
  for (std::int32_t k = n - 1; k >= 0; --k) {
    const std::int32_t r = bands[static_cast<size_t>(k)].row;
    nextRow[static_cast<size_t>(k)] = r >= 0 ? r : nextRow[static_cast<size_t>(k) + 1];
  }
  // Bands from footerTail on are all ReportFooter bands.
  std::int32_t footerTail = n;
  while (footerTail > 0 && IsKind(bands[static_cast<size_t>(footerTail) - 1], SectionKind::ReportFooter)) --footerTail;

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

  auto place = [](LayoutPage& page, const LayoutBand& band, std::int64_t& y) {
    LayoutBand placed = band;
    placed.y = Clamp32(y);
    page.bands.push_back(placed);
    y += band.height;
  };
  auto addSections = [&](LayoutPage& page, const std::vector<QuorvelSection*>& list, std::int32_t row,
                         std::int32_t group, bool repeated, std::int64_t& y) {
    for (QuorvelSection* s : list) {
      const std::int32_t h = Measure(s, row);
      if (h <= 0) continue;
      LayoutBand band;
      band.section = s;
      band.row = row;
      band.height = h;
      band.group = group;
      band.repeatedHeader = repeated;
      place(page, band, y);
    }
  };

  std::int32_t b = 0;
  while (b < n || (n == 0 && pages.empty())) {
    QuorvelGenerationControl* control = CurrentGeneration();
    if (control && control->IsCancelled()) {
      report.layoutError = "Layout was cancelled.";
      return;
    }
    const bool firstPage = pages.empty();
    LayoutPage page;
    // A page mostly holds as many bands as the one before it.
    if (!pages.empty()) page.bands.reserve(pages.back().bands.size() + 4);
    const std::int32_t pageRow = nextRow[static_cast<size_t>(b)];
    std::int64_t y = 0;
    bool hasContent = false;

    if (firstPage) {
      while (b < n && IsKind(bands[static_cast<size_t>(b)], SectionKind::ReportHeader)) {
        place(page, bands[static_cast<size_t>(b)], y);
        hasContent = true;
        ++b;
      }
    }
    if (firstPage || b < footerTail) addSections(page, pageHeaders, pageRow, -1, false, y);
    if (b > 0 && b < n) {
      for (std::int32_t j = 0; j < groupCount; ++j) {
        const ReportGroup* record = GroupRecord(j);
        if (!record || !record->repeatHeader || !active[static_cast<size_t>(j)]) continue;
        const auto& list = groupRanges[static_cast<size_t>(j)];
        size_t& cursor = groupCursor[static_cast<size_t>(j)];
        while (cursor < list.size() && ranges[static_cast<size_t>(list[cursor])].lastBand < b) ++cursor;
        if (cursor < list.size() && ranges[static_cast<size_t>(list[cursor])].firstBand < b)
          addSections(page, groupHeaders[static_cast<size_t>(j)], pageRow, j, true, y);
      }
    }

    while (b < n) {
      const LayoutBand& B = bands[static_cast<size_t>(b)];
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

      if (IsKind(B, SectionKind::GroupHeader)) {
        std::int32_t scanEnd = b;
        std::int32_t k = b + 1;
        while (k < n && bands[static_cast<size_t>(k)].row == B.row) {
          scanEnd = k;
          if (IsKind(bands[static_cast<size_t>(k)], SectionKind::Details)) {
            ++k;
            while (k < n && bands[static_cast<size_t>(k)].row == B.row &&
                   IsKind(bands[static_cast<size_t>(k)], SectionKind::Details))
              scanEnd = k++;
            break;
          }
          ++k;
        }
        blockEnd = std::max(blockEnd, scanEnd);
        const ReportGroup* record = GroupRecord(B.group);
        if (record && record->orphanRows > 1) {
          // Counting stops at orphanRows, so a long keep range costs nothing here.
          std::int32_t count = 0;
          for (std::int32_t m = b; m <= blockEnd && count < record->orphanRows; ++m)
            if (IsKind(bands[static_cast<size_t>(m)], SectionKind::Details)) ++count;
          while (count < record->orphanRows && blockEnd + 1 < n &&
                 IsKind(bands[static_cast<size_t>(blockEnd) + 1], SectionKind::Details)) {
            ++blockEnd;
            ++count;
          }
        }
      }
      if (IsKind(B, SectionKind::Details) &&
          !(b > 0 && IsKind(bands[static_cast<size_t>(b) - 1], SectionKind::Details) &&
            bands[static_cast<size_t>(b) - 1].row == B.row)) {
        std::int32_t runEnd = b;
        while (runEnd + 1 < n && bands[static_cast<size_t>(runEnd) + 1].row == B.row &&
               (IsKind(bands[static_cast<size_t>(runEnd) + 1], SectionKind::Details) ||
                IsKind(bands[static_cast<size_t>(runEnd) + 1], SectionKind::GroupFooter)))
          ++runEnd;
        blockEnd = std::max(blockEnd, runEnd);
      }

      const std::int64_t blockHeight = prefix[static_cast<size_t>(blockEnd) + 1] - prefix[static_cast<size_t>(b)];
      const std::int32_t lastDetail = lastDetails[static_cast<size_t>(blockEnd)];
      const std::int32_t blockRow = lastDetail >= b ? bands[static_cast<size_t>(lastDetail)].row : page.lastRow;
      const std::int64_t F = SumHeights(pageFooters, blockRow >= 0 ? blockRow : pageRow);
      const std::int64_t P = SumHeights(pageHeaders, B.row >= 0 ? B.row : pageRow);
      if (hasContent && P + F + blockHeight <= H && y + blockHeight + F > H) break;

      std::int32_t r2 = IsKind(B, SectionKind::Details) ? B.row : page.lastRow;
      if (r2 < 0) r2 = pageRow;
      const std::int64_t F2 = SumHeights(pageFooters, r2);
      if (hasContent && y + B.height + F2 > H) break;

      place(page, B, y);
      hasContent = true;
      if (IsKind(B, SectionKind::Details)) {
        if (page.firstRow < 0) page.firstRow = B.row;
        page.lastRow = B.row;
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

    const std::int32_t footerRow = page.lastRow >= 0 ? page.lastRow : pageRow;
    const std::int64_t F = SumHeights(pageFooters, footerRow);
    page.footerHeight = Clamp32(F);
    maxFooter = std::max(maxFooter, F);
    std::int64_t fy = H - F;
    const std::int64_t contentY = y;
    addSections(page, pageFooters, footerRow, -1, false, fy);
    page.contentHeight = Clamp32(contentY);
    total += contentY + F;
    pages.push_back(std::move(page));
  }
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
  }

  groupHeaders.assign(static_cast<size_t>(groupCount), {});
  groupFooters.assign(static_cast<size_t>(groupCount), {});
  for (QuorvelSection* s : report.sections) {
    if (!s) continue;
    switch (s->kind) {
      case SectionKind::ReportHeader: reportHeaders.push_back(s); break;
      case SectionKind::PageHeader: if (!omitHeaders) pageHeaders.push_back(s); break;
      case SectionKind::Details: details.push_back(s); break;
      case SectionKind::ReportFooter: reportFooters.push_back(s); break;
      case SectionKind::PageFooter: if (!omitHeaders) pageFooters.push_back(s); break;
      case SectionKind::GroupHeader:
      case SectionKind::GroupFooter: {
        if (s->groupId.empty() || !report.groups) break;
        int g = report.groups->IndexOfId(s->groupId);
        if (g < 0) g = report.groups->IndexOfName(s->groupId);
        if (g < 0 || g >= groupCount || !active[static_cast<size_t>(g)]) break;
        auto& lists = s->kind == SectionKind::GroupHeader ? groupHeaders : groupFooters;
        lists[static_cast<size_t>(g)].push_back(s);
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

  std::int64_t headerSum = 0;
  for (const LayoutBand& band : bands)
    if (IsKind(band, SectionKind::ReportHeader)) headerSum += band.height;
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
  std::vector<wxString> keys(count);
  if (outer >= 0) {
    for (size_t p = 0; p < count; ++p) {
      std::int32_t keyRow = layoutPages[p].firstRow;
      if (keyRow < 0)
        for (const LayoutBand& band : layoutPages[p].bands)
          if (band.row >= 0) {
            keyRow = band.row;
            break;
          }
      keys[p] = GroupKeyAt(keyRow, outer);
    }
  }
  size_t start = 0;
  for (size_t p = 1; p <= count; ++p) {
    if (p < count && keys[p] == keys[start]) continue;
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
