/*
 * Turns a report model into its JSON file form and writes it out. ReportToJson builds a rapidjson
 * tree in the document's allocator, calling SectionToJson and ElementToJson for the layout and
 * itself for each subreport. SerializeReportJson renders that tree to compact bytes, and
 * SaveReportJson writes those bytes through a replacing file. Shape attributes use short keys and
 * are mostly left out at their default value, and each connection string is stripped of its
 * password before it is stored.
 */
#include "model/report_writer.h"

#include <cstring>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <wx/filename.h>

#include "run_support/server_types.h"
#include "model/chart_block.h"
#include "model/connection_string_check.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"
#include "model/rule_text.h"
#include "platform/replacing_file.h"

namespace {

// Fixes both which server keys the per-type objects may hold and the order in which they are
// written.
const wxString kCanonicalTypes[] = {kServerTypeSqlServer, kServerTypeSqlite, kServerTypeMySql,
                                    kServerTypePostgreSql, kServerTypeOracle};

void AddInt(JsonDocument& doc, JsonValue& object, const char* key, std::int32_t value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), JsonValue(value), doc.GetAllocator());
}
void AddUint(JsonDocument& doc, JsonValue& object, const char* key, std::uint32_t value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), JsonValue(value), doc.GetAllocator());
}
void AddBool(JsonDocument& doc, JsonValue& object, const char* key, bool value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), JsonValue(value), doc.GetAllocator());
}
void AddValue(JsonDocument& doc, JsonValue& object, const char* key, JsonValue& value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), value, doc.GetAllocator());
}

// For each of the five types, the first entry whose canonical key matches is written; failing
// that, the main query fills the slot of the main connection string's type. A SQLite main
// connection, a non-empty main query and no SQLite entry still give a SQLite member holding that
// query.
JsonValue SqlByServerType(JsonDocument& doc, const Quorvel* report) {
  JsonValue object(rapidjson::kObjectType);
  const wxString mainType = ServerTypeFromConnectionString(report->connectionString);
  for (const wxString& type : kCanonicalTypes) {
    bool found = false;
    for (const auto& [key, sql] : report->sqlByServerType) {
      if (CanonicalServerType(key) == type) {
        AddJsonString(doc, &object, type.utf8_str().data(), sql);
        found = true;
        break;
      }
    }
    if (!found && mainType == type && !report->sql.empty())
      AddJsonString(doc, &object, type.utf8_str().data(), report->sql);
  }
  return object;
}

JsonValue ConnectionStringByServerType(JsonDocument& doc, const Quorvel* report) {
  JsonValue object(rapidjson::kObjectType);
  const wxString mainType = ServerTypeFromConnectionString(report->connectionString);
  for (const wxString& type : kCanonicalTypes) {
    wxString chosen;
    for (const auto& [key, cs] : report->connectionStringByServerType) {
      const wxString own = ServerTypeFromConnectionString(cs);
      // The type named inside the connection string wins over the entry's key; the key counts only
      // when the string names no type. So a string filed under one type but pointing at another
      // server is written under the type it points at.
      if (own == type || (own.empty() && CanonicalServerType(key) == type)) {
        chosen = cs;
        break;
      }
    }
    // Falls back to the main connection string only for its own type; an empty result adds no
    // member.
    if (chosen.empty() && mainType == type) chosen = report->connectionString;
    if (!chosen.empty())
      AddJsonString(doc, &object, type.utf8_str().data(), RemoveConnectionStringPassword(chosen));
  }
  return object;
}

wxString KindName(const DragShape* shape) {
  switch (shape->kind) {
    case ShapeKind::Label: return "Label";
    case ShapeKind::Frame: return "Frame";
    case ShapeKind::Line: return "Line";
    case ShapeKind::DataField: return "DataField";
    case ShapeKind::VarField: return "VarField";
    case ShapeKind::ParamField: return "ParamField";
    case ShapeKind::SumField: return "SumField";
    case ShapeKind::Image:
      // An image bound to a table or field is stored under a different kind name from an embedded
      // one.
      return shape->table.empty() && shape->tableField.empty() ? "Image" : "ImageField";
    case ShapeKind::SubReport: return "SubReport";
    case ShapeKind::Chart: return "Chart";
    default: return "Unknown";
  }
}

