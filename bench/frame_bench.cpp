// Milliseconds per frame, on whatever display DISPLAY names (the bench script starts Xvfb), for
// three loaders at four image sizes: reading every file four times a frame, reading a file only
// when it changed, and the floor, drawing with the textures already resident. Plus the caching
// loader when one image changes every frame.

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window.h"
#include "fresh_scene.h"
#include "image/ppm.h"
#include "median_table.h"
#include "reference_loader.h"
#include "render/renderer.h"
#include "scene_facts/scene_facts.h"
#include "test_files.h"

namespace {

const char* const CHANGING_FILE = SPACE_IMAGE;
const long SIZES[] = {256, 512, 1024, 2048};

// The noise depends only on the version, so the same size and version give the same file again,
// while two versions of one size differ in their pixels but not in their length.
std::string imageBytes(long size, int version) {
    std::string bytes = ppmHeader(static_cast<int>(size), static_cast<int>(size));
    const std::size_t header = bytes.size();
    bytes.resize(header + static_cast<std::size_t>(size * size * 3));
    // A xorshift state of zero would stay zero and make every pixel black; the small versions used
    // here leave the seed far from wrapping round to it.
    unsigned state = 2463534242U + static_cast<unsigned>(version);
    for (std::size_t i = header; i < bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state);
    }
    return bytes;
}

// Writes the file or exits: a benchmark without its images measures nothing. "r+b" overwrites it
// in place, the way an editor that saves without renaming does.
void writeOrExit(const char* path, const std::string& bytes, const char* mode) {
    if (!writeFile(path, bytes, mode)) {
        std::perror(path);
        std::exit(1);
    }
}

void letTheFileClockPassOrExit() {
    if (!letTheFileClockPass()) {
        std::fprintf(stderr, "frame_bench: the file clock never passed the files' stamps\n");
        std::exit(1);
    }
}

// Image i takes version i, so the images of one size differ from each other. "wb" truncates first:
// when a 256 run follows a 2048 run, no tail of the larger file remains.
void writeImages(long size) {
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        writeOrExit(IMAGE_FILES[i], imageBytes(size, i), "wb");
    }
}

// glFinish waits until the drawing is done; without it a frame's time could cover little more than
// queueing the commands.
void frame(TextureLoader load) {
    drawFrameWith(load);
    advanceAnimation();
    glutSwapBuffers();
    glFinish();
}

// The floor: each file's image uploaded once beforehand; a load only binds it.
GLuint residentTextures[IMAGE_COUNT];
// The texture bound last by bindResident, kept so that a path matching none of the image files
// binds that one again.
GLuint lastResident = 0;

// Needs the window's GL context and the images already written. gluBuild2DMipmaps fills whichever
// texture is bound, so each bind comes first, and GL keeps its own copy, so the pixels can go at
// the end of each pass. The calling benchmark deletes the textures.
void uploadResidentTextures() {
    glGenTextures(IMAGE_COUNT, residentTextures);
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        int width = 0;
        int height = 0;
        const PixelBuffer pixels = readPpm(IMAGE_FILES[i], &width, &height);
        glBindTexture(GL_TEXTURE_2D, residentTextures[i]);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.get());
    }
}

GLuint bindResident(const char* path) {
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        if (std::string(path) == IMAGE_FILES[i]) lastResident = residentTextures[i];
    }
    glBindTexture(GL_TEXTURE_2D, lastResident);
    return lastResident;
}

void everyTime(benchmark::State& state) {
    writeImages(state.range(0));
    startSceneAfresh();
    while (state.KeepRunning()) frame(loadTextureEveryTime);
}

void caching(benchmark::State& state) {
    writeImages(state.range(0));
    startSceneAfresh();
    letTheFileClockPassOrExit();
    // An untimed frame takes the first load of each image, so that the timed ones meet files that
    // have not changed since.
    frame(loadTexture);
    while (state.KeepRunning()) frame(loadTexture);
}

void resident(benchmark::State& state) {
    writeImages(state.range(0));
    startSceneAfresh();
    uploadResidentTextures();
    frame(bindResident);
    while (state.KeepRunning()) frame(bindResident);
    glDeleteTextures(IMAGE_COUNT, residentTextures);
}

