#pragma once
// Formulas that LuaJIT's parser takes the square of their length to compile:
// each link of a chain of "or", "and" or "elseif" walks the chain's jump list
// from its head. No instruction runs while they compile.

#include <cstddef>
#include <string>

namespace testsupport {

inline std::string CompileChain(const char* head, const char* link, size_t links, const char* tail = "") {
  std::string code = head;
  code.reserve(code.size() + links * std::char_traits<char>::length(link) + 16);
  for (size_t i = 0; i < links; ++i) code += link;
  code += tail;
  return code;
}

// "local x return x or x or ... or x", 300 KB: some 4 to 7 s of processor
// time to compile, and then too long a control structure for LuaJIT.
inline const std::string& LongOrChain() {
  static const std::string chain = CompileChain("local x return x", " or x", 60000);
  return chain;
}

}  // namespace testsupport
