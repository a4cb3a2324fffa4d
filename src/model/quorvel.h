#pragma once
// One report: its definition (page, limits, SQL and connections, sections,
// subreports, tables, styles) and, once generated, its prepared data and
// layout. A subreport is itself a Quorvel owned by its parent.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <rapidjson/fwd.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/string.h>

#include "model/generation_settings.h"
#include "model/layout_types.h"
#include "model/prepared_chart_types.h"
#include "model/prepared_data_types.h"
#include "model/prepared_group_keys.h"
#include "model/quorvel_prepared_state.h"
#include "model/report_tables.h"
#include "model/rule_text.h"

class DragShape;
class QuorvelGenerationControl;
class QuorvelSection;
class wxDC;
struct ReportProblem;
class wxPageSetupDialogData;
class wxPrintData;

// Defined with its codes by the engine (run_support/generation_control.h).
namespace GenerationResult {
enum Value : std::int32_t;
}

inline constexpr std::int32_t kOrientationPortrait = 1;
inline constexpr std::int32_t kOrientationLandscape = 2;

class Quorvel : public wxObject, public QuorvelPreparedState {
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

  // Layout and pagination (render library). Heights and positions are layout
  // units; the measuring DC may be null while no element needs measuring.
  // MeasureSectionHeight prepares the section's subreport elements into the
  // layout's two maps and counts bytes, builds and hits; 0 for a section
  // without a band, or after an error left in layoutError.
  std::int32_t MeasureSectionHeight(wxDC* dc, QuorvelSection* section, std::int32_t row,
                                    PreparedSubreportMap* prepared, SubreportByElementRowMap* byElementRow,
                                    std::uint64_t* bytes, std::uint64_t* builds, std::uint64_t* hits);
  bool BuildLayout(wxDC* dc, std::int32_t printableHeight, bool omitHeaders, std::int32_t* outMaxFooterHeight,
                   std::int32_t* outReportHeaderHeight, std::int32_t* outTotalHeight);
  bool GroupStartsAt(std::int32_t row, std::int32_t group) const;
  bool GroupEndsAt(std::int32_t row, std::int32_t group) const;
  wxString GroupKeyAt(std::int32_t row, std::int32_t group) const;
  void ComputeGroupPages();
  // Values of {GROUPPAGE} and {GROUPPAGES} for a 1-based page.
  std::int32_t GroupPageNumber(std::int32_t page) const;
  std::int32_t GroupPageCount(std::int32_t page) const;
  // Data preview: caption of a prepared column; first row at or after
  // startRow with a cell containing text (letter case ignored), else -1.
  wxString GetColumnCaption(std::int32_t column) const;
  std::int32_t FindRow(const wxString& text, std::int32_t startRow) const;
  // Rebuilds shapeColumns: the prepared column each element is bound to.
  void BindShapesToColumns();

  // Report file reading (report_reader.cpp). LoadFromFile gives 0 loaded,
  // 1 missing file, 2 not a readable report file (this report unchanged), 3
  // loaded but the needed fallback connection string does not parse.
  std::int32_t LoadFromFile(const wxString& path, const wxString& fallbackConnectionString,
                            bool keepValidConnections = true);
  // A new report owned by the caller; null for a non-object or a foreign
  // format tag.
  static Quorvel* ParseReportJson(const rapidjson::Value& value, const wxString& fallbackServerType,
                                  bool isSubreport);
  // Appends the section read from value at the given top; its height, or 0
  // and nothing appended for a non-object.
  std::int32_t ParseSectionJson(const rapidjson::Value& value, std::int32_t top);

  // Formulas, placeholders and conditions (defined in the engine library).
  wxString EvaluateFormula(const wxString& formula, bool* ok, const wxString& chunkName);
  wxString EvaluateVariableFormula(const wxString& formula, const wxString& chunkName);
  wxString SubstituteRowValues(std::int32_t row, const wxString& text) const;
  wxString SubstituteRowLiterals(std::int32_t row, const wxString& text) const;
  bool EvaluateCondition(std::int32_t row, const wxString& condition, bool defaultOnError);
  // beforeCondition, when given, is called before each condition runs (each
  // may run a formula to its limit); once it answers false none runs, and
  // the section counts as hidden.
  bool IsSectionVisible(const QuorvelSection* section, std::int32_t row, bool (*beforeCondition)() = nullptr);
  wxString EvaluateExpression(const wxString& expression, std::int32_t row, PreparedRow* rows,
                              std::int32_t rowCount, const std::vector<wxString>& columnTables,
                              const std::vector<wxString>& columnNames, const std::vector<wxString>& columnTypes,
                              const std::vector<std::int32_t>& columnKinds);
  void ComputeGroupKeys();

