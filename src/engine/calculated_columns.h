#pragma once
// The calculation after a report's query: the prepared column layout, the
// calculated cells row by row, group keys, group-scope summaries and the
// second evaluation of variables that use summaries. On success the table
// is moved into the report's prepared-data members.

#include <cstdint>

#include <wx/string.h>

#include "model/generation_settings.h"

class Quorvel;
class QuorvelGenerationControl;
struct WorkingTable;

enum class CalculationOutcome { Finished, Cancelled, Failed };

// Runs on the generation's thread with the control current there; progress
// from stage 3 at 12 % to stage 6 at 96 %. The byte budget continues from
// table.usedBytes. Failed leaves the message in *error and the report's
// prepared data cleared; Cancelled leaves *error empty.
CalculationOutcome CalculatePreparedData(Quorvel& report, WorkingTable& table, const GenerationSettings& settings,
                                         QuorvelGenerationControl& control, wxString* error);
