// What the sandbox's charging costs formulas that stay within their limit:
// sorts and gsub calling the formula's own Lua function (whose instructions
// the hook counts), loops of library calls each charged for its work, and a
// sort with no order function (each comparison charged). Each case runs the
// given number of times and prints its result and processor time; for
// instruction counts run one case under callgrind.
//
//   formula_charge_bench [case index] [repeats]
// The source uses EvaluateLuaFormula alone, so that it builds against older
// commits' engine library too (bench/README.md has the command).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "engine/formula_sandbox.h"

namespace {

struct Case {
  const char* name;
  const char* formula;
};

const Case kCases[] = {
    {"sort of 3,000 by a Lua function",
     "local t = {} for i = 1, 3000 do t[i] = (i * 7919) % 3000 end "
     "table.sort(t, function(a, b) return a < b end) return #t"},
    {"sort of 4,000 by a Lua function",
     "local t = {} for i = 1, 4000 do t[i] = (i * 7919) % 4000 end "
     "table.sort(t, function(a, b) return a < b end) return #t"},
    {"gsub of 5,000 words by a Lua function",
     "local n = 0 local s = ('word '):rep(5000) "
     "s = s:gsub('%a+', function(w) n = n + 1 return w end) return n"},
    {"10,000 calls of s:sub",
     "local s = ('x'):rep(200) local n = 0 for i = 1, 10000 do n = n + #s:sub(2, 100) end return n"},
    {"10,000 calls of s:upper",
     "local s = ('x'):rep(200) local n = 0 for i = 1, 10000 do n = n + #s:upper() end return n"},
    {"10,000 calls of string.format",
     "local n = 0 for i = 1, 10000 do n = n + #string.format('%d items', i) end return n"},
    {"10,000 calls of s:find",
     "local s = ('x'):rep(200) .. 'y' local n = 0 for i = 1, 10000 do n = n + s:find('y', 1, true) end return n"},
    {"sort of 3,000 with no order function",
     "local t = {} for i = 1, 3000 do t[i] = (i * 7919) % 3000 end table.sort(t) return #t"},
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const long only = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
  const long repeats = argc > 2 ? std::max(1L, std::strtol(argv[2], nullptr, 10)) : 20;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    if (only >= 0 && static_cast<size_t>(only) != i) continue;
    wxString result;
    bool ok = true;
    const double start = CpuSeconds();
    for (long r = 0; r < repeats; ++r) result = EvaluateLuaFormula(kCases[i].formula, &ok, "bench");
    const double perRun = (CpuSeconds() - start) / static_cast<double>(repeats);
    std::printf("%zu %-40s %8.3f ms a run  %s%s\n", i, kCases[i].name, perRun * 1e3, ok ? "" : "failed: ",
                result.utf8_string().c_str());
    std::fflush(stdout);
  }
  return 0;
}
