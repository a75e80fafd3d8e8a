// zvc_stress: a randomized stress of the library on one 3D and two 2D
// simulated cameras (--help for the options).
//
// The run is a series of rounds. Each round plugs the three cameras afresh,
// sets them up with ZVC3D_Inital, lets every worker thread make its share
// of calls picked at random from the call table (stress_calls.cpp), waits
// for the workers, and ends with ZVC_UnInit, after which no driver handle
// may be left open. A worker's choices come from its own generator, seeded
// from the run's seed, so a seed replays each worker's sequence of calls
// (the interleaving of the threads is the machine's). The run fails on an
// answer its call may not give, a value a callback may not be given, a
// driver handle left open, a call that does not return within the hang
// bound (the watchdog names it and aborts), a crash or a sanitizer's report.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "ZVCApi.h"
#include "ZVCDraw.h"
#include "ZVCSim.h"
#include "stress/stress_harness.h"

namespace {

using namespace stress;
using Clock = std::chrono::steady_clock;

class Worker : public Caller {
 public:
  Worker(int index, uint64_t seed) : Caller("worker " + std::to_string(index), seed) {
    Run& run = TheRun();
    run.slots[index].claimed.store(true, std::memory_order_relaxed);
    AttachSlot(&run.slots[index], index);
    m_worker = true;
  }
  // Runs up to `ops` calls picked from `kinds` (cumulative weights), or
  // until the deadline.
  long long RunRound(const std::vector<const Kind*>& kinds, const std::vector<int>& cumulative, long long ops,
                     Clock::time_point deadline) {
    long long done = 0;
    for (; done < ops && Clock::now() < deadline; ++done) {
      // While another worker's ZVC_UnInit waits for the calls in flight,
      // every call answers -5 at once: pace them, so that the operations
      // go to the cameras rather than to the absent library.
      if (TheRun().retiring.load(std::memory_order_relaxed) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      const int pick = Below(cumulative.back());
      const size_t k =
          static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin());
      kinds[k]->run(*this);
    }
    return done;
  }
};

std::string MakeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zvc-stress-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

// Empties the scratch folder between rounds (recordings, images, logs and
// parameter files), keeping the lock and configuration folders.
void ClearScratch(const std::string& scratch) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, error)) {
    const std::string name = entry.path().filename().string();
    if (name != "locks" && name != "config") std::filesystem::remove_all(entry.path(), error);
  }
}

void PrintAnswers(const std::vector<std::unique_ptr<Worker>>& workers) {
  std::vector<std::pair<std::string, Caller::Answers>> all;
  for (const auto& worker : workers) {
    for (const auto& [name, answers] : worker->AnswerTable()) {
      auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == name; });
      if (it == all.end()) it = all.insert(all.end(), {name, Caller::Answers{}});
      for (int i = 0; i < 28; ++i) it->second.counts[i] += answers.counts[i];
      it->second.totalMs += answers.totalMs;
      it->second.longestMs = std::max(it->second.longestMs, answers.longestMs);
    }
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::fprintf(stderr, "answers (code x count):\n");
  for (const auto& [name, answers] : all) {
    std::string line = "  " + name + ":";
    for (int i = 0; i < 28; ++i) {
      if (answers.counts[i] == 0) continue;
      const std::string code = i == 0 ? "1" : (i == 27 ? "other" : std::to_string(-i));
      line += " " + code + " x" + std::to_string(answers.counts[i]);
    }
    std::fprintf(stderr, "%s; %lld ms in all, %lld ms the longest\n", line.c_str(), answers.totalMs, answers.longestMs);
  }
}

