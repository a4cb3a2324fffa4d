// Placeholder until chart data preparation lands: reports no charts.
#include "model/quorvel.h"

bool Quorvel::PrepareChartData(const GenerationSettings&, const std::shared_ptr<QuorvelGenerationControl>&,
                               std::uint64_t*, wxString* error) {
  if (error) error->clear();
  return true;
}

std::shared_ptr<reportchart::PreparedData> Quorvel::FindPreparedChartData(const DragShape*, std::int32_t) const {
  return {};
}

wxString Quorvel::BuildChartsKey() const { return wxString(); }
