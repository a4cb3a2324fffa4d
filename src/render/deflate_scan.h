#pragma once
// Walking the blocks of a raw deflate stream (RFC 1951) without producing its
// output, to learn where its last block begins and where the stream ends to
// the bit. Strips of a page compressed one by one are joined into one stream
// with this: each strip but the last has its last block turned into an
// ordinary one and is ended on a byte boundary.

#include <cstddef>
#include <cstdint>

struct DeflateStreamShape {
  std::uint64_t lastBlockBit = 0;  // the last block's first header bit (its "final" flag)
  std::uint64_t endBit = 0;        // the first bit after the last block
};

// False when the bytes are not exactly one complete deflate stream (a bad
// code, a truncated block, or whole bytes left over after it).
bool ScanDeflateStream(const std::uint8_t* data, std::size_t size, DeflateStreamShape* shape);
