#pragma once
// Writes a report with its sections, elements, tables and subreports as one
// compact JSON report file.

#include <wx/arrstr.h>
#include <wx/string.h>

#include "model/json_helpers.h"

class Quorvel;
class QuorvelSection;
class DragShape;

// The serialised document, false with a reason on failure.
bool SerializeReportJson(const Quorvel* report, std::string& bytes, wxString* error = nullptr);

// Writes the whole file. The bytes go to a temporary file in the same folder
// that replaces the old file only once everything was written, so a failed
// save never destroys the previous version.
bool SaveReportJson(const wxString& path, const Quorvel* report, wxString* error = nullptr);

JsonValue ReportToJson(JsonDocument& document, const Quorvel* report);
JsonValue SectionToJson(JsonDocument& document, const QuorvelSection* section);
JsonValue ElementToJson(JsonDocument& document, const DragShape* shape);

// Canonical server types the report holds connection strings for.
wxArrayString CollectReportServerTypes(const Quorvel* report);
