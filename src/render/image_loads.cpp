// The image loader's worker: one thread, started by the first load, that reads the files handed
// to it one at a time and frees the pixels the frame thread is done with.

#include "render/image_loads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "sun/day_night.h"
#include "sun/sun.h"

namespace {

// The day image's pixels blended with the night image's for the Sun at the moment, seen from the
// face: the night image when it is there and of the day image's size, or else the day image
// dimmed. A missing night image is no failure, and says nothing. Null, having said so, when there
// is no memory for the blend.
PixelBuffer dayAndNightOf(const std::string& dayPath, const DayAndNight& asked, Facing facing,
                          int width, int height, PixelBuffer day) {
    PixelBuffer night;
    int nightWidth = 0;
    int nightHeight = 0;
    if (stampFile(asked.nightPath.c_str()).found) {
        night = readPpm(asked.nightPath.c_str(), &nightWidth, &nightHeight);
    }
    if (nightWidth != width || nightHeight != height) night.reset();
    PixelBuffer blended(static_cast<unsigned char*>(
        std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)));
    if (!blended) {
        writeLine(StandardStream::error, "%s: %s\n", dayPath.c_str(), std::strerror(ENOMEM));
        return nullptr;
    }
    const std::array<double, 3> sun =
        directionSeenFrom(facing, subsolarPoint(static_cast<double>(asked.moment)));
    blendDayAndNight(day.get(), night.get(), width, height, sun, blended.get(),
                     std::max(1U, std::thread::hardware_concurrency()));
    return blended;
}

}  // namespace

LoadResult loadImageFile(const LoadJob& job, const LevelOneFits& table) {
    LoadResult result;
    result.path = job.path;
    result.sequence = job.sequence;
    keepLinesIn(&result.lines);
    const std::int64_t startedNs = fileClockNs();
    int width = 0;
    int height = 0;
    bool whole = false;
    std::string comments;
    PixelBuffer pixels;
    for (int attempt = 0; attempt < job.reads && !pixels; ++attempt) {
        pixels = readPpm(job.path.c_str(), &width, &height, &whole, &comments);
    }
    ReadOutcome outcome = ReadOutcome::failed;
    if (pixels) outcome = whole ? ReadOutcome::whole : ReadOutcome::partial;
    result.record = recordRead(job.before, stampFile(job.path.c_str()), startedNs, outcome);
    result.facing = facingOfComments(comments).value_or(DEFAULT_FACING);
    bool blendFailed = false;
    if (pixels && job.dayAndNight) {
        pixels = dayAndNightOf(job.path, *job.dayAndNight, result.facing, width, height,
                               std::move(pixels));
        blendFailed = !pixels;
    }
    if (blendFailed) {
        result.kind = LoadKind::outOfMemory;
    } else if (!pixels) {
        result.kind = LoadKind::failed;
    } else if (!job.dayAndNight && unchangedSince(job.previous, job.before) &&
               result.record.steady) {
        // A short file read again unchanged gives the pixels its texture holds already; building
        // them again would cost every time what a huge header over a few bytes costs once.
        result.kind = LoadKind::sameImage;
    } else {
        result.hash = hashOf(width, height, pixels.get());
        if (job.shownHash == result.hash) {
            result.kind = LoadKind::sameImage;
        } else if (buildChain(job.path.c_str(), width, height, std::move(pixels), table,
                              &result.chain)) {
            result.kind = LoadKind::chain;
        } else {
            result.chain.clear();
            result.kind = LoadKind::outOfMemory;
        }
    }
    keepLinesIn(nullptr);
    return result;
}

namespace {

struct Worker {
    std::mutex lock;
    std::condition_variable jobWaiting;
    std::condition_variable loadDone;
    std::deque<LoadJob> jobs;
    std::vector<LoadResult> results;  // in the order the loads finished
    // Pixels the frame thread is done with: freeing a large buffer costs a frame milliseconds.
    std::vector<PixelBuffer> discarded;
    int loading = 0;               // jobs taken and not finished
    std::uint64_t generation = 0;  // a release of every texture drops the loads before it
    bool started = false;
};

// Never destroyed: the worker may be inside a read when the program exits, from any thread.
Worker& worker() {
    static auto* const shared = new Worker;
    return *shared;
}

[[noreturn]] void work(const LevelOneFits* table) {
    Worker& shared = worker();
    for (;;) {
        std::unique_lock<std::mutex> held(shared.lock);
        shared.jobWaiting.wait(
            held, [&shared] { return !shared.jobs.empty() || !shared.discarded.empty(); });
        if (!shared.discarded.empty()) {
            std::vector<PixelBuffer> discarded = std::exchange(shared.discarded, {});
            held.unlock();
            discarded.clear();
            continue;
        }
        LoadJob job = std::move(shared.jobs.front());
        shared.jobs.pop_front();
        const std::uint64_t generation = shared.generation;
        ++shared.loading;
        held.unlock();
        LoadResult result = loadImageFile(job, *table);
        held.lock();
        --shared.loading;
        if (generation == shared.generation) shared.results.push_back(std::move(result));
        shared.loadDone.notify_all();
    }
}

}  // namespace

void startLoad(LoadJob job) {
    Worker& shared = worker();
    const LevelOneFits& table = levelOneFits();
    const std::lock_guard<std::mutex> held(shared.lock);
    if (!shared.started) {
        std::thread(work, &table).detach();
        shared.started = true;
    }
    for (auto at = shared.jobs.begin(); at != shared.jobs.end();) {
        at = at->path == job.path ? shared.jobs.erase(at) : at + 1;
    }
    shared.jobs.push_back(std::move(job));
    shared.jobWaiting.notify_one();
}

void discardPixels(PixelBuffer pixels) {
    Worker& shared = worker();
    const std::lock_guard<std::mutex> held(shared.lock);
    if (!shared.started) return;
    shared.discarded.push_back(std::move(pixels));
    shared.jobWaiting.notify_one();
}

void discardChain(MipChain chain) {
    for (MipLevel& level : chain) {
        if (level.pixels) discardPixels(std::move(level.pixels));
    }
}

std::vector<LoadResult> finishedLoads() {
    Worker& shared = worker();
    const std::lock_guard<std::mutex> held(shared.lock);
    return std::exchange(shared.results, {});
}

void waitForLoads() {
    Worker& shared = worker();
    std::unique_lock<std::mutex> held(shared.lock);
    shared.loadDone.wait(held, [&shared] { return shared.jobs.empty() && shared.loading == 0; });
}

void dropAllLoads() {
    Worker& shared = worker();
    const std::lock_guard<std::mutex> held(shared.lock);
    shared.jobs.clear();
    shared.results.clear();
    ++shared.generation;
}
