// Drawing of dense A4 pages (printable 180 x 267 mm, 720 x 1068 units) at
// scale 1 into a memory bitmap, against the floor of drawing the same texts
// with plain wxDC::DrawText at the same places, in the same run. Needs a
// display (run under Xvfb).
//   render_bench [pages] [--rounds N] [--with-condition] [--breakdown] [--pdf] [--png file]
// --breakdown also times the floor with each drawing primitive an element
// adds, and with --pdf what one page's compression costs each way; --pdf
// times the PDF export against drawing the same pages at its scale alone;
// --png writes the first page.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <libdeflate.h>
#include <zlib.h>

#include "bench_toolkit.h"

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/rule_text.h"
#include "render/pdf_deflate.h"
#include "render/pdf_page_canvas.h"

namespace {

// Processor time of this thread: the machine is shared, and drawing into a
// memory bitmap never waits for anything, so wall time would only add the
// time other processes ran.
struct Clock {
  using time_point = double;
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
};

double Millis(Clock::time_point start) { return Clock::now() - start; }

constexpr std::int32_t kPrintableWidth = 720;
constexpr std::int32_t kPrintableHeight = 1068;
constexpr std::int32_t kRowHeight = 30;


bool CreateDatabase(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  const std::string script =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      "CREATE TABLE orders(id INTEGER, customer TEXT, city TEXT, amount REAL, placed TEXT, status TEXT);"
      "INSERT INTO orders WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
      std::to_string(rows) +
      ") SELECT x, 'Customer ' || (x * 7919 % 1000), "
      "CASE x % 4 WHEN 0 THEN 'Kraków' WHEN 1 THEN 'Gdańsk' WHEN 2 THEN 'Łódź' ELSE 'Poznań' END, "
      "(x * 37 % 100000) / 100.0, printf('2024-%02d-%02d 10:00:00', x % 12 + 1, x % 28 + 1), "
      "CASE x % 3 WHEN 0 THEN 'open' WHEN 1 THEN 'paid' ELSE 'sent' END FROM c;";
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "cannot fill the database: %s\n", message ? message : "?");
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

QuorvelSection* AddSection(Quorvel& report, const char* name, std::int32_t kind, std::int32_t height) {
  std::int32_t top = 0;
  for (const QuorvelSection* s : report.sections) top += s->height;
  auto* section = new QuorvelSection(name, height, top, kind, true, 0, *wxWHITE, "", "");
  report.sections.push_back(section);
  return section;
}

DragShape* AddShape(QuorvelSection* section, std::int32_t kind, const wxString& value, int x, int y, int w,
                    int h) {
  auto* shape = new DragShape(kind, "e", value, section);
  shape->x = x;
  shape->y = y;
  shape->width = w;
  shape->height = h;
  shape->font = wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
  section->shapes.push_back(shape);
  return shape;
}

DragShape* AddField(QuorvelSection* section, const char* column, int x, int w) {
  DragShape* field = AddShape(section, ShapeKind::DataField, "", x, 4, w, 22);
  field->table = "data";
  field->tableField = column;
  return field;
}

// Column captions, a page number, a row of six fields (a decimal amount
// aligned right, a date, a styled status) and a Code 128 barcode of the
// number with a frame, and a footer under a rule. withCondition adds a
// conditional format to the amount.
void BuildLayout(Quorvel& report, bool withCondition) {
  QuorvelSection* header = AddSection(report, "PageHeader", SectionKind::PageHeader, 60);
  AddShape(header, ShapeKind::Label, "Orders by customer", 0, 0, 400, 28);
  AddShape(header, ShapeKind::Label, "Page {PAGE} of {PAGES}", 560, 0, 160, 28)->alignment = 512;
  const char* captions[] = {"No.", "Customer", "City", "Amount", "Placed", "Status"};
  const int xs[] = {0, 150, 290, 400, 530, 644};
  const int ws[] = {46, 136, 106, 120, 110, 72};
  for (int i = 0; i < 6; ++i)
    AddShape(header, ShapeKind::Label, captions[i], xs[i], 32, ws[i], 24)->alignment = i == 3 ? 512 : 80;

  QuorvelSection* details = AddSection(report, "Details", SectionKind::Details, kRowHeight);
  AddShape(details, ShapeKind::Frame, "", 0, 0, kPrintableWidth, kRowHeight)->borderColor = wxColour(180, 180, 180);
  AddField(details, "id", xs[0], ws[0]);
  DragShape* code = AddField(details, "id", 50, 96);
  code->barcode = 2;  // Code 128
  code->y = 2;
  code->height = 26;
  AddField(details, "customer", xs[1], ws[1]);
  AddField(details, "city", xs[2], ws[2]);
  DragShape* amount = AddField(details, "amount", xs[3], ws[3]);
  amount->valueType = 2;
  amount->alignment = 512;
  if (withCondition)
    amount->conditionalFormats = ParseConditionalFormats("{$data.amount} > 900 => color:#C00000; bold");
  DragShape* placed = AddField(details, "placed", xs[4], ws[4]);
  placed->valueType = 3;
  placed->dateFormat = "DD-MM-YYYY";
  AddField(details, "status", xs[5], ws[5])->style = "Status";
  report.styles = ParseStyleRules("Status => color:#404080");

  QuorvelSection* footer = AddSection(report, "PageFooter", SectionKind::PageFooter, 40);
  AddShape(footer, ShapeKind::Line, "", 0, 4, kPrintableWidth, 1);
  AddShape(footer, ShapeKind::Label, "Quorvels report, page {PAGE}", 0, 10, 400, 24);
}

struct FloorText {
  wxString text;
  wxCoord x = 0;
  wxCoord y = 0;
};

// The floor: what RenderBand would draw for every text element of every
// band, unformatted, where it would draw it.
std::vector<std::vector<FloorText>> CollectFloor(Quorvel& report, std::int32_t pageCount) {
  std::vector<std::vector<FloorText>> pages;
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  for (std::int32_t p = 1; p <= pageCount; ++p) {
    std::vector<FloorText> texts;
    for (const LayoutBand& band : report.layoutPages[static_cast<size_t>(p) - 1].bands) {
      PreparedSubreport recording;
      report.RenderBand(dc, band, band.y + band.height, p, pageCount, &recording, 0, band.y);
      for (const RecordedDrawItem& item : recording.items) {
        const DragShape& e = *item.element;
        if (item.text.empty() || e.kind == ShapeKind::Frame || e.kind == ShapeKind::Line) continue;
        if (e.barcode != 0) {
          // The number under the bars: a text of the page, roughly where it
          // stands; the bars are not texts.
          texts.push_back({item.text, item.x + e.x + e.width / 2 - 4, item.y + e.y + 12});
          continue;
        }
        texts.push_back({item.text, item.x + e.x + 1, item.y + e.y + 1});
      }
    }
    pages.push_back(std::move(texts));
  }
  return pages;
}

// What one page costs on one thread, on the pages of the export: turning
// the surface into RGB rows, then compressing them with zlib at level 6 (as
// the files were before) and with libdeflate at levels 5 and 6, whole and in
// strips as a page exported alone is. Sizes are the streams' bytes summed.
void CompressionBreakdown(Quorvel& report, std::int32_t pageCount, double scale) {
  const int w = static_cast<int>(kPrintableWidth * scale + 0.5);
  const int h = static_cast<int>(kPrintableHeight * scale + 0.5);
  PdfPageCanvas canvas(w, h);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(rgb.size())));
  struct Way {
    const char* name;
    int level;   // 0: zlib
    int strips;  // libdeflate strips, joined
    double ms = 0;
    double bytes = 0;
  };
  Way ways[] = {{"zlib level 6", 0, 1}, {"libdeflate level 5", 5, 1}, {"libdeflate level 6", 6, 1},
                {"libdeflate level 6, 4 strips", 6, 4}, {"libdeflate level 6, 7 strips", 6, 7}};
  libdeflate_compressor* level5 = libdeflate_alloc_compressor(5);
  PdfStripDeflater strips;
  double copyMs = 0;
  double drawMs = 0;
  for (std::int32_t p = 1; p <= pageCount; ++p) {
    wxString error;
    PdfPagePixels pixels;
    Clock::time_point start = Clock::now();
    if (!canvas.Draw(report, p, pageCount, scale, &error) || !canvas.Pixels(&pixels, &error)) return;
    drawMs += Millis(start);
    start = Clock::now();
    CopyPdfPixelsAsRgb(pixels, 0, h, rgb.data());
    copyMs += Millis(start);
    for (Way& way : ways) {
      start = Clock::now();
      std::size_t bytes = 0;
      if (way.level == 0) {
        uLongf length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, rgb.data(), static_cast<uLong>(rgb.size()), 6);
        bytes = length;
      } else if (way.level == 5) {
        bytes = libdeflate_zlib_compress(level5, rgb.data(), rgb.size(), out.data(), out.size());
      } else {
        std::vector<PdfDeflateStrip> parts(static_cast<std::size_t>(way.strips));
        const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
        const int rows = (h + way.strips - 1) / way.strips;
        for (int s = 0; s < way.strips; ++s) {
          const int first = s * rows;
          const int count = std::min(rows, h - first);
          strips.Compress(rgb.data() + first * rowBytes, count * rowBytes, s + 1 == way.strips, &parts[s], &error);
        }
        std::vector<std::uint8_t> joined;
        JoinPdfDeflateStrips(parts, &joined, &error);
        bytes = joined.size();
      }
      way.ms += Millis(start);
      way.bytes += static_cast<double>(bytes);
    }
  }
  libdeflate_free_compressor(level5);
  std::printf("one thread, per page of %d x %d: drawn into the export's canvas %.2f ms, surface to RGB rows %.2f ms\n",
              w, h, drawMs / pageCount, copyMs / pageCount);
  for (const Way& way : ways) {
    std::printf("  %-30s %6.2f ms, %8.0f bytes (%.2f MB for the %d pages)\n", way.name, way.ms / pageCount,
                way.bytes / pageCount, way.bytes / 1e6, pageCount);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 100;
  int rounds = 3;
  std::string png;
  bool breakdown = false;
  bool withCondition = false;
  bool pdf = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else if (std::strcmp(argv[i], "--with-condition") == 0) {
      withCondition = true;
    } else if (std::strcmp(argv[i], "--pdf") == 0) {
      pdf = true;
    } else if (std::strcmp(argv[i], "--breakdown") == 0) {
      breakdown = true;
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      pages = std::max(1, std::atoi(argv[i]));
    }
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  wxInitAllImageHandlers();
  int status = 0;
  {
    const std::int32_t rowsPerPage = (kPrintableHeight - 60 - 40) / kRowHeight;
    const int rows = pages * rowsPerPage;
    char folderTemplate[] = "/tmp/quorvels-render-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    const std::string file = std::string(folder ? folder : "/tmp") + "/orders.db";
    if (!folder || !CreateDatabase(file, rows)) return 1;

    Quorvel report("Orders");
    report.connectionString = "Data Source=" + wxString::FromUTF8(file) + ";Version=3";
    report.sql = "SELECT id, customer, city, amount, placed, status FROM orders ORDER BY id";
    BuildLayout(report, withCondition);
    std::int32_t pageCount = 0, footer = 0, reportHeader = 0;
    if (report.PreparePrinting(kPrintableHeight, &pageCount, &footer, &reportHeader, false) < 0) {
      std::fprintf(stderr, "layout failed: %s\n", report.lastError.utf8_str().data());
      return 1;
    }
    const auto floor = CollectFloor(report, pageCount);
    std::size_t textCount = 0;
    for (const auto& page : floor) textCount += page.size();

    wxBitmap bitmap(kPrintableWidth, kPrintableHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    const wxFont floorFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);

    double bestRender = 1e300, bestFloor = 1e300;
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point start = Clock::now();
      for (std::int32_t p = 1; p <= pageCount; ++p) {
        dc.Clear();
        report.RenderPage(dc, p, pageCount, 0, 0);
      }
      const double render = Millis(start);
      start = Clock::now();
      for (const auto& page : floor) {
        dc.Clear();
        dc.SetFont(floorFont);
        dc.SetTextForeground(*wxBLACK);
        for (const FloorText& t : page) dc.DrawText(t.text, t.x, t.y);
      }
      const double plain = Millis(start);
      if (breakdown) {
        // What the element drawing adds per text, one primitive at a time.
        const wxFont sameFont = floorFont;
        for (int variant = 1; variant <= 4; ++variant) {
          const Clock::time_point vstart = Clock::now();
          for (const auto& page : floor) {
            dc.Clear();
            dc.SetFont(floorFont);
            dc.SetTextForeground(*wxBLACK);
            for (const FloorText& t : page) {
              if (variant >= 1) {
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.SetFont(sameFont);
              }
              if (variant >= 2) dc.SetTextForeground(*wxBLACK);
              if (variant >= 3) dc.SetClippingRegion(t.x, t.y + 1, 120, 22);
              if (variant >= 4) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.DrawRectangle(t.x - 1, t.y - 1, 120, 22);
              }
              dc.DrawText(t.text, t.x, t.y);
              if (variant >= 3) dc.DestroyClippingRegion();
            }
          }
          static const char* const names[] = {"", "+ brush and font", "+ text colour", "+ clip", "+ fill"};
          std::printf("  floor %s: %.2f ms/page\n", names[variant], Millis(vstart) / pageCount);
        }
      }
      std::printf("round %d: RenderPage %.2f ms/page, DrawText floor %.2f ms/page, ratio %.2f\n", round + 1,
                  render / pageCount, plain / pageCount, render / plain);
      bestRender = std::min(bestRender, render);
      bestFloor = std::min(bestFloor, plain);
    }
    std::printf("%d pages, %zu texts (%.0f a page), best: RenderPage %.2f ms/page, floor %.2f ms/page, ratio %.2f\n",
                pageCount, textCount, double(textCount) / pageCount, bestRender / pageCount, bestFloor / pageCount,
                bestRender / bestFloor);

    if (pdf) {
      // PDF export at the window's scale against drawing the same pages into
      // a bitmap of that scale alone. The export compresses on other threads,
      // so its figure is wall time; drawing alone is timed the same way, and
      // the processor time of the drawing thread and of the whole process is
      // printed beside it.
      const double scale = 2.0;
      auto wallNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
      };
      auto processNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
      };
      double bestDrawing = 1e300, bestExport = 1e300;
      for (int round = 0; round < rounds; ++round) {
        double wall = wallNow();
        Clock::time_point start = Clock::now();
        wxBitmap big(static_cast<int>(kPrintableWidth * scale + 0.5), static_cast<int>(kPrintableHeight * scale + 0.5), 24);
        {
          wxMemoryDC bigDc(big);
          for (std::int32_t p = 1; p <= pageCount; ++p) {
            bigDc.SetBackground(*wxWHITE_BRUSH);
            bigDc.Clear();
            bigDc.SetUserScale(scale, scale);
            report.RenderPage(bigDc, p, pageCount, 0, 0);
            bigDc.SetUserScale(1, 1);
          }
        }
        const double drawingCpu = Millis(start);
        const double drawing = wallNow() - wall;
        wall = wallNow();
        start = Clock::now();
        const double process = processNow();
        wxString error;
        const std::string target = std::string(folder) + "/orders.pdf";
        if (!report.ExportPdf(scale, wxString::FromUTF8(target), &error)) {
          std::fprintf(stderr, "PDF export failed: %s\n", error.utf8_str().data());
          status = 1;
          break;
        }
        const double exportedCpu = Millis(start);
        const double exportedProcess = processNow() - process;
        const double exported = wallNow() - wall;
        std::printf("round %d: PDF export %.2f ms/page (drawing thread %.2f, all threads %.2f cpu), "
                    "drawing alone %.2f ms/page (%.2f cpu), ratio %.2f\n",
                    round + 1, exported / pageCount, exportedCpu / pageCount, exportedProcess / pageCount,
                    drawing / pageCount, drawingCpu / pageCount, exported / drawing);
        bestDrawing = std::min(bestDrawing, drawing);
        bestExport = std::min(bestExport, exported);
      }
      std::error_code sizeError;
      const auto fileSize = std::filesystem::file_size(std::string(folder) + "/orders.pdf", sizeError);
      std::printf("PDF best: export %.2f ms/page, drawing alone %.2f ms/page, ratio %.2f; file %llu bytes\n",
                  bestExport / pageCount, bestDrawing / pageCount, bestExport / bestDrawing,
                  sizeError ? 0ull : static_cast<unsigned long long>(fileSize));
      if (breakdown && status == 0) CompressionBreakdown(report, pageCount, scale);
    }

    if (!png.empty()) {
      dc.Clear();
      report.RenderPage(dc, 1, pageCount, 0, 0);
      dc.SelectObject(wxNullBitmap);
      if (!bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) status = 1;
    }
    std::filesystem::remove_all(folder);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
