#include "render/pdf_page_pipeline.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <system_error>

namespace {

// What the canvas, the page copies and the workers' buffers may take together.
constexpr std::uint64_t kMemoryBudget = 1024ull << 20;
constexpr int kMaxWorkers = 8;
// Page copies: a worker lets go of one as soon as it has copied the rows, so
// three keep the drawing going; more only took memory.
constexpr int kSlots = 3;
// A strip's RGB rows (and so its compressed bytes) stay within this.
constexpr std::uint64_t kMaxStripBytes = 32ull << 20;
// Smaller strips compress worse and cost more to join than sharing saves.
constexpr std::uint64_t kMinStripBytes = 1ull << 20;
// How often a waiting calling thread asks its hook.
constexpr auto kWaitTick = std::chrono::milliseconds(20);

bool Fail(wxString* error, const char* message) {
  if (error != nullptr) *error = message;
  return false;
}

int CeilDiv(std::uint64_t a, std::uint64_t b) { return static_cast<int>((a + b - 1) / b); }

bool PixelsUsable(const PdfPagePixels& pixels) {
  const std::size_t pixelBytes = pixels.layout == PdfPagePixels::Layout::Xrgb32 ? 4 : 3;
  return pixels.data != nullptr && pixels.width > 0 && pixels.height > 0 &&
         static_cast<std::uint64_t>(pixels.width) * pixelBytes <= pixels.stride;
}

}  // namespace

PdfPipelinePlan PlanPdfPipeline(int width, int height, std::int32_t pageCount, unsigned hardwareThreads) {
  PdfPipelinePlan plan;
  if (pageCount <= 0 || width <= 0 || height <= 0) return plan;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const std::uint64_t canvasBytes = pixels * 4;
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 3;
  const std::uint64_t pageBytes = pixels * 3;
  const int fewestStrips = std::clamp(CeilDiv(pageBytes, kMaxStripBytes), 1, height);
  const int mostStrips = std::clamp(static_cast<int>(std::min<std::uint64_t>(pageBytes / kMinStripBytes, height)),
                                    fewestStrips, height);
  // Pages fewer than workers are shared among them.
  auto stripsFor = [&](int workers) {
    return std::clamp(static_cast<int>((workers + pageCount - 1) / pageCount), fewestStrips, mostStrips);
  };
  // One canvas, the pages' RGB copies, and each worker a strip's RGB rows
  // and room for their compressed bytes.
  auto bytesFor = [&](int workers, int slots) {
    const std::uint64_t stripRows = static_cast<std::uint64_t>(CeilDiv(height, stripsFor(workers)));
    return canvasBytes + static_cast<std::uint64_t>(slots) * pageBytes +
           static_cast<std::uint64_t>(workers) * 2 * stripRows * rowBytes;
  };
  plan.strips = fewestStrips;
  plan.maxStrips = fewestStrips;
  int workers = std::clamp(static_cast<int>(hardwareThreads) - 1, 1, kMaxWorkers);
  int slots = static_cast<int>(std::min<std::int64_t>(kSlots, pageCount));
  // Fewer page copies first, down to two (one made while a worker copies
  // the other's rows), then fewer workers.
  while (bytesFor(workers, slots) > kMemoryBudget) {
    if (slots > std::min(2, pageCount)) {
      --slots;
    } else if (workers > 1) {
      --workers;
    } else if (slots > 1) {
      --slots;
    } else {
      return plan;
    }
  }
  plan.slots = slots;
  plan.strips = stripsFor(workers);
  plan.maxStrips = std::max(plan.strips, std::min(mostStrips, workers));
  // No more workers than there are strips.
  plan.workers = static_cast<int>(std::min<std::int64_t>(workers, static_cast<std::int64_t>(pageCount) * plan.strips));
  return plan;
}

