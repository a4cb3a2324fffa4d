/*
 * Builds a PDF in which every page is one image. Object 1 is the catalog, object 2 the page tree,
 * and page i takes objects 3i+3 (page), 3i+4 (content stream) and 3i+5 (Flate-compressed RGB
 * image). PdfDocumentBuilder adds text to a buffer in this order: Begin, AddPage once per page in
 * order, then Finish. TakeBytes may drain the buffer at any point, because offsets are counted
 * from the start of the file. PdfStreamedFile drains the buffer into a replacing file after each
 * step and commits it after Finish. WritePdfDocument builds the whole file in memory and writes it
 * once.
 */
#include "render/pdf_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "platform/replacing_file.h"

namespace {

bool Fail(wxString* error, const wxString& message) {
  if (error != nullptr) *error = message;
  return false;
}

// Prints integers with plain digits: no sign, padding or grouping.
std::string Decimal(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

// Writes of at most this many bytes, so no single write nears 2 GiB.
constexpr std::size_t kWriteChunk = 8u << 20;
// How much a streamed file writes before the disk is asked to catch up.
constexpr std::uint64_t kWritebackEvery = 4u << 20;

}  // namespace

// Rounds half up to three decimals and drops trailing zeros: 12.3456 gives n = 12346 and "12.346";
// 2.5 gives "2.5"; 3.0 gives "3".
std::string FormatPdfReal(double value) {
  std::string text;
  if (value < 0) {
    text.push_back('-');  // assigning a literal trips a false -Wrestrict in GCC 12
    value = -value;
  }
  const std::uint64_t n = static_cast<std::uint64_t>(value * 1000.0 + 0.5);
  text += Decimal(n / 1000);
  unsigned fraction = static_cast<unsigned>(n % 1000);
  if (fraction != 0) {
    char digits[8];
    // Zero-padding keeps the place value: a fraction of 5 becomes "005", so 1.005 prints as
    // "1.005".
    std::snprintf(digits, sizeof digits, "%03u", fraction);
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text;
}

// The offset counts bytes already taken as well as the buffered ones, so xref entries stay right
// when the builder is drained page by page.
void PdfDocumentBuilder::StartObject(std::uint64_t number) {
  if (offsets_.size() <= number) offsets_.resize(number + 1, 0);
  offsets_[number] = taken_ + bytes_.size();
  bytes_ += Decimal(number) + " 0 obj\n";
}

// Resets all state, so the builder can be reused.
bool PdfDocumentBuilder::Begin(double w, double h, double l, double r, double t, double b, std::uint64_t pageCount,
                               wxString* error) {
  bytes_.clear();
  offsets_.clear();
  taken_ = 0;
  nextPage_ = 0;
  if (pageCount == 0) return Fail(error, "PDF has no pages.");
  const double pw = w - l - r;
  const double ph = h - t - b;
  if (!(pw > 0) || !(ph > 0)) return Fail(error, "PDF page margins leave no printable area.");
  mediaBox_ = FormatPdfReal(w) + " " + FormatPdfReal(h);
  // The cm matrix stretches the image's unit square to the printable area and moves it to the
  // lower-left margin: w = 612 with l = r = 36 gives a width of 540 placed at x = 36.
  content_ = "q\n" + FormatPdfReal(pw) + " 0 0 " + FormatPdfReal(ph) + " " + FormatPdfReal(l) + " " +
             FormatPdfReal(b) + " cm\n/Im1 Do\nQ\n";

  bytes_ += "%PDF-1.4\n% Quorvels PDF\n";
  StartObject(1);
  bytes_ += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  StartObject(2);
  bytes_ += "<< /Type /Pages /Kids [";
  // Lists page objects before they exist, by the 3i+3 rule: pages 0 and 1 become objects 3 and 6.
  // AddPage must therefore be called exactly pageCount times to match /Count.
  for (std::uint64_t i = 0; i < pageCount; ++i) bytes_ += Decimal(3 * i + 3) + " 0 R ";
  bytes_ += "] /Count " + Decimal(pageCount) + " >>\nendobj\n";
  return true;
}

void PdfDocumentBuilder::AddPage(const PdfPageImage& page) {
  // The page number comes from a counter, not from the page itself, so pages must arrive in
  // document order.
  const std::uint64_t i = nextPage_++;
  StartObject(3 * i + 3);
  bytes_ += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + mediaBox_ +
            "] /Resources << /ProcSet [/PDF /ImageC] /XObject << /Im1 " + Decimal(3 * i + 5) +
            " 0 R >> >> /Contents " + Decimal(3 * i + 4) + " 0 R >>\nendobj\n";
  StartObject(3 * i + 4);
  bytes_ += "<< /Length " + Decimal(content_.size()) + " >>\nstream\n" + content_ + "endstream\nendobj\n";
  StartObject(3 * i + 5);
  bytes_ += "<< /Type /XObject /Subtype /Image /Width " + Decimal(static_cast<std::uint64_t>(page.width)) +
            " /Height " + Decimal(static_cast<std::uint64_t>(page.height)) +
            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
            Decimal(page.compressed.size()) + " >>\nstream\n";
  // The compressed bytes go in verbatim; /Length above is their exact size.
  bytes_.append(reinterpret_cast<const char*>(page.compressed.data()), page.compressed.size());
  bytes_ += "\nendstream\nendobj\n";
}

bool PdfDocumentBuilder::Build(double w, double h, double l, double r, double t, double b,
                               const std::vector<PdfPageImage>& pages, wxString* error) {
  if (!Begin(w, h, l, r, t, b, pages.size(), error)) return false;
  std::size_t reserve = bytes_.size() + 1024;
  // About 600 bytes per page covers the three object headers around the image data.
  for (const auto& page : pages) reserve += page.compressed.size() + 600;
  bytes_.reserve(reserve);
  for (const auto& page : pages) AddPage(page);
  return true;
}

void PdfDocumentBuilder::Finish() {
  const std::uint64_t xref = taken_ + bytes_.size();
  // Offset slot 0 is never set, so it appears only as the free head entry. Entries therefore equal
  // the highest object number plus one.
  const std::uint64_t entries = offsets_.empty() ? 1 : offsets_.size();
  bytes_ += "xref\n0 " + Decimal(entries) + "\n0000000000 65535 f \n";
  for (std::uint64_t i = 1; i < entries; ++i) {
    char entry[32];
    // Each entry is exactly 20 bytes: a ten-digit offset, generation 0 and the "n" flag.
    std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offsets_[i]);
    bytes_ += entry;
  }
  bytes_ += "trailer\n<< /Size " + Decimal(entries) + " /Root 1 0 R >>\nstartxref\n" + Decimal(xref) + "\n%%EOF\n";
}

void PdfDocumentBuilder::TakeBytes(std::string* out) {
  taken_ += bytes_.size();
  // Swapping hands the bytes over without a copy; the clear drops whatever out held before.
  out->swap(bytes_);
  bytes_.clear();
}

namespace {

wxString CreateFailure(const wxString& path, int systemError) {
  wxString message = "Cannot create the PDF file: " + path;
  if (systemError != 0) message += "\n" + wxString::FromUTF8(std::strerror(systemError));
  message += "\nIf the file is open in a PDF viewer, close it and try again.";
  return message;
}

// The content is complete; a target that cannot take its place (a folder
// there, a folder that refuses the name) was not created.
bool Commit(platform::ReplacingFile& file, const wxString& path, wxString* error) {
  // Only ReplaceFailed carries a system error worth reporting. A failed write gets the generic
  // message.
  switch (file.Commit()) {
    case platform::ReplacingFile::CommitResult::Done: return true;
    case platform::ReplacingFile::CommitResult::ReplaceFailed: return Fail(error, CreateFailure(path, file.LastError()));
    case platform::ReplacingFile::CommitResult::WriteFailed: break;
  }
  return Fail(error, "Cannot write complete PDF file.");
}

bool WriteChunks(platform::ReplacingFile& file, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // Chunks of 8 MiB at most keep each write call well below 2 GiB.
    const std::size_t part = std::min(bytes.size() - done, kWriteChunk);
    if (!file.Write(bytes.data() + done, part)) return false;
    done += part;
  }
  return true;
}

}  // namespace

