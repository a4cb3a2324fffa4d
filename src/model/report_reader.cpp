/*
 * Reads report files written as JSON into Quorvel objects. LoadFromFile reads the bytes,
 * ParseReportFileBytes bounds their nesting with a scan and parses them, IsReportJson checks the
 * top-level object, and ParseReportJson builds a fresh report, calling ParseSectionJson for each
 * section and itself for each subreport, all under one image budget. The built report's content is
 * then moved into the loading report, after which image warnings are shown and the fallback
 * connection is applied. LoadFromFile returns 0 on success, 1 for a missing file, 2 for a file
 * that cannot be read or is not a report, and 3 when the fallback connection does not parse.
 */
#include "model/report_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include "db/connection_info.h"
#include "base/debug_log.h"
#include "run_support/server_types.h"
#include "model/chart_block.h"
#include "model/connection_string_check.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "model/rule_text.h"
#include "model/text_case.h"
#include "images/report_image.h"

namespace {

// An object carrying any of these top-level keys, in long or short form, is taken for a report
// even without a format tag.
const char* const kReportKeys[] = {"sections", "s", "sqlCommand", "sql", "sqlByServerType", "parameters",
                                   "p", "variables", "vars", "groups", "summaries", "sums",
                                   "subReports", "sr", "name", "n", "page", "margins"};

// Looks up the long key first and falls back to the short key only when that finds no array.
const JsonValue* FindArray2(const JsonValue* object, const char* longKey, const char* shortKey) {
  const JsonValue* array = FindJsonArray(object, longKey);
  return array ? array : FindJsonArray(object, shortKey);
}

// Nesting depth of the bytes outside strings; stops counting past the limit.
bool NestingWithin(const std::string& bytes, int limit) {
  // Example: [{"a":"[["}] reaches depth 2, since the brackets inside the string are not counted; a
  // backslash makes the next string character, such as a quote, literal.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : bytes) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      // Closers are not matched against openers; unbalanced input is left for the parser to
      // reject.
      --depth;
    }
  }
  return true;
}

// Accepts portrait or landscape in any case, or a signed decimal integer in int32 range such as
// "2" or "+1"; any other non-empty string, such as "-" or "2x", gives 0. A missing, non-string or
// empty value goes to GetJsonInt with portrait as the default.
std::int32_t ReadOrientation(const JsonValue* page) {
  const JsonValue* member = FindJsonMember(page, "orientation");
  if (member && member->IsString() && member->GetStringLength() > 0) {
    const wxString text = wxString::FromUTF8(member->GetString(), member->GetStringLength());
    if (quorvelmodel::EqualsNoCase(text, "portrait")) return kOrientationPortrait;
    if (quorvelmodel::EqualsNoCase(text, "landscape")) return kOrientationLandscape;
    long value = 0;
    bool digits = !text.empty();
    size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start == text.length()) digits = false;
    for (size_t i = start; i < text.length() && digits; ++i)
      if (text[i] < '0' || text[i] > '9') digits = false;
    if (digits && text.ToCLong(&value) && value >= INT32_MIN && value <= INT32_MAX)
      return static_cast<std::int32_t>(value);
    return 0;
  }
  return GetJsonInt(page, "orientation", kOrientationPortrait);
}

// Keeps a running 64-bit top in 0..INT32_MAX, e.g. 3000000000 becomes 2147483647 and -5 becomes 0.
std::int32_t ClampedTop(std::int64_t top) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(top, 0, std::numeric_limits<std::int32_t>::max()));
}

void ShowLoadMessage(const wxString& text) {
  // Tests and batch runs have no main loop: a modal box would never close.
  if (wxTheApp && wxTheApp->IsMainLoopRunning()) {
    wxMessageBox(text, "Message", wxOK | wxCENTRE);
  } else {
    DebugLog("[Load] " + text);
  }
}

}  // namespace

