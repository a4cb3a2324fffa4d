#include "render/deflate_scan.h"

#include <cstring>

namespace {

constexpr int kMaxBits = 15;
// Codes up to this long are found with one look-up; longer ones, rare in
// practice, bit by bit.
constexpr int kTableBits = 10;

// Bits come from the low end of each byte; bytes past the end read as zeros,
// and the position tells whether the stream ran past its end.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // At least 57 bits buffered: a length and a distance with their extra bits.
  void Refill() {
    while (count_ <= 56) {
      const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
      ++next_;
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }
  std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(buffer_ & ((1ull << n) - 1)); }
  int PeekBit(int i) const { return static_cast<int>((buffer_ >> i) & 1); }
  void Drop(int n) {
    buffer_ >>= n;
    count_ -= n;
  }
  std::uint32_t Bits(int n) {
    if (count_ < n) Refill();
    const std::uint32_t value = Peek(n);
    Drop(n);
    return value;
  }
  std::uint64_t Position() const { return static_cast<std::uint64_t>(next_) * 8 - static_cast<std::uint64_t>(count_); }
  // Goes on at a bit position, dropping what was buffered.
  void Seek(std::uint64_t bit) {
    next_ = static_cast<std::size_t>(bit / 8);
    buffer_ = 0;
    count_ = 0;
    Refill();
    Drop(static_cast<int>(bit % 8));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

// A canonical Huffman code as deflate defines it.
class Huffman {
 public:
  // False for an over-subscribed set of lengths; an incomplete one is kept
  // (a code that is never assigned fails when it is met).
  bool Build(const std::uint8_t* lengths, int symbols) {
    std::memset(count_, 0, sizeof count_);
    for (int s = 0; s < symbols; ++s) ++count_[lengths[s]];
    count_[0] = 0;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left <<= 1;
      left -= count_[len];
      if (left < 0) return false;
    }
    std::uint16_t offsets[kMaxBits + 2] = {};
    for (int len = 1; len <= kMaxBits; ++len) offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + count_[len]);
    for (int s = 0; s < symbols; ++s) {
      if (lengths[s] != 0) symbol_[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
    std::memset(table_, 0, sizeof table_);
    unsigned code = 0;
    int k = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      for (int i = 0; i < count_[len]; ++i, ++k, ++code) {
        if (len > kTableBits) continue;
        // The stream holds a code's first bit lowest: index by the reversed code.
        unsigned reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
        const auto entry = static_cast<std::uint16_t>(symbol_[k] | (len << 9));
        for (unsigned j = reversed; j < (1u << kTableBits); j += 1u << len) table_[j] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  // The next symbol, taken from a refilled reader; -1 when no code matches.
  int Decode(BitReader& in) const {
    const std::uint16_t entry = table_[in.Peek(kTableBits)];
    if (entry != 0) {
      in.Drop(entry >> 9);
      return entry & 511;
    }
    int code = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= in.PeekBit(len - 1);
      const int n = count_[len];
      if (code - n < first) {
        in.Drop(len);
        return symbol_[index + (code - first)];
      }
      index += n;
      first += n;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  std::uint16_t count_[kMaxBits + 1] = {};
  std::uint16_t symbol_[288] = {};
  std::uint16_t table_[1 << kTableBits] = {};  // symbol | length << 9; 0: longer than the table or unassigned
};

constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The symbols of one compressed block up to its end code.
bool SkipCodes(BitReader& in, const Huffman& literals, const Huffman& distances, std::uint64_t limit) {
  for (;;) {
    in.Refill();
    int symbol = literals.Decode(in);
    if (symbol < 0) return false;
    if (symbol == 256) return in.Position() <= limit;
    if (symbol > 256) {
      symbol -= 257;
      if (symbol >= 29) return false;
      in.Drop(kLengthExtra[symbol]);
      const int distance = distances.Decode(in);
      if (distance < 0 || distance >= 30) return false;
      in.Drop(kDistanceExtra[distance]);
    }
    if (in.Position() > limit) return false;
  }
}

bool ReadDynamicCodes(BitReader& in, Huffman* literals, Huffman* distances, std::uint64_t limit) {
  static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  const int literalCount = static_cast<int>(in.Bits(5)) + 257;
  const int distanceCount = static_cast<int>(in.Bits(5)) + 1;
  const int lengthCodes = static_cast<int>(in.Bits(4)) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  std::uint8_t lengths[286 + 30] = {};
  for (int i = 0; i < lengthCodes; ++i) lengths[kOrder[i]] = static_cast<std::uint8_t>(in.Bits(3));
  Huffman lengthCode;
  if (!lengthCode.Build(lengths, 19)) return false;
  const int total = literalCount + distanceCount;
  for (int index = 0; index < total;) {
    in.Refill();
    const int symbol = lengthCode.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[index++] = static_cast<std::uint8_t>(symbol);
    } else {
      std::uint8_t repeated = 0;
      int times = 0;
      if (symbol == 16) {
        if (index == 0) return false;
        repeated = lengths[index - 1];
        times = 3 + static_cast<int>(in.Bits(2));
      } else if (symbol == 17) {
        times = 3 + static_cast<int>(in.Bits(3));
      } else {
        times = 11 + static_cast<int>(in.Bits(7));
      }
      if (index + times > total) return false;
      while (times-- > 0) lengths[index++] = repeated;
    }
    if (in.Position() > limit) return false;
  }
  if (lengths[256] == 0) return false;  // a block needs its end code
  return literals->Build(lengths, literalCount) && distances->Build(lengths + literalCount, distanceCount);
}

void BuildFixedCodes(Huffman* literals, Huffman* distances) {
  std::uint8_t lengths[288];
  for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  literals->Build(lengths, 288);
  for (int s = 0; s < 30; ++s) lengths[s] = 5;
  distances->Build(lengths, 30);
}

}  // namespace

bool ScanDeflateStream(const std::uint8_t* data, std::size_t size, DeflateStreamShape* shape) {
  if (shape == nullptr || (data == nullptr && size != 0)) return false;
  const std::uint64_t limit = static_cast<std::uint64_t>(size) * 8;
  BitReader in(data, size);
  Huffman literals;
  Huffman distances;
  bool fixedBuilt = false;
  std::uint64_t lastBlock = 0;
  bool final = false;
  while (!final) {
    lastBlock = in.Position();
    if (lastBlock + 3 > limit) return false;
    final = in.Bits(1) != 0;
    const std::uint32_t type = in.Bits(2);
    if (type == 0) {
      // Stored: from the next byte, its length, the length's complement and the bytes.
      const std::uint64_t aligned = (in.Position() + 7) & ~std::uint64_t{7};
      if (aligned + 32 > limit) return false;
      const std::uint8_t* head = data + aligned / 8;
      const unsigned length = head[0] | (head[1] << 8);
      const unsigned complement = head[2] | (head[3] << 8);
      if ((length ^ 0xffffu) != complement) return false;
      const std::uint64_t next = aligned + 32 + static_cast<std::uint64_t>(length) * 8;
      if (next > limit) return false;
      in.Seek(next);
      continue;
    }
    if (type == 1) {
      if (!fixedBuilt) BuildFixedCodes(&literals, &distances);
      fixedBuilt = true;
    } else if (type == 2) {
      fixedBuilt = false;
      if (!ReadDynamicCodes(in, &literals, &distances, limit)) return false;
    } else {
      return false;
    }
    if (!SkipCodes(in, literals, distances, limit)) return false;
  }
  const std::uint64_t end = in.Position();
  if (end > limit || (end + 7) / 8 != size) return false;
  shape->lastBlockBit = lastBlock;
  shape->endBit = end;
  return true;
}
