/*
 * Turns trimmed text into a square ECC 200 Data Matrix in a fixed order: ASCII codewords, the
 * smallest size that holds them, padding up to that size's capacity, Reed-Solomon ECC per
 * interleaved block, diagonal placement into a mapping matrix, then finder and timing frames
 * around each data region. Padding must come before the blocks are formed, because block
 * membership and ECC positions are both counted against the capacity. The GF(256) tables and the
 * generator polynomials are function-local statics that every call shares.
 */
#include "render/barcode/data_matrix.h"

#include <array>
#include <map>

#include "render/barcode/barcode_2d.h"
#include "render/barcode/barcode_text.h"

namespace {

// GF(256) with the prime polynomial x^8 + x^5 + x^3 + x^2 + 1 (301).
struct GaloisField {
  // antilog[i] is 2^i reduced by 301, and log inverts it for every nonzero byte; log[0] stays 0,
  // and Multiply never reads it.
  std::array<int, 256> log{};
  std::array<int, 255> antilog{};
  GaloisField() {
    int v = 1;
    for (int i = 0; i < 255; ++i) {
      antilog[static_cast<size_t>(i)] = v;
      log[static_cast<size_t>(v)] = i;
      v <<= 1;
      // XOR with 301 brings an overflow back into a byte: 128 << 1 is 256, 256 ^ 301 is 45, so
      // antilog[8] is 45.
      if (v >= 256) v ^= 301;
    }
  }
  int Multiply(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    // Exponents add mod 255 because a^255 is 1; zero has no logarithm, hence the early return.
    return antilog[static_cast<size_t>((log[static_cast<size_t>(a)] + log[static_cast<size_t>(b)]) % 255)];
  }
};

const GaloisField& Field() {
  static const GaloisField field;
  return field;
}

// Generator polynomials (x - a^1)...(x - a^n) for the sixteen degrees the
// symbol sizes use; coefficient k belongs to x^k, the leading 1 left out.
const std::map<int, std::vector<int>>& Generators() {
  static const std::map<int, std::vector<int>> generators = [] {
    std::map<int, std::vector<int>> map;
    const GaloisField& f = Field();
    for (int n : {5, 7, 10, 11, 12, 14, 18, 20, 24, 28, 36, 42, 48, 56, 62, 68}) {
      std::vector<int> poly(static_cast<size_t>(n) + 1, 0);
      poly[0] = 1;
      // Each round multiplies by (x + root), since subtraction is XOR here; round one turns [1, 0]
      // into [2, 1], that is x + 2.
      for (int i = 1; i <= n; ++i) {
        const int root = f.antilog[static_cast<size_t>(i)];
        for (int k = i; k >= 1; --k) {
          poly[static_cast<size_t>(k)] = poly[static_cast<size_t>(k - 1)] ^ f.Multiply(poly[static_cast<size_t>(k)], root);
        }
        poly[0] = f.Multiply(poly[0], root);
      }
      // After n rounds the top coefficient is 1, so it is dropped and g keeps exactly n entries,
      // one per register cell.
      poly.pop_back();
      map.emplace(n, std::move(poly));
    }
    return map;
  }();
  return generators;
}
// Builds both tables during the file's dynamic initialisation; ComputeReedSolomonEcc names it so
// it counts as used.
const bool kGeneratorsReady = !Generators().empty();

struct Blocks {
  int count;
  int eccPerBlock;
};

// Keyed on the full symbol side with its finder patterns: {204, 84, 24, 2} has side (24 + 2) * 2 =
// 52, giving two blocks of 42. Any other side keeps one block holding the whole ECC count.
Blocks BlockLayout(const DataMatrixSymbolSize& size) {
  const int side = (size.regionSize + 2) * size.regionsPerSide;
  switch (side) {
    case 52: return {2, 42};
    case 64: return {2, 56};
    case 72: return {4, 36};
    case 80: return {4, 48};
    case 88: return {4, 56};
    case 96: return {4, 68};
    case 104: return {6, 56};
    case 120: return {6, 68};
    case 132: return {8, 62};
    case 144: return {10, 62};
    default: return {1, size.eccCodewords};
  }
}

// The placement sweep over a mapping matrix of nrow x ncol modules.
class Placement {
 public:
  // Only a reference to codewords is stored, so the vector must outlive the object; -1 in bits_
  // marks a module not yet placed.
  Placement(const std::vector<std::uint8_t>& codewords, int side)
      : codewords_(codewords), nrow_(side), ncol_(side), bits_(static_cast<size_t>(side) * side, -1) {}

