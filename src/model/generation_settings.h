#pragma once
// Per-report limits of a data generation: stored by the report, enforced by
// the engine.

#include <cstdint>

#include <wx/string.h>

struct GenerationSettings {
  std::uint32_t timeoutSeconds = 120;  // 0 = no timeout
  std::uint32_t maxRows = 500000;
  std::uint32_t maxDataMiB = 256;
  std::uint32_t batchRows = 256;  // rows between progress reports

  bool operator==(const GenerationSettings&) const = default;
};

// Clears *error when given, then checks the four fields in order and stops at
// the first out of range with its message.
bool ValidateGenerationSettings(const GenerationSettings& settings, wxString* error);
