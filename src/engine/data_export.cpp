/*
 * Exports a report's prepared data as a JSON document or as a semicolon-separated CSV table. The
 * JSON export generates each report through the supplied ReportGeneration when it reaches it,
 * writes its parameters, columns and rows, then binds and recurses into each subreport; the CSV
 * export generates once and writes only the report's own rows. Both stream into an ExportBuffer,
 * which in file mode writes through an ExportFile that replaces the target only at Commit.
 * Failures come back as false with a message in the optional error pointer, and allocation failure
 * is caught and reported the same way.
 */
#include "engine/data_export.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>

#include "run_support/server_types.h"
#include "engine/data_export_output.h"
#include "engine/data_json_writer.h"
#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {


// Column side lists such as tables and expressions may be shorter than the names; an index past
// the end reads as an empty text.
const wxString& At(const std::vector<wxString>& list, std::size_t index) {
  static const wxString kEmpty;
  return index < list.size() ? list[index] : kEmpty;
}

bool IsDataColumn(const Quorvel& report, std::size_t column) {
  return column < report.columnKinds.size() && report.columnKinds[column] == PreparedColumnKind::DataColumn;
}

// A kind outside the four named ones is written as an empty text, the same as a column with no
// kind entry.
const char* KindName(std::int32_t kind) {
  switch (kind) {
    case PreparedColumnKind::DataColumn: return "data";
    case PreparedColumnKind::Variable: return "variable";
    case PreparedColumnKind::Summary: return "summary";
    case PreparedColumnKind::Parameter: return "parameter";
    default: return "";
  }
}

// Returns false so a caller can report and leave in one statement; a null error pointer just drops
// the message.
bool Fail(wxString* error, const wxString& message) {
  if (error) *error = message;
  return false;
}

bool Generate(Quorvel& report, const ReportGeneration& generate, wxString* error) {
  if (!generate) return true;
  return generate(report, error);
}

// The parent's value for a binding form, or false when the text is none.
bool BoundValue(const wxString& text, const Quorvel& parent, wxString* value) {
  if (text.length() < 5 || !text.EndsWith("}")) return false;
  const wxString name = text.Mid(3, text.length() - 4);
  if (text.StartsWith("{??") && parent.parameters) {
    const int index = parent.parameters->IndexOf(name);
    if (index < 0) return false;
    *value = parent.parameters->GetCurrentValue(static_cast<size_t>(index));
    return true;
  }
  if (text.StartsWith("{@@") && parent.variables) {
    const int index = parent.variables->IndexOf(name);
    if (index < 0) return false;
    *value = parent.variables->GetValue(static_cast<size_t>(index));
    return true;
  }
  return false;
}

void WriteParameters(DataJsonWriter& json, const Quorvel& report) {
  json.StartArray();
  if (const QuorvelParameters* p = report.parameters) {
    for (size_t i = 0; i < p->GetCount(); ++i) {
      json.StartObject();
      json.Key("name");
      json.String(p->names[i]);
      json.Key("value");
      json.String(p->GetCurrentValue(i));
      json.Key("filter");
      json.String(p->GetFilter(i));
      json.EndObject();
    }
  }
  json.EndArray();
}

void WriteColumns(DataJsonWriter& json, const Quorvel& report) {
  json.StartArray();
  for (std::size_t c = 0; c < report.columnNames.size(); ++c) {
    json.StartObject();
    json.Key("index");
    json.Unsigned(c);
    json.Key("key");
    json.String(JsonColumnKey(report, c));
    json.Key("table");
    json.String(At(report.columnTables, c));
    json.Key("name");
    json.String(report.columnNames[c]);
    json.Key("kind");
    json.String(c < report.columnKinds.size() ? KindName(report.columnKinds[c]) : "");
    json.Key("expression");
    json.String(At(report.columnExpressions, c));
    json.EndObject();
  }
  json.EndArray();
}

void WriteRows(DataJsonWriter& json, const Quorvel& report, const ExportBuffer& out) {
  const std::size_t columns = report.columnNames.size();
  json.StartArray();
  // Rows stop early once the buffer reports a failed open or write, since nothing more would reach
  // the file; the closing bracket is still written.
  for (std::int32_t r = 0; r < report.rowCount && !out.Failed(); ++r) {
    const PreparedRow row = report.rows[r];
    json.StartArray();
    for (std::size_t c = 0; c < columns; ++c) json.StringUtf8(row[c].Utf8());
    json.EndArray();
  }
  json.EndArray();
}

