// Compressing pages on worker threads, whole or in strips: every page
// inflates to its own rows, in page order; a failing page stops the export
// without a hang, and so does a wait given up.
#include "render/pdf_page_pipeline.h"

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A page of native 0x00RRGGBB words with a stride wider than the row, as a
// cairo surface has; the content differs per page so order mistakes show.
struct SurfacePage {
  SurfacePage(int width, int height, int seed) : width(width), height(height), stride(width * 4 + 16) {
    words.resize(static_cast<size_t>(stride / 4) * height, 0xdeadbeef);
    Fill(seed);
  }
  // Draws the page of seed over what the canvas held, in place.
  void Fill(int seed) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool ink = ((x / 7 + y / 5 + seed) % 9) == 0;
        const std::uint32_t r = ink ? (seed * 37) & 0xff : 255, g = ink ? 20 : 255, b = ink ? (x & 0xff) : 255;
        words[static_cast<size_t>(y) * (stride / 4) + x] = (r << 16) | (g << 8) | b;
      }
    }
  }
  PdfPagePixels Pixels() const {
    PdfPagePixels p;
    p.data = reinterpret_cast<const std::uint8_t*>(words.data());
    p.stride = static_cast<size_t>(stride);
    p.width = width;
    p.height = height;
    p.layout = PdfPagePixels::Layout::Xrgb32;
    return p;
  }
  std::vector<std::uint8_t> Rgb() const {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t w = words[static_cast<size_t>(y) * (stride / 4) + x];
        rgb.push_back(static_cast<std::uint8_t>(w >> 16));
        rgb.push_back(static_cast<std::uint8_t>(w >> 8));
        rgb.push_back(static_cast<std::uint8_t>(w));
      }
    }
    return rgb;
  }
  int width, height, stride;
  std::vector<std::uint32_t> words;
};

TEST(PdfPixels, SurfaceWordsBecomeRgbRowsAndPackedRowsStay) {
  // Four pixels go at a time while a whole store fits the row; the rest one by one.
  for (const int width : {1, 2, 5, 6, 7, 13, 61}) {
    const SurfacePage page(width, 4, 3);
    std::vector<std::uint8_t> rgb(width * 4 * 3 + 1, 0x5a);
    CopyPdfPixelsAsRgb(page.Pixels(), 0, 4, rgb.data());
    EXPECT_EQ(rgb.back(), 0x5a) << "written past the rows";
    rgb.pop_back();
    EXPECT_EQ(rgb, page.Rgb()) << width;
  }

  const SurfacePage page(13, 4, 3);
  std::vector<std::uint8_t> packed = page.Rgb();
  packed.insert(packed.begin(), 13 * 3, 0);  // one row before the rows read
  PdfPagePixels p;
  p.data = packed.data();
  p.stride = 13 * 3;
  p.width = 13;
  p.height = 5;
  p.layout = PdfPagePixels::Layout::Rgb24;
  std::vector<std::uint8_t> rows(13 * 4 * 3);
  CopyPdfPixelsAsRgb(p, 1, 4, rows.data());
  EXPECT_EQ(rows, page.Rgb());
}

struct PlanCase {
  int width, height;
  std::int32_t pages;
  unsigned threads;
  int workers, slots, strips, maxStrips;
};

const PlanCase kPlanCases[] = {
    {1440, 2136, 100, 8, 7, 3, 1, 7},      // A4 at the window's scale: every spare core, a page each
    {1440, 2136, 100, 64, 8, 3, 1, 8},     // capped
    {1440, 2136, 5, 8, 7, 3, 2, 7},        // fewer pages than workers: the workers share them
    {1440, 2136, 2, 8, 7, 2, 4, 7},        // no more page copies than pages
    {1440, 2136, 1, 8, 7, 1, 7, 7},        // one page: its strips on every worker
    {61, 47, 1, 8, 1, 1, 1, 1},            // too small to share
    {1440, 2136, 100, 0, 1, 3, 1, 1},      // unknown core count
    {8000, 8000, 100, 8, 6, 2, 6, 6},      // 64 million pixels: two page copies, a worker less, strips within their cap
    {20000, 20000, 100, 8, 0, 1, 36, 36},  // beyond the budget: all on the calling thread, strip by strip
};

class PdfPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PdfPlan, WorkersPageCopiesAndStrips) {
  const PlanCase& c = GetParam();
  const PdfPipelinePlan plan = PlanPdfPipeline(c.width, c.height, c.pages, c.threads);
  EXPECT_EQ(plan.workers, c.workers);
  EXPECT_EQ(plan.slots, c.slots);
  EXPECT_EQ(plan.strips, c.strips);
  EXPECT_EQ(plan.maxStrips, c.maxStrips);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PdfPlan, ::testing::ValuesIn(kPlanCases));

// Drives the pipeline as the export does: every page drawn (here: filled)
// into the same canvas as soon as the one before was handed over.
std::vector<PdfPageImage> RunPages(int pages, PdfPipelinePlan plan, wxString* error, bool* finished) {
  SurfacePage canvas(61, 47, 0);
  std::vector<PdfPageImage> out;
  PdfPagePipeline pipeline(pages, plan);
  for (int p = 0; p < pages; ++p) {
    const int slot = pipeline.AcquireSlot();
    if (slot < 0) break;
    canvas.Fill(p);
    if (!pipeline.Submit(slot, p, canvas.Pixels())) break;
  }
  *finished = pipeline.Finish(&out, error);
  return out;
}

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> back(size + 1);
  uLongf length = back.size();
  if (uncompress(back.data(), &length, stream.data(), stream.size()) != Z_OK) return {};
  back.resize(length);
  return back;
}