// The caching loader and the floor frame by frame in turn, so that a slow spell of the machine
// weighs on both alike; the ratio of their times is the figure.
void cachingAgainstFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    writeImages(state.range(0));
    startSceneAfresh();
    uploadResidentTextures();
    letTheFileClockPassOrExit();
    frame(loadTexture);
    frame(bindResident);
    // The braces start both sums at zero; a plain declaration would leave them indeterminate.
    Clock::duration cachingTime{};
    Clock::duration floorTime{};
    while (state.KeepRunning()) {
        const auto start = Clock::now();
        frame(loadTexture);
        const auto middle = Clock::now();
        frame(bindResident);
        cachingTime += middle - start;
        floorTime += Clock::now() - middle;
    }
    // A ratio of sums, not a mean of each frame's ratio: 1.2 s of caching against 1.0 s of floor
    // gives 1.2, whatever the number of iterations. The benchmark's own time covers both frames of
    // a pass, so only this counter goes into the table.
    state.counters["ratio"] = std::chrono::duration<double>(cachingTime).count() /
                              std::chrono::duration<double>(floorTime).count();
    glDeleteTextures(IMAGE_COUNT, residentTextures);
}

void cachingOneChanging(benchmark::State& state) {
    writeImages(state.range(0));
    // Both contents are made before the loop, to keep the noise generator out of the timing.
    // Versions 7 and 8 differ from the ones writeImages uses, so even the first rewrite changes
    // the pixels, and their equal length lets "r+b" replace the whole file.
    const std::string versions[] = {imageBytes(state.range(0), 7), imageBytes(state.range(0), 8)};
    startSceneAfresh();
    frame(loadTexture);
    int version = 0;
    while (state.KeepRunning()) {
        state.PauseTiming();
        writeOrExit(CHANGING_FILE, versions[version], "r+b");
        // Goes 0, 1, 0, 1, so each timed frame finds other bytes than the frame before it.
        version = 1 - version;
        state.ResumeTiming();
        frame(loadTexture);
    }
}

void printRatios(const MedianTable& table) {
    std::printf("\nMilliseconds per frame (medians), %d x %d, three images of the size given\n",
                WINDOW_SIZE, WINDOW_SIZE);
    printRow({"size", "every time", "caching", "floor", "caching/", "every time/", "one changes",
              "one changes/"});
    printRow({"", "", "", "", "floor (paired)", "caching", "", "every time"});
    for (const long size : SIZES) {
        const double everyTimeMs = table.milliseconds("frame/every_time", size);
        const double cachingMs = table.milliseconds("frame/caching", size);
        const double floorMs = table.milliseconds("frame/resident", size);
        const double changingMs = table.milliseconds("frame/caching_one_changing", size);
        const double againstFloor = table.counter("frame/caching_against_floor", size, "ratio");
        // A benchmark left out, by a filter on the command line for instance, reads as 0. The row
        // is then dropped whole, which also keeps zero out of the divisors below.
        if (everyTimeMs == 0 || cachingMs == 0 || floorMs == 0 || changingMs == 0 ||
            againstFloor == 0) {
            continue;
        }
        // With 40 ms every time, 5 ms caching and 10 ms for one changing, the ratios print as 8.00
        // and 0.250. The floor's ratio is the paired counter, not caching divided by the floor
        // column.
        printRow({std::to_string(size), fixed(everyTimeMs, 2), fixed(cachingMs, 2),
                  fixed(floorMs, 2), fixed(againstFloor, 3), fixed(everyTimeMs / cachingMs, 2),
                  fixed(changingMs, 2), fixed(changingMs / everyTimeMs, 3)});
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<char*> arguments = withInterleaving(argc, argv);
    // The vector ends in a null pointer, as argv does, which the count must leave out.
    int argumentCount = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&argumentCount, const_cast<char**>(arguments.data()));
    // GLUT gets a command line of its own, so the benchmark flags never reach it.
    static char name[] = "frame_bench";
    static char* glutArgv[] = {name, nullptr};
    int glutArgc = 1;
    createSceneWindow(&glutArgc, glutArgv);
    // GLUT wants a display callback for its window, but the benchmarks draw the frames themselves,
    // so it does nothing. The single glutMainLoopEvent handles the events waiting and returns,
    // where glutMainLoop would not.
    glutDisplayFunc([] {});
    glutMainLoopEvent();

    const ScratchFolder folder("frame_bench", ScratchFolder::Enter::yes);
    if (!folder.ready()) {
        std::perror("frame_bench");
        return 1;
    }
    // These names are also the keys printRatios looks up; one changed here alone would read as 0
    // there and empty the table.
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } loaders[] = {{"frame/every_time", everyTime},
                   {"frame/caching", caching},
                   {"frame/resident", resident},
                   {"frame/caching_one_changing", cachingOneChanging},
                   {"frame/caching_against_floor", cachingAgainstFloor}};
    for (const long size : SIZES) {
        for (const auto& loader : loaders) {
            // Wall time, because waiting for the display costs no processor time. Of nine
            // repetitions the median is the fifth in order, so a few slow ones hardly move it.
            benchmark::RegisterBenchmark(loader.name, loader.run)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true);
        }
    }
    MedianTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    printRatios(table);
    benchmark::Shutdown();
    return 0;
}
