// The cost of word wrapping texts whose words do not all add up word by
// word, as a growing label is measured: `WrapText` on a 1 x 1 memory context,
// no limit of lines, the extent cache emptied before each wrap.
//   wrap_bench --tabs [--font FACE] [--budget SECONDS] [WIDTH[:CHARACTERS] ...]
//   wrap_bench --accents [--words N] [WIDTH ...]
// --tabs: words like "xxxxxx\tzz" (six letters, a tab, two letters), 10 pt, in DejaVu Sans Mono
// and DejaVu Sans (or the face given); by default 20,000 characters at width
// 1,000, 80,000 at 100,000 and 400,000 at 1,000,000, so that each width has
// several lines. Each wrap runs in a child whose processor time is capped at
// the budget (300 s by default), and the bench prints the processor time per
// character or that the wrap did not end within the budget.
// --accents: 20,000 words of 2 to 9 letters, every third ending in "é",
// DejaVu Sans 10 pt, at widths 300 and 1,000,000, each next to the same
// words ending in "e". Under callgrind each wrap is a dump of its own, named
// after its text and width (see bench/README.md).
// Needs a display: run under Xvfb.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/font.h>

#include "bench_toolkit.h"

#include "render/element_drawing.h"
#include "render/text_label.h"

namespace {

constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

// Words of six letters, a tab and two letters, like "xxxxxx\tzz", each of
// its own letters so that lines are not repeated (the extent cache would
// serve them).
wxString TabbedWords(std::size_t characters) {
  wxString text;
  text.reserve(characters + 10);
  std::uint32_t seed = 12345;
  while (text.length() < characters) {
    if (!text.empty()) text += ' ';
    for (int i = 0; i < 9; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += i == 6 ? L'\t' : static_cast<wchar_t>(L'a' + (seed >> 16) % 26);
    }
  }
  return text;
}

wxString AccentedWords(std::size_t count, wchar_t accent) {
  wxString text;
  std::uint32_t seed = 12345;
  for (std::size_t w = 0; w < count; ++w) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    if (w > 0) text += ' ';
    for (int i = 0; i < letters; ++i) {
      text += (w % 3 == 2 && i == letters - 1) ? accent : static_cast<wchar_t>(L'a' + (seed >> (i + 3)) % 26);
    }
  }
  return text;
}

struct WrapFigures {
  std::size_t lines = 0;
  double ms = 0;
  std::uint64_t engineCharacters = 0;
};

WrapFigures Wrap(const wxString& text, std::int32_t width, wxDC& dc) {
  ClearTextExtentCache();
  ResetTextEngineUse();
  WrapFigures figures;
  const double start = ThreadCpuMs();
  const wxString wrapped = WrapText(text, width, kNoLimit, dc);
  figures.ms = ThreadCpuMs() - start;
  figures.lines = static_cast<std::size_t>(wrapped.Freq('\n')) + 1;
  figures.engineCharacters = TextEngineUseSinceReset().characters;
  return figures;
}

// The wrap in a child capped at budget seconds of processor time; false when
// it did not end within them.
bool WrapInChild(const wxString& text, std::int32_t width, wxDC& dc, int budget, WrapFigures* figures) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(fds[0]);
    const rlimit cpu{static_cast<rlim_t>(budget), static_cast<rlim_t>(budget) + 5};
    ::setrlimit(RLIMIT_CPU, &cpu);
    std::signal(SIGXCPU, SIG_DFL);
    const WrapFigures f = Wrap(text, width, dc);
    const ssize_t written = ::write(fds[1], &f, sizeof f);
    ::_exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
  }
  ::close(fds[1]);
  WrapFigures got;
  std::size_t read = 0;
  while (read < sizeof got) {
    const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(&got) + read, sizeof got - read);
    if (n <= 0) break;
    read += static_cast<std::size_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (read != sizeof got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  *figures = got;
  return true;
}

