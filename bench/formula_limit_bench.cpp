// How long formulas whose work hides inside single instructions run before
// the sandbox stops them: a loop concatenating a growing text, a loop
// comparing 4 MiB texts (each also inside pcall, which must not swallow the
// stop), the same with 8 MiB texts, sorting 4 MiB texts, a loop copying a
// 10 MiB text at every pass, sorts whose order function is a built-in (no
// instruction runs inside them), and, for reference, a plain endless loop.
// Then texts built step by step, which copy as much as they allocate: the
// ordinary ones must get their value. Last, chains of "or" and "elseif" that
// LuaJIT's parser takes the square of their length to compile, running no
// instruction: each is evaluated three times with the same text (a condition
// on the next rows), kept for reuse from its second compile on, or its
// error from the first; with the longest stretch of processor time between
// two calls of a heartbeat.
//
//   formula_limit_bench [formula index]
// With an index only that formula runs (its figure alone).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>

#include "engine/formula_sandbox.h"
#include "run_support/work_beat.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  const char* formula;
};

// a is a text of 4 MiB.
const Case kCases[] = {
    {"endless loop", "while true do end"},
    {"growing 1 MiB text, concatenated", "local s = ('x'):rep(2^20) while true do s = s .. 'x' end"},
    {"the same inside pcall",
     "local s = ('x'):rep(2^20) while true do pcall(function() while true do s = s .. 'x' end end) end"},
    {"4 MiB texts compared",
     "local a = ('x'):rep(2^16) for i = 1, 6 do a = a .. a end "
     "local b = a .. 'y' while true do local c = a < b end"},
    {"the same inside pcall",
     "local a = ('x'):rep(2^16) for i = 1, 6 do a = a .. a end "
     "local b = a .. 'y' while true do pcall(function() while true do local c = a < b end end) end"},
    {"8 MiB texts compared",
     "local a = ('x'):rep(2^16) for i = 1, 7 do a = a .. a end "
     "local b = a .. 'y' while true do local c = a < b end"},
    {"4 MiB texts sorted",
     "local a = ('x'):rep(2^16) for i = 1, 6 do a = a .. a end "
     "local t = {a .. 'd', a .. 'c', a .. 'b', a .. 'a'} while true do table.sort(t) end"},
    {"10 MiB text copied at every pass",
     "local s = ('x'):rep(20000) for i = 1, 9 do s = s .. s end while true do local t = s .. 'x' end"},
    {"fifty sorts ordered by pcall",
     "local t = {} for i = 1, 30000 do t[i] = i end for k = 1, 50 do table.sort(t, pcall) end return #t"},
    {"5,000 report lines, 141 KiB",
     "local s = '' for i = 1, 5000 do s = s .. 'line ' .. i .. ' of the report text.' end return #s"},
    {"30,000 characters one by one", "local s = '' for i = 1, 30000 do s = s .. 'x' end return #s"},
    {"4 MiB from 64 KiB lines",
     "local p = ('x'):rep(65535) .. '\\n' local s = '' for i = 1, 64 do s = s .. p end return #s"},
    {"2 MiB from 2 KiB lines",
     "local s = '' for i = 1, 1024 do s = s .. ('%6d '):format(i) .. ('x'):rep(2040) .. '\\n' end return #s"},
    {"2 MiB from 100-byte lines",
     "local p = ('x'):rep(99) .. '\\n' local s = '' for i = 1, 20972 do s = s .. p end return #s"},
};

struct Chain {
  const char* name;
  const char* head;
  const char* link;
  int links;
  const char* tail;
};

const Chain kChains[] = {
    {"15,000 or (compiles)", "local x return x", " or x", 15000, ""},
    {"60,000 or, 300 KB", "local x return x", " or x", 60000, ""},
    {"80,000 or, 400 KB", "local x return x", " or x", 80000, ""},
    {"40,000 elseif, 560 KB", "local x if x then", " elseif x then", 40000, " end"},
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The longest stretch of the thread's processor time between two calls of
// the heartbeat, as a window's thread would have it.
class Heartbeat final : public WorkHeartbeat {
 public:
  Heartbeat() : WorkHeartbeat(true) {}
  double Longest() {
    Beat();
    return longest_;
  }

 private:
  void Beat() override {
    const double now = CpuSeconds();
    if (now - last_ > longest_) longest_ = now - last_;
    last_ = now;
  }
  double last_ = CpuSeconds();
  double longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long only = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    if (only >= 0 && static_cast<size_t>(only) != i) continue;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuSeconds();
    bool ok = true;
    const wxString result = EvaluateLuaFormula(kCases[i].formula, &ok, "bench");
    const double cpu = CpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%2zu %-36s %7.3f s  CPU %7.3f s  %s\n", i, kCases[i].name, seconds, cpu,
                result.utf8_string().c_str());
    std::fflush(stdout);
  }
  for (size_t k = 0; k < std::size(kChains); ++k) {
    const size_t i = std::size(kCases) + k;
    if (only >= 0 && static_cast<size_t>(only) != i) continue;
    const Chain& chain = kChains[k];
    std::string code = chain.head;
    for (int link = 0; link < chain.links; ++link) code += chain.link;
    code += chain.tail;
    const wxString formula = wxString::FromUTF8(code);
    for (const char* time : {"first", "second", "third"}) {
      const Clock::time_point start = Clock::now();
      const double cpuStart = CpuSeconds();
      bool ok = true;
      Heartbeat heartbeat;
      const wxString result = EvaluateLuaFormula(formula, &ok, "bench");
      const double cpu = CpuSeconds() - cpuStart;
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("%2zu %-28s %-7s %7.3f s  CPU %7.3f s  heartbeat %5.3f s  %s\n", i, chain.name, time, seconds,
                  cpu, heartbeat.Longest(), result.utf8_string().c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
