#include "engine/data_cache_key.h"


#include "base/decimal_text.h"
#include "run_support/server_types.h"
#include "model/quorvel.h"
#include "model/report_tables.h"

namespace {

// Entry index of a list that may be shorter than the count it belongs to.
wxString EntryOrEmpty(const wxArrayString& list, std::size_t index) {
  return index < list.GetCount() ? list[index] : wxString();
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
  wxString key;
  const wxString serverType = ServerTypeFromConnectionString(connectionString);
  AppendKeyPart(key, serverType);
  wxString connection = GetConnectionStringForServerType(serverType);
  if (connection.empty()) connection = connectionString;
  AppendKeyPart(key, connection);
  AppendKeyPart(key, GetSqlForServerType(serverType));

  const std::size_t parameterCount = parameters ? parameters->names.GetCount() : 0;
  AppendKeyNumber(key, static_cast<std::int64_t>(parameterCount));
  for (std::size_t i = 0; i < parameterCount; ++i) {
    AppendKeyPart(key, EntryOrEmpty(parameters->names, i));
    AppendKeyPart(key, EntryOrEmpty(parameters->values, i));
    AppendKeyPart(key, EntryOrEmpty(parameters->currentValues, i));
    AppendKeyPart(key, EntryOrEmpty(parameters->filters, i));
  }

  const std::size_t variableCount = variables ? variables->names.GetCount() : 0;
  AppendKeyNumber(key, static_cast<std::int64_t>(variableCount));
  for (std::size_t i = 0; i < variableCount; ++i) {
    AppendKeyPart(key, EntryOrEmpty(variables->names, i));
    AppendKeyPart(key, EntryOrEmpty(variables->formulas, i));
    AppendKeyPart(key, EntryOrEmpty(variables->currentFormulas, i));
    AppendKeyPart(key, EntryOrEmpty(variables->unused, i));
  }

  const std::size_t summaryCount = summaries ? summaries->names.GetCount() : 0;
  AppendKeyNumber(key, static_cast<std::int64_t>(summaryCount));
  for (std::size_t i = 0; i < summaryCount; ++i) {
    AppendKeyPart(key, EntryOrEmpty(summaries->names, i));
    AppendKeyPart(key, EntryOrEmpty(summaries->sources, i));
    AppendKeyNumber(key, summaries->GetType(i));
    AppendKeyNumber(key, summaries->GetScope(i));
    AppendKeyPart(key, summaries->GetGroupId(i));
  }

  const std::size_t groupCount = groups ? groups->groups.size() : 0;
  AppendKeyNumber(key, static_cast<std::int64_t>(groupCount));
  for (std::size_t i = 0; i < groupCount; ++i) {
    const ReportGroup& group = groups->groups[i];
    AppendKeyPart(key, group.id);
    AppendKeyPart(key, group.expression);
    AppendKeyNumber(key, group.enabled ? 1 : 0);
  }

  AppendKeyNumber(key, settings.maxRows);
  AppendKeyNumber(key, settings.maxDataMiB);
  return key;
}
