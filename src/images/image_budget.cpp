/*
 * Keeps one ImageBudget per thread: the outermost open ImageBudgetScope installs its own budget,
 * and nested scopes and ActiveImageBudget() share it. Admits checks a size against what is left
 * without charging; Charge records the use separately.
 */
#include "images/image_budget.h"

namespace {

thread_local ImageBudget* t_activeBudget = nullptr;

wxString MiBText(std::uint64_t bytes) {
  const std::uint64_t mib = 1024 * 1024;
  // Whole mebibytes print as MiB; any other amount prints as exact bytes.
  if (bytes % mib == 0) return wxString::Format("%llu MiB", static_cast<unsigned long long>(bytes / mib));
  return wxString::Format("%llu bytes", static_cast<unsigned long long>(bytes));
}

}  // namespace

std::uint64_t DecodedImageBytes(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  return 4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

bool ImageBudget::Admits(std::int64_t width, std::int64_t height, wxString* error) {
  const std::uint64_t bytes = DecodedImageBytes(width, height);
  // Checking used_ <= limit_ keeps limit_ - used_ from wrapping after Charge has passed the limit.
  // For example, with 500 MiB used of 512 MiB, a 4000 x 1000 image needs 16,000,000 bytes, more
  // than the 12,582,912 left, so it is refused.
  if (used_ <= limit_ && bytes <= limit_ - used_) return true;
  ++refused_;
  if (error != nullptr) *error = ImageBudgetMessage(limit_);
  return false;
}

void ImageBudget::NoteTooLarge(const wxString& message) {
  if (tooLarge_++ == 0) tooLargeMessage_ = message;
}

wxString ImageBudgetMessage(std::uint64_t limitBytes) {
  return "The report's images would need more than " + MiBText(limitBytes) + " of memory.";
}

ImageBudgetScope::ImageBudgetScope(std::uint64_t limitBytes)
    : own_(limitBytes), active_(t_activeBudget != nullptr ? t_activeBudget : &own_), outermost_(t_activeBudget == nullptr) {
  t_activeBudget = active_;
}

ImageBudgetScope::~ImageBudgetScope() {
  // Only the outermost scope clears the pointer, so inner scopes can end without ending the shared
  // budget.
  if (outermost_) t_activeBudget = nullptr;
}

ImageBudget* ActiveImageBudget() { return t_activeBudget; }
