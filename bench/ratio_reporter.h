// A console reporter that keeps each run's real and CPU time by name (the median of repetitions
// where there are any, else the single run), for the ratio tables a benchmark prints at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CRatioReporterBase : public benchmark::ConsoleReporter {
public:
    // fullNames: runs are kept under their whole name (arguments included), else under the
    // benchmark function's name.
    explicit CRatioReporterBase(bool fullNames) : fullNames_(fullNames) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = fullNames_ ? run.run_name.str() : run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = run.GetAdjustedRealTime();
                cpuMedians_[name] = run.GetAdjustedCPUTime();
            } else if (run.run_type == Run::RT_Iteration) {
                plain_[name] = run.GetAdjustedRealTime();
                cpuPlain_[name] = run.GetAdjustedCPUTime();
            }
        }
    }

protected:
    double Time(const std::string& name) const {
        const auto m = medians_.find(name);
        if (m != medians_.end()) return m->second;
        const auto p = plain_.find(name);
        return p != plain_.end() ? p->second : 0.0;
    }
    // The same for CPU time (all threads' when the benchmark measures the process's).
    double CpuTime(const std::string& name) const {
        const auto m = cpuMedians_.find(name);
        if (m != cpuMedians_.end()) return m->second;
        const auto p = cpuPlain_.find(name);
        return p != cpuPlain_.end() ? p->second : 0.0;
    }
    // Theirs over ours; 0 when either is missing.
    static double Ratio(double theirs, double ours) {
        return theirs > 0.0 && ours > 0.0 ? theirs / ours : 0.0;
    }

private:
    bool fullNames_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> plain_;
    std::map<std::string, double> cpuMedians_;
    std::map<std::string, double> cpuPlain_;
};