int Tabs(int argc, char** argv) {
  std::vector<std::string> faces;
  int budget = 300;
  std::vector<std::pair<std::int32_t, std::size_t>> runs;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      faces.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--budget") == 0 && i + 1 < argc) {
      budget = std::max(1, std::atoi(argv[++i]));
    } else {
      const std::int32_t width = std::atoi(argv[i]);
      const char* colon = std::strchr(argv[i], ':');
      runs.emplace_back(width, colon ? static_cast<std::size_t>(std::atol(colon + 1)) : std::size_t{80000});
    }
  }
  if (faces.empty()) faces = {"DejaVu Sans Mono", "DejaVu Sans"};
  if (runs.empty()) runs = {{1000, 20000}, {100000, 80000}, {1000000, 400000}};
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  std::printf("words like \"xxxxxx\\tzz\", 10 pt, no limit of lines, processor time capped at %d s a wrap\n", budget);
  std::printf("%-18s %10s %11s %7s %12s %10s %16s\n", "font", "width", "characters", "lines", "ms", "us/char",
              "engine chars/char");
  for (const std::string& face : faces) {
    dc.SetFont(wxFont(wxFontInfo(10).FaceName(face)));
    if (dc.GetFont().GetFaceName() != wxString(face)) {
      std::fprintf(stderr, "the font %s is not installed\n", face.c_str());
      return 1;
    }
    dc.GetTextExtent("xxxxxx\tzz");  // the font is loaded before the fork
    for (const auto& [width, characters] : runs) {
      const wxString text = TabbedWords(characters);
      WrapFigures f;
      std::printf("%-18s %10d %11zu ", face.c_str(), width, text.length());
      if (!WrapInChild(text, width, dc, budget, &f)) {
        std::printf("%7s %12s  did not end within %d s\n", "-", "-", budget);
        continue;
      }
      std::printf("%7zu %12.1f %10.2f %16.1f\n", f.lines, f.ms, 1000 * f.ms / text.length(),
                  static_cast<double>(f.engineCharacters) / text.length());
    }
  }
  return 0;
}

int Accents(int argc, char** argv) {
  std::size_t words = 20000;
  std::vector<std::int32_t> widths;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--words") == 0 && i + 1 < argc) {
      words = static_cast<std::size_t>(std::atol(argv[++i]));
    } else {
      widths.push_back(std::atoi(argv[i]));
    }
  }
  if (widths.empty()) widths = {300, 1000000};
  wxBitmap bitmap(1, 1, 24);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
  // The reference: the same words ending in "e".
  const std::pair<const char*, wxString> texts[] = {{"accented", AccentedWords(words, wchar_t{0xE9})},
                                                    {"ASCII", AccentedWords(words, L'e')}};
  dc.GetTextExtent(texts[0].second.substr(0, 200));  // the font loaded outside the counts
  std::printf("%zu words, every third ending in \"\xC3\xA9\" (or \"e\"), %zu characters, DejaVu Sans 10 pt%s\n", words,
              texts[0].second.length(), RUNNING_ON_VALGRIND ? ", under callgrind" : "");
  std::printf("%-9s %10s %7s %10s %16s\n", "text", "width", "lines", "ms", "engine chars/char");
  for (const std::int32_t width : widths) {
    for (const auto& [what, text] : texts) {
      const std::string name = std::string(what) + " at width " + std::to_string(width);
      CALLGRIND_ZERO_STATS;
      CALLGRIND_TOGGLE_COLLECT;
      const WrapFigures f = Wrap(text, width, dc);
      CALLGRIND_TOGGLE_COLLECT;
      CALLGRIND_DUMP_STATS_AT(name.c_str());
      std::printf("%-9s %10d %7zu %10.1f %16.2f\n", what, width, f.lines, f.ms,
                  static_cast<double>(f.engineCharacters) / text.length());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tabs = argc >= 2 && std::strcmp(argv[1], "--tabs") == 0;
  const bool accents = argc >= 2 && std::strcmp(argv[1], "--accents") == 0;
  if (!tabs && !accents) {
    std::fprintf(stderr, "usage: wrap_bench --tabs [--font FACE] [--budget S] [WIDTH[:CHARACTERS] ...] | "
                         "wrap_bench --accents [--words N] [WIDTH ...]\n");
    return 2;
  }
  int toolkitArgc = 1;
  if (!StartBenchToolkit(toolkitArgc, argv)) return 1;
  return tabs ? Tabs(argc, argv) : Accents(argc, argv);
}
