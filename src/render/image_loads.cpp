// The image loader's worker: one thread, started by the first load, that reads the files handed
// to it one at a time and frees the pixels the frame thread is done with.

#include "render/image_loads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/platform.h"

LoadResult loadImageFile(const LoadJob& job, const LevelOneFits& table) {
    LoadResult result;
    result.path = job.path;
    result.sequence = job.sequence;
    keepLinesIn(&result.lines);
    const std::int64_t startedNs = fileClockNs();
    int width = 0;
    int height = 0;
    bool whole = false;
    PixelBuffer pixels;
    for (int attempt = 0; attempt < job.reads && !pixels; ++attempt) {
        pixels = readPpm(job.path.c_str(), &width, &height, &whole);
    }
    ReadOutcome outcome = ReadOutcome::failed;
    if (pixels) outcome = whole ? ReadOutcome::whole : ReadOutcome::partial;
    result.record = recordRead(job.before, stampFile(job.path.c_str()), startedNs, outcome);
    if (!pixels) {
        result.kind = LoadKind::failed;
    } else if (unchangedSince(job.previous, job.before) && result.record.steady) {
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
