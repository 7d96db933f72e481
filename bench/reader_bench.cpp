// Milliseconds to read a raw PPM file from the page cache: our reader, against a bare read of the
// same bytes into a newly allocated buffer (the floor) and against stb_image's decoder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/ppm.h"
#include "median_table.h"
#include "test_files.h"

namespace {

// Sides in pixels of the square test images. Each size is written as a file, registered with the
// three readers and printed as a row of its own. At three bytes a pixel, 512 gives 786,432 bytes
// of pixels and 2048 gives 12,582,912.
const long SIZES[] = {512, 2048};

// A bare file name, so it is found only while the working folder is the one the images were
// written in.
std::string pathFor(long size) {
    return "image" + std::to_string(size) + ".ppm";
}

// A header with a comment, as image programs write them, then noise.
bool writeImage(long size) {
    std::string bytes = "P6\n# a comment, as image programs write\n" + std::to_string(size) + " " +
                        std::to_string(size) + "\n255\n";
    // A fixed start value makes the same noise on each run, so that runs read identical bytes.
    unsigned state = 88172645U;
    for (long i = 0; i < size * size * 3; ++i) {
        state = state * 1664525U + 1013904223U;
        // The top byte is taken because the low bits of such a generator repeat after few steps:
        // the lowest byte alone comes round every 256.
        bytes += static_cast<char>(state >> 24);
    }
    return writeFile(pathFor(size), bytes);
}

void ourReader(benchmark::State& state) {
    const std::string path = pathFor(state.range(0));
    while (state.KeepRunning()) {
        int width = 0;
        int height = 0;
        const PixelBuffer pixels = readPpm(path.c_str(), &width, &height);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// Opening, allocating and freeing are inside the timed loop, since a reader that returns a new
// buffer has to do the same.
void bareRead(benchmark::State& state) {
    const std::string path = pathFor(state.range(0));
    while (state.KeepRunning()) {
        const int file = open(path.c_str(), O_RDONLY);
        struct stat status = {};
        if (file < 0 || fstat(file, &status) != 0) {
            // Reached also when the file opened and only fstat failed, in which case the
            // descriptor is still ours to close.
            if (file >= 0) close(file);
            state.SkipWithError("cannot read the benchmark's image");
            break;
        }
        const auto size = static_cast<std::size_t>(status.st_size);
        auto* bytes = static_cast<unsigned char*>(std::malloc(size));
        std::size_t done = 0;
        // One read may return fewer bytes than asked, so it goes on from where the last stopped.
        // Zero (the end of the file) or an error ends the loop.
        while (done < size) {
            const ssize_t got = read(file, bytes + done, size - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        close(file);
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
}

void stbImage(benchmark::State& state) {
    const std::string path = pathFor(state.range(0));
    while (state.KeepRunning()) {
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<char*> arguments = withInterleaving(argc, argv);
    int argumentCount = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&argumentCount, const_cast<char**>(arguments.data()));
    // Entered before any image is written, and kept until main returns, because the readers open
    // the images by relative names.
    const ScratchFolder folder("reader_bench", ScratchFolder::Enter::yes);
    if (!folder.ready()) {
        std::perror("reader_bench");
        return 1;
    }
    for (const long size : SIZES) {
        if (!writeImage(size)) {
            std::perror("reader_bench");
            return 1;
        }
    }

    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } readers[] = {{"read/ours", ourReader}, {"read/bare", bareRead}, {"read/stb_image", stbImage}};
    for (const long size : SIZES) {
        // The names here must match those looked up in the table below: a name the table does not
        // know gives 0, and its row is left out.
        for (const auto& reader : readers) {
            benchmark::RegisterBenchmark(reader.name, reader.run)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(15)
                ->ReportAggregatesOnly(true);
        }
    }
    MedianTable table;
    benchmark::RunSpecifiedBenchmarks(&table);

    std::printf("\nMilliseconds per read (medians), from the page cache\n");
    printRow({"size", "bare read", "ours", "stb_image", "ours/bare", "ours/stb"});
    for (const long size : SIZES) {
        const double bare = table.milliseconds("read/bare", size);
        const double ours = table.milliseconds("read/ours", size);
        const double stb = table.milliseconds("read/stb_image", size);
        // A benchmark that did not run, for instance one left out by a filter on the command line,
        // has a median of 0. The row needs all three, and a ratio over 0 would mean nothing.
        if (bare == 0 || ours == 0 || stb == 0) continue;
        printRow({std::to_string(size), fixed(bare, 3), fixed(ours, 3), fixed(stb, 3),
                  fixed(ours / bare, 3), fixed(ours / stb, 3)});
    }
    benchmark::Shutdown();
    return 0;
}
