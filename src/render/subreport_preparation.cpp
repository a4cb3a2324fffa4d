// Subreport elements prepared while their parent is measured. Rows whose
// bindings, data key and element size agree share one prepared entry, so a
// subreport is generated once per distinct binding of a layout.

#include "render/subreport_preparation.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <wx/dc.h>

#include "engine/data_cache_key.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "render/layout_heartbeat.h"
#include "run_support/generation_control.h"

namespace {

constexpr std::int32_t kGrowingPrintableHeight = 100000000;

// A subreport generated inside a layout never gets more rows or data than
// the report that holds it. Its time is the layout's: the layout's control
// stops it when the report's time runs out.
GenerationSettings WithinParentLimits(GenerationSettings own, const GenerationSettings& parent) {
  own.maxRows = std::min(own.maxRows, parent.maxRows);
  own.maxDataMiB = std::min(own.maxDataMiB, parent.maxDataMiB);
  return own;
}

// Puts the subreport's own settings back however its preparation ends.
class SettingsScope {
 public:
  SettingsScope(Quorvel& report, const GenerationSettings& settings) : report_(report), saved_(report.generation) {
    report_.generation = settings;
  }
  ~SettingsScope() { report_.generation = saved_; }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;

 private:
  Quorvel& report_;
  GenerationSettings saved_;
};

// An entry that draws the message in the element's box in place of the page.
std::shared_ptr<PreparedSubreport> FailureEntry(Quorvel* subreport, const DragShape& element,
                                                std::int32_t width, std::int32_t height, const wxString& message) {
  auto entry = std::make_shared<PreparedSubreport>();
  entry->report = subreport;
  entry->failure = message;
  entry->width = width;
  entry->height = height;
  RecordedDrawItem item;
  item.element = std::make_shared<DragShape>(element);
  DragShape& label = *item.element;
  label.kind = ShapeKind::Label;
  label.x = 0;
  label.y = 0;
  label.width = width;
  label.height = height;
  label.value = message;
  label.barcode = 0;
  label.canGrow = true;  // wrapped to the box
  label.maxLines = 1000;
  label.alignment = 80;
  label.backgroundColor = wxColour(0, 0, 0, 0);
  label.conditionalFormats.clear();
  label.style.clear();
  item.text = message;
  item.bandBottom = height;
  entry->items.push_back(std::move(item));
  return entry;
}

// The size checks of one entry against the per-entry and per-layout caps.
bool AdmitEntry(Quorvel& parent, const Quorvel& subreport, std::int32_t width, std::int32_t height,
                const SubreportCaches& caches, std::uint64_t* entryBytes) {
  std::uint64_t area = 0;
  std::uint64_t bytes = 0;
  const std::uint64_t w = static_cast<std::uint64_t>(std::max(width, 0));
  const std::uint64_t h = static_cast<std::uint64_t>(std::max(height, 0));
  if (__builtin_mul_overflow(w, h, &area)) {
    parent.layoutError = "Subreport bitmap dimensions overflow.";
    return false;
  }
  if (__builtin_mul_overflow(area, std::uint64_t{4}, &bytes)) {
    parent.layoutError = "Subreport bitmap size overflows.";
    return false;
  }
  if (bytes > kSubreportEntryLimit) {
    parent.layoutError = wxString::Format("Subreport '%s' bitmap exceeds the 64 MiB limit.", subreport.name);
    return false;
  }
  if (*caches.bytes > kSubreportLayoutLimit || bytes > kSubreportLayoutLimit - *caches.bytes) {
    parent.layoutError = "Subreport bitmap cache exceeds the 256 MiB limit.";
    return false;
  }
  *entryBytes = bytes;
  return true;
}

void Store(const SubreportCaches& caches, const SubreportCacheKey* key, const DragShape& element, std::int32_t row,
           const std::shared_ptr<PreparedSubreport>& entry, std::uint64_t bytes) {
  if (key) caches.prepared->emplace(*key, entry);
  (*caches.byElementRow)[{&element, row}] = entry;
  *caches.bytes += bytes;
  *caches.builds += 1;
}

void Grow(const DragShape& element, const PreparedSubreport& entry, std::int32_t& grown) {
  if (element.canGrow) grown = std::max(grown, entry.totalHeight);
}

// The first page of the subreport's layout, recorded band by band.
void RecordFirstPage(Quorvel& subreport, wxDC& dc, PreparedSubreport& entry) {
  if (subreport.layoutPages.empty()) return;
  const LayoutBandVector bands = subreport.layoutPages.front().bands;
  // Bands taller than any page stack past the largest position: the
  // bottom stays there.
  for (const LayoutBand& band : bands) {
    const auto bottom = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{band.y} + band.height, std::numeric_limits<std::int32_t>::max()));
    subreport.RenderBand(dc, band, bottom, 1, entry.pageCount, &entry, 0, band.y);
  }
}

}  // namespace

