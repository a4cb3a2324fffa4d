#pragma once
// Compressing finished PDF pages on other threads while the next page is
// drawn. Drawing stays on the calling thread, which also copies each page's
// pixels as RGB rows into one of a few page copies (slots), so that it draws
// every page into the same canvas; the workers only read the copies (plain
// memory) and compress them, a page in one or more strips of rows. A slot is
// free again once every strip has read its rows, so at most as many pages as
// slots are in flight. When there are fewer pages in flight than workers, a
// page is cut into several strips so that the workers share it. The
// compressed pages are handed to a writer in page order as soon as each is
// ready (by whichever thread finished it, never two at once), or kept.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "render/pdf_deflate.h"
#include "render/pdf_page_canvas.h"
#include "render/pdf_writer.h"

// How many workers, page copies and strips a page an export of pages of this
// size uses: the workers the machine has to spare and three page copies (a
// copy is free again once a worker has copied its rows, so one is made
// while the others wait for a worker), fewer copies (then fewer workers)
// when the canvas, the copies and the workers' buffers would pass the memory
// budget; a
// page in as many strips as keep the workers busy when there are fewer pages
// than workers, and enough that no strip's buffers pass their own cap. No
// workers (everything on the calling thread, one canvas) when even one does
// not fit.
struct PdfPipelinePlan {
  int workers = 0;
  int slots = 1;
  int strips = 1;
  // The most strips a page may be cut into: the last pages are cut finer, so
  // that the workers share what is left once the drawing is done.
  int maxStrips = 1;
};
PdfPipelinePlan PlanPdfPipeline(int width, int height, std::int32_t pageCount, unsigned hardwareThreads);

class PdfPagePipeline {
 public:
  // Takes each page in order; its failure message stops the export.
  using PageWriter = std::function<bool(const PdfPageImage& page, wxString* error)>;
  // Called on the calling thread while it waits for the workers, every few
  // tens of milliseconds; false gives up the wait and the export.
  using WaitHook = std::function<bool()>;

  // Without a writer the pages are kept for Finish.
  PdfPagePipeline(std::int32_t pageCount, PdfPipelinePlan plan, PageWriter writer = nullptr,
                  WaitHook waitHook = nullptr);
  // Stops the workers, dropping pages not yet compressed, and waits for them.
  ~PdfPagePipeline();
  PdfPagePipeline(const PdfPagePipeline&) = delete;
  PdfPagePipeline& operator=(const PdfPagePipeline&) = delete;

  int Workers() const { return static_cast<int>(threads_.size()); }
  int Slots() const { return slots_; }
  // Pages handed to the writer (or kept) so far; any thread.
  std::int32_t PagesDone() const { return pagesDone_.load(); }
  // The wait hook said to stop.
  bool Cancelled() const;

  // A slot free for the next page, waiting while all are in flight; -1 once
  // a page has failed or the wait was given up.
  int AcquireSlot();
  // Hands over the page (0-based page index) in slot: with workers its rows
  // are copied into the slot's page copy, without them the page is
  // compressed here, so either way the pixels may be drawn over once this
  // returns. False once a page has failed.
  bool Submit(int slot, std::int32_t pageIndex, const PdfPagePixels& pixels);
  // Waits for every page; the pages in order (none when they were written),
  // or false with the first failure (or when the wait was given up).
  bool Finish(std::vector<PdfPageImage>* pages, wxString* error);

 private:
  // Rows [firstRow, firstRow + rows) of a page.
  struct Job {
    int slot;
    std::int32_t pageIndex;
    int strip;
    std::int32_t firstRow;
    std::int32_t rows;
    PdfPagePixels pixels;
  };
  // A page whose strips are being compressed.
  struct PageInWork {
    std::vector<PdfDeflateStrip> strips;
    int stripsLeft = 0;  // not yet compressed
    int rowsUnread = 0;  // strips that have not yet read their rows
  };
  struct Compressor {
    PdfStripDeflater deflater;
    PdfPageBuffer rgb;  // the strip's rows as RGB
  };

  void WorkerLoop();
  // Compresses one strip; its rows are marked read as soon as they are.
  bool Compress(Compressor& compressor, const Job& job, PdfDeflateStrip* out, wxString* error, bool* read);
  // Marks a strip's rows read; the slot is free once all of its page's are.
  void RowsRead(const Job& job);
  // Stores a compressed strip; the page is joined when it was the last.
  void StripDone(const Job& job, PdfDeflateStrip strip);
  // Stores a compressed page and writes the pages that are next in order.
  void PageDone(std::int32_t pageIndex, PdfPageImage page);
  void RecordFailure(const wxString& error);
  // Waits on progress_ for a moment, or asks the hook; false when it said stop.
  bool WaitAMoment(std::unique_lock<std::mutex>& lock);

  int strips_ = 1;
  int maxStrips_ = 1;
  std::vector<PdfPageImage> pages_;
  std::vector<bool> compressed_;
  std::vector<std::unique_ptr<PageInWork>> inWork_;  // by page index, while its strips are compressed
  PageWriter writer_;
  WaitHook waitHook_;
  std::size_t nextToWrite_ = 0;
  std::atomic<std::int32_t> pagesDone_{0};
  bool writing_ = false;
  int slots_ = 1;
  std::vector<bool> slotBusy_;
  std::vector<PdfPageBuffer> pageRows_;  // by slot, with workers: the page's RGB rows
  std::deque<Job> jobs_;
  std::size_t pending_ = 0;  // pages submitted and not yet compressed (and written, with a writer)
  bool stop_ = false;
  bool failed_ = false;
  bool cancelled_ = false;
  std::string firstError_;  // UTF-8: no toolkit string crosses threads
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable progress_;
  std::vector<std::thread> threads_;
  Compressor inline_;  // without workers
};
