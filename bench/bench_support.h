#pragma once
// Shared by the benchmark files: registration of each group, and the summary
// printed after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// The period of one main-loop pass, for the share a pass takes of it.
inline constexpr double pass_period_seconds = 0.030;
// The client area of a window maximised on a 1600 x 1000 screen (a title bar
// of 19 pixels).
inline constexpr int maximised_client_width = 1600;
inline constexpr int maximised_client_height = 981;

void register_loop_benchmarks();
// Sheet files are written into dir.
void register_bitmap_benchmarks(const std::string& dir);
void register_history_benchmarks();
void register_fill_benchmarks();
// The recovery copy's files are written into dir.
void register_recovery_benchmarks(const std::string& dir);

// Reports as the console does, and keeps each benchmark's median real time per
// iteration (seconds) for the summary table.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void print_summary(std::ostream& out) const;

private:
    double seconds(const std::string& name) const;  // negative when it did not run
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace bench
