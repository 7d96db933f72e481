#ifndef GEOCENTRIC_MEDIAN_TABLE_H
#define GEOCENTRIC_MEDIAN_TABLE_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The usual console report, keeping each benchmark's median over its repetitions so that a
// table of ratios can follow it.
class MedianTable : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Median milliseconds per iteration of "name/argument", or 0 when it did not run.
    [[nodiscard]] double milliseconds(const std::string& name, long argument) const;

    // Median of a counter the benchmark reports, or 0 when it did not run.
    [[nodiscard]] double counter(const std::string& name, long argument,
                                 const std::string& counterName) const;

  private:
    std::map<std::string, double> medians;
    std::map<std::string, double> counterMedians;
};

// The command line with the repetitions of all benchmarks run in random order, so that a slow
// spell of the machine does not fall on one benchmark only; a later flag on the command line
// still wins.
std::vector<char*> withInterleaving(int argc, char** argv);

// Prints a row of columns, each right-aligned in its width.
void printRow(const std::vector<std::string>& cells, int width = 14);
std::string fixed(double value, int decimals);

#endif