// The format tag's value is not checked here; ParseReportJson rejects a tag other than Quorvels.
bool IsReportJson(const JsonValue& value) {
  if (!value.IsObject()) return false;
  if (!GetJsonString2(&value, "format", "fmt", wxString()).empty()) return true;
  for (const char* key : kReportKeys)
    if (FindJsonMember(&value, key)) return true;
  return false;
}

bool ParseReportFileBytes(const std::string& bytes, JsonDocument& document, wxString* error) {
  // error is cleared first so it is empty on success.
  if (error) error->clear();
  if (!NestingWithin(bytes, kMaxReportJsonDepth)) {
    if (error) *error = wxString::Format("The file nests more than %d levels deep.", kMaxReportJsonDepth);
    return false;
  }
  // A plain memory stream, not an encoded one: a byte order mark is not
  // skipped and fails as an invalid value.
  rapidjson::MemoryStream stream(bytes.data(), bytes.size());
  // Encoding validation makes invalid UTF-8 fail the parse, and the iterative flag parses the
  // nesting without recursion.
  document.ParseStream<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(stream);
  if (document.HasParseError()) {
    // The message gives the byte offset and rapidjson's English text for the error code.
    if (error)
      *error = wxString::Format("Invalid JSON at offset %llu: ",
                                static_cast<unsigned long long>(document.GetErrorOffset())) +
               wxString::FromUTF8(rapidjson::GetParseError_En(document.GetParseError()));
    return false;
  }
  return true;
}

std::int32_t Quorvel::LoadFromFile(const wxString& filePath, const wxString& fallback, bool keepValidConnections) {
  wxStopWatch watch;
  DebugLog("[Load] start file=\"" + filePath + "\" fallbackConnection=" + (fallback.empty() ? "no" : "yes"));
  // Returns 1 before anything is read, leaving the report unchanged.
  if (!wxFileName::FileExists(filePath)) {
    DebugLog(wxString::Format("[Load] missing file elapsedMs=%ld", watch.Time()));
    return 1;
  }
  if (!LooksLikeJsonFile(filePath)) {
    DebugLog(wxString::Format("[Load] unsupported format elapsedMs=%ld", watch.Time()));
    return 2;
  }
  // Only the fallback's server type is passed down; it picks the connection and SQL for that type
  // from the file.
  const wxString fallbackType = ServerTypeFromConnectionString(fallback);

  std::string bytes;
  {
    // The caller tells the user; the toolkit's own box would be a second one.
    wxLogNull quiet;
    wxFFile file(filePath, "rb");
    if (!file.IsOpened()) return 2;
    const wxFileOffset length = file.Length();
    // Files of 4 GiB or more, or of unknown length, are refused with 2.
    if (length < 0 || length >= (wxFileOffset(1) << 32)) return 2;
    try {
      // A size the allocator cannot give returns 2 instead of throwing.
      bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      return 2;
    }
    // An empty file skips the read and fails later as invalid JSON.
    if (length > 0 && file.Read(bytes.data(), bytes.size()) != bytes.size()) return 2;
  }

  // One image budget for the file, its subreports included.
  ImageBudgetScope images;
  Quorvel* parsed = nullptr;
  {
    JsonDocument document;
    wxString parseError;
    if (!ParseReportFileBytes(bytes, document, &parseError)) {
      // Only a depth failure is written to the log; other parse errors just return 2.
      if (bytes.size() > 0 && !NestingWithin(bytes, kMaxReportJsonDepth)) DebugLog("[Load] " + parseError);
      return 2;
    }
    // Valid JSON that is not an object with report keys returns 2.
    if (!IsReportJson(document)) return 2;
    parsed = ParseReportJson(document, fallbackType, false);
    if (!parsed) return 2;
  }

  // Every failure above left this report untouched; from here it holds the file's content.
  TakeContentFrom(*parsed);
  // TakeContentFrom already moved every owned object out of the source.
  parsed->sections.clear();
  parsed->subReports.clear();
  parsed->detachedSubreports.clear();
  delete parsed;

  // path is set only after the content is taken, so a failed load keeps the old path.
  path = filePath;

  const ImageBudget& budget = images.Budget();
  // Refused and too-large images are counted together, e.g. 2 refused and 1 too large give "3
  // images are kept in the file but not shown." followed by both explanations.
  if (const unsigned kept = budget.Refused() + budget.TooLarge(); kept > 0) {
    wxString text = kept == 1 ? wxString("1 image is kept in the file but not shown.")
                              : wxString::Format("%u images are kept in the file but not shown.", kept);
    if (budget.Refused() > 0) text += " " + ImageBudgetMessage(budget.Limit());
    if (budget.TooLarge() > 0) text += " " + budget.TooLargeMessage();
    ShowLoadMessage(text);
  }
  // The fallback replaces the file's connection unless keepValidConnections is set and that
  // connection is valid.
  if (!fallback.empty() && (!keepValidConnections || !IsValidConnectionString(connectionString))) {
    // SetConnectionString returns true when the fallback does not parse; the loaded content stays
    // in place and 3 is returned.
    if (SetConnectionString(fallback)) {
      // The fallback is shown without its password.
      ShowLoadMessage("Cannot access database file. [" + RedactConnectionString(fallback) + "]");
      return 3;
    }
  }
  // Subreports take the main connection once it is valid, except those keeping a valid one of
  // their own when keepValidConnections is set.
  if (IsValidConnectionString(connectionString)) {
    for (Quorvel* sub : subReports) {
      if (!sub) continue;
      if (keepValidConnections && IsValidConnectionString(sub->connectionString)) continue;
      sub->SetConnectionString(connectionString);
    }
  }
  DebugLog(wxString::Format("[Load] ok file=\"%s\" sections=%u subreports=%u activeServer=\"%s\" elapsedMs=%ld",
                            filePath, static_cast<unsigned>(sections.size()),
                            static_cast<unsigned>(subReports.size()),
                            ServerTypeFromConnectionString(connectionString), watch.Time()));
  return 0;
}