// A field with the delimiter, a double quote or a line break is quoted.
// Over UTF-32 or, with an ASCII delimiter, over UTF-8 bytes.
template <typename Char>
bool NeedsCsvQuotes(const Char* s, std::size_t length, std::uint32_t delimiter) {
  for (std::size_t i = 0; i < length; ++i) {
    // Each character is widened through its unsigned type first, so a signed byte of 0x80 or more
    // never matches an ASCII delimiter.
    const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(s[i]));
    if (c == delimiter || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// One CSV field of valid UTF-8 at the end of the buffer, quoted only when it
// has to be (the delimiter is ASCII).
void AppendCsvFieldUtf8(ExportBuffer& out, std::string_view text, char delimiter) {
  if (!NeedsCsvQuotes(text.data(), text.size(), static_cast<unsigned char>(delimiter))) {
    out.Append(text.data(), text.size());
    return;
  }
  out.Put('"');
  std::size_t start = 0;
  // Each quote is copied and then followed by one more, so a"b becomes "a""b": the first step
  // copies a and the quote, adds a quote and resumes after it, then the tail b and the closing
  // quote follow.
  for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', start)) {
    out.Append(text.data() + start, at + 1 - start);  // through the quote, which is doubled
    out.Put('"');
    start = at + 1;
  }
  out.Append(text.data() + start, text.size() - start);
  out.Put('"');
}

void WriteCsv(ExportBuffer& out, const Quorvel& report) {
  const std::size_t columns = report.columnNames.size();
  for (std::size_t c = 0; c < columns; ++c) {
    if (c > 0) out.Put(';');
    // Headers come from CsvColumnHeader and are converted to UTF-8 like the row cells; the
    // delimiter is fixed to ';' and lines end in CR LF.
    AppendCsvFieldUtf8(out, DbToUtf8(CsvColumnHeader(report, c)), ';');
  }
  out.Append("\r\n", 2);
  for (std::int32_t r = 0; r < report.rowCount && !out.Failed(); ++r) {
    const PreparedRow row = report.rows[r];
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) out.Put(';');
      AppendCsvFieldUtf8(out, row[c].Utf8(), ';');
    }
    out.Append("\r\n", 2);
  }
}

// Wraps the report object in an outer object carrying the format name and version 1; a failing
// report returns before the outer object is closed.
bool WriteDocument(DataJsonWriter& json, Quorvel& report, const ReportGeneration& generate, wxString* error) {
  json.StartObject();
  json.Key("format");
  json.String("QuorvelsData");
  json.Key("version");
  json.Unsigned(1);
  json.Key("report");
  if (!WriteReportDataJson(json, report, generate, error)) return false;
  json.EndObject();
  return true;
}

}  // namespace