wxString BindSubreportParameters(const Quorvel& parent, Quorvel& subreport, std::int32_t row) {
  wxString bindingKey;
  QuorvelParameters* own = subreport.parameters;
  const size_t count = own ? own->GetCount() : 0;
  AppendKeyNumber(bindingKey, static_cast<std::int64_t>(count));
  if (count == 0) return bindingKey;
  const QuorvelParameters* parentParameters = parent.parameters;
  const QuorvelVariables* parentVariables = parent.variables;
  std::vector<wxString> bound(count);
  for (size_t k = 0; k < count; ++k) {
    const wxString name = own->names[k];
    const wxString defined = own->GetValue(k);
    wxString value = defined;
    if (parentParameters) {
      for (size_t i = 0; i < parentParameters->GetCount(); ++i)
        if (value == "{??" + parentParameters->names[i] + "}") value = parentParameters->GetCurrentValue(i);
    }
    if (parentVariables) {
      for (size_t v = 0; v < parentVariables->GetCount(); ++v) {
        const wxString& variable = parentVariables->names[v];
        if (value != "{@@" + variable + "}") continue;
        value = parentVariables->GetValue(v);
        const wxString column = "{@" + variable + "}";
        for (size_t c = 0; c < parent.columnNames.size() && c < parent.columnKinds.size(); ++c) {
          if (parent.columnKinds[c] != PreparedColumnKind::Variable || parent.columnNames[c] != column) continue;
          if (row >= 0 && row < parent.rowCount && parent.rows && parent.rows[row] && !parent.rows[row][c].empty())
            value = parent.rows[row][c].Text();
          break;
        }
      }
    }
    AppendKeyPart(bindingKey, name);
    AppendKeyPart(bindingKey, defined);
    AppendKeyPart(bindingKey, value);
    bound[k] = value;
  }
  for (size_t k = 0; k < count; ++k) own->SetCurrentValue(k, bound[k]);
  return bindingKey;
}

