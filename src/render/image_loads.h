// Loads of image files, on a worker thread: a read of the file and, for a new image, its mipmap
// chain. The worker touches no GL and writes no line: a load keeps the lines it would have
// written, for the frame thread to write when it takes the load in.

#ifndef GEOCENTRIC_IMAGE_LOADS_H
#define GEOCENTRIC_IMAGE_LOADS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_stamp/file_stamp.h"
#include "globe/globe.h"
#include "image/ppm.h"
#include "messages/messages.h"
#include "render/mip_chain.h"

// The live Earth's: the image read is the day's, blended with the night image's for the Sun at a
// moment before its chain is made.
struct DayAndNight {
    std::string nightPath;
    std::int64_t moment = 0;  // seconds since 1970, UTC
};

struct LoadJob {
    std::string path;
    std::optional<DayAndNight> dayAndNight;
    std::uint64_t sequence = 0;  // which load of the file this is
    FileStamp before;
    ReadRecord previous;
    int reads = 1;
    // The image the file's texture holds, which an unchanged image need not be built again for.
    std::optional<std::uint64_t> shownHash;
};

enum class LoadKind {
    failed,       // every read failed
    sameImage,    // the image the texture holds already
    chain,        // a new image, its chain made
    outOfMemory,  // a new image whose chain could not be had
};

struct LoadResult {
    std::string path;
    std::uint64_t sequence = 0;
    LoadKind kind = LoadKind::failed;
    ReadRecord record;
    std::uint64_t hash = 0;
    MipChain chain;
    std::vector<KeptLine> lines;
    Facing facing = DEFAULT_FACING;  // what the image's header says it faces
};

// Reads the file and makes its chain, on whichever thread; writes no line, keeping them instead.
LoadResult loadImageFile(const LoadJob& job, const LevelOneFits& table);

// Hands the job to the worker, started by the first, dropping any job for the same file that has
// not started yet.
void startLoad(LoadJob job);

// The loads finished since the last call, in the order they finished.
std::vector<LoadResult> finishedLoads();

// Hands pixels to the worker to free, when there is one: freeing a large buffer costs a frame
// milliseconds.
void discardPixels(PixelBuffer pixels);
void discardChain(MipChain chain);

// Waits until the worker has taken every job and finished it.
void waitForLoads();

// Drops every job not yet started, and the results of those under way or finished.
void dropAllLoads();

#endif
