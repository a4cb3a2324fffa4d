// Page images compressed with libdeflate, in one strip or several joined:
// every stream inflates with zlib to the bytes it was made of, and the walk
// over a deflate stream's blocks agrees with zlib's own block boundaries.
#include "render/pdf_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/deflate_scan.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The shapes page images take: mostly white with scattered ink and a noisy
// band, noise that does not compress (stored blocks), one colour, tiny.
Bytes PageLike(std::size_t size) {
  Bytes page(size, 255);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < page.size(); i += 1 + (seed >> 27)) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 11 == 0) page[i] = static_cast<std::uint8_t>(seed >> 8);
  }
  for (std::size_t i = size / 3; i < size / 2; ++i) page[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  return page;
}

Bytes Noise(std::size_t size) {
  Bytes data(size);
  std::uint64_t seed = 88172645463325252ull;
  for (auto& b : data) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    b = static_cast<std::uint8_t>(seed);
  }
  return data;
}

Bytes Inflated(const Bytes& stream, std::size_t expected) {
  Bytes back(expected + 16);
  uLongf length = back.size();
  const int result = uncompress(back.data(), &length, stream.data(), stream.size());
  EXPECT_EQ(result, Z_OK);
  back.resize(result == Z_OK ? length : 0);
  return back;
}

// The page compressed in strips of the given sizes (the last takes the rest).
Bytes Joined(const Bytes& data, std::size_t strips) {
  PdfStripDeflater deflater;
  std::vector<PdfDeflateStrip> parts(strips);
  const std::size_t each = data.size() / strips;
  std::size_t at = 0;
  for (std::size_t s = 0; s < strips; ++s) {
    const std::size_t n = s + 1 == strips ? data.size() - at : each;
    wxString error;
    EXPECT_TRUE(deflater.Compress(data.data() + at, n, s + 1 == strips, &parts[s], &error)) << error;
    at += n;
  }
  Bytes out;
  wxString error;
  EXPECT_TRUE(JoinPdfDeflateStrips(parts, &out, &error)) << error;
  return out;
}

struct JoinCase {
  const char* name;
  Bytes data;
  std::vector<std::size_t> strips;
};

std::vector<JoinCase> JoinCases() {
  return {
      {"page", PageLike(1440 * 300 * 3), {1, 2, 3, 7}},
      {"noise", Noise(300000), {1, 2, 5}},
      {"white", Bytes(1 << 20, 255), {1, 4}},
      {"tiny", Bytes{1, 2, 3, 4, 5, 6, 7}, {1, 2, 7}},  // strips of one byte
      {"empty", Bytes{}, {1}},
  };
}

TEST(PdfDeflate, EveryJoinedStreamInflatesToItsBytes) {
  for (const JoinCase& c : JoinCases()) {
    for (const std::size_t strips : c.strips) {
      const Bytes stream = Joined(c.data, strips);
      ASSERT_GE(stream.size(), 6u);
      EXPECT_EQ((stream[0] << 8 | stream[1]) % 31, 0) << c.name;  // a valid zlib header
      EXPECT_EQ(stream[0], 0x78);
      EXPECT_TRUE(Inflated(stream, c.data.size()) == c.data) << c.name << " in " << strips << " strips";
    }
  }
  Bytes whole;
  const Bytes page = PageLike(100000);
  ASSERT_TRUE(DeflatePageImage(page.data(), page.size(), &whole, nullptr));
  EXPECT_TRUE(Inflated(whole, page.size()) == page);
  ASSERT_TRUE(DeflatePageImage(nullptr, 0, &whole, nullptr));
  EXPECT_TRUE(Inflated(whole, 0).empty());
}

TEST(PdfDeflate, StripsOfAPageCostAlmostNothingInSize) {
  const Bytes page = PageLike(1440 * 2136 * 3);
  const Bytes one = Joined(page, 1);
  const Bytes seven = Joined(page, 7);
  EXPECT_LT(seven.size(), one.size() + one.size() / 50);
}

// Where zlib, stopping at every block boundary, sees the last block begin
// and the stream end.
DeflateStreamShape ZlibShape(const Bytes& raw, std::size_t outputSize) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes out(outputSize + 1);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  DeflateStreamShape shape;
  std::uint64_t blockStart = 0;
  for (;;) {
    const int result = inflate(&z, Z_BLOCK);
    if (result == Z_STREAM_END) break;  // past the end, zlib has dropped the bits up to the byte
    EXPECT_EQ(result, Z_OK);
    if (result != Z_OK) break;
    const std::uint64_t at = static_cast<std::uint64_t>(z.total_in) * 8 - (z.data_type & 7);
    if ((z.data_type & 128) == 0) continue;  // not at the end of a block
    if ((z.data_type & 64) == 0) {
      blockStart = at;  // the next block may be the last
    } else {
      shape.lastBlockBit = blockStart;
      shape.endBit = at;
    }
  }
  inflateEnd(&z);
  return shape;
}

TEST(DeflateScan, FindsTheLastBlockAndTheEndZlibFinds) {
  for (const int level : {0, 1, 6, 9, 12}) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    ASSERT_NE(compressor, nullptr);
    for (const JoinCase& c : JoinCases()) {
      Bytes raw(libdeflate_deflate_compress_bound(compressor, c.data.size()));
      raw.resize(libdeflate_deflate_compress(compressor, c.data.data(), c.data.size(), raw.data(), raw.size()));
      ASSERT_FALSE(raw.empty());
      DeflateStreamShape shape;
      ASSERT_TRUE(ScanDeflateStream(raw.data(), raw.size(), &shape)) << c.name << " at level " << level;
      const DeflateStreamShape expected = ZlibShape(raw, c.data.size());
      EXPECT_EQ(shape.lastBlockBit, expected.lastBlockBit) << c.name << " at level " << level;
      EXPECT_EQ(shape.endBit, expected.endBit) << c.name << " at level " << level;
      EXPECT_EQ(raw[shape.lastBlockBit / 8] >> (shape.lastBlockBit % 8) & 1, 1);  // the final flag
    }
    libdeflate_free_compressor(compressor);
  }
}

TEST(DeflateScan, RefusesWhatIsNotOneCompleteStream) {
  const Bytes page = PageLike(200000);
  Bytes raw(libdeflate_deflate_compress_bound(nullptr, page.size()));
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  raw.resize(libdeflate_deflate_compress(compressor, page.data(), page.size(), raw.data(), raw.size()));
  libdeflate_free_compressor(compressor);
  DeflateStreamShape shape;
  ASSERT_TRUE(ScanDeflateStream(raw.data(), raw.size(), &shape));

  Bytes truncated(raw.begin(), raw.end() - 1);
  Bytes trailing = raw;
  trailing.push_back(0);
  Bytes badType = raw;
  badType[0] |= 6;  // block type 3 does not exist
  Bytes noEnd = {0x00, 0x05, 0x00, 0xfa, 0xff, 1, 2, 3, 4, 5};  // a stored block that is not final, then nothing
  Bytes noise = Noise(5000);
  Bytes storedLie = {0x01, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5};  // length and complement disagree
  for (const Bytes* bad : {&truncated, &trailing, &badType, &noEnd, &noise, &storedLie}) {
    EXPECT_FALSE(ScanDeflateStream(bad->data(), bad->size(), &shape));
  }
  EXPECT_FALSE(ScanDeflateStream(nullptr, 0, &shape));
  std::vector<std::uint8_t> strip = truncated;
  EXPECT_FALSE(EndDeflateStripForJoin(&strip));
}

}  // namespace
