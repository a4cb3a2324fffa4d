// Placeholder until the calculated columns land.
#include "engine/calculated_columns.h"

CalculationOutcome CalculatePreparedData(Quorvel&, WorkingTable&, const GenerationSettings&,
                                         QuorvelGenerationControl&, wxString* error) {
  if (error) *error = "Report calculation is not available yet.";
  return CalculationOutcome::Failed;
}
