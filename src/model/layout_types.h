#pragma once
// Pages of a laid-out report and the per-layout cache of prepared subreport
// elements. Pagination and rendering fill them; the report holds and drops
// them.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "model/layout_band_arena.h"

class DragShape;
class Quorvel;
class QuorvelSection;
struct PreparedSubreport;
namespace reportchart {
struct PreparedData;
}

// One placed band; heights and positions in layout units.
struct LayoutBand {
  QuorvelSection* section = nullptr;  // not owned
  std::int32_t row = -1;              // prepared row; -1 none
  std::int32_t y = 0;                 // top, from the top of the printable area
  std::int32_t height = 0;            // > 0 for a placed band
  std::int32_t group = -1;            // index into the report's groups; -1 none
  bool startsGroup = false;
  bool endsGroup = false;
  bool repeatedHeader = false;
};

// A large layout keeps all its pages' bands in one arena.
using LayoutBandVector = std::vector<LayoutBand, LayoutBandAllocator<LayoutBand>>;

struct LayoutPage {
  LayoutBandVector bands;  // in placing order
  std::int32_t firstRow = -1;     // first Details row on the page; -1 none
  std::int32_t lastRow = -1;
  std::int32_t contentHeight = 0;  // y below the last band above the page footers
  std::int32_t footerHeight = 0;   // total height of the page-footer bands
};

// One completed run of an active group while a layout is built (band indexes
// inclusive).
struct KeepRange {
  std::int32_t group = -1;
  std::int32_t firstBand = -1;
  std::int32_t lastBand = -1;
};

// One element recorded from a subreport's first page, replayed when the
// subreport element is drawn.
struct RecordedDrawItem {
  std::shared_ptr<DragShape> element;  // copy taken after styles were applied
  wxString text;                       // resolved text; empty for charts and subreports
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t bandBottom = 0;
  std::shared_ptr<reportchart::PreparedData> chartData;
  std::shared_ptr<PreparedSubreport> subreport;
};

struct PreparedSubreport {
  Quorvel* report = nullptr;  // owned by its parent report
  std::vector<RecordedDrawItem> items;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pageCount = 1;
  std::int32_t maxFooterHeight = 0;
  std::int32_t reportHeaderHeight = 0;
  std::int32_t printableHeight = 1;
  std::int32_t totalHeight = 0;
  // Why the subreport could not be prepared; its one item then draws this
  // message in the element's box instead of the subreport's page.
  wxString failure;
};

struct SubreportCacheKey {
  const DragShape* element = nullptr;
  const Quorvel* subreport = nullptr;
  wxString dataCacheKey;
  wxString bindingKey;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::int32_t printableHeight = 1;
  bool canGrow = false;

  bool operator<(const SubreportCacheKey& o) const {
    return std::tie(element, subreport, dataCacheKey, bindingKey, width, height, printableHeight, canGrow) <
           std::tie(o.element, o.subreport, o.dataCacheKey, o.bindingKey, o.width, o.height, o.printableHeight,
                    o.canGrow);
  }
};

using PreparedSubreportMap = std::map<SubreportCacheKey, std::shared_ptr<PreparedSubreport>>;
using SubreportByElementRowMap =
    std::map<std::pair<const DragShape*, std::int32_t>, std::shared_ptr<PreparedSubreport>>;
using ShapeColumnMap = std::map<const DragShape*, std::int32_t>;
