// What the benchmark programs share: the best time per frame of every
// benchmark over its repetitions, and a main that runs them interleaved.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zvc_bench {

inline double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Milliseconds as the unit and the fastest repetition as a statistic.
inline void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
}

// Keeps the best time per frame of every benchmark over its repetitions
// besides the usual console report: on a shared machine the fastest run is
// the one least disturbed by others.
class BestTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool best = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.error_occurred || !(best || median || r.run_type == Run::RT_Iteration)) continue;
      const double ms = r.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const std::string name = r.run_name.function_name;
      if (median) {
        m_medianMsPerFrame[name] = ms;
        continue;
      }
      const auto it = m_msPerFrame.find(name);
      if (it == m_msPerFrame.end() || ms < it->second) m_msPerFrame[name] = ms;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Best milliseconds per frame of a benchmark, 0 when it did not run.
  double Ms(const std::string& name) const {
    const auto it = m_msPerFrame.find(name);
    return it == m_msPerFrame.end() ? 0.0 : it->second;
  }
  // Median milliseconds per frame over the repetitions; with a single run,
  // that run's time.
  double MedianMs(const std::string& name) const {
    const auto it = m_medianMsPerFrame.find(name);
    return it == m_medianMsPerFrame.end() ? Ms(name) : it->second;
  }

 private:
  std::map<std::string, double> m_msPerFrame;
  std::map<std::string, double> m_medianMsPerFrame;
};

// Unless told otherwise: five runs of each, interleaved at random so that a
// burst of load elsewhere does not fall on one benchmark only. Registers the
// benchmarks, runs them and prints the table.
inline int RunAll(int argc, char** argv, void (*registerAll)(), void (*printTable)(const BestTimes&)) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  const bool chosen =
      std::any_of(args.begin() + 1, args.end(), [](const char* a) { return std::strstr(a, "repetitions") != nullptr; });
  if (!chosen) args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  registerAll();
  BestTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  printTable(times);
  benchmark::Shutdown();
  return 0;
}

}  // namespace zvc_bench
