// Placeholder until the generation run lands.
#include "engine/common/generation_control.h"
#include "model/quorvel.h"

bool Quorvel::RunGeneration(wxString* error) {
  std::shared_ptr<QuorvelGenerationControl> control;
  return GenerateWithControl(generation, control, error) <= GenerationResult::CacheHit;
}

GenerationResult::Value Quorvel::GenerateWithControl(const GenerationSettings& settings,
                                                     std::shared_ptr<QuorvelGenerationControl>& control,
                                                     wxString* error) {
  return FillData(settings, control, error);
}

GenerationResult::Value Quorvel::FillData(const GenerationSettings&, const std::shared_ptr<QuorvelGenerationControl>&,
                                          wxString* error) {
  if (error) *error = "Report generation is not available yet.";
  return GenerationResult::Failed;
}

wxString Quorvel::BuildDataCacheKey(const GenerationSettings&) const { return wxString(); }
