/*
 * Gathers medians while the benchmarks run and hands them out for a table afterwards. ReportRuns
 * prints the usual report and files each figure under "name/argument", with "/counter" added for
 * counters; the lookups build the same strings, so they find something only once the run is over.
 * The command line is prepared before all this, and the row helpers print what the lookups return.
 */
#include "median_table.h"

#include <cstdio>

void MedianTable::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A single repetition has no median of its own; its one figure stands in.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) continue;
        // The adjusted time is per iteration in the run's own unit: 12.5 ms is divided by 1000 to
        // 0.0125 s, then stored as 12.5.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // Only name and arguments, as in "frame/caching/512"; the full run name would add parts
        // such as "/real_time" and no lookup would match.
        const std::string key = run.run_name.function_name + "/" + run.run_name.args;
        medians[key] = seconds * 1000.0;
        for (const auto& [counterName, value] : run.counters) {
            std::string counterKey = key;
            counterKey.append("/").append(counterName);
            counterMedians[counterKey] = value.value;
        }
    }
}

double MedianTable::milliseconds(const std::string& name, long argument) const {
    const auto found = medians.find(name + "/" + std::to_string(argument));
    return found == medians.end() ? 0.0 : found->second;
}

std::vector<char*> withInterleaving(int argc, char** argv) {
    // Static because the returned vector points into it.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments = {argv[0], interleave};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

double MedianTable::counter(const std::string& name, long argument,
                            const std::string& counterName) const {
    const auto found =
        counterMedians.find(name + "/" + std::to_string(argument) + "/" + counterName);
    return found == counterMedians.end() ? 0.0 : found->second;
}

void printRow(const std::vector<std::string>& cells, int width) {
    for (const std::string& cell : cells) std::printf("%*s", width, cell.c_str());
    std::printf("\n");
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
