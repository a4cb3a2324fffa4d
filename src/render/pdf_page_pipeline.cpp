#include "render/pdf_page_pipeline.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace {

// What the canvases may take together.
constexpr std::uint64_t kMemoryBudget = 1024ull << 20;
constexpr int kMaxWorkers = 8;
// Canvases beyond the workers' own, so that drawing goes on while each
// worker holds the page it compresses.
constexpr int kSpareSlots = 2;
constexpr std::size_t kStripBytes = 128u << 10;

bool Fail(wxString* error, const char* message) {
  if (error != nullptr) *error = message;
  return false;
}

}  // namespace

PdfPipelinePlan PlanPdfPipeline(int width, int height, std::int32_t pageCount, unsigned hardwareThreads) {
  PdfPipelinePlan plan;
  if (pageCount <= 1 || width <= 0 || height <= 0) return plan;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const std::uint64_t canvasBytes = pixels * 4;
  int workers = std::clamp(static_cast<int>(hardwareThreads) - 1, 1, kMaxWorkers);
  workers = static_cast<int>(std::min<std::int64_t>(workers, pageCount));
  auto slotsFor = [pageCount](int w) { return static_cast<int>(std::min<std::int64_t>(w + kSpareSlots, pageCount)); };
  while (workers > 0 && static_cast<std::uint64_t>(slotsFor(workers)) * canvasBytes > kMemoryBudget) --workers;
  if (workers == 0) return plan;
  plan.workers = workers;
  plan.slots = slotsFor(workers);
  return plan;
}

PdfPagePipeline::PdfPagePipeline(std::int32_t pageCount, PdfPipelinePlan plan, PageWriter writer)
    : pages_(static_cast<std::size_t>(std::max(0, pageCount))),
      compressed_(pages_.size(), false),
      writer_(std::move(writer)) {
  slots_ = plan.workers > 0 ? std::max(1, plan.slots) : 1;
  slotBusy_.assign(static_cast<std::size_t>(slots_), false);
  for (int i = 0; i < plan.workers; ++i) {
    try {
      threads_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; with none the pages are compressed here
    }
  }
  if (threads_.empty()) {
    slots_ = 1;
    slotBusy_.assign(1, false);
  }
}

PdfPagePipeline::~PdfPagePipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& t : threads_) t.join();
}

int PdfPagePipeline::AcquireSlot() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (failed_) return -1;
    for (int i = 0; i < slots_; ++i) {
      if (!slotBusy_[static_cast<std::size_t>(i)]) {
        slotBusy_[static_cast<std::size_t>(i)] = true;
        return i;
      }
    }
    progress_.wait(lock);
  }
}

bool PdfPagePipeline::Submit(int slot, std::int32_t pageIndex, const PdfPagePixels& pixels) {
  if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages_.size() || slot < 0 || slot >= slots_) {
    RecordFailure("Cannot compress PDF image data.");
    return false;
  }
  const Job job{slot, pageIndex, pixels};
  if (threads_.empty()) {
    wxString error;
    bool released = false;
    PdfPageImage page;
    const bool ok = Compress(inline_, job, &page, &error, &released);
    if (!released) ReleaseSlot(slot);
    if (!ok) {
      RecordFailure(error);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++pending_;
    }
    PageDone(pageIndex, std::move(page));
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return false;
    jobs_.push_back(job);
    ++pending_;
  }
  workAvailable_.notify_one();
  return true;
}

bool PdfPagePipeline::Finish(std::vector<PdfPageImage>* pages, wxString* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return pending_ == 0 || failed_; });
  if (failed_) {
    if (error != nullptr) *error = wxString::FromUTF8(firstError_);
    return false;
  }
  lock.unlock();
  if (pages != nullptr) *pages = writer_ ? std::vector<PdfPageImage>{} : std::move(pages_);
  return true;
}

