/*
 * Checks a report's generation limits against fixed ranges and reports the first failure as
 * English text through an optional error pointer.
 */
#include "model/generation_settings.h"

namespace {

bool Fail(wxString* error, const char* message) {
  if (error) *error = wxString::FromUTF8(message);
  return false;
}

}  // namespace

bool ValidateGenerationSettings(const GenerationSettings& settings, wxString* error) {
  if (error) error->clear();
  // timeoutSeconds is unsigned, so only the upper bound needs a check. 0 is accepted and means no
  // timeout.
  if (settings.timeoutSeconds > 86400)
    return Fail(error, "Generation timeout must be between 0 and 86400 seconds.");
  if (settings.maxRows < 1 || settings.maxRows > 5000000)
    return Fail(error, "Maximum row count must be between 1 and 5000000.");
  if (settings.maxDataMiB < 1 || settings.maxDataMiB > 2047)
    return Fail(error, "Maximum data size must be between 1 and 2047 MiB.");
  if (settings.batchRows < 1 || settings.batchRows > 65536)
    return Fail(error, "Batch row count must be between 1 and 65536.");
  return true;
}
