#pragma once
// Steps of the Data Matrix encoder, open for tests.

#include <cstdint>
#include <vector>

struct DataMatrixSymbolSize {
  int dataCodewords;
  int eccCodewords;  // the symbol's total
  int regionSize;    // modules per side of one data region
  int regionsPerSide;
};

// The 24 square ECC 200 sizes, smallest first.
const std::vector<DataMatrixSymbolSize>& DataMatrixSymbolSizes();

// ASCII encodation; false for a character above 127.
bool EncodeDataMatrixAscii(const std::vector<std::uint32_t>& chars, std::vector<std::uint8_t>* codewords);

// Empty when no generator of that degree exists.
std::vector<std::uint8_t> ComputeReedSolomonEcc(const std::vector<std::uint8_t>& data, int eccCount);

// Fills a side x side mapping matrix (1 dark, 0 light) with the codewords.
void PlaceDataMatrixModules(const std::vector<std::uint8_t>& codewords, int side, std::vector<std::uint8_t>* mapping);