TEST(PdfPipeline, EveryPageInflatesToItsRowsInPageOrder) {
  const int pages = 40;
  // The last plan cuts the last pages finer.
  for (const PdfPipelinePlan plan : {PdfPipelinePlan{0, 1, 1}, PdfPipelinePlan{1, 2, 1}, PdfPipelinePlan{6, 3, 1},
                                     PdfPipelinePlan{4, 2, 3}, PdfPipelinePlan{3, 1, 5}, PdfPipelinePlan{0, 1, 4},
                                     PdfPipelinePlan{6, 3, 1, 6}}) {
    wxString error;
    bool finished = false;
    const std::vector<PdfPageImage> out = RunPages(pages, plan, &error, &finished);
    ASSERT_TRUE(finished) << error;
    ASSERT_EQ(out.size(), static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
      EXPECT_EQ(out[p].width, 61);
      EXPECT_EQ(out[p].height, 47);
      const std::vector<std::uint8_t> rgb = SurfacePage(61, 47, p).Rgb();
      EXPECT_TRUE(Inflated(out[p].compressed, rgb.size()) == rgb)
          << "page " << p << " with " << plan.workers << " workers and " << plan.strips << " strips";
    }
  }
}

TEST(PdfPipeline, AFailingPageStopsTheRestAndIsReported) {
  for (const PdfPipelinePlan plan : {PdfPipelinePlan{0, 1, 1}, PdfPipelinePlan{4, 3, 1}, PdfPipelinePlan{4, 3, 3}}) {
    const SurfacePage good(61, 47, 1);
    PdfPagePixels impossible = good.Pixels();
    impossible.width = 2000000000;  // its RGB copy cannot be had
    impossible.height = 2000000000;
    PdfPagePipeline pipeline(50, plan);
    int submitted = 0;
    for (int p = 0; p < 50; ++p) {
      const int slot = pipeline.AcquireSlot();
      if (slot < 0) break;
      if (!pipeline.Submit(slot, p, p == 3 ? impossible : good.Pixels())) break;
      ++submitted;
    }
    if (plan.workers == 0) {
      EXPECT_EQ(submitted, 3);  // with workers, how far drawing got is a race
    }
    std::vector<PdfPageImage> out;
    wxString error;
    EXPECT_FALSE(pipeline.Finish(&out, &error));
    EXPECT_EQ(error, "Cannot convert rendered page to image.");
    EXPECT_TRUE(out.empty());
  }
}

TEST(PdfPipeline, DroppedWithPagesInFlightEndsItsWorkers) {
  const SurfacePage page(400, 300, 2);
  for (int round = 0; round < 20; ++round) {
    PdfPagePipeline pipeline(10, PdfPipelinePlan{4, 3, 1 + round % 3});
    ASSERT_EQ(pipeline.Workers(), 4);
    for (int p = 0; p < 3; ++p) ASSERT_TRUE(pipeline.Submit(pipeline.AcquireSlot(), p, page.Pixels()));
    // Leaving the scope without Finish, as an export that failed drawing does.
  }
}

// A caller that gives up while it waits (the user cancelled): the wait ends
// at once, nothing is reported as a failure, and the workers end.
TEST(PdfPipeline, AWaitGivenUpEndsTheExportWithoutAFailure) {
  const SurfacePage page(61, 47, 1);
  for (const bool inFinish : {true, false}) {
    std::mutex mutex;
    std::condition_variable asked;
    bool gaveUp = false;
    int written = 0;
    // The first page's writing waits until the hook has given up, so the
    // pipeline is still busy whenever the calling thread waits.
    auto writer = [&](const PdfPageImage&, wxString*) {
      std::unique_lock<std::mutex> lock(mutex);
      asked.wait(lock, [&] { return gaveUp; });
      ++written;
      return true;
    };
    auto hook = [&] {
      std::lock_guard<std::mutex> lock(mutex);
      gaveUp = true;
      asked.notify_all();
      return false;
    };
    PdfPagePipeline pipeline(5, PdfPipelinePlan{1, 1, 1}, writer, hook);
    ASSERT_TRUE(pipeline.Submit(pipeline.AcquireSlot(), 0, page.Pixels()));
    wxString error;
    if (inFinish) {
      EXPECT_FALSE(pipeline.Finish(nullptr, &error));
    } else {
      // The one slot is free once the worker has read the page, which may
      // take a moment; the wait for it is given up or was never needed.
      const int slot = pipeline.AcquireSlot();
      if (slot >= 0) {
        ASSERT_TRUE(pipeline.Submit(slot, 1, page.Pixels()));
        EXPECT_EQ(pipeline.AcquireSlot(), -1);
      }
    }
    EXPECT_TRUE(pipeline.Cancelled());
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(pipeline.AcquireSlot(), -1);
  }
}

}  // namespace
