#include "app/subreport_binding.h"

#include "model/quorvel.h"
#include "model/report_tables.h"

void BindSubreportParameters(const Quorvel& parent, Quorvel& subreport) {
  QuorvelParameters* parameters = subreport.parameters;
  if (!parameters) return;
  for (size_t i = 0; i < parameters->GetCount(); ++i) {
    // The defined value holds the link; a short array falls back to the
    // current value.
    const wxString link =
        i < parameters->values.GetCount() ? parameters->values[i] : parameters->GetCurrentValue(i);
    if (const QuorvelParameters* from = parent.parameters) {
      for (size_t j = 0; j < from->GetCount(); ++j) {
        // Variables are checked after parameters, so a variable match wins over a parameter match.
        if (link == "{??" + from->names[j] + "}") parameters->SetCurrentValue(i, from->GetCurrentValue(j));
      }
    }
    if (const QuorvelVariables* from = parent.variables) {
      for (size_t j = 0; j < from->GetCount(); ++j) {
        if (link == "{@@" + from->names[j] + "}") parameters->SetCurrentValue(i, from->GetValue(j));
      }
    }
  }
}
