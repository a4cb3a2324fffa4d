#pragma once
// Compressing page images for the PDF file with libdeflate. A page is one zlib
// stream (RFC 1950) of its RGB rows, made of one or more strips compressed
// independently, so that the strips of one page can go to several threads,
// and joined: every strip but the last ends as a zlib sync flush does (its
// last block made an ordinary one, then an empty stored block that ends on a
// byte boundary), and the stream's checksum is combined from the strips'.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "render/pdf_page_canvas.h"

struct libdeflate_compressor;

// libdeflate's level 6: zlib's default level, a few per cent smaller and
// almost twice as fast.
constexpr int kPdfDeflateLevel = 6;

// One strip of a page as raw deflate, with the Adler-32 of its bytes.
struct PdfDeflateStrip {
  std::vector<std::uint8_t> bytes;
  std::uint32_t adler = 1;
  std::uint64_t size = 0;  // bytes before compression
};

// Compresses strips; one instance is used by one thread at a time, and its
// buffer grows to the largest strip and stays.
class PdfStripDeflater {
 public:
  PdfStripDeflater() = default;
  ~PdfStripDeflater();
  PdfStripDeflater(const PdfStripDeflater&) = delete;
  PdfStripDeflater& operator=(const PdfStripDeflater&) = delete;

  // last: the page's last strip, which ends the stream; any other is ended
  // so that the next strip continues it.
  bool Compress(const std::uint8_t* data, std::size_t size, bool last, PdfDeflateStrip* out, wxString* error);

 private:
  libdeflate_compressor* compressor_ = nullptr;
  PdfPageBuffer output_;
};

// Turns a complete raw deflate stream into one that another continues: its
// last block is made an ordinary one and an empty stored block follows on
// the next byte boundary. False when the bytes are not one complete stream.
bool EndDeflateStripForJoin(std::vector<std::uint8_t>* strip);

// The zlib stream of a page from its strips in order.
bool JoinPdfDeflateStrips(const std::vector<PdfDeflateStrip>& strips, std::vector<std::uint8_t>* out,
                          wxString* error);

// A zlib stream of the bytes, in one strip.
bool DeflatePageImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out,
                      wxString* error);
