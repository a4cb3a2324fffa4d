#pragma once
// Test names made from a case's description, for parameterised suites:
// GoogleTest takes letters, digits and underscores only.

#include <cctype>
#include <string>

namespace testsupport {

inline std::string CaseName(std::string what) {
  for (char& ch : what) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return what;
}

// The name generator of a suite whose cases describe themselves in `what`.
struct NameFromWhat {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace testsupport
