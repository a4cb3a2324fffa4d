#pragma once
// Export of a report's prepared data: a JSON document of the report and its
// subreports, or a CSV table of the report's own rows. Both stream the rows
// into the output; a file is written beside the target and replaces it only
// when complete, so a failed export leaves an existing file as it was.
//
// The Quorvel members (BuildDataJson, ExportDataJson, ExportDataCsv) run
// these with Quorvel::RunGeneration as the generation.

#include <functional>
#include <string>

#include <wx/string.h>

class DataJsonWriter;
class Quorvel;

// Brings a report's prepared data up to date before they are written
// (normally a cache hit); false with the message on failure.
using ReportGeneration = std::function<bool(Quorvel& report, wxString* error)>;

// The field unchanged unless it holds the delimiter, a double quote, CR or
// LF; then its quotes doubled and the whole enclosed in double quotes.
wxString CsvQuote(const wxString& field, wxUniChar delimiter = ';');

// Header of prepared column i in the CSV: table "." name for a data column
// with a table, else the name.
wxString CsvColumnHeader(const Quorvel& report, std::size_t column);
// "key" of prepared column i in the JSON: table "." name for a data column,
// else the name.
wxString JsonColumnKey(const Quorvel& report, std::size_t column);

// Sets every parameter of the subreport that is bound to the parent: the
// form "{??name}" takes the parent's current value of parameter name, the
// form "{@@name}" the formula of the parent's variable name. The form is
// taken from the defined value, or from the current value when the defined
// value holds none, so a repeated export binds again. Defined values stay.
void BindSubreportParameters(Quorvel& subreport, const Quorvel& parent);

// One report object (generation first, then its members, then each live
// subreport, bound to it, through the same function). On failure false and
// reason = the failing report's name, ": " when the name is not empty, and
// the generation's message.
bool WriteReportDataJson(DataJsonWriter& json, Quorvel& report, const ReportGeneration& generate,
                         wxString* reason);

// The whole JSON document as UTF-8 bytes.
bool BuildDataJsonBytes(Quorvel& report, const ReportGeneration& generate, std::string* utf8, wxString* error);
bool ExportDataJsonFile(Quorvel& report, const wxString& path, const ReportGeneration& generate,
                        wxString* error);
bool ExportDataCsvFile(Quorvel& report, const wxString& path, const ReportGeneration& generate,
                       wxString* error);
