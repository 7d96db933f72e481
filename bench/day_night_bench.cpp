// One update of the live Earth's image: the day and night images of 1024 x 1024 blended for a
// Sun at dusk over the face, on one core and on all of them, as the loader's worker makes it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "globe/globe.h"
#include "median_table.h"
#include "sun/day_night.h"

namespace {

constexpr int SIDE = 1024;

// Dusk: the Sun 80 degrees to the west of the face, so that the twilight band crosses the disc.
const std::array<double, 3> DUSK = {-std::sin(80.0 * DEGREE), 0.0, std::cos(80.0 * DEGREE)};

std::vector<unsigned char> pattern(unsigned seed) {
    std::vector<unsigned char> image(static_cast<std::size_t>(SIDE) * SIDE * 3);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<unsigned char>((i * 2654435761U + seed) >> 13U);
    }
    return image;
}

void dayAndNight(benchmark::State& state) {
    const std::vector<unsigned char> day = pattern(1);
    const std::vector<unsigned char> night = pattern(7);
    std::vector<unsigned char> out(day.size());
    const auto threads = static_cast<unsigned>(state.range(0));
    // The tables the blend reads are made once, by the first update.
    blendDayAndNight(day.data(), night.data(), SIDE, SIDE, DUSK, out.data(), threads);
    while (state.KeepRunning()) {
        blendDayAndNight(day.data(), night.data(), SIDE, SIDE, DUSK, out.data(), threads);
        benchmark::DoNotOptimize(out.data());
    }
}

long cores() {
    return std::max(1U, std::thread::hardware_concurrency());
}

// On one core, and on all of them.
void coreCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1)->Arg(cores());
}

BENCHMARK(dayAndNight)
    ->Apply(coreCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    const std::vector<char*> arguments = withInterleaving(argc, argv);
    int argumentCount = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&argumentCount, const_cast<char**>(arguments.data()));
    MedianTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    const double one = table.milliseconds("dayAndNight", 1);
    const double all = table.milliseconds("dayAndNight", cores());
    std::printf("\nOne update of the live Earth at 1024 x 1024 (medians)\n");
    printRow({"cores", "ms", "speed-up"});
    printRow({"1", fixed(one, 1), "1.00"});
    if (all > 0) printRow({std::to_string(cores()), fixed(all, 1), fixed(one / all, 2)});
    benchmark::Shutdown();
    return 0;
}