PdfPagePipeline::PdfPagePipeline(std::int32_t pageCount, PdfPipelinePlan plan, PageWriter writer, WaitHook waitHook)
    : strips_(std::max(1, plan.strips)),
      maxStrips_(std::max(strips_, plan.maxStrips)),
      pages_(static_cast<std::size_t>(std::max(0, pageCount))),
      compressed_(pages_.size(), false),
      inWork_(pages_.size()),
      writer_(std::move(writer)),
      waitHook_(std::move(waitHook)) {
  slots_ = plan.workers > 0 ? std::max(1, plan.slots) : 1;
  slotBusy_.assign(static_cast<std::size_t>(slots_), false);
  pageRows_ = std::vector<PdfPageBuffer>(static_cast<std::size_t>(slots_));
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

bool PdfPagePipeline::Cancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

bool PdfPagePipeline::WaitAMoment(std::unique_lock<std::mutex>& lock) {
  if (!waitHook_) {
    progress_.wait(lock);
    return true;
  }
  progress_.wait_for(lock, kWaitTick);
  lock.unlock();
  const bool go = waitHook_();
  lock.lock();
  if (!go) cancelled_ = true;
  return go;
}

int PdfPagePipeline::AcquireSlot() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (failed_ || cancelled_) return -1;
    for (int i = 0; i < slots_; ++i) {
      if (!slotBusy_[static_cast<std::size_t>(i)]) {
        slotBusy_[static_cast<std::size_t>(i)] = true;
        return i;
      }
    }
    if (!WaitAMoment(lock)) return -1;
  }
}

bool PdfPagePipeline::Submit(int slot, std::int32_t pageIndex, const PdfPagePixels& pixels) {
  if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages_.size() || slot < 0 || slot >= slots_) {
    RecordFailure("Cannot compress PDF image data.");
    return false;
  }
  if (!PixelsUsable(pixels)) {
    RecordFailure("Cannot convert rendered page to image.");
    return false;
  }
  // This page and those after it: when fewer than the workers, they share them.
  const std::int64_t remaining = static_cast<std::int64_t>(pages_.size()) - pageIndex;
  const int sharing = threads_.empty() ? 1 : static_cast<int>((Workers() + remaining - 1) / remaining);
  const int strips = std::min(std::clamp(sharing, strips_, maxStrips_), pixels.height);
  // With workers the page is copied here, on the thread that drew it while
  // its pixels are still in this core's cache: the canvas may be drawn again
  // at once, so one canvas serves the whole export and stays warm (canvases
  // the workers read from were cold for the next page drawn into them).
  PdfPagePixels source = pixels;
  if (!threads_.empty()) {
    std::size_t bytes = 0;
    PdfPageBuffer& rows = pageRows_[static_cast<std::size_t>(slot)];
    if (__builtin_mul_overflow(static_cast<std::size_t>(pixels.width) * 3, static_cast<std::size_t>(pixels.height),
                               &bytes) ||
        !rows.Reserve(bytes)) {
      RecordFailure("Cannot convert rendered page to image.");
      return false;
    }
    CopyPdfPixelsAsRgb(pixels, 0, pixels.height, rows.Data());
    source.data = rows.Data();
    source.stride = static_cast<std::size_t>(pixels.width) * 3;
    source.layout = PdfPagePixels::Layout::Rgb24;
  }
  const std::int32_t rowsPerStrip = (pixels.height + strips - 1) / strips;
  const int count = (pixels.height + rowsPerStrip - 1) / rowsPerStrip;
  auto work = std::make_unique<PageInWork>();
  work->strips.resize(static_cast<std::size_t>(count));
  work->stripsLeft = count;
  work->rowsUnread = count;
  auto jobFor = [&](int s) {
    const std::int32_t first = s * rowsPerStrip;
    return Job{slot, pageIndex, s, first, std::min(rowsPerStrip, pixels.height - first), source};
  };

  if (threads_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (failed_) return false;
      inWork_[static_cast<std::size_t>(pageIndex)] = std::move(work);
      ++pending_;
    }
    for (int s = 0; s < count; ++s) {
      const Job job = jobFor(s);
      wxString error;
      bool read = false;
      PdfDeflateStrip strip;
      const bool ok = Compress(inline_, job, &strip, &error, &read);
      if (!read) RowsRead(job);
      if (!ok) {
        RecordFailure(error);
        return false;
      }
      StripDone(job, std::move(strip));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || cancelled_) return false;
    inWork_[static_cast<std::size_t>(pageIndex)] = std::move(work);
    ++pending_;
    for (int s = 0; s < count; ++s) jobs_.push_back(jobFor(s));
  }
  workAvailable_.notify_all();
  return true;
}