wxString CsvQuote(const wxString& field, wxUniChar delimiter) {
  // Scans the wide characters with the same test as the UTF-8 writer and returns the field itself
  // when no quoting is needed.
  if (!NeedsCsvQuotes(field.wx_str(), field.length(), delimiter.GetValue())) return field;
  wxString quoted;
  quoted.reserve(field.length() + 2);
  quoted += '"';
  for (wxUniChar c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

wxString CsvColumnHeader(const Quorvel& report, std::size_t column) {
  const wxString& table = At(report.columnTables, column);
  // A data column with an empty table gives just the name here, while JsonColumnKey gives ".name"
  // for the same column.
  if (IsDataColumn(report, column) && !table.empty()) return table + "." + At(report.columnNames, column);
  return At(report.columnNames, column);
}

wxString JsonColumnKey(const Quorvel& report, std::size_t column) {
  if (IsDataColumn(report, column)) return At(report.columnTables, column) + "." + At(report.columnNames, column);
  return At(report.columnNames, column);
}

void BindSubreportParameters(Quorvel& subreport, const Quorvel& parent) {
  QuorvelParameters* p = subreport.parameters;
  if (!p) return;
  // The binding form is looked for in the defined value first, then in the current value; entries
  // whose texts hold neither keep their current value.
  for (size_t i = 0; i < p->GetCount(); ++i) {
    wxString value;
    if (BoundValue(p->GetValue(i), parent, &value) || BoundValue(p->GetCurrentValue(i), parent, &value))
      p->SetCurrentValue(i, value);
  }
}

bool WriteReportDataJson(DataJsonWriter& json, Quorvel& report, const ReportGeneration& generate,
                         wxString* reason) {
  wxString message;
  // Generation comes first so the rows written below are current; its message is prefixed with the
  // report's name, e.g. "Sales: " plus the message, or left bare when the name is empty.
  if (!Generate(report, generate, &message)) {
    return Fail(reason, report.name + (report.name.empty() ? "" : ": ") + message);
  }
  json.StartObject();
  json.Key("name");
  json.String(report.name);
  json.Key("serverType");
  json.String(ServerTypeFromConnectionString(report.connectionString));
  json.Key("rowCount");
  // A negative row count is written as 0.
  json.Unsigned(static_cast<std::uint64_t>(std::max(report.rowCount, 0)));
  json.Key("columnCount");
  json.Unsigned(report.columnNames.size());
  json.Key("parameters");
  WriteParameters(json, report);
  json.Key("columns");
  WriteColumns(json, report);
  json.Key("rows");
  // The rows get the writer's buffer so they can stop as soon as output fails.
  WriteRows(json, report, json.Buffer());
  json.Key("subreports");
  json.StartArray();
  for (Quorvel* subreport : report.subReports) {
    // Null entries and a report listing itself are skipped; each subreport is bound to this report
    // before its own generation runs inside the recursive call.
    if (!subreport || subreport == &report) continue;
    BindSubreportParameters(*subreport, report);
    if (!WriteReportDataJson(json, *subreport, generate, reason)) return false;
  }
  json.EndArray();
  json.EndObject();
  return true;
}

bool BuildDataJsonBytes(Quorvel& report, const ReportGeneration& generate, std::string* utf8, wxString* error) {
  if (!utf8) return Fail(error, "JSON output pointer is null.");
  // Outputs are cleared first so a failure never leaves an earlier document or message in them.
  utf8->clear();
  if (error) error->clear();
  try {
    ExportBuffer buffer;
    DataJsonWriter json(buffer);
    if (!WriteDocument(json, report, generate, error)) return false;
    if (!json.Complete()) return Fail(error, "Cannot serialize report data JSON.");
    utf8->assign(buffer.Data(), buffer.Size());
  } catch (const std::bad_alloc&) {
    utf8->clear();
    return Fail(error, "Cannot allocate report data JSON document.");
  }
  return true;
}

bool ExportDataJsonFile(Quorvel& report, const wxString& path, const ReportGeneration& generate,
                        wxString* error) {
  if (error) error->clear();
  if (path.empty()) return Fail(error, "Report data JSON file path is empty.");
  try {
    ExportFile file(path);
    ExportBuffer buffer(&file);
    DataJsonWriter json(buffer);
    if (!WriteDocument(json, report, generate, error)) return false;
    if (!json.Complete()) return Fail(error, "Cannot serialize report data JSON.");
    // An empty document cannot happen, so the file always gets opened here
    // at the latest.
    buffer.Flush();
    // The buffer opens the file on its first flush, so a failed open shows only after Flush; the
    // IsOpen check also covers a buffer that never had bytes to write.
    if (buffer.OpenFailed() || !file.IsOpen()) return Fail(error, "Cannot create report data JSON file.");
    if (buffer.WriteFailed()) return Fail(error, "Cannot write complete report data JSON file.");
    switch (file.Commit()) {
      case ExportFile::CommitResult::Done: return true;
      case ExportFile::CommitResult::WriteFailed: return Fail(error, "Cannot write complete report data JSON file.");
      case ExportFile::CommitResult::ReplaceFailed: return Fail(error, "Cannot create report data JSON file.");
    }
  } catch (const std::bad_alloc&) {
    return Fail(error, "Cannot allocate report data JSON document.");
  }
  return false;
}

bool ExportDataCsvFile(Quorvel& report, const wxString& path, const ReportGeneration& generate,
                       wxString* error) {
  if (error) error->clear();
  if (path.empty()) return Fail(error, "Report data CSV file path is empty.");
  // The CSV path runs the generation once, before any file is opened, so a failed generation
  // creates no temporary file.
  if (!Generate(report, generate, error)) return false;
  try {
    ExportFile file(path);
    // The file is opened eagerly here, unlike the JSON path, because the three prefix bytes are
    // written to it directly before the buffer takes over.
    if (!file.Open()) return Fail(error, "Cannot create report data CSV file.");
    if (!file.Write("\xEF\xBB\xBF", 3)) return Fail(error, "Cannot write the report data CSV file.");
    ExportBuffer buffer(&file);
    WriteCsv(buffer, report);
    if (!buffer.Flush()) return Fail(error, "Cannot write complete report data CSV file.");
    switch (file.Commit()) {
      case ExportFile::CommitResult::Done: return true;
      case ExportFile::CommitResult::WriteFailed: return Fail(error, "Cannot write complete report data CSV file.");
      case ExportFile::CommitResult::ReplaceFailed: return Fail(error, "Cannot create report data CSV file.");
    }
  } catch (const std::bad_alloc&) {
    return Fail(error, "Cannot write complete report data CSV file.");
  }
  return false;
}

bool Quorvel::BuildDataJson(wxString* out, wxString* error) {
  if (!out) return Fail(error, "JSON output pointer is null.");
  out->clear();
  std::string bytes;
  // Each of the three members uses RunGeneration on whichever report is being written, subreports
  // included.
  const ReportGeneration generate = [](Quorvel& r, wxString* e) { return r.RunGeneration(e); };
  if (!BuildDataJsonBytes(*this, generate, &bytes, error)) return false;
  *out = wxString::FromUTF8(bytes.data(), bytes.size());
  // An empty result from non-empty bytes means the UTF-8 conversion failed.
  if (out->empty() && !bytes.empty()) return Fail(error, "Cannot serialize report data JSON.");
  return true;
}

bool Quorvel::ExportDataJson(const wxString& path, wxString* error) {
  return ExportDataJsonFile(*this, path, [](Quorvel& r, wxString* e) { return r.RunGeneration(e); }, error);
}

bool Quorvel::ExportDataCsv(const wxString& path, wxString* error) {
  return ExportDataCsvFile(*this, path, [](Quorvel& r, wxString* e) { return r.RunGeneration(e); }, error);
}