void PdfPagePipeline::WorkerLoop() {
  Compressor compressor;
  for (;;) {
    Job job{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workAvailable_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = jobs_.front();
      jobs_.pop_front();
    }
    wxString error;
    bool released = false;
    PdfPageImage page;
    bool ok = false;
    try {
      ok = Compress(compressor, job, &page, &error, &released);
    } catch (const std::exception&) {
      error = "Cannot compress PDF image data.";
    }
    if (!released) ReleaseSlot(job.slot);
    if (!ok) {
      RecordFailure(error);
      continue;
    }
    PageDone(job.pageIndex, std::move(page));
  }
}

void PdfPagePipeline::PageDone(std::int32_t pageIndex, PdfPageImage page) {
  std::unique_lock<std::mutex> lock(mutex_);
  pages_[static_cast<std::size_t>(pageIndex)] = std::move(page);
  compressed_[static_cast<std::size_t>(pageIndex)] = true;
  if (!writer_) {
    --pending_;
    lock.unlock();
    progress_.notify_all();
    return;
  }
  // One thread writes at a time; a page finished meanwhile is picked up by
  // the loop below, which checks for it under the lock before it stops.
  if (writing_) return;
  writing_ = true;
  while (!failed_ && nextToWrite_ < pages_.size() && compressed_[nextToWrite_]) {
    const PdfPageImage next = std::move(pages_[nextToWrite_]);
    pages_[nextToWrite_] = PdfPageImage{};  // written pages keep no bytes
    lock.unlock();
    wxString error;
    bool ok = false;
    try {
      ok = writer_(next, &error);
    } catch (const std::exception&) {
      error = "Cannot write complete PDF file.";
    }
    lock.lock();
    if (!ok) {
      writing_ = false;
      lock.unlock();
      RecordFailure(error);
      return;
    }
    ++nextToWrite_;
    --pending_;
  }
  writing_ = false;
  lock.unlock();
  progress_.notify_all();
}

bool PdfPagePipeline::Compress(Compressor& compressor, const Job& job, PdfPageImage* out, wxString* error,
                               bool* released) {
  const PdfPagePixels& pixels = job.pixels;
  const std::size_t pixelBytes = pixels.layout == PdfPagePixels::Layout::Xrgb32 ? 4 : 3;
  if (pixels.data == nullptr || pixels.width <= 0 || pixels.height <= 0 ||
      static_cast<std::uint64_t>(pixels.width) * pixelBytes > pixels.stride) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  // Rows go to the compressor a strip at a time, so what it reads stays in
  // the cache; the canvas is read until the last strip.
  const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * 3;
  const std::int32_t stripRows = static_cast<std::int32_t>(std::clamp<std::size_t>(kStripBytes / rowBytes, 1, 64));
  if (!compressor.strip.Reserve(rowBytes * static_cast<std::size_t>(stripRows))) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  out->width = pixels.width;
  out->height = pixels.height;
  if (!compressor.deflater.Begin(error)) return false;
  for (std::int32_t y = 0; y < pixels.height; y += stripRows) {
    const std::int32_t rows = std::min(stripRows, pixels.height - y);
    CopyPdfPixelsAsRgb(pixels, y, rows, compressor.strip.Data());
    if (!compressor.deflater.Add(compressor.strip.Data(), rowBytes * static_cast<std::size_t>(rows), error)) {
      return false;
    }
  }
  // The canvas may draw the next page while the stream is finished.
  ReleaseSlot(job.slot);
  *released = true;
  return compressor.deflater.Finish(&out->compressed, error);
}

void PdfPagePipeline::ReleaseSlot(int slot) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slot >= 0 && slot < slots_) slotBusy_[static_cast<std::size_t>(slot)] = false;
  }
  progress_.notify_all();
}

void PdfPagePipeline::RecordFailure(const wxString& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) firstError_ = std::string(error.utf8_str());
    failed_ = true;
    jobs_.clear();
  }
  progress_.notify_all();
}