bool PlugAll() {
  ZVCSim_Reset();
  for (int path = 0; path < kCameras; ++path) {
    if (!PlugCamera(path)) return false;
    TheRun().plugged[path].store(1, std::memory_order_relaxed);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Run& run = TheRun();
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage();
      return 0;
    }
    if (arg == "--list-kinds") {
      for (const Kind& kind : CallKinds()) std::printf("%s (weight %d)\n", kind.name, kind.weight);
      return 0;
    }
  }
  if (!ParseOptions(argc, argv, &run.options, &error)) {
    std::fprintf(stderr, "zvc_stress: %s\n", error.c_str());
    PrintUsage();
    return 2;
  }
  const Options& o = run.options;

  std::vector<const Kind*> kinds;
  std::vector<int> cumulative;
  for (const Kind& kind : CallKinds()) {
    if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), kind.name) == o.only.end()) continue;
    kinds.push_back(&kind);
    cumulative.push_back((cumulative.empty() ? 0 : cumulative.back()) + kind.weight);
  }
  if (kinds.empty() || kinds.size() < o.only.size()) {
    std::fprintf(stderr, "zvc_stress: --only names a kind the table lacks (--list-kinds)\n");
    return 2;
  }

  run.scratch = MakeScratch();
  if (run.scratch.empty()) {
    std::fprintf(stderr, "zvc_stress: no scratch folder under TMPDIR\n");
    return 2;
  }
  const std::string locks = run.scratch + "/locks", config = run.scratch + "/config";
  mkdir(locks.c_str(), 0700);
  mkdir(config.c_str(), 0700);
  setenv("ZVCAPI_LOCK_DIR", locks.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  std::string skipped;
  for (const SkipName& s : SkipNames()) {
    if (o.Skipping(s.skip)) skipped += std::string(skipped.empty() ? "" : ",") + s.name;
  }
  std::fprintf(stderr, "zvc_stress: seed %llu, %d workers, %lld operations, %g s, skipping: %s\n",
               static_cast<unsigned long long>(o.seed), o.threads, o.ops, o.seconds,
               skipped.empty() ? "nothing" : skipped.c_str());
  std::fprintf(stderr, "  replay: zvc_stress --seed=%llu --threads=%d --ops=%lld%s%s\n",
               static_cast<unsigned long long>(o.seed), o.threads, o.ops,
               skipped.empty() ? "" : " --skip=", skipped.c_str());

  for (int cam = 0; cam < kCameras; ++cam) run.windows[cam] = ZVCDraw_CreateWindow(320, 240);
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < o.threads; ++t) {
    workers.push_back(std::make_unique<Worker>(t, o.seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(t)));
    run.workers.push_back(workers.back().get());
  }
  Caller main("main", o.seed);
  InstallCrashReport();
  StartMonitor();

  const auto start = Clock::now();
  const auto deadline = o.seconds > 0 ? start + std::chrono::milliseconds(static_cast<long long>(o.seconds * 1000))
                                      : Clock::time_point::max();
  const long long perWorker = o.ops > 0 ? std::max(1LL, o.ops / o.threads) : -1;
  std::vector<long long> left(workers.size(), perWorker);
  long long total = 0;
  int rounds = 0;
  bool setUp = true;
  while (Clock::now() < deadline &&
         (perWorker < 0 || std::any_of(left.begin(), left.end(), [](long long n) { return n > 0; }))) {
    if (!PlugAll()) {
      setUp = false;
      break;
    }
    const int handlesBefore = ZVCSim_OpenHandleCount();
    main.Begin("ZVC3D_Inital", -1, "() at the start of round %d", rounds);
    if (main.End(ZVC3D_Inital(), Codes{1}) != 1) {
      setUp = false;
      break;
    }
    std::vector<long long> done(workers.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < workers.size(); ++t) {
      const long long ops = perWorker < 0 ? o.roundOps : std::min<long long>(o.roundOps, left[t]);
      threads.emplace_back([&, t, ops] { done[t] = workers[t]->RunRound(kinds, cumulative, ops, deadline); });
    }
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < workers.size(); ++t) {
      total += done[t];
      if (perWorker >= 0) left[t] -= done[t];
    }
    main.Begin("ZVC_UnInit", -1, "() at the end of round %d", rounds);
    main.End(ZVC_UnInit(), Codes{1});
    const int handlesLeft = ZVCSim_OpenHandleCount() - handlesBefore;
    if (handlesLeft != 0 && !o.Skipping(Skip::kOpenLeak)) {
      main.Violation("ZVC_UnInit left driver handles open",
                     std::to_string(handlesLeft) + " in round " + std::to_string(rounds));
    }
    ClearScratch(run.scratch);
    ++rounds;
  }
  StopMonitor();

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  PrintAnswers(workers);
  std::fprintf(stderr,
               "zvc_stress: %lld operations in %d rounds, %.1f s; %lld preview frames, %lld 3D callbacks, "
               "%lld calls from callbacks\n",
               total, rounds, seconds, run.previewFrames.load(), run.calls3D.load(), run.callbackCalls.load());
  const long long violations = run.violations.load();
  for (const auto& [what, count] : run.violationCounts)
    std::fprintf(stderr, "  VIOLATION x%lld: %s\n", count, what.c_str());

  for (void* window : run.windows) ZVCDraw_DestroyWindow(window);
  ZVCSim_Reset();
  std::error_code ignored;
  std::filesystem::remove_all(run.scratch, ignored);
  run.workers.clear();
  if (!setUp) {
    std::fprintf(stderr, "zvc_stress: the cameras could not be set up\n");
    return 2;
  }
  std::printf("zvc_stress: %s (seed %llu)\n", violations == 0 ? "clean" : "FAILED",
              static_cast<unsigned long long>(o.seed));
  return violations == 0 ? 0 : 1;
}
