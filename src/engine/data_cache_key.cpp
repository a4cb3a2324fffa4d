/*
 * Builds the text key that identifies a report's prepared data from the server type, the
 * connection and SQL chosen for it, each parameter, variable, summary and group entry, and the row
 * and size limits. Each list is preceded by its count, and every part, numbers included, is
 * written by AppendKeyPart as length, colon and text. BuildDataCacheKey walks the same part
 * sequence twice, first adding up sizes and then writing, so the sizing lambdas must stay in step
 * with AppendKeyPart.
 */
#include "engine/data_cache_key.h"


#include "base/decimal_text.h"
#include "run_support/server_types.h"
#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

const wxString kNoEntry;

// Entry index of a list that may be shorter than the count it belongs to.
const wxString& EntryOrEmpty(const wxArrayString& list, std::size_t index) {
  // A list shorter than its count contributes empty texts, so a missing entry and an empty one
  // give the same key.
  return index < list.GetCount() ? list[index] : kNoEntry;
}

// The parts of a report's data cache key, in order, each handed to part
// (a text) or number. Walked twice: once to size the key, once to write it,
// so that a key holding long formulas is made once, at its size.
template <typename Part, typename Number>
void VisitDataKeyParts(const Quorvel& report, const GenerationSettings& settings, const Part& part,
                       const Number& number) {
  const wxString serverType = ServerTypeFromConnectionString(report.connectionString);
  part(serverType);
  const wxString connection = report.GetConnectionStringForServerType(serverType);
  // When no connection text exists for the server type, the report's own connection string is
  // keyed instead.
  part(connection.empty() ? report.connectionString : connection);
  part(report.GetSqlForServerType(serverType));

  const QuorvelParameters* parameters = report.parameters;
  const std::size_t parameterCount = parameters ? parameters->names.GetCount() : 0;
  // The count comes before the entries so that entries cannot slide from one list into the next; a
  // null list keys as count 0.
  number(static_cast<std::int64_t>(parameterCount));
  for (std::size_t i = 0; i < parameterCount; ++i) {
    part(EntryOrEmpty(parameters->names, i));
    part(EntryOrEmpty(parameters->values, i));
    part(EntryOrEmpty(parameters->currentValues, i));
    part(EntryOrEmpty(parameters->filters, i));
  }

  const QuorvelVariables* variables = report.variables;
  const std::size_t variableCount = variables ? variables->names.GetCount() : 0;
  number(static_cast<std::int64_t>(variableCount));
  for (std::size_t i = 0; i < variableCount; ++i) {
    part(EntryOrEmpty(variables->names, i));
    part(EntryOrEmpty(variables->formulas, i));
    part(EntryOrEmpty(variables->currentFormulas, i));
    part(EntryOrEmpty(variables->unused, i));
  }

  const QuorvelSummaries* summaries = report.summaries;
  const std::size_t summaryCount = summaries ? summaries->names.GetCount() : 0;
  number(static_cast<std::int64_t>(summaryCount));
  for (std::size_t i = 0; i < summaryCount; ++i) {
    part(EntryOrEmpty(summaries->names, i));
    part(EntryOrEmpty(summaries->sources, i));
    number(summaries->GetType(i));
    number(summaries->GetScope(i));
    part(summaries->GetGroupId(i));
  }

  const QuorvelGroups* groups = report.groups;
  const std::size_t groupCount = groups ? groups->groups.size() : 0;
  number(static_cast<std::int64_t>(groupCount));
  for (std::size_t i = 0; i < groupCount; ++i) {
    const ReportGroup& group = groups->groups[i];
    part(group.id);
    part(group.expression);
    number(group.enabled ? 1 : 0);
  }

  // The limits are keyed too, so the same report generated under different row or size limits gets
  // a different key.
  number(settings.maxRows);
  number(settings.maxDataMiB);
}

// Characters AppendKeyPart writes for a part.
std::size_t KeyPartSize(const wxString& part) {
  // Must match AppendKeyPart: for "abc" the length "3" takes 1 character, the colon 1 and the text
  // 3, giving 5.
  return DecimalText(static_cast<std::uint64_t>(Utf16Length(part))).length() + 1 + part.length();
}

}  // namespace

void AppendKeyPart(wxString& key, const wxString& part) {
  key += DecimalText(static_cast<std::uint64_t>(Utf16Length(part)));
  key += ':';
  key += part;
}

void AppendKeyNumber(wxString& key, std::int64_t number) { AppendKeyPart(key, DecimalText(number)); }

void AppendKeyCounter(wxString& key, std::uint64_t value) { AppendKeyPart(key, DecimalText(value)); }

wxString Quorvel::BuildDataCacheKey(const GenerationSettings& settings) const {
  std::size_t size = 0;
  // The first pass only counts; number parts are sized from the same DecimalText that
  // AppendKeyNumber writes, so -12 counts as "3:-12", 5 characters.
  VisitDataKeyParts(
      *this, settings, [&](const wxString& part) { size += KeyPartSize(part); },
      [&](std::int64_t number) { size += KeyPartSize(DecimalText(number)); });
  wxString key;
  key.reserve(size);
  VisitDataKeyParts(
      *this, settings, [&](const wxString& part) { AppendKeyPart(key, part); },
      [&](std::int64_t number) { AppendKeyNumber(key, number); });
  return key;
}
