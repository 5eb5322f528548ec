// Console reporter that also keeps each benchmark's time per iteration, so a
// benchmark's main can print its ratio to the peer measured in the same run.
// With repetitions the time is the median: Google Benchmark's own median
// aggregate where it reports one (also under
// --benchmark_report_aggregates_only), else the median of the runs seen.
// Times are CPU times (on a shared machine the wall clock also counts the
// time other programs held the processor), except for benchmarks that time
// themselves (UseManualTime) or ask for the wall clock (UseRealTime): their
// own measure is the real time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Seconds per iteration by benchmark name (without an aggregate suffix).
  std::map<std::string, double> seconds;

  double Seconds(const std::string& name) const {
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0.0 : it->second;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const std::string name = r.run_name.str();
      const bool ownClock = !r.run_name.time_type.empty();  // "manual_time" or "real_time"
      const double t = ownClock ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
      const double s = t / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median" && r.aggregate_unit == benchmark::kTime) medians_[name] = s;
      } else if (!r.error_occurred && r.iterations > 0) {
        runs_[name].push_back(s);
      }
      const auto m = medians_.find(name);
      if (m != medians_.end()) {
        seconds[name] = m->second;
      } else if (const auto it = runs_.find(name); it != runs_.end()) {
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        seconds[name] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> runs_;
};

// Prints one ratio line with its goal and whether the goal was met:
//   "<label>: 1.23 (goal <= 1.25): met"
// A ratio of 0 or less (a side that did not run) prints as not measured. `atMost` false
// reads the goal as a floor (goal >= X). Returns whether the goal was met.
inline bool PrintRatio(const char* label, double ratio, double goal, bool atMost = true) {
  if (!(ratio > 0)) {
    std::printf("%s: not measured (goal %s %.2f): missed\n", label, atMost ? "<=" : ">=", goal);
    return false;
  }
  const bool met = atMost ? ratio <= goal : ratio >= goal;
  std::printf("%s: %.2f (goal %s %.2f): %s\n", label, ratio, atMost ? "<=" : ">=", goal, met ? "met" : "missed");
  return met;
}

// A ratio printed for comparison only (no goal rests on it): says so on its line.
inline void PrintComparison(const char* label, double ratio) {
  if (!(ratio > 0)) return;
  std::printf("%s: %.2f (for comparison only, no goal)\n", label, ratio);
}

// Ends a run that went wrong (a check failed, a side could not run): says
// what is wrong on stderr and exits with status 1, printing no figure.
[[noreturn]] inline void StopRun(const char* when, const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "stopped %s: %s\n", when, what.c_str());
  std::exit(1);
}

// A check before timing: when it fails, the run stops before anything is
// timed.
inline void CheckBeforeTiming(bool ok, const std::string& what) {
  if (!ok) StopRun("before timing", what);
}
