#pragma once
// The memory a report's decoded images may take together. Each image is held
// to the bounds of image_bytes_check.h; without a total, a small file naming
// many large images would still hold gigabytes.

#include <wx/string.h>

#include <cstdint>

// Decoded bytes a report may hold in its images, with its subreports.
inline constexpr std::uint64_t kReportImageBudgetBytes = 512ULL * 1024 * 1024;

// Four bytes a pixel: colour and alpha, as the image and its bitmap hold them.
std::uint64_t DecodedImageBytes(std::int64_t width, std::int64_t height);

class ImageBudget {
 public:
  explicit ImageBudget(std::uint64_t limitBytes = kReportImageBudgetBytes) : limit_(limitBytes) {}

  // Whether an image of this size still fits; when not, the refusal is
  // counted and error (when given) explains it.
  bool Admits(std::int64_t width, std::int64_t height, wxString* error = nullptr);
  void Charge(std::uint64_t bytes) { used_ += bytes; }
  // An image refused for its own size (image_bytes_check.h) while the
  // budget was in use; the first one's message is kept.
  void NoteTooLarge(const wxString& message);

  std::uint64_t Limit() const { return limit_; }
  std::uint64_t Used() const { return used_; }
  unsigned Refused() const { return refused_; }
  unsigned TooLarge() const { return tooLarge_; }
  const wxString& TooLargeMessage() const { return tooLargeMessage_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
  unsigned refused_ = 0;
  unsigned tooLarge_ = 0;
  wxString tooLargeMessage_;
};

// "The report's images would need more than 512 MiB of memory."
wxString ImageBudgetMessage(std::uint64_t limitBytes);

// While a scope lives, ActiveImageBudget() on its thread gives one budget for
// the report file being read, its subreports included. A scope opened inside
// another shares the outer budget, so a caller can give a tighter one.
class ImageBudgetScope {
 public:
  explicit ImageBudgetScope(std::uint64_t limitBytes = kReportImageBudgetBytes);
  ~ImageBudgetScope();
  ImageBudgetScope(const ImageBudgetScope&) = delete;
  ImageBudgetScope& operator=(const ImageBudgetScope&) = delete;

  ImageBudget& Budget() { return *active_; }

 private:
  ImageBudget own_;
  ImageBudget* active_;
  bool outermost_;
};

ImageBudget* ActiveImageBudget();