// Returns a new report owned by the caller, or null for a non-object or a foreign format tag.
Quorvel* Quorvel::ParseReportJson(const JsonValue& value, const wxString& fallbackType, bool subreport) {
  if (!value.IsObject()) return nullptr;
  const wxString tag = GetJsonString2(&value, "format", "fmt", wxString());
  // An absent tag is accepted; a present one must equal Quorvels in any case.
  if (!tag.empty() && !quorvelmodel::EqualsNoCase(tag, "Quorvels")) return nullptr;

  ImageBudgetScope images;  // the caller's, when it opened one
  auto report = std::make_unique<Quorvel>(GetJsonString2(&value, "name", "n", "New report"));
  Quorvel& r = *report;
  r.isSubreport = subreport;

  // Short top-level margin keys are read first, and each key present in a margins object overrides
  // them.
  std::int32_t top = GetJsonInt(&value, "mt", 0);
  std::int32_t left = GetJsonInt(&value, "ml", 0);
  std::int32_t right = GetJsonInt(&value, "mr", 0);
  std::int32_t bottom = GetJsonInt(&value, "mb", 0);
  if (const JsonValue* margins = FindJsonObject(&value, "margins")) {
    top = GetJsonInt(margins, "top", top);
    left = GetJsonInt(margins, "left", left);
    right = GetJsonInt(margins, "right", right);
    bottom = GetJsonInt(margins, "bottom", bottom);
  }
  // Without a page object the page is paper 3 at 210 by 297 mm, portrait; a page object falls back
  // to the same values key by key.
  std::int32_t paper = 3, width = 210, height = 297, orient = kOrientationPortrait;
  if (const JsonValue* page = FindJsonObject(&value, "page")) {
    paper = GetJsonInt(page, "paperId", 3);
    height = GetJsonInt(page, "heightMm", 297);
    width = GetJsonInt(page, "widthMm", 210);
    orient = ReadOrientation(page);
  }
  wxString error;
  // Settings are tried as read, then as A4 portrait with the file's margins, and when those
  // margins fail too the fields are set by hand to A4 with zero margins.
  if (!r.ValidatePageSettings(paper, orient, wxSize(width, height), wxPoint(left, top), wxPoint(right, bottom),
                              &error)) {
    DebugLog("[Load] invalid page settings for report " + r.name + "; using A4 fallback: " + error);
    if (!r.ValidatePageSettings(3, kOrientationPortrait, wxSize(210, 297), wxPoint(left, top),
                                wxPoint(right, bottom), &error)) {
      DebugLog("[Load] invalid margins for A4 fallback report " + r.name + "; using zero margins: " + error);
      r.paperId = 3;
      r.orientation = kOrientationPortrait;
      r.widthMm = 210;
      r.heightMm = 297;
      r.marginTop = r.marginLeft = r.marginRight = r.marginBottom = 0;
    }
  }

  if (const JsonValue* generation = FindJsonObject(&value, "generation")) {
    GenerationSettings settings;
    // Each limit falls back to its default when its key is missing: 120 s, 500000 rows, 256 MiB
    // and batches of 256 rows.
    settings.timeoutSeconds = static_cast<std::uint32_t>(GetJsonInt(generation, "timeoutSeconds", 120));
    settings.maxRows = static_cast<std::uint32_t>(GetJsonInt(generation, "maxRows", 500000));
    settings.maxDataMiB = static_cast<std::uint32_t>(GetJsonInt(generation, "maxDataMiB", 256));
    settings.batchRows = static_cast<std::uint32_t>(GetJsonInt(generation, "batchRows", 256));
    if (!r.SetGenerationSettings(settings, &error))
      DebugLog("[Load] invalid generation settings for report " + r.name + "; using defaults: " + error);
  }

  // The caller's type comes first; the file's main connection picks the type only when no fallback
  // type was given and that connection parses.
  wxString activeType = CanonicalServerType(fallbackType);
  ReadConnectionStringByServerType(value, r.connectionStringByServerType);
  const wxString mainCs = GetJsonString2(&value, "connectionString", "cs", wxString());
  if (!mainCs.empty()) {
    const bool invalid = r.SetConnectionString(mainCs);
    if (!invalid && activeType.empty()) activeType = ServerTypeFromConnectionString(mainCs);
  }
  if (!activeType.empty()) {
    const wxString cs = r.GetConnectionStringForServerType(activeType);
    // The connection stored for the active type replaces the main one only when it is valid.
    if (IsValidConnectionString(cs)) r.SetConnectionStringForServerType(activeType, cs);
  }
  // A report still without a valid connection takes the first entry of the per-type map, in the
  // map's order.
  if (!IsValidConnectionString(r.connectionString) && !r.connectionStringByServerType.empty())
    r.SetConnectionString(r.connectionStringByServerType.begin()->second);

  r.sql = GetJsonString2(&value, "sqlCommand", "sql", wxString());
  ReadSqlByServerType(value, r.sqlByServerType);
  // With an active type, sql becomes that type's SQL, or stays the main SQL when no entry matches.
  if (!activeType.empty()) r.sql = r.GetSqlForServerType(activeType);

  if (const JsonValue* array = FindArray2(&value, "parameters", "p")) {
    for (const JsonValue& item : array->GetArray()) {
      const wxString filter = GetJsonString(&item, "filter", wxString());
      const wxString v = GetJsonString2(&item, "value", "v", wxString());
      const wxString n = GetJsonString2(&item, "name", "n", wxString());
      // A missing name, value or filter is added as an empty string.
      r.parameters->Add(n, v, filter);
    }
  }
  // Groups are read before summaries and sections, which resolve their group references against
  // them.
  if (const JsonValue* array = FindArray2(&value, "groups", "g")) {
    for (const JsonValue& item : array->GetArray()) {
      ReportGroup g;
      g.id = GetJsonString2(&item, "id", "gid", wxString());
      g.name = GetJsonString2(&item, "name", "n", wxString());
      // The expression key wins; value or v is the fallback.
      g.expression = GetJsonString(&item, "expression", GetJsonString2(&item, "value", "v", wxString()));
      g.enabled = GetJsonBool2(&item, "enabled", "en", true);
      g.repeatHeader = GetJsonBool2(&item, "repeatHeader", "rh", false);
      g.pageBreakBefore = GetJsonBool2(&item, "pageBreakBefore", "pbb", false);
      g.pageBreakAfter = GetJsonBool2(&item, "pageBreakAfter", "pba", false);
      g.keepTogether = GetJsonBool2(&item, "keepTogether", "kt", false);
      // orphanRows is kept in 1..50, e.g. 0 becomes 1 and 80 becomes 50.
      g.orphanRows = std::clamp(GetJsonInt2(&item, "orphanRows", "or", 1), 1, 50);
      r.groups->AddGroup(g);
    }
  }
  r.styles = ParseStyleRules(GetJsonString2(&value, "styles", "sty", wxString()));

  if (const JsonValue* array = FindArray2(&value, "summaries", "sums")) {
    for (const JsonValue& item : array->GetArray()) {
      // scope may be a number or the words group or report; any scope other than 1 is stored as
      // report scope (0).
      std::int32_t scope = GetJsonInt(&item, "scope", 0);
      const JsonValue* scopeMember = FindJsonMember(&item, "scope");
      if (scopeMember && scopeMember->IsString()) {
        const wxString text = GetJsonString(&item, "scope", wxString());
        if (quorvelmodel::EqualsNoCase(text, "group")) scope = 1;
        else if (quorvelmodel::EqualsNoCase(text, "report")) scope = 0;
      }
      // A found group reference is replaced by the group's own id and kept only for group scope;
      // an unknown reference is dropped and demotes group scope to report scope, e.g. scope group
      // with gid Region and no such group stores scope 0 with no group.
      wxString reference = GetJsonString2(&item, "groupId", "gid", wxString());
      if (!reference.empty()) {
        const int index = r.groups->FindGroup(reference);
        if (index >= 0) {
          reference = r.groups->GetGroup(index)->id;
          if (scope != 1) reference.clear();
        } else {
          if (scope == 1) scope = 0;
          reference.clear();
        }
      }
      const std::int32_t storedScope = scope == 1 ? 1 : 0;
      std::int32_t type = GetJsonInt(&item, "type", 0);
      // Any type other than 1 is stored as 0.
      if (type != 1) type = 0;
      const wxString source = GetJsonString2(&item, "value", "v", wxString());
      const wxString n = GetJsonString2(&item, "name", "n", wxString());
      r.summaries->Add(n, source, type, storedScope, reference);
    }
  }
  if (const JsonValue* array = FindArray2(&value, "variables", "vars")) {
    for (const JsonValue& item : array->GetArray()) {
      const wxString formula = GetJsonString(&item, "formula", wxString());
      const wxString n = GetJsonString2(&item, "name", "n", wxString());
      r.variables->Add(n, formula);
    }
  }
  if (const JsonValue* array = FindArray2(&value, "sections", "s")) {
    // Summed in 64 bits: heights from a file can add up past int32, and the
    // top is kept in 0..INT32_MAX as the layout keeps its positions.
    std::int64_t sectionTop = 0;
    // Each section starts where the earlier ones end, e.g. heights 100 and 50 give tops 0, 100 and
    // 150 to three sections.
    for (const JsonValue& item : array->GetArray()) sectionTop += r.ParseSectionJson(item, ClampedTop(sectionTop));
  }
  if (const JsonValue* array = FindArray2(&value, "subReports", "sr")) {
    for (const JsonValue& item : array->GetArray()) {
      // Subreports inherit the active type and are parsed under the same open image budget; one
      // that fails to parse is dropped.
      Quorvel* sub = ParseReportJson(item, activeType, true);
      if (sub) r.subReports.push_back(sub);
    }
  }
  return report.release();
}

