// Compressing pages on worker threads: the same bytes as compressing them one
// by one, in page order, and a failing page stops the export without a hang.
#include "render/pdf_page_pipeline.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A page of native 0x00RRGGBB words with a stride wider than the row, as a
// cairo surface has; the content differs per page so order mistakes show.
struct SurfacePage {
  SurfacePage(int width, int height, int seed) : width(width), height(height), stride(width * 4 + 16) {
    words.resize(static_cast<size_t>(stride / 4) * height, 0xdeadbeef);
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
  const SurfacePage page(13, 4, 3);
  std::vector<std::uint8_t> rgb(13 * 4 * 3);
  CopyPdfPixelsAsRgb(page.Pixels(), 0, 4, rgb.data());
  EXPECT_EQ(rgb, page.Rgb());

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
  int workers, slots;
};

const PlanCase kPlanCases[] = {
    {1440, 2136, 100, 8, 7, 9},     // A4 at the window's scale: every spare core
    {1440, 2136, 100, 64, 8, 10},   // capped
    {1440, 2136, 2, 8, 2, 2},       // no more workers or canvases than pages
    {1440, 2136, 1, 8, 0, 1},       // one page: nothing to overlap
    {1440, 2136, 100, 0, 1, 3},     // unknown core count
    {8000, 8000, 100, 8, 2, 4},     // 64 million pixels: the memory budget leaves two workers
    {20000, 20000, 100, 8, 0, 1},   // beyond it: all on the calling thread
};

class PdfPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PdfPlan, WorkersAndCanvases) {
  const PlanCase& c = GetParam();
  const PdfPipelinePlan plan = PlanPdfPipeline(c.width, c.height, c.pages, c.threads);
  EXPECT_EQ(plan.workers, c.workers);
  EXPECT_EQ(plan.slots, c.slots);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PdfPlan, ::testing::ValuesIn(kPlanCases));

// Drives the pipeline as the export does: a few canvases, each drawn (here:
// filled) only once its slot is free again.
std::vector<PdfPageImage> RunPages(int pages, PdfPipelinePlan plan, wxString* error, bool* finished) {
  std::vector<SurfacePage> canvases;
  for (int i = 0; i < std::max(1, plan.slots); ++i) canvases.emplace_back(61, 47, 0);
  std::vector<PdfPageImage> out;
  PdfPagePipeline pipeline(pages, plan);
  for (int p = 0; p < pages; ++p) {
    const int slot = pipeline.AcquireSlot();
    if (slot < 0) break;
    canvases[static_cast<size_t>(slot)] = SurfacePage(61, 47, p);
    if (!pipeline.Submit(slot, p, canvases[static_cast<size_t>(slot)].Pixels())) break;
  }
  *finished = pipeline.Finish(&out, error);
  return out;
}

TEST(PdfPipeline, WorkersGiveTheBytesOfOnePageAtATimeInPageOrder) {
  const int pages = 40;
  std::vector<std::vector<std::uint8_t>> expected;
  for (int p = 0; p < pages; ++p) {
    const std::vector<std::uint8_t> rgb = SurfacePage(61, 47, p).Rgb();
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(DeflatePageImage(rgb.data(), rgb.size(), &packed, nullptr));
    expected.push_back(packed);
  }
  for (const PdfPipelinePlan plan : {PdfPipelinePlan{0, 1}, PdfPipelinePlan{1, 2}, PdfPipelinePlan{6, 3}}) {
    wxString error;
    bool finished = false;
    const std::vector<PdfPageImage> out = RunPages(pages, plan, &error, &finished);
    ASSERT_TRUE(finished) << error;
    ASSERT_EQ(out.size(), static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p) {
      EXPECT_EQ(out[p].width, 61);
      EXPECT_EQ(out[p].height, 47);
      EXPECT_EQ(out[p].compressed, expected[p]) << "page " << p << " with " << plan.workers << " workers";
    }
  }
}

TEST(PdfPipeline, AFailingPageStopsTheRestAndIsReported) {
  for (const PdfPipelinePlan plan : {PdfPipelinePlan{0, 1}, PdfPipelinePlan{4, 3}}) {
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
    PdfPagePipeline pipeline(10, PdfPipelinePlan{4, 3});
    ASSERT_EQ(pipeline.Workers(), 4);
    for (int p = 0; p < 3; ++p) ASSERT_TRUE(pipeline.Submit(pipeline.AcquireSlot(), p, page.Pixels()));
    // Leaving the scope without Finish, as an export that failed drawing does.
  }
}

}  // namespace