  // Sweeps diagonals from row 4, column 0, first up-right and then down-left, placing one codeword
  // per Utah shape. Corner2 to Corner4 depend on ncol mod 4 and mod 8: side 10 can take Corner2,
  // 12 can take Corner3 and 8 can take Corner4.
  void Run(std::vector<std::uint8_t>* mapping) {
    int chr = 0;
    int row = 4;
    int col = 0;
    do {
      if (row == nrow_ && col == 0) Corner1(chr++);
      if (row == nrow_ - 2 && col == 0 && ncol_ % 4 != 0) Corner2(chr++);
      if (row == nrow_ - 2 && col == 0 && ncol_ % 8 == 4) Corner3(chr++);
      if (row == nrow_ + 4 && col == 2 && ncol_ % 8 == 0) Corner4(chr++);
      do {
        // Unset skips modules that a corner shape already filled, so no codeword overwrites
        // another.
        if (row < nrow_ && col >= 0 && Unset(row, col)) Utah(row, col, chr++);
        row -= 2;
        col += 2;
      } while (row >= 0 && col < ncol_);
      row += 1;
      col += 3;
      do {
        if (row >= 0 && col < ncol_ && Unset(row, col)) Utah(row, col, chr++);
        row += 2;
        col -= 2;
      } while (row < nrow_ && col >= 0);
      row += 3;
      col += 1;
    } while (row < nrow_ || col < ncol_);
    // If the bottom-right module is still unplaced, a fixed 2x2 pattern fills that corner, dark on
    // its main diagonal.
    if (Unset(nrow_ - 1, ncol_ - 1)) {
      Set(nrow_ - 1, ncol_ - 1, 1);
      Set(nrow_ - 2, ncol_ - 2, 1);
      Set(nrow_ - 1, ncol_ - 2, 0);
      Set(nrow_ - 2, ncol_ - 1, 0);
    }
    mapping->assign(bits_.size(), 0);
    for (size_t i = 0; i < bits_.size(); ++i) (*mapping)[i] = bits_[i] == 1 ? 1 : 0;
  }

 private:
  bool Unset(int row, int col) const { return bits_[static_cast<size_t>(row) * ncol_ + col] < 0; }
  void Set(int row, int col, int value) { bits_[static_cast<size_t>(row) * ncol_ + col] = value; }

  // Bit 1 is the codeword's most significant bit.
  void Module(int row, int col, int chr, int bit) {
    // Positions off the top or left wrap to the opposite edge with a shift; for nrow 10, (10 + 4)
    // % 8 is 6, so row -1 becomes row 9 and the column moves left by 2.
    if (row < 0) {
      row += nrow_;
      col += 4 - ((nrow_ + 4) % 8);
    }
    if (col < 0) {
      col += ncol_;
      row += 4 - ((ncol_ + 4) % 8);
    }
    int value = 0;
    if (chr >= 0 && static_cast<size_t>(chr) < codewords_.size()) {
      value = (codewords_[static_cast<size_t>(chr)] >> (8 - bit)) & 1;
    }
    Set(row, col, value);
  }
  // Places one codeword's eight bits in a block whose bottom-right module is (row, col), and bit 8
  // lands on that module.
  void Utah(int row, int col, int chr) {
    Module(row - 2, col - 2, chr, 1);
    Module(row - 2, col - 1, chr, 2);
    Module(row - 1, col - 2, chr, 3);
    Module(row - 1, col - 1, chr, 4);
    Module(row - 1, col, chr, 5);
    Module(row, col - 2, chr, 6);
    Module(row, col - 1, chr, 7);
    Module(row, col, chr, 8);
  }
  // These four shapes replace Utah where it would straddle the matrix edge, and they split one
  // codeword's bits across opposite edges.
  void Corner1(int chr) {
    Module(nrow_ - 1, 0, chr, 1);
    Module(nrow_ - 1, 1, chr, 2);
    Module(nrow_ - 1, 2, chr, 3);
    Module(0, ncol_ - 2, chr, 4);
    Module(0, ncol_ - 1, chr, 5);
    Module(1, ncol_ - 1, chr, 6);
    Module(2, ncol_ - 1, chr, 7);
    Module(3, ncol_ - 1, chr, 8);
  }
  void Corner2(int chr) {
    Module(nrow_ - 3, 0, chr, 1);
    Module(nrow_ - 2, 0, chr, 2);
    Module(nrow_ - 1, 0, chr, 3);
    Module(0, ncol_ - 4, chr, 4);
    Module(0, ncol_ - 3, chr, 5);
    Module(0, ncol_ - 2, chr, 6);
    Module(0, ncol_ - 1, chr, 7);
    Module(1, ncol_ - 1, chr, 8);
  }
  void Corner3(int chr) {
    Module(nrow_ - 3, 0, chr, 1);
    Module(nrow_ - 2, 0, chr, 2);
    Module(nrow_ - 1, 0, chr, 3);
    Module(0, ncol_ - 2, chr, 4);
    Module(0, ncol_ - 1, chr, 5);
    Module(1, ncol_ - 1, chr, 6);
    Module(2, ncol_ - 1, chr, 7);
    Module(3, ncol_ - 1, chr, 8);
  }
  void Corner4(int chr) {
    Module(nrow_ - 1, 0, chr, 1);
    Module(nrow_ - 1, ncol_ - 1, chr, 2);
    Module(0, ncol_ - 3, chr, 3);
    Module(0, ncol_ - 2, chr, 4);
    Module(0, ncol_ - 1, chr, 5);
    Module(1, ncol_ - 3, chr, 6);
    Module(1, ncol_ - 2, chr, 7);
    Module(1, ncol_ - 1, chr, 8);
  }

