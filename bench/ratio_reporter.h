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