wxString SystemErrorSuffix(int code) {
  // Zero means no system error was recorded, so nothing is appended.
  if (code == 0) return wxString();
  return " " + wxString::FromUTF8(std::strerror(code));
}

bool Fail(wxString* error, const wxString& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

JsonValue ElementToJson(JsonDocument& doc, const DragShape* s) {
  JsonValue o(rapidjson::kObjectType);
  // A null shape yields an empty object, not a failure.
  if (!s) return o;
  AddJsonString(doc, &o, "k", KindName(s));
  if (!s->name.empty()) AddJsonString(doc, &o, "n", s->name);
  AddInt(doc, o, "x", s->x);
  AddInt(doc, o, "y", s->y);
  AddInt(doc, o, "w", s->width);
  AddInt(doc, o, "h", s->height);
  if (!s->value.empty()) AddJsonString(doc, &o, "v", s->value);
  if (!s->table.empty()) AddJsonString(doc, &o, "t", s->table);
  if (!s->tableField.empty()) AddJsonString(doc, &o, "tf", s->tableField);
  if (s->borderColor.IsOk()) AddJsonString(doc, &o, "bc", ColourToJsonText(s->borderColor));
  const wxColour& tc = s->textColor;
  // Only opaque black text and a fully transparent black background are left out; any other valid
  // colour is written.
  if (tc.IsOk() && !(tc.Red() == 0 && tc.Green() == 0 && tc.Blue() == 0 && tc.Alpha() == 255))
    AddJsonString(doc, &o, "tc", ColourToJsonText(tc));
  const wxColour& bg = s->backgroundColor;
  if (bg.IsOk() && !(bg.Red() == 0 && bg.Green() == 0 && bg.Blue() == 0 && bg.Alpha() == 0))
    AddJsonString(doc, &o, "bgc", ColourToJsonText(bg));
  if (s->alignment != 0) AddInt(doc, o, "al", s->alignment);
  if (s->barcode != 0) AddInt(doc, o, "bar", s->barcode);
  if (s->canGrow) AddBool(doc, o, "cg", true);
  if (s->maxLines > 0) AddInt(doc, o, "ml", s->maxLines);
  if (s->valueType > 0) AddInt(doc, o, "vt", s->valueType);
  if (!s->dateFormat.empty()) AddJsonString(doc, &o, "df", s->dateFormat);
  // The number formats are left out when empty or at their default texts "1.00", "," and " ".
  if (!s->decimalPoint.empty() && s->decimalPoint != "1.00") AddJsonString(doc, &o, "dp", s->decimalPoint);
  if (!s->decimalSeparator.empty() && s->decimalSeparator != ",")
    AddJsonString(doc, &o, "ds", s->decimalSeparator);
  if (!s->thousandsSeparator.empty() && s->thousandsSeparator != " ")
    AddJsonString(doc, &o, "ts", s->thousandsSeparator);
  // Always present: an invalid font is written as an empty text.
  AddJsonString(doc, &o, "f", s->font.IsOk() ? s->font.GetNativeFontInfoUserDesc() : wxString());
  if (s->borderWidth != 1) AddInt(doc, o, "bw", s->borderWidth);
  // Only lines store a cap; projecting is left out, round is written as "round", and any other cap
  // as "butt".
  if (s->kind == ShapeKind::Line && s->lineCap != kLineCapProjecting)
    AddJsonString(doc, &o, "lc", s->lineCap == kLineCapRound ? "round" : "butt");
  if (s->extendBottom) AddBool(doc, o, "eb", true);
  if (!s->style.empty()) AddJsonString(doc, &o, "st", s->style);
  if (!s->conditionalFormats.empty())
    AddJsonString(doc, &o, "cf", FormatConditionalFormats(s->conditionalFormats));
  if (s->moveBottom) AddBool(doc, o, "mb", true);
  if (s->kind == ShapeKind::Chart) {
    JsonValue chart = ChartToJson(doc, s->chart);
    AddValue(doc, o, "chart", chart);
  }
  // Embedded pixel data is nested as format plus base64 text, with the format falling back to
  // "png" when unset. Image-field shapes share the Image kind, so any data they hold is written
  // too.
  if (s->kind == ShapeKind::Image && !s->imageData.empty()) {
    JsonValue data(rapidjson::kObjectType);
    AddJsonString(doc, &data, "fmt", s->imageFormat.empty() ? wxString("png") : s->imageFormat);
    AddJsonString(doc, &data, "b64", s->imageData);
    AddValue(doc, o, "d", data);
  }
  return o;
}

JsonValue SectionToJson(JsonDocument& doc, const QuorvelSection* section) {
  JsonValue o(rapidjson::kObjectType);
  if (!section) return o;
  AddJsonString(doc, &o, "n", section->name);
  AddInt(doc, o, "h", section->height);
  AddInt(doc, o, "t", section->kind);
  AddBool(doc, o, "v", section->visible);
  // The order is cast to an unsigned value. "sh" is written even when the section holds no shapes,
  // and null shapes are skipped.
  AddUint(doc, o, "o", static_cast<std::uint32_t>(section->order));
  AddJsonString(doc, &o, "bgc", ColourToJsonText(section->backgroundColor));
  if (!section->visibleWhen.empty()) AddJsonString(doc, &o, "vw", section->visibleWhen);
  if (!section->hideWhen.empty()) AddJsonString(doc, &o, "hw", section->hideWhen);
  if (!section->groupId.empty()) AddJsonString(doc, &o, "groupId", section->groupId);
  JsonValue shapes(rapidjson::kArrayType);
  for (const DragShape* shape : section->shapes) {
    if (!shape) continue;
    JsonValue element = ElementToJson(doc, shape);
    shapes.PushBack(element, doc.GetAllocator());
  }
  AddValue(doc, o, "sh", shapes);
  return o;
}

JsonValue ReportToJson(JsonDocument& doc, const Quorvel* r) {
  JsonValue o(rapidjson::kObjectType);
  if (!r) return o;
  JsonAllocator& alloc = doc.GetAllocator();
  // The format marker and version head every report object, each nested subreport included.
  AddJsonString(doc, &o, "fmt", "Quorvels");
  AddInt(doc, o, "ver", 4);
  AddJsonString(doc, &o, "n", r->name);
  // The margins are written twice, as flat keys here and in the "margins" object below, with the
  // same values.
  AddInt(doc, o, "mt", r->marginTop);
  AddInt(doc, o, "ml", r->marginLeft);
  AddInt(doc, o, "mr", r->marginRight);
  AddInt(doc, o, "mb", r->marginBottom);

  JsonValue page(rapidjson::kObjectType);
  AddInt(doc, page, "paperId", r->paperId);
  AddJsonString(doc, &page, "orientation", r->orientation == kOrientationLandscape ? "landscape" : "portrait");
  AddInt(doc, page, "widthMm", r->widthMm);
  AddInt(doc, page, "heightMm", r->heightMm);
  AddValue(doc, o, "page", page);

  JsonValue margins(rapidjson::kObjectType);
  AddInt(doc, margins, "top", r->marginTop);
  AddInt(doc, margins, "left", r->marginLeft);
  AddInt(doc, margins, "right", r->marginRight);
  AddInt(doc, margins, "bottom", r->marginBottom);
  AddValue(doc, o, "margins", margins);

  JsonValue generation(rapidjson::kObjectType);
  AddUint(doc, generation, "timeoutSeconds", r->generation.timeoutSeconds);
  AddUint(doc, generation, "maxRows", r->generation.maxRows);
  AddUint(doc, generation, "maxDataMiB", r->generation.maxDataMiB);
  AddUint(doc, generation, "batchRows", r->generation.batchRows);
  AddValue(doc, o, "generation", generation);

  // The password is removed before the string is stored; the main query is written unchanged.
  AddJsonString(doc, &o, "cs", RemoveConnectionStringPassword(r->connectionString));
  AddJsonString(doc, &o, "sql", r->sql);
  JsonValue sqlByType = SqlByServerType(doc, r);
  // Each per-type object appears only when at least one type got a member.
  if (sqlByType.MemberCount() > 0) AddValue(doc, o, "sqlByServerType", sqlByType);
  JsonValue csByType = ConnectionStringByServerType(doc, r);
  if (csByType.MemberCount() > 0) AddValue(doc, o, "connectionStringByServerType", csByType);

  JsonValue parameters(rapidjson::kArrayType);
  if (r->parameters) {
    const QuorvelParameters& p = *r->parameters;
    // The names array sets the count; a shorter value or filter array yields empty texts. Current
    // values are not written.
    for (size_t i = 0; i < p.names.GetCount(); ++i) {
      JsonValue item(rapidjson::kObjectType);
      AddJsonString(doc, &item, "n", p.names[i]);
      AddJsonString(doc, &item, "v", i < p.values.GetCount() ? p.values[i] : wxString());
      AddJsonString(doc, &item, "filter", i < p.filters.GetCount() ? p.filters[i] : wxString());
      parameters.PushBack(item, alloc);
    }
  }
  AddValue(doc, o, "p", parameters);

  JsonValue variables(rapidjson::kArrayType);
  if (r->variables) {
    const QuorvelVariables& v = *r->variables;
    for (size_t i = 0; i < v.names.GetCount(); ++i) {
      JsonValue item(rapidjson::kObjectType);
      AddJsonString(doc, &item, "n", v.names[i]);
      AddJsonString(doc, &item, "formula", i < v.formulas.GetCount() ? v.formulas[i] : wxString());
      variables.PushBack(item, alloc);
    }
  }
  AddValue(doc, o, "vars", variables);

  JsonValue groups(rapidjson::kArrayType);
  if (r->groups) {
    for (const ReportGroup& g : r->groups->groups) {
      JsonValue item(rapidjson::kObjectType);
      AddJsonString(doc, &item, "id", g.id);
      AddJsonString(doc, &item, "name", g.name);
      AddJsonString(doc, &item, "expression", g.expression);
      AddBool(doc, item, "enabled", g.enabled);
      AddBool(doc, item, "repeatHeader", g.repeatHeader);
      AddBool(doc, item, "pageBreakBefore", g.pageBreakBefore);
      AddBool(doc, item, "pageBreakAfter", g.pageBreakAfter);
      AddBool(doc, item, "keepTogether", g.keepTogether);
      AddUint(doc, item, "orphanRows", static_cast<std::uint32_t>(g.orphanRows));
      groups.PushBack(item, alloc);
    }
  }
  AddValue(doc, o, "groups", groups);

  if (!r->styles.empty()) AddJsonString(doc, &o, "styles", FormatStyleRules(r->styles));

  JsonValue sums(rapidjson::kArrayType);
  if (r->summaries) {
    const QuorvelSummaries& s = *r->summaries;
    for (size_t i = 0; i < s.names.GetCount(); ++i) {
      JsonValue item(rapidjson::kObjectType);
      AddJsonString(doc, &item, "n", s.names[i]);
      AddJsonString(doc, &item, "v", i < s.sources.GetCount() ? s.sources[i] : wxString());
      AddInt(doc, item, "type", i < s.types.size() ? s.types[i] : 0);
      const std::int32_t scope = i < s.scopes.size() ? s.scopes[i] : 0;
      AddInt(doc, item, "scope", scope);
      const wxString groupId = i < s.groupIds.GetCount() ? s.groupIds[i] : wxString();
      // A group id is stored only for group-scope summaries (scope 1) with a non-empty id;
      // report-scope ones omit the key.
      if (scope == 1 && !groupId.empty()) AddJsonString(doc, &item, "groupId", groupId);
      sums.PushBack(item, alloc);
    }
  }
  AddValue(doc, o, "sums", sums);

  JsonValue sections(rapidjson::kArrayType);
  for (const QuorvelSection* section : r->sections) {
    if (!section) continue;
    JsonValue item = SectionToJson(doc, section);
    sections.PushBack(item, alloc);
  }
  AddValue(doc, o, "s", sections);

  JsonValue subreports(rapidjson::kArrayType);
  for (const Quorvel* sub : r->subReports) {
    // Each subreport is written in full by recursion; a null entry or one pointing at this report
    // itself is skipped.
    if (!sub || sub == r) continue;
    JsonValue item = ReportToJson(doc, sub);
    subreports.PushBack(item, alloc);
  }
  AddValue(doc, o, "sr", subreports);
  return o;
}

bool SerializeReportJson(const Quorvel* report, std::string& bytes, wxString* error) {
  if (error) error->clear();
  // Cleared first, so on any failure the caller is left with no bytes. A null report serializes as
  // an empty object.
  bytes.clear();
  JsonDocument doc;
  JsonValue root = ReportToJson(doc, report);
  rapidjson::StringBuffer buffer;
  // Texts are converted strictly before they reach the writer, so no invalid
  // Unicode is left to escape; a non-finite real still fails here.
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (!root.Accept(writer)) return Fail(error, "Cannot serialize report to JSON. The document holds a number that is not finite.");
  bytes.assign(buffer.GetString(), buffer.GetSize());
  return true;
}

bool SaveReportJson(const wxString& path, const Quorvel* report, wxString* error) {
  if (error) error->clear();
  std::string bytes;
  // Serialized before any file is touched, so a failure here leaves the target as it was.
  if (!SerializeReportJson(report, bytes, error)) return false;

  wxFileName name(path);
  const wxString directory = name.GetPath(wxPATH_GET_VOLUME);
  // A bare file name has no directory part and skips this check.
  if (!directory.empty() && !wxFileName::DirExists(directory))
    return Fail(error, "Target directory does not exist: " + directory);

  // Written beside the file a link names, so the link stays a link.
  platform::ReplacingFile file(path.utf8_string());
  if (!file.Open()) return Fail(error, "Cannot open file for writing." + SystemErrorSuffix(file.LastError()));
  if (!file.Write(bytes.data(), bytes.size())) {
    const wxString message = wxString::Format("Only %llu of %llu bytes were written.",
                                              static_cast<unsigned long long>(file.BytesWritten()),
                                              static_cast<unsigned long long>(bytes.size()));
    // After a short write the file is discarded instead of committed.
    file.Discard();
    return Fail(error, message);
  }
  // Any result other than Done counts as failure and is reported with the last system error.
  if (file.Commit() != platform::ReplacingFile::CommitResult::Done)
    return Fail(error, "Cannot open file for writing." + SystemErrorSuffix(file.LastError()));
  return true;
}

wxArrayString CollectReportServerTypes(const Quorvel* report) {
  wxArrayString types;
  if (!report) return types;
  // Keeps canonical types in order of first appearance, dropping empty results and repeats, which
  // are compared case-sensitively.
  auto take = [&types](const wxString& text) {
    const wxString type = CanonicalServerType(text);
    if (!type.empty() && types.Index(type, true) == wxNOT_FOUND) types.Add(type);
  };
  for (const auto& [key, cs] : report->connectionStringByServerType) {
    const wxString own = ServerTypeFromConnectionString(cs);
    // As in ConnectionStringByServerType, the type inside the string is preferred over the key;
    // the main connection string is considered last.
    take(own.empty() ? key : own);
  }
  take(ServerTypeFromConnectionString(report->connectionString));
  return types;
}
