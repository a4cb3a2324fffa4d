#include "render/pdf_page_pipeline.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace {

// What the canvases and the workers' page copies may take together.
constexpr std::uint64_t kMemoryBudget = 1024ull << 20;
constexpr int kMaxWorkers = 8;
constexpr int kSlotsWithWorkers = 3;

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
  const std::uint64_t copyBytes = pixels * 3;
  int workers = std::clamp(static_cast<int>(hardwareThreads) - 1, 1, kMaxWorkers);
  workers = std::min<std::int64_t>(workers, pageCount);
  const int slots = std::min<std::int64_t>(kSlotsWithWorkers, pageCount);
  while (workers > 0 && slots * canvasBytes + workers * copyBytes > kMemoryBudget) --workers;
  if (workers == 0) return plan;
  plan.workers = workers;
  plan.slots = slots;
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
  if (pixels.data == nullptr || pixels.width <= 0 || pixels.height <= 0) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  const std::size_t bytes = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3;
  if (!compressor.rgb.Reserve(bytes)) return Fail(error, "Cannot convert rendered page to image.");
  CopyPdfPixelsAsRgb(pixels, 0, pixels.height, compressor.rgb.Data());
  // The canvas may draw the next page while this one is compressed.
  ReleaseSlot(job.slot);
  *released = true;
  out->width = pixels.width;
  out->height = pixels.height;
  return compressor.deflater.Begin(error) && compressor.deflater.Add(compressor.rgb.Data(), bytes, error) &&
         compressor.deflater.Finish(&out->compressed, error);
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