namespace {

bool MeasureUnguarded(Quorvel& parent, wxDC* dc, const DragShape& element, std::int32_t row,
                      const SubreportCaches& caches, std::int32_t& grown) {
  const auto known = caches.byElementRow->find({&element, row});
  if (known != caches.byElementRow->end() && known->second) {
    Grow(element, *known->second, grown);
    return true;
  }
  Quorvel* subreport = nullptr;
  for (Quorvel* candidate : parent.subReports) {
    if (candidate && candidate->name == element.name) {
      subreport = candidate;
      break;
    }
  }
  if (!subreport) return true;

  const std::int32_t width = std::max(element.width, 1);
  const std::int32_t height = std::max(element.height, 1);
  std::uint64_t bytes = 0;

  // A subreport leading back to a report being laid out would prepare
  // itself without end; it is drawn as its message instead.
  if (subreport == &parent || IsLayoutInProgress(subreport)) {
    if (!AdmitEntry(parent, *subreport, width, height, caches, &bytes)) return false;
    const wxString message = wxString::Format(
        "Subreport '%s' includes itself, directly or through another subreport, and is not drawn.", subreport->name);
    Store(caches, nullptr, element, row, FailureEntry(subreport, element, width, height, message), bytes);
    return true;
  }

  const wxString bindingKey = BindSubreportParameters(parent, *subreport, row);
  const GenerationSettings settings = WithinParentLimits(subreport->generation, parent.generation);
  SubreportCacheKey key;
  key.element = &element;
  key.subreport = subreport;
  key.dataCacheKey = subreport->BuildDataCacheKey(settings);
  key.bindingKey = bindingKey;
  key.width = width;
  key.height = height;
  key.printableHeight = element.canGrow ? kGrowingPrintableHeight : height;
  key.canGrow = element.canGrow;

  const auto cached = caches.prepared->find(key);
  if (cached != caches.prepared->end() && cached->second) {
    (*caches.byElementRow)[{&element, row}] = cached->second;
    *caches.hits += 1;
    Grow(element, *cached->second, grown);
    return true;
  }

  // Reading the subreport's data may take a while, row after row.
  LayoutBeatBeforeLongStep();
  if (IsCurrentGenerationCancelled()) {
    parent.layoutError = LayoutStopText();
    return false;
  }
  wxString failure;
  try {
    auto entry = std::make_shared<PreparedSubreport>();
    entry->report = subreport;
    entry->printableHeight = key.printableHeight;
    std::int32_t total = -1;
    {
      SettingsScope limits(*subreport, settings);
      total = subreport->PreparePrinting(key.printableHeight, &entry->pageCount, &entry->maxFooterHeight,
                                         &entry->reportHeaderHeight, true);
    }
    if (total < 0) {
      if (IsCurrentGenerationCancelled()) {
        parent.layoutError = LayoutStopText();
        return false;
      }
      failure = subreport->name;
      if (!failure.empty()) failure += ": ";
      failure += subreport->GetLastError();
    } else {
      entry->totalHeight = total;
      const std::int32_t drawHeight = element.canGrow ? std::max(total, height) : height;
      if (!AdmitEntry(parent, *subreport, width, drawHeight, caches, &bytes)) return false;
      entry->width = width;
      entry->height = drawHeight;
      if (dc) RecordFirstPage(*subreport, *dc, *entry);
      Store(caches, &key, element, row, entry, bytes);
      Grow(element, *entry, grown);
      return true;
    }
  } catch (const std::bad_alloc&) {
    parent.layoutError = "Not enough memory to cache subreport bitmap.";
    return false;
  } catch (const std::exception& e) {
    failure = wxString::Format("Unexpected error while preparing subreport '%s'.", subreport->name);
    const wxString what = wxString::FromUTF8(e.what());
    if (!what.empty()) failure += " " + what;
  } catch (...) {
    failure = wxString::Format("Unknown error while preparing subreport '%s'.", subreport->name);
  }

  // A subreport that cannot be prepared shows why in its element; the rest
  // of the page is drawn. Rows with the same binding reuse the message.
  if (IsCurrentGenerationCancelled()) {
    parent.layoutError = LayoutStopText();
    return false;
  }
  if (!AdmitEntry(parent, *subreport, width, height, caches, &bytes)) return false;
  try {
    Store(caches, &key, element, row, FailureEntry(subreport, element, width, height, failure), bytes);
  } catch (const std::bad_alloc&) {
    parent.layoutError = "Not enough memory to cache subreport bitmap.";
    return false;
  }
  return true;
}

}  // namespace

bool MeasureSubreportElement(Quorvel& parent, wxDC* dc, const DragShape& element, std::int32_t row,
                             const SubreportCaches& caches, std::int32_t& grown) {
  if (!caches.prepared || !caches.byElementRow || !caches.bytes || !caches.builds || !caches.hits) {
    parent.layoutError = "Internal subreport cache is unavailable.";
    return false;
  }
  // Binding, keys and entries all take memory; running out of it fails the
  // layout with a message instead of leaving through the layout.
  try {
    return MeasureUnguarded(parent, dc, element, row, caches, grown);
  } catch (const std::bad_alloc&) {
    parent.layoutError = "Not enough memory to cache subreport bitmap.";
    return false;
  }
}
