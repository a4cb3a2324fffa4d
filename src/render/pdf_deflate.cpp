/*
 * Compresses page image bytes into raw deflate strips with a reusable libdeflate compressor, and
 * joins strips into one zlib stream. Compress fills a PdfDeflateStrip with the packed bytes and
 * the Adler-32 and length of its input. Every strip but the last then passes through
 * EndDeflateStripForJoin, so the next strip's blocks can follow it. JoinPdfDeflateStrips writes
 * the two-byte header, the strips in order and the combined checksum big-endian. DeflatePageImage
 * runs both steps for a single last strip.
 */
#include "render/pdf_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <new>

#include "render/deflate_scan.h"

namespace {

bool Fail(wxString* error, const char* message) {
  if (error != nullptr) *error = message;
  return false;
}

// The zlib header libdeflate writes for the level: a 32 KiB window and the
// level's class, checked to a multiple of 31.
void AppendZlibHeader(std::vector<std::uint8_t>* out) {
  // For level 6 the class is 2, so the header starts as 0x7880 (30848); 30848 % 31 is 3, and
  // adding 28 gives 0x789C.
  const unsigned levelClass = kPdfDeflateLevel < 2 ? 0 : kPdfDeflateLevel < 6 ? 1 : kPdfDeflateLevel == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelClass << 6);
  header += 31 - header % 31;
  out->push_back(static_cast<std::uint8_t>(header >> 8));
  out->push_back(static_cast<std::uint8_t>(header));
}

}  // namespace

PdfStripDeflater::~PdfStripDeflater() {
  if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

bool PdfStripDeflater::Compress(const std::uint8_t* data, std::size_t size, bool last, PdfDeflateStrip* out,
                                wxString* error) {
  if (out == nullptr || (data == nullptr && size != 0)) return Fail(error, "Cannot compress PDF image data.");
  // Made on the first call and reused for later strips; the destructor frees it.
  if (compressor_ == nullptr) compressor_ = libdeflate_alloc_compressor(kPdfDeflateLevel);
  if (compressor_ == nullptr) return Fail(error, "Cannot initialize PDF image compression.");
  const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, size);
  // The bound is the most libdeflate may write for this input, so the compressed output fits; the
  // buffer only grows.
  if (!output_.Reserve(bound)) return Fail(error, "Cannot compress PDF image data.");
  const std::size_t packed = libdeflate_deflate_compress(compressor_, data, size, output_.Data(), bound);
  if (packed == 0) return Fail(error, "Cannot compress PDF image data.");
  try {
    // Five spare bytes: at most one more for the stored block's three header bits, then its four
    // length bytes.
    out->bytes.reserve(packed + 5);
    out->bytes.assign(output_.Data(), output_.Data() + packed);
  } catch (const std::bad_alloc&) {
    out->bytes.clear();
    return Fail(error, "Cannot read compressed PDF image data.");
  }
  if (!last && !EndDeflateStripForJoin(&out->bytes)) return Fail(error, "Cannot finish PDF image compression.");
  // Adler-32 starts from 1 and covers the uncompressed bytes; the size is what adler32_combine64
  // needs to append this strip's sum to the ones before it.
  out->adler = libdeflate_adler32(1, data, size);
  out->size = size;
  return true;
}

bool EndDeflateStripForJoin(std::vector<std::uint8_t>* strip) {
  DeflateStreamShape shape;
  if (strip == nullptr || !ScanDeflateStream(strip->data(), strip->size(), &shape)) return false;
  std::vector<std::uint8_t>& bytes = *strip;
  // Clears the final-block flag of the stream's last block.
  bytes[shape.lastBlockBit / 8] &= static_cast<std::uint8_t>(~(1u << (shape.lastBlockBit % 8)));
  // The stored block's three header bits are zero (not final, stored); the
  // bits after the last block are cleared for them, and the block's length
  // (0) and its complement start at the next byte boundary.
  const unsigned used = static_cast<unsigned>(shape.endBit % 8);
  if (used != 0) bytes[shape.endBit / 8] &= static_cast<std::uint8_t>((1u << used) - 1);
  // Rounds up past the three header bits to the byte boundary: endBit 13 gives 2 bytes, endBit 14
  // gives 3.
  bytes.resize(static_cast<std::size_t>((shape.endBit + 3 + 7) / 8), 0);
  bytes.insert(bytes.end(), {0x00, 0x00, 0xff, 0xff});
  return true;
}

bool JoinPdfDeflateStrips(const std::vector<PdfDeflateStrip>& strips, std::vector<std::uint8_t>* out,
                          wxString* error) {
  if (out == nullptr || strips.empty()) return Fail(error, "Cannot compress PDF image data.");
  // Two header bytes and four checksum bytes around the strips.
  std::size_t total = 6;
  for (const PdfDeflateStrip& strip : strips) total += strip.bytes.size();
  std::uint32_t adler = strips.front().adler;
  for (std::size_t i = 1; i < strips.size(); ++i) {
    adler = static_cast<std::uint32_t>(
        adler32_combine64(adler, strips[i].adler, static_cast<z_off64_t>(strips[i].size)));
  }
  try {
    out->clear();
    out->reserve(total);
    AppendZlibHeader(out);
    for (const PdfDeflateStrip& strip : strips) out->insert(out->end(), strip.bytes.begin(), strip.bytes.end());
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(adler >> shift));
  } catch (const std::bad_alloc&) {
    out->clear();
    return Fail(error, "Cannot read compressed PDF image data.");
  }
  return true;
}

bool DeflatePageImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                      wxString* error) {
  if (out == nullptr) return Fail(error, "Cannot compress PDF image data.");
  out->clear();
  PdfStripDeflater deflater;
  std::vector<PdfDeflateStrip> strips(1);
  return deflater.Compress(data, size, true, &strips[0], error) && JoinPdfDeflateStrips(strips, out, error);
}
