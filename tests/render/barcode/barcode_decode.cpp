/*
 * Turns encoder output into grey-scale PGM files in a temporary folder and runs the command-line
 * decoders on them, returning their trimmed text output. Both image writers paint dark modules
 * black on a white background at a whole number of pixels per module. The folder is created on
 * first use and deleted when the process exits.
 */
#include "barcode_decode.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// One folder for the images of a test run, removed when the run ends.
struct ImageFolder {
  // Empty if mkdtemp failed.
  std::string path;
  ImageFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvels-barcode-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the filled-in pattern is the
    // folder's name.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ImageFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

std::string Folder() {
  // Built on the first call and destroyed at exit, which deletes every image written during the
  // run.
  static const ImageFolder folder;
  return folder.path;
}

std::string WritePgm(const std::vector<unsigned char>& pixels, int width, int height, const std::string& name) {
  const std::string path = Folder() + "/" + name + ".pgm";
  std::ofstream out(path, std::ios::binary);
  // Binary PGM: the header, then one byte per pixel, 0 black to 255 white.
  out << "P5\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  return path;
}

// Collects the command's whole standard output, then strips trailing line breaks; empty if the
// pipe cannot be opened.
std::string Run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

}  // namespace

// Adds no margin, since the module string already holds its quiet zones; e.g. 115 modules at scale
// 3 make 345 x 60 pixels.
std::string WriteLinearImage(const wxString& modules, int scale, const std::string& name) {
  const int width = static_cast<int>(modules.length()) * scale;
  const int height = 60;
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, 255);
  for (int y = 0; y < height; ++y) {
    for (size_t m = 0; m < modules.length(); ++m) {
      if (modules[m] != '1') continue;
      for (int s = 0; s < scale; ++s) pixels[static_cast<size_t>(y) * width + m * scale + s] = 0;
    }
  }
  return WritePgm(pixels, width, height, name);
}

std::string WriteMatrixImage(const BarcodeMatrix& matrix, int scale, int quiet, const std::string& name) {
  // The quiet zone is added on both sides, e.g. 10 modules, quiet 2 and scale 6 give (10 + 4) x 6
  // = 84 pixels.
  const int side = (matrix.width + 2 * quiet) * scale;
  const int sideY = (matrix.height + 2 * quiet) * scale;
  std::vector<unsigned char> pixels(static_cast<size_t>(side) * sideY, 255);
  for (int r = 0; r < matrix.height; ++r) {
    for (int c = 0; c < matrix.width; ++c) {
      // Any nonzero cell is painted dark.
      if (matrix.cells[static_cast<size_t>(r) * matrix.width + c] == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          pixels[static_cast<size_t>((r + quiet) * scale + dy) * side + (c + quiet) * scale + dx] = 0;
        }
      }
    }
  }
  return WritePgm(pixels, side, sideY, name);
}

std::string DecodeWithZbar(const std::string& path) {
  // --raw prints only the data. UPC-A is enabled so the 12-digit case reads back as written. The
  // path is single-quoted for the shell.
  return Run("zbarimg --quiet --raw -Supca.enable=1 '" + path + "' 2>/dev/null");
}

std::string DecodeWithDmtx(const std::string& path) { return Run("dmtxread '" + path + "' 2>/dev/null"); }
