#pragma once
// Pieces of the generation run that stand on their own: the limits handed to
// a streaming driver and the reading of a driver's time-out message.

#include <wx/string.h>

#include "db/db_interfaces.h"
#include "model/generation_settings.h"

// Batch rows and cancel flag as given; the time-out in milliseconds computed
// in 64 bits and clamped to 32; row and byte limits just past the row sink's.
StreamingOptions MakeStreamingOptions(const GenerationSettings& settings, const DbCancelFlag* cancelFlag);

// The message mentions "timeout" or "timed out" in any letter case.
bool IsTimeoutMessage(const wxString& message);