  // Data generation (engine library). RunGeneration runs one generation
  // with a fresh control and the report's own settings; true for a build or
  // a cache hit. GenerateWithControl uses a private control when the pointer
  // is empty. FillData is the run proper, called with the preparation lock
  // held.
  bool RunGeneration(wxString* error);
  GenerationResult::Value GenerateWithControl(const GenerationSettings& settings,
                                              std::shared_ptr<QuorvelGenerationControl>& control, wxString* error);
  GenerationResult::Value FillData(const GenerationSettings& settings,
                                   const std::shared_ptr<QuorvelGenerationControl>& control, wxString* error);
  // The key the prepared data are cached under for the current definition.
  wxString BuildDataCacheKey(const GenerationSettings& settings) const;

  // Prepared data export (engine library); each runs the generation first.
  bool BuildDataJson(wxString* out, wxString* error);
  bool ExportDataJson(const wxString& path, wxString* error);
  bool ExportDataCsv(const wxString& path, wxString* error);

  // Chart data of the report's chart elements (chart data library). bytes
  // (in and out) and error may be null; false without a message when the
  // control was cancelled.
  bool PrepareChartData(const GenerationSettings& settings,
                        const std::shared_ptr<QuorvelGenerationControl>& control, std::uint64_t* bytes,
                        wxString* error);
  std::shared_ptr<reportchart::PreparedData> FindPreparedChartData(const DragShape* element,
                                                                   std::int32_t row) const;
  wxString BuildChartsKey() const;

  // Print preparation (render library): the one entry point to pages. -1 on
  // failure with the message in lastError, else the total height.
  std::int32_t PreparePrinting(std::int32_t printableHeight, std::int32_t* outPageCount,
                               std::int32_t* outMaxFooterHeight, std::int32_t* outReportHeaderHeight,
                               bool omitHeaders);
  wxString ComputeLayoutFingerprint() const;
  // PDF export (render library): every page as one image at the scale, lowered
  // so that a page image holds at most 64,000,000 pixels.
  bool ExportPdf(double scale, const wxString& path, wxString* error);

  // Page and band rendering (render library). RenderPage draws a 1-based
  // page of the prepared layout at the offset and returns the lowest band
  // bottom above the page footers (yOffset when nothing was drawn).
  // RenderBand draws one band whose top is yOffset, or records copies of its
  // elements into recording instead when that is not null; it returns
  // yOffset + the band's height. Styles and conditional formats are applied
  // to what is drawn, never to the elements.
  std::int32_t RenderPage(wxDC& dc, std::int32_t page, std::int32_t pageCount, std::int32_t xOffset,
                          std::int32_t yOffset);
  std::int32_t RenderBand(wxDC& dc, const LayoutBand& band, std::int32_t bandBottom, std::int32_t page,
                          std::int32_t pageCount, PreparedSubreport* recording, std::int32_t xOffset,
                          std::int32_t yOffset);

  // Connection string and SQL per server type (quorvel_server_sql.cpp).
  wxString GetConnectionStringForServerType(const wxString& serverType) const;
  // Stores the main string, also under its own type; true when it does not parse.
  bool SetConnectionString(const wxString& text);
  // 0 when the string parses, 1 when it does not.
  std::int32_t SetConnectionStringForServerType(const wxString& serverTypeHint, const wxString& connectionString);
  wxString GetSqlForServerType(const wxString& serverType) const;
  void SetSqlForServerType(const wxString& serverType, const wxString& text);
  // The SQL for the main connection's type: what a generation runs.
  wxString GetActiveSql() const;
  // Problems that would make generation fail or output look wrong
  // (report_check.cpp); the pointers hold until the report is edited.
  std::vector<ReportProblem> Validate() const;

  // Page (mm)
  std::int32_t marginTop = 15;
  std::int32_t marginLeft = 15;
  std::int32_t marginRight = 15;
  std::int32_t marginBottom = 15;
  std::int32_t paperId = 3;  // toolkit paper id; 0 = custom
  std::int32_t orientation = kOrientationPortrait;
  std::int32_t widthMm = 210;   // always the shorter side
  std::int32_t heightMm = 297;  // the longer side

  // Prepared data and layout are the members of QuorvelPreparedState.
  QuorvelStatistics statistics;
  wxString lastError;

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