// Appends one section built from value to sections and returns its height for the next section's
// top; a non-object adds nothing and returns 0.
std::int32_t Quorvel::ParseSectionJson(const JsonValue& value, std::int32_t top) {
  if (!value.IsObject()) return 0;
  const JsonValue* o = &value;
  const std::int32_t height = GetJsonInt2(o, "height", "h", 0);
  const std::int32_t kind = GetJsonInt2(o, "type", "t", 0);
  const bool visible = GetJsonBool2(o, "visible", "v", true);
  const std::int32_t order = GetJsonInt2(o, "order", "o", 0);
  wxColour background(255, 255, 255);
  ColourFromJsonText(GetJsonString2(o, "backgroundColor", "bgc", wxString()), background);
  const wxString hideWhen = GetJsonString2(o, "hideWhen", "hw", wxString());
  const wxString visibleWhen = GetJsonString2(o, "visibleWhen", "vw", wxString());
  const wxString sectionName = GetJsonString2(o, "name", "n", "Section");
  auto section = std::make_unique<QuorvelSection>(sectionName, height, top, kind, visible, order, background,
                                                  visibleWhen, hideWhen);
  // A group id is replaced by the matching group's own id; an unmatched one is kept as written,
  // which Validate reports as a missing group.
  wxString groupId = GetJsonString2(o, "groupId", "gid", wxString());
  if (!groupId.empty() && groups) {
    const int index = groups->FindGroup(groupId);
    if (index >= 0) groupId = groups->GetGroup(index)->id;
  }
  section->groupId = groupId;

  std::vector<DragShape*> lines;
  if (const JsonValue* array = FindArray2(o, "shapes", "sh")) {
    for (const JsonValue& item : array->GetArray()) {
      if (!item.IsObject()) continue;
      const JsonValue* e = &item;
      const std::int32_t shapeKind = ShapeKindFromName(GetJsonString2(e, "type", "k", wxString()));
      // Elements whose type name gives kind 0 are skipped.
      if (shapeKind == 0) continue;
      auto shape = std::make_unique<DragShape>(shapeKind, GetJsonString2(e, "name", "n", wxString()), wxString(),
                                               section.get());
      DragShape& s = *shape;
      {
        wxString value = GetJsonString2(e, "value", "v", wxString());
        s.value.swap(value);  // not copied: a label's text can be very long
      }
      s.name = GetJsonString2(e, "name", "n", wxString());
      s.x = GetJsonInt(e, "x", 0);
      s.y = GetJsonInt(e, "y", 0);
      s.width = GetJsonInt2(e, "width", "w", 0);
      s.height = GetJsonInt2(e, "height", "h", 0);
      s.table = GetJsonString2(e, "table", "t", wxString());
      s.tableField = GetJsonString2(e, "tableField", "tf", wxString());
      ColourFromJsonText(GetJsonString2(e, "borderColor", "bc", wxString()), s.borderColor);
      // Text starts opaque black and the background transparent before the file's colours are read
      // over them.
      s.textColor = wxColour(0, 0, 0, wxALPHA_OPAQUE);
      ColourFromJsonText(GetJsonString2(e, "textColor", "tc", wxString()), s.textColor);
      s.backgroundColor = wxColour(0, 0, 0, wxALPHA_TRANSPARENT);
      ColourFromJsonText(GetJsonString2(e, "backgroundColor", "bgc", wxString()), s.backgroundColor);
      const wxString fontText = GetJsonString2(e, "font", "f", wxString());
      if (!fontText.empty()) s.font.SetNativeFontInfoUserDesc(fontText);
      // From here each property keeps the element's own default when its key is missing.
      s.alignment = GetJsonInt2(e, "alignment", "al", s.alignment);
      s.barcode = GetJsonInt2(e, "barcode", "bar", s.barcode);
      s.canGrow = GetJsonBool2(e, "canGrow", "cg", s.canGrow);
      s.maxLines = GetJsonInt2(e, "maxLines", "ml", s.maxLines);
      s.valueType = GetJsonInt2(e, "valueType", "vt", s.valueType);
      s.dateFormat = GetJsonString2(e, "dateFormat", "df", s.dateFormat);
      s.decimalPoint = GetJsonString2(e, "decimalPoint", "dp", s.decimalPoint);
      s.decimalSeparator = GetJsonString2(e, "decimalSeparator", "ds", s.decimalSeparator);
      s.thousandsSeparator = GetJsonString2(e, "thousandsSeparator", "ts", s.thousandsSeparator);
      s.borderWidth = GetJsonInt2(e, "borderWidth", "bw", s.borderWidth);
      const wxString cap = GetJsonString2(e, "lineCap", "lc", wxString());
      // Only round and butt are named; any other or missing cap is projecting.
      s.lineCap = cap == "round" ? kLineCapRound : cap == "butt" ? kLineCapButt : kLineCapProjecting;
      s.extendBottom = GetJsonBool2(e, "extendBottom", "eb", s.extendBottom);
      s.style = GetJsonString2(e, "style", "st", wxString());
      s.conditionalFormats = ParseConditionalFormats(GetJsonString2(e, "conditionalFormat", "cf", wxString()));
      s.moveBottom = GetJsonBool2(e, "moveBottom", "mb", s.moveBottom);
      if (shapeKind == ShapeKind::Chart) {
        const JsonValue* chart = FindJsonObject(e, "chart");
        // ReadChartDefinition is called even when neither chart nor ch is an object, with a null
        // pointer.
        if (!chart) chart = FindJsonObject(e, "ch");
        ReadChartDefinition(chart, &s.chart);
      }
      if (shapeKind == ShapeKind::Image) {
        const JsonValue* data = FindJsonObject(e, "data");
        if (!data) data = FindJsonObject(e, "d");
        if (data) {
          const wxString format = GetJsonString2(data, "format", "fmt", "png");
          const wxString base64 = GetJsonString2(data, "base64", "b64", wxString());
          wxBitmap bitmap;
          wxString imageError;
          // Decoding is tried only for non-empty data and counts against the active image budget.
          const bool decoded =
              !base64.empty() && LoadBitmapFromImageData(base64, format, &bitmap, &imageError, ActiveImageBudget());
          if (decoded) {
            s.bitmap = bitmap;
            s.imageData = base64;
            // A decoded image keeps its format in lower case, png when the file gives an empty
            // format.
            s.imageFormat = format.empty() ? wxString("png") : format.Lower();
            s.imagePath.clear();
          } else if (!base64.empty()) {
            // An image this build does not show (damaged, of a format no
            // handler reads, or too large for memory) is still the user's:
            // its text and format stay as the file has them, to be written
            // back unchanged, and it shows as an element without an image.
            s.imageData = base64;
            s.imageFormat = format;
            s.imagePath.clear();
            DebugLog("[Load] image of element \"" + s.name + "\" kept in the file, not shown: " + imageError);
          }
        }
      }
      // Lines are held back and appended after the other elements, so they come last in shapes,
      // e.g. file order line, box is stored as box, line.
      if (shapeKind == ShapeKind::Line) lines.push_back(shape.release());
      else section->shapes.push_back(shape.release());
    }
  }
  section->shapes.insert(section->shapes.end(), lines.begin(), lines.end());
  sections.push_back(section.release());
  // Returns the height as read from the file, which the caller adds to its 64-bit running top.
  return height;
}