  const std::vector<std::uint8_t>& codewords_;
  int nrow_;
  int ncol_;
  std::vector<int> bits_;
};

}  // namespace

// Entries are {data, total ECC, region side, regions per side}; {3, 5, 8, 1} is the 10x10 symbol,
// because the side is (8 + 2) * 1.
const std::vector<DataMatrixSymbolSize>& DataMatrixSymbolSizes() {
  static const std::vector<DataMatrixSymbolSize> sizes = {
      {3, 5, 8, 1},       {5, 7, 10, 1},      {8, 10, 12, 1},     {12, 12, 14, 1},   {18, 14, 16, 1},
      {22, 18, 18, 1},    {30, 20, 20, 1},    {36, 24, 22, 1},    {44, 28, 24, 1},   {62, 36, 14, 2},
      {86, 42, 16, 2},    {114, 48, 18, 2},   {144, 56, 20, 2},   {174, 68, 22, 2},  {204, 84, 24, 2},
      {280, 112, 14, 4},  {368, 144, 16, 4},  {456, 192, 18, 4},  {576, 224, 20, 4}, {696, 272, 22, 4},
      {816, 336, 24, 4},  {1050, 408, 18, 6}, {1304, 496, 20, 6}, {1558, 620, 22, 6}};
  return sizes;
}

// Two digits share one codeword, 130 + 10a + b, so "12" gives 142; any other character is its code
// plus 1. "A1B" gives 66, 50, 67, because the pending '1' is flushed before 'B'.
bool EncodeDataMatrixAscii(const std::vector<std::uint32_t>& chars, std::vector<std::uint8_t>* codewords) {
  codewords->clear();
  int pending = -1;
  for (std::uint32_t c : chars) {
    if (c > 127) return false;
    if (c >= '0' && c <= '9') {
      const int digit = static_cast<int>(c - '0');
      if (pending < 0) {
        pending = digit;
      } else {
        codewords->push_back(static_cast<std::uint8_t>(130 + pending * 10 + digit));
        pending = -1;
      }
      continue;
    }
    if (pending >= 0) {
      codewords->push_back(static_cast<std::uint8_t>('0' + pending + 1));
      pending = -1;
    }
    codewords->push_back(static_cast<std::uint8_t>(c + 1));
  }
  if (pending >= 0) codewords->push_back(static_cast<std::uint8_t>('0' + pending + 1));
  return true;
}

// Divides the data by the generator in a shift register: each byte XORs with the top cell, and
// that feedback is multiplied into the cells as they shift up.
std::vector<std::uint8_t> ComputeReedSolomonEcc(const std::vector<std::uint8_t>& data, int eccCount) {
  (void)kGeneratorsReady;
  const auto it = Generators().find(eccCount);
  if (it == Generators().end()) return {};
  const std::vector<int>& g = it->second;
  const GaloisField& f = Field();
  const size_t n = static_cast<size_t>(eccCount);
  std::vector<int> reg(n, 0);
  for (std::uint8_t byte : data) {
    const int feedback = byte ^ reg[n - 1];
    for (size_t k = n - 1; k > 0; --k) reg[k] = f.Multiply(g[k], feedback) ^ reg[k - 1];
    reg[0] = f.Multiply(g[0], feedback);
  }
  std::vector<std::uint8_t> ecc;
  ecc.reserve(n);
  // Reads the register from its top cell down, so the highest-degree remainder comes first.
  for (size_t k = n; k-- > 0;) ecc.push_back(static_cast<std::uint8_t>(reg[k]));
  return ecc;
}

void PlaceDataMatrixModules(const std::vector<std::uint8_t>& codewords, int side, std::vector<std::uint8_t>* mapping) {
  Placement(codewords, side).Run(mapping);
}