bool PdfPagePipeline::Finish(std::vector<PdfPageImage>* pages, wxString* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (pending_ != 0 && !failed_ && !cancelled_) {
    if (!WaitAMoment(lock)) break;
  }
  if (failed_) {
    if (error != nullptr) *error = wxString::FromUTF8(firstError_);
    return false;
  }
  if (cancelled_) return false;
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
    bool read = false;
    PdfDeflateStrip strip;
    bool ok = false;
    try {
      ok = Compress(compressor, job, &strip, &error, &read);
    } catch (const std::exception&) {
      error = "Cannot compress PDF image data.";
    }
    if (!read) RowsRead(job);
    if (!ok) {
      RecordFailure(error);
      continue;
    }
    StripDone(job, std::move(strip));
  }
}

bool PdfPagePipeline::Compress(Compressor& compressor, const Job& job, PdfDeflateStrip* out, wxString* error,
                               bool* read) {
  const PdfPagePixels& pixels = job.pixels;
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(pixels.width) * 3, static_cast<std::size_t>(job.rows), &bytes) ||
      !compressor.rgb.Reserve(bytes)) {
    return Fail(error, "Cannot convert rendered page to image.");
  }
  CopyPdfPixelsAsRgb(pixels, job.firstRow, job.rows, compressor.rgb.Data());
  // The canvas may draw the next page once every strip has read its rows.
  RowsRead(job);
  *read = true;
  const bool last = job.firstRow + job.rows >= pixels.height;
  return compressor.deflater.Compress(compressor.rgb.Data(), bytes, last, out, error);
}

void PdfPagePipeline::RowsRead(const Job& job) {
  bool freed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PageInWork* work = inWork_[static_cast<std::size_t>(job.pageIndex)].get();
    if (work != nullptr && --work->rowsUnread == 0 && job.slot >= 0 && job.slot < slots_) {
      slotBusy_[static_cast<std::size_t>(job.slot)] = false;
      freed = true;
    }
  }
  if (freed) progress_.notify_all();
}

void PdfPagePipeline::StripDone(const Job& job, PdfDeflateStrip strip) {
  std::unique_ptr<PageInWork> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<PageInWork>& work = inWork_[static_cast<std::size_t>(job.pageIndex)];
    if (work == nullptr) return;
    work->strips[static_cast<std::size_t>(job.strip)] = std::move(strip);
    if (--work->stripsLeft == 0) finished = std::move(work);
  }
  if (finished == nullptr) return;
  PdfPageImage page;
  page.width = job.pixels.width;
  page.height = job.pixels.height;
  wxString error;
  if (!JoinPdfDeflateStrips(finished->strips, &page.compressed, &error)) {
    RecordFailure(error);
    return;
  }
  finished.reset();
  PageDone(job.pageIndex, std::move(page));
}

void PdfPagePipeline::PageDone(std::int32_t pageIndex, PdfPageImage page) {
  std::unique_lock<std::mutex> lock(mutex_);
  pages_[static_cast<std::size_t>(pageIndex)] = std::move(page);
  compressed_[static_cast<std::size_t>(pageIndex)] = true;
  if (!writer_) {
    --pending_;
    ++pagesDone_;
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
    pagesDone_.store(static_cast<std::int32_t>(nextToWrite_));
    --pending_;
  }
  writing_ = false;
  lock.unlock();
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
