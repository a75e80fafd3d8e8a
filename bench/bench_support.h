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

// The IMX174's top frame rate in this library (79.6 frames per second):
// device type 86 with its full 1936 x 1216 window reads a line in 992
// clocks and a frame in 1216 + 38 lines of the 99 MHz pixel clock.
constexpr double kImx174TopFps = 99e6 / (992.0 * 1254.0);

inline double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Milliseconds as the unit and the fastest repetition as a statistic.
inline void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
}

// Keeps the best time per frame of every benchmark over its repetitions
// besides the usual console report: on a shared machine the fastest run is
// the one least disturbed by others. Wall-clock times, and beside them the
// CPU times of the benchmark's thread: what a frame costs without the waits
// for a core that a busy machine adds.
class BestTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool best = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.error_occurred || !(best || median || r.run_type == Run::RT_Iteration)) continue;
      const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const std::string name = r.run_name.function_name;
      Keep(median ? m_Median : m_Best, name, r.GetAdjustedRealTime() * toMs, r.GetAdjustedCPUTime() * toMs, median);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Best milliseconds per frame of a benchmark, 0 when it did not run.
  double Ms(const std::string& name) const { return Find(m_Best, name).wall; }
  double CpuMs(const std::string& name) const { return Find(m_Best, name).cpu; }
  // Median milliseconds per frame over the repetitions; with a single run,
  // that run's time.
  double MedianMs(const std::string& name) const { return Find(m_Median, name, &m_Best).wall; }
  double MedianCpuMs(const std::string& name) const { return Find(m_Median, name, &m_Best).cpu; }

 private:
  struct Times {
    double wall = 0.0, cpu = 0.0;
  };
  using Table = std::map<std::string, Times>;
  // A median replaces what is there; a best time only a slower one.
  static void Keep(Table& table, const std::string& name, double wall, double cpu, bool replace) {
    const auto it = table.find(name);
    if (it == table.end() || replace) {
      table[name] = {wall, cpu};
      return;
    }
    it->second.wall = std::min(it->second.wall, wall);
    it->second.cpu = std::min(it->second.cpu, cpu);
  }
  static Times Find(const Table& table, const std::string& name, const Table* otherwise = nullptr) {
    const auto it = table.find(name);
    if (it != table.end()) return it->second;
    return otherwise != nullptr ? Find(*otherwise, name) : Times{};
  }

  Table m_Best;
  Table m_Median;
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
