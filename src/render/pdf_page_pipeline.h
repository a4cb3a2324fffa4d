#pragma once
// Compressing finished PDF pages on other threads while the next page is
// drawn. Drawing stays on the calling thread; the workers only read the page
// pixels (plain memory) and run zlib. A page is drawn into one of a few
// canvases (slots); a slot is free again once a worker has read its pixels,
// so at most as many pages as slots are in flight. The
// compressed pages are handed to a writer in page order as soon as each is
// ready (by whichever thread finished it, never two at once), or kept.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "render/pdf_page_canvas.h"
#include "render/pdf_writer.h"

// How many workers and canvases an export of pages of this size uses: the
// workers the machine has to spare, each with a canvas and two more for
// drawing, fewer when the canvases would pass the memory budget; no workers
// (everything on the calling thread, one canvas) for a single page or when
// even one worker does not fit.
struct PdfPipelinePlan {
  int workers = 0;
  int slots = 1;
};
PdfPipelinePlan PlanPdfPipeline(int width, int height, std::int32_t pageCount, unsigned hardwareThreads);

class PdfPagePipeline {
 public:
  // Takes each page in order; its failure message stops the export.
  using PageWriter = std::function<bool(const PdfPageImage& page, wxString* error)>;

  // Without a writer the pages are kept for Finish.
  PdfPagePipeline(std::int32_t pageCount, PdfPipelinePlan plan, PageWriter writer = nullptr);
  // Stops the workers, dropping pages not yet compressed, and waits for them.
  ~PdfPagePipeline();
  PdfPagePipeline(const PdfPagePipeline&) = delete;
  PdfPagePipeline& operator=(const PdfPagePipeline&) = delete;

  int Workers() const { return static_cast<int>(threads_.size()); }
  int Slots() const { return slots_; }

  // A slot whose canvas may be drawn into, waiting while all are in flight;
  // -1 once a page has failed.
  int AcquireSlot();
  // Hands over the page in slot (0-based page index); its pixels stay
  // untouched until the slot is acquired again. Without workers the page is
  // compressed here. False once a page has failed.
  bool Submit(int slot, std::int32_t pageIndex, const PdfPagePixels& pixels);
  // Waits for every page; the pages in order (none when they were written),
  // or false with the first failure.
  bool Finish(std::vector<PdfPageImage>* pages, wxString* error);

 private:
  struct Job {
    int slot;
    std::int32_t pageIndex;
    PdfPagePixels pixels;
  };
  // One page from pixels to its zlib stream.
  struct Compressor {
    PdfImageDeflater deflater;
    PdfPageBuffer strip;  // a few rows as RGB
  };

  void WorkerLoop();
  // Compresses the page; the slot is released as soon as its pixels are read.
  bool Compress(Compressor& compressor, const Job& job, PdfPageImage* out, wxString* error, bool* released);
  // Stores a compressed page and writes the pages that are next in order.
  void PageDone(std::int32_t pageIndex, PdfPageImage page);
  void ReleaseSlot(int slot);
  void RecordFailure(const wxString& error);

  std::vector<PdfPageImage> pages_;
  std::vector<bool> compressed_;
  PageWriter writer_;
  std::size_t nextToWrite_ = 0;
  bool writing_ = false;
  int slots_ = 1;
  std::vector<bool> slotBusy_;
  std::deque<Job> jobs_;
  std::size_t pending_ = 0;  // submitted and not yet compressed (and written, with a writer)
  bool stop_ = false;
  bool failed_ = false;
  std::string firstError_;  // UTF-8: no toolkit string crosses threads
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable progress_;
  std::vector<std::thread> threads_;
  Compressor inline_;  // without workers
};