PdfStreamedFile::PdfStreamedFile(const wxString& path) : path_(path), file_(std::string(path.utf8_str())) {}

bool PdfStreamedFile::Begin(double w, double h, double l, double r, double t, double b, std::uint64_t pageCount,
                            wxString* error) {
  // Geometry is checked before the file is opened, so a bad layout fails without creating
  // anything.
  if (!builder_.Begin(w, h, l, r, t, b, pageCount, error)) return false;
  if (!file_.Open()) return Fail(error, CreateFailure(path_, file_.LastError()));
  return WritePending(error);
}

bool PdfStreamedFile::WritePage(const PdfPageImage& page, wxString* error) {
  builder_.AddPage(page);
  return WritePending(error);
}

bool PdfStreamedFile::Finish(wxString* error) {
  builder_.Finish();
  if (!WritePending(error)) return false;
  return Commit(file_, path_, error);
}

bool PdfStreamedFile::WritePending(wxString* error) {
  builder_.TakeBytes(&pending_);
  if (!WriteChunks(file_, pending_)) {
    // Discarding after a failed write means no partial file replaces the target.
    file_.Discard();
    return Fail(error, "Cannot write complete PDF file.");
  }
  // The disk takes the pages while the rest are drawn, so the flush before
  // the file replaces the target is short even for a large file.
  if (file_.BytesWritten() - writebackAt_ >= kWritebackEvery) {
    file_.StartWriteback();
    writebackAt_ = file_.BytesWritten();
  }
  return true;
}

bool WritePdfFile(const wxString& path, const std::string& bytes, wxString* error) {
  platform::ReplacingFile file(std::string(path.utf8_str()));
  if (!file.Open()) return Fail(error, CreateFailure(path, file.LastError()));
  if (!WriteChunks(file, bytes)) {
    file.Discard();
    return Fail(error, "Cannot write complete PDF file.");
  }
  return Commit(file, path, error);
}

bool WritePdfDocument(double w, double h, double l, double r, double t, double b, wxString* error,
                      const wxString& path, const std::vector<PdfPageImage>& pages) {
  // Clears the message, so a successful call leaves it empty.
  if (error != nullptr) error->clear();
  PdfDocumentBuilder builder;
  if (!builder.Build(w, h, l, r, t, b, pages, error)) return false;
  builder.Finish();
  return WritePdfFile(path, builder.Bytes(), error);
}
