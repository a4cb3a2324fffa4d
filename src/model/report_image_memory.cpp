/*
 * Sums decoded image sizes over every section element of a report and, recursively, its
 * subreports, skipping null entries, the except element and bitmaps that are not ok.
 */
#include "model/report_image_memory.h"

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "images/image_budget.h"

std::uint64_t ReportImageBytes(const Quorvel& report, const DragShape* except) {
  std::uint64_t total = 0;
  for (const QuorvelSection* section : report.sections) {
    if (section == nullptr) continue;
    for (const DragShape* shape : section->shapes) {
      if (shape == nullptr || shape == except || !shape->bitmap.IsOk()) continue;
      total += DecodedImageBytes(shape->bitmap.GetWidth(), shape->bitmap.GetHeight());
    }
  }
  for (const Quorvel* sub : report.subReports) {
    if (sub != nullptr) total += ReportImageBytes(*sub, except);
  }
  return total;
}
