#pragma once
// One report: its definition (page, limits, SQL and connections, sections,
// subreports, tables, styles) and, once generated, its prepared data and
// layout. A subreport is itself a Quorvel owned by its parent.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

#include "model/generation_settings.h"
#include "model/layout_types.h"
#include "model/prepared_chart_types.h"
#include "model/prepared_data_types.h"
#include "model/report_tables.h"
#include "model/rule_text.h"

class QuorvelSection;
class wxPageSetupDialogData;
class wxPrintData;

inline constexpr std::int32_t kOrientationPortrait = 1;
inline constexpr std::int32_t kOrientationLandscape = 2;

class Quorvel : public wxObject {
 public:
  explicit Quorvel(const wxString& name);
  // ReleaseContent, then the remaining members.
  ~Quorvel() override;

  Quorvel(const Quorvel&) = delete;
  Quorvel& operator=(const Quorvel&) = delete;

  // Drops the prepared data, deletes every subreport (both lists) and section
  // once, deletes the four tables and leaves their pointers null. Styles, SQL
  // and connection texts stay.
  void ReleaseContent();

  std::int32_t GetPaperId() const { return paperId; }
  std::int32_t GetOrientation() const { return orientation; }
  wxSize GetPaperSizeMm() const { return wxSize(widthMm, heightMm); }
  wxPoint GetMarginTopLeft() const { return wxPoint(marginLeft, marginTop); }
  wxPoint GetMarginBottomRight() const { return wxPoint(marginRight, marginBottom); }
  GenerationSettings GetGenerationSettings() const { return generation; }
  wxString GetLastError() const { return lastError; }
  // In mm, the paper turned for landscape, minus the margins.
  wxSize GetPrintableSize() const;

  // Checks and stores paper, orientation and margins (mm); on failure nothing
  // changes and *error holds the reason.
  bool ValidatePageSettings(std::int32_t paperId, std::int32_t orientation, const wxSize& paperSizeMm,
                            const wxPoint& marginTopLeft, const wxPoint& marginBottomRight, wxString* error);
  // New print data with the base's printer-side settings and the report's page.
  std::unique_ptr<wxPrintData> MakePrintData(const wxPrintData* base) const;
  std::unique_ptr<wxPageSetupDialogData> MakePageSetupData(const wxPrintData* base) const;
  bool ApplyPageSetup(const wxPageSetupDialogData& data, wxString* error);

  // Validates and stores; a changed row or data limit drops the prepared data.
  bool SetGenerationSettings(const GenerationSettings& settings, wxString* error);

  // Frees the prepared rows, columns, group keys and chart data, then drops
  // the layout; dataValid, dataCacheKey and lastError stay.
  void ClearPreparedData();
  // ClearPreparedData, and the data are no longer valid.
  void InvalidateData();
  // Drops every layout member and advances layoutRevision (never 0).
  void InvalidateLayout();

  // other is reachable through the live or detached subreport lists.
  bool ContainsReport(const Quorvel* other) const;
  // Moves a live subreport to the detached list (kept alive, never saved).
  bool DetachSubreport(Quorvel* subreport);
  // The text names a summary: "{#" anywhere, "summary." at the start, or a
  // summary's name in one of its three forms.
  bool IsSummaryReference(const wxString& text) const;

  // Takes over every member of source, sharing its preparation lock. The
  // moved sections, subreports, tables and rows leave the source, so each has
  // one owner; this report's own content is released first.
  void TakeContentFrom(Quorvel& source);

  // Page (mm)
  std::int32_t marginTop = 15;
  std::int32_t marginLeft = 15;
  std::int32_t marginRight = 15;
  std::int32_t marginBottom = 15;
  std::int32_t paperId = 3;  // toolkit paper id; 0 = custom
  std::int32_t orientation = kOrientationPortrait;
  std::int32_t widthMm = 210;   // always the shorter side
  std::int32_t heightMm = 297;  // the longer side

  // Prepared data
  PreparedRow* rows = nullptr;  // rowCount rows of one cell per column
  std::int32_t rowCount = 0;
  std::int32_t rowCapacity = 0;  // entries allocated in rows
  std::int32_t dataColumnCount = 0;
  std::vector<wxString> columnNames;
  std::vector<wxString> columnTables;
  std::vector<wxString> columnTypes;
  std::vector<std::int32_t> columnKinds;  // PreparedColumnKind
  std::vector<wxString> columnExpressions;
  std::vector<std::vector<wxString>> groupKeys;  // per row, one key per group
  PreparedChartMap preparedCharts;
  std::uint64_t chartBytes = 0;
  wxString chartsKey;
  QuorvelStatistics statistics;
  std::int32_t dataValid = 0;
  wxString dataCacheKey;
  std::uint64_t dataRevision = 0;
  wxString lastError;

  // Layout
  std::vector<LayoutPage> layoutPages;
  std::vector<std::int32_t> pageFirstRows;
  std::vector<std::int32_t> pageEndRows;
  std::vector<std::int32_t> groupPageNumbers;
  std::vector<std::int32_t> groupPageCounts;
  bool layoutValid = false;
  std::int32_t layoutHeight = 0;
  bool layoutOmitHeaders = false;
  wxString layoutError;
  std::int32_t layoutPageCount = 1;
  PreparedSubreportMap preparedSubreports;
  SubreportByElementRowMap subreportsByElementRow;
  std::uint64_t subreportCacheBytes = 0;
  bool layoutCacheValid = false;
  std::uint64_t layoutDataRevision = 0;
  std::uint64_t layoutRevision = 1;
  wxString layoutCacheKey;
  std::int32_t cachedPageCount = 1;
  std::int32_t cachedMaxFooterHeight = 0;
  std::int32_t cachedReportHeaderHeight = 0;
  std::int32_t cachedTotalHeight = 0;
  ShapeColumnMap shapeColumns;

  // Definition
  GenerationSettings generation;
  std::shared_ptr<std::timed_mutex> preparationLock;
  std::vector<Quorvel*> detachedSubreports;  // owned; never saved
  wxString name;
  bool isSubreport = false;
  wxString path;
  wxString sql;
  std::map<wxString, wxString> sqlByServerType;
  std::map<wxString, wxString> connectionStringByServerType;
  wxString connectionString;
  wxString dataSourceText;
  std::vector<QuorvelSection*> sections;  // owned, in display order
  std::vector<Quorvel*> subReports;       // owned, live
  QuorvelParameters* parameters = nullptr;  // owned
  QuorvelVariables* variables = nullptr;
  QuorvelGroups* groups = nullptr;
  QuorvelSummaries* summaries = nullptr;
  std::vector<StyleRule> styles;
};

// The extension is "json" in any case, or the first non-blank byte within the
// file's first 128 bytes is "{" or "[".
bool LooksLikeJsonFile(const wxString& path);