bool EncodeDataMatrix(const wxString& input, BarcodeMatrix* matrix) {
  if (matrix == nullptr) return false;
  const wxString text = TrimBarcodeText(input);
  if (text.empty()) return false;
  std::vector<std::uint32_t> chars;
  chars.reserve(text.length());
  for (wxUniChar c : text) chars.push_back(c.GetValue());
  std::vector<std::uint8_t> data;
  if (!EncodeDataMatrixAscii(chars, &data)) return false;

  const DataMatrixSymbolSize* size = nullptr;
  for (const auto& s : DataMatrixSymbolSizes()) {
    // The table is sorted by capacity, so the first entry that fits is the smallest; more than
    // 1558 codewords is refused.
    if (static_cast<size_t>(s.dataCodewords) >= data.size()) {
      size = &s;
      break;
    }
  }
  if (size == nullptr) return false;

  const size_t capacity = static_cast<size_t>(size->dataCodewords);
  // The first pad is 129, and later pads use the pad's 1-based position. For 3 codewords in a size
  // of 5, 129 takes index 3; then position 5 gives 129 + 745 % 253 + 1 = 369, which minus 254 is
  // 115.
  if (data.size() < capacity) data.push_back(129);
  while (data.size() < capacity) {
    const int position = static_cast<int>(data.size()) + 1;
    int pad = 129 + ((149 * position) % 253) + 1;
    if (pad > 254) pad -= 254;
    data.push_back(static_cast<std::uint8_t>(pad));
  }

  const Blocks blocks = BlockLayout(*size);
  std::vector<std::uint8_t> codewords = data;
  codewords.resize(capacity + static_cast<size_t>(size->eccCodewords), 0);
  // Block b takes data codewords b, b + count and so on, so 1558 codewords over 10 blocks give 156
  // each to blocks 0 to 7 and 155 each to blocks 8 and 9. ECC codeword j of block b goes to
  // capacity + j * count + b.
  for (int b = 0; b < blocks.count; ++b) {
    std::vector<std::uint8_t> blockData;
    for (size_t i = static_cast<size_t>(b); i < capacity; i += static_cast<size_t>(blocks.count)) {
      blockData.push_back(data[i]);
    }
    const std::vector<std::uint8_t> ecc = ComputeReedSolomonEcc(blockData, blocks.eccPerBlock);
    // A missing generator yields an empty ECC, and the call returns false here before *matrix is
    // touched.
    if (ecc.size() != static_cast<size_t>(blocks.eccPerBlock)) return false;
    for (size_t j = 0; j < ecc.size(); ++j) {
      codewords[capacity + j * static_cast<size_t>(blocks.count) + static_cast<size_t>(b)] = ecc[j];
    }
  }

  const int region = size->regionSize;
  const int regions = size->regionsPerSide;
  const int mappingSide = region * regions;
  std::vector<std::uint8_t> mapping;
  PlaceDataMatrixModules(codewords, mappingSide, &mapping);

  const int side = (region + 2) * regions;
  BarcodeMatrix symbol;
  symbol.width = side;
  symbol.height = side;
  symbol.cells.assign(static_cast<size_t>(side) * side, 0);
  auto cell = [&](int row, int col) -> std::uint8_t& { return symbol.cells[static_cast<size_t>(row) * side + col]; };
  for (int ry = 0; ry < regions; ++ry) {
    for (int rx = 0; rx < regions; ++rx) {
      const int top = ry * (region + 2);
      const int left = rx * (region + 2);
      // Each region has a solid left column and bottom row, with an alternating top row and right
      // column; modules written by two loops get the same value from both.
      const int last = region + 1;
      for (int i = 0; i <= last; ++i) {
        cell(top + i, left) = 1;                                   // left column
        cell(top + last, left + i) = 1;                            // bottom row
        cell(top, left + i) = i % 2 == 0 ? 1 : 0;                  // top row, dark first
        cell(top + i, left + last) = (i % 2 == 1 || i == last) ? 1 : 0;  // right column, light first
      }
    }
  }
  for (int r = 0; r < mappingSide; ++r) {
    for (int c = 0; c < mappingSide; ++c) {
      // Skips one frame row above each region and between regions: with region 8, mapping row 9
      // lands in region 1 at offset 1, which is symbol row 10 + 1 + 1 = 12.
      const int row = (r / region) * (region + 2) + 1 + r % region;
      const int col = (c / region) * (region + 2) + 1 + c % region;
      cell(row, col) = mapping[static_cast<size_t>(r) * mappingSide + c];
    }
  }
  *matrix = std::move(symbol);
  return true;
}
