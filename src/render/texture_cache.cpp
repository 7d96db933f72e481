// The cache of image textures: a texture for each image file, read again only when the file may
// have changed, the fallback to the image loaded last, and the retry of a texture GL could not
// build.
//
// A changed file is read, decoded and made into GLU's mipmap chain on a worker thread, and the
// chain goes into a texture of its own a few milliseconds a frame; the layer shows what it showed
// until the new texture is complete. The worker touches no GL and writes no line: the frame thread
// writes what it would have said, in the order its loads finish.

#include "render/texture_cache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_stamp/file_stamp.h"
#include "image/ppm.h"
#include "messages/messages.h"
#include "platform/platform.h"
#include "render/glu_scaling.h"

namespace {

using Clock = std::chrono::steady_clock;
// A build that failed costs a whole read and a failed build when tried again; once every two
// seconds keeps that off almost every frame and still brings the image back soon after memory
// is free again.
constexpr auto BUILD_RETRY_INTERVAL = std::chrono::seconds(2);
// What a frame gives to a pending texture's uploads, a band of rows at a time: a few
// milliseconds, or on a slow driver a quarter of the time since the frame before, so that a big
// image still arrives within seconds there.
constexpr auto UPLOAD_TIME_PER_FRAME = std::chrono::milliseconds(3);
constexpr int FRAME_SHARE_FOR_UPLOADS = 4;
constexpr std::size_t BAND_BYTES = std::size_t{1} << 19U;

ImageLoads imageLoads = ImageLoads::inBackground;
FailureReports failureReports = FailureReports::everyLoad;

// ---- What the worker needs of GL, asked on the frame thread
// --------------------------------------

// Sides are powers of two up to this one.
constexpr int LARGEST_SIDE_LOG = 30;

// Whether GL holds a texture whose level 1 is 2^i x 2^j, as its proxy texture tells for a side
// within GL's largest; Mesa's proxy itself fails on sides far beyond it.
struct LevelOneFits {
    std::array<std::array<bool, LARGEST_SIDE_LOG + 1>, LARGEST_SIDE_LOG + 1> fits{};
};

const LevelOneFits& levelOneFits() {
    static const LevelOneFits asked = [] {
        LevelOneFits table;
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        for (int i = 0; i <= LARGEST_SIDE_LOG && (1 << i) <= largest; ++i) {
            for (int j = 0; j <= LARGEST_SIDE_LOG && (1 << j) <= largest; ++j) {
                glTexImage2D(GL_PROXY_TEXTURE_2D, 1, 3, 1 << i, 1 << j, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             nullptr);
                GLint width = 0;
                glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
                table.fits[i][j] = width != 0;
            }
        }
        return table;
    }();
    return asked;
}

int log2Of(int powerOfTwo) {
    int log = 0;
    while ((1 << log) < powerOfTwo) ++log;
    return log;
}

// ---- The mipmap chain, made off the frame thread ---------------------------------------------

// GLU's rule for the power of two it scales a side to: the nearer one, 3 going to 4, 5 to 4 and 6
// to 8.
int nearestPowerOfTwo(int side) {
    int power = 1;
    for (auto rest = static_cast<unsigned>(side); rest > 1; rest >>= 1U) {
        if (rest == 3) return power * 4;
        power *= 2;
    }
    return power;
}

// The size gluBuild2DMipmaps scales an image to: each side's nearest power of two, both halved
// until level 1 and the levels below it fit.
void sizeGluScalesTo(const LevelOneFits& table, int width, int height, int* scaledWidth,
                     int* scaledHeight) {
    int w = nearestPowerOfTwo(width);
    int h = nearestPowerOfTwo(height);
    for (;;) {
        const int levelOneWidth = w > 1 ? w / 2 : w;
        const int levelOneHeight = h > 1 ? h / 2 : h;
        if (table.fits[log2Of(levelOneWidth)][log2Of(levelOneHeight)] || (w == 1 && h == 1)) {
            break;
        }
        w = levelOneWidth;
        h = levelOneHeight;
    }
    *scaledWidth = w;
    *scaledHeight = h;
}

// Whether the address space has room for a mipmap build of a WIDTH x HEIGHT level 0: the chain
// as the driver keeps it (4 bytes a texel) and the chain made here (3 bytes), each a third
// more than level 0. Out of room, some drivers (zink in Mesa 25) crash inside an upload instead
// of reporting GL_OUT_OF_MEMORY, so a block that large must be had, and given back, first.
bool roomForMipmaps(int width, int height) {
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Held in a volatile, the block cannot be optimised away with its free.
    void* volatile block = std::malloc(texels * (4 + 3) * 4 / 3);
    const bool room = block != nullptr;
    std::free(block);
    return room;
}

PixelBuffer rgbBuffer(int width, int height) {
    return PixelBuffer(static_cast<unsigned char*>(
        std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)));
}

struct MipLevel {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;
};
using MipChain = std::vector<MipLevel>;

bool sayOutOfMemory(const char* path) {
    writeLine(StandardStream::error, "%s: %s\n", path, std::strerror(ENOMEM));
    return false;
}

// GLU's mipmap chain of the image, as gluBuild2DMipmaps builds it: level 0 at the size it scales
// to, then each level halved from the one above. The original is let go once level 0 is made,
// so that it never shares memory with the texture. gluBuild2DMipmaps (GLU 9.0) itself gets level
// 0 wrong when it scales an image's width but not its height: the last row comes out black, which
// is all of an image 1 or 2 pixels high (3 x 1, 1000 x 2, 16385 x 1) and a row of any other. Such
// an image is scaled as gluScaleImage scales it instead. False, having said so, when memory is
// short.
bool buildChain(const char* path, int width, int height, PixelBuffer pixels,
                const LevelOneFits& table, MipChain* chain) {
    int scaledWidth = 0;
    int scaledHeight = 0;
    sizeGluScalesTo(table, width, height, &scaledWidth, &scaledHeight);
    if (!roomForMipmaps(scaledWidth, scaledHeight)) return sayOutOfMemory(path);
    if (scaledWidth < nearestPowerOfTwo(width) || scaledHeight < nearestPowerOfTwo(height)) {
        writeLine(StandardStream::error,
                  "%s: scaled down from %d x %d to %d x %d, the largest texture this OpenGL "
                  "holds\n",
                  path, width, height, scaledWidth, scaledHeight);
    }
    if (scaledWidth != width || scaledHeight != height) {
        PixelBuffer scaled = rgbBuffer(scaledWidth, scaledHeight);
        if (!scaled) return sayOutOfMemory(path);
        if (scaledHeight == height) {
            if (!scaleRgbAsGluScaleImage(width, height, pixels.get(), scaledWidth, height,
                                         scaled.get())) {
                return sayOutOfMemory(path);
            }
        } else {
            scaleRgbAsGluBuilds(width, height, pixels.get(), scaledWidth, scaledHeight,
                                scaled.get());
        }
        pixels = std::move(scaled);
    }
    chain->push_back({scaledWidth, scaledHeight, std::move(pixels)});
    while (chain->back().width > 1 || chain->back().height > 1) {
        const MipLevel& above = chain->back();
        const int levelWidth = above.width > 1 ? above.width / 2 : 1;
        const int levelHeight = above.height > 1 ? above.height / 2 : 1;
        PixelBuffer level = rgbBuffer(levelWidth, levelHeight);
        if (!level) return sayOutOfMemory(path);
        halveRgbAsGluBuilds(above.width, above.height, above.pixels.get(), level.get());
        chain->push_back({levelWidth, levelHeight, std::move(level)});
    }
    return true;
}

// Tells one image from another: a 64-bit mix of every byte and the size.
std::uint64_t hashOf(int width, int height, const unsigned char* pixels) {
    constexpr std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    std::uint64_t hash =
        (static_cast<std::uint64_t>(width) << 32U) ^ static_cast<std::uint64_t>(height);
    std::size_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, pixels + at, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29U;
    }
    for (; at < bytes; ++at) hash = (hash ^ pixels[at]) * MULTIPLIER;
    return hash ^ (hash >> 32U);
}

// ---- A load: one read of a file and what it brought ------------------------------------------

struct LoadJob {
    std::string path;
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
};

// Reads the file and makes its chain, on whichever thread; writes no line, keeping them instead.
LoadResult load(const LoadJob& job, const LevelOneFits& table) {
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

// ---- The worker --------------------------------------------------------------------------------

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
        LoadResult result = load(job, *table);
        held.lock();
        --shared.loading;
        if (generation == shared.generation) shared.results.push_back(std::move(result));
        shared.loadDone.notify_all();
    }
}

// Hands the job to the worker, dropping any job for the same file that has not started yet.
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

// Hands pixels to the worker to free, when there is one.
void discard(PixelBuffer pixels) {
    Worker& shared = worker();
    const std::lock_guard<std::mutex> held(shared.lock);
    if (!shared.started) return;
    shared.discarded.push_back(std::move(pixels));
    shared.jobWaiting.notify_one();
}

void discard(MipChain chain) {
    for (MipLevel& level : chain) {
        if (level.pixels) discard(std::move(level.pixels));
    }
}

std::vector<LoadResult> finishedLoads() {
    Worker& shared = worker();
    const std::lock_guard<std::mutex> held(shared.lock);
    return std::exchange(shared.results, {});
}

// ---- The textures ------------------------------------------------------------------------------

// A texture being filled from a chain, level by level and band by band.
struct Upload {
    GLuint name = 0;
    FileStamp stamp;  // of the file as the read that made the chain found it
    MipChain chain;
    std::uint64_t hash = 0;
    bool allocated = false;
    std::size_t level = 0;
    int row = 0;
    std::optional<Clock::time_point> lastStep;  // when the frame before uploaded
};

// One image file and the texture holding what was last read from it.
struct ImageTexture {
    std::string path;
    GLuint name = 0;  // made at the first successful build
    ReadRecord lastRead;
    int textureWidth = 0;  // the size of the texture's level 0
    int textureHeight = 0;
    std::optional<std::uint64_t> hash;  // of the image the texture holds
    // After a build GL could not make (out of memory): when to try again, unless the file
    // changes first.
    std::optional<Clock::time_point> retryBuildAt;
    bool shown = false;  // what the last load found: its image in its texture
    std::uint64_t loads = 0;
    std::optional<FileStamp> loadingSince;  // a load on the worker, of the file as it was then
    std::optional<Upload> upload;
};

// The cache's memory of its files, beside the scene state: which texture holds each file's image,
// and which of them was loaded last (the one a layer shows when its own file fails).
std::vector<ImageTexture> imageTextures;
GLuint lastLoadedTexture = 0;

// The texture last replaced, kept with its storage: the driver's allocation of a large texture
// costs a frame what the uploads of many frames do, and a file often comes back at its old size.
struct SpareTexture {
    GLuint name = 0;
    int width = 0;
    int height = 0;
};
SpareTexture spare;

void deleteSpare() {
    if (spare.name != 0) glDeleteTextures(1, &spare.name);
    spare = SpareTexture{};
}

void keepAsSpare(GLuint name, int width, int height) {
    deleteSpare();
    spare = {name, width, height};
}

ImageTexture& imageTextureFor(const char* path) {
    for (ImageTexture& image : imageTextures) {
        if (image.path == path) return image;
    }
    imageTextures.emplace_back();
    imageTextures.back().path = path;
    return imageTextures.back();
}

// Deletes the file's texture; a layer that showed it shows nothing until the next load.
void deleteTexture(ImageTexture& image) {
    if (lastLoadedTexture == image.name) lastLoadedTexture = 0;
    glDeleteTextures(1, &image.name);
    image.name = 0;
    image.hash.reset();
}

// Mesa keeps a texture whose first image is level 0 in storage for that level alone, and once the
// chain is complete copies every level into storage for the whole of it: twice the texture's
// memory at once, 2.7 GB for 16384 x 16384. A first image of a deeper level, with both sides
// above 1 so that level 0's size follows from it, gets storage for the whole chain at once.
void reserveWholeChain(int width, int height) {
    int level = 0;
    while ((width >> (level + 1)) >= 2 && (height >> (level + 1)) >= 2) ++level;
    if (level == 0) return;
    glTexImage2D(GL_TEXTURE_2D, level, 3, width >> level, height >> level, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
}

// Gives the upload's texture its levels, without their pixels; a spare of the chain's size has
// them already. GL's error when it could not.
GLenum allocateLevels(Upload& upload) {
    const MipChain& chain = upload.chain;
    if (spare.name != 0 && spare.width == chain[0].width && spare.height == chain[0].height) {
        upload.name = spare.name;
        spare = SpareTexture{};
        return GL_NO_ERROR;
    }
    glGenTextures(1, &upload.name);
    glBindTexture(GL_TEXTURE_2D, upload.name);
    // Errors of earlier calls are not this build's.
    for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
    }
    reserveWholeChain(chain[0].width, chain[0].height);
    for (std::size_t level = 0; level < chain.size(); ++level) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 3, chain[level].width,
                     chain[level].height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    return glGetError();
}

// Uploads bands of the chain until it is all in or, unless ALL, the frame's time is up. GL's
// error when it could not.
GLenum uploadBands(Upload& upload, bool all) {
    if (!upload.allocated) {
        upload.allocated = true;
        const GLenum error = allocateLevels(upload);
        if (error != GL_NO_ERROR) return error;
    }
    glBindTexture(GL_TEXTURE_2D, upload.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const Clock::time_point now = Clock::now();
    Clock::duration budget = UPLOAD_TIME_PER_FRAME;
    if (upload.lastStep)
        budget = std::max(budget, (now - *upload.lastStep) / FRAME_SHARE_FOR_UPLOADS);
    upload.lastStep = now;
    const Clock::time_point until = now + budget;
    while (upload.level < upload.chain.size() && (all || Clock::now() < until)) {
        MipLevel& level = upload.chain[upload.level];
        const std::size_t rowBytes = static_cast<std::size_t>(level.width) * 3;
        const int rows = std::max(1, static_cast<int>(BAND_BYTES / rowBytes));
        const int band = std::min(rows, level.height - upload.row);
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(upload.level), 0, upload.row, level.width,
                        band, GL_RGB, GL_UNSIGNED_BYTE,
                        level.pixels.get() + static_cast<std::size_t>(upload.row) * rowBytes);
        upload.row += band;
        if (upload.row == level.height) {
            discard(std::move(level.pixels));
            ++upload.level;
            upload.row = 0;
        }
    }
    return GL_NO_ERROR;
}

// A build GL or memory could not make: what it left is no picture, so the layer shows the image
// loaded last instead, and the file is read again later as if its read had failed.
void failBuild(ImageTexture& image) {
    if (image.name != 0) deleteTexture(image);
    image.lastRead.outcome = ReadOutcome::failed;
    image.retryBuildAt = Clock::now() + BUILD_RETRY_INTERVAL;
    image.shown = false;
}

void dropUpload(ImageTexture& image) {
    if (!image.upload) return;
    Upload& upload = *image.upload;
    if (upload.name != 0) {
        if (upload.allocated) {
            keepAsSpare(upload.name, upload.chain[0].width, upload.chain[0].height);
        } else {
            glDeleteTextures(1, &upload.name);
        }
    }
    discard(std::move(upload.chain));
    image.upload.reset();
}

// Goes on with the file's pending upload; once it is complete, the texture replaces the one shown.
void continueUpload(ImageTexture& image, bool all) {
    Upload& upload = *image.upload;
    const GLenum error = uploadBands(upload, all);
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &upload.name);
        discard(std::move(upload.chain));
        image.upload.reset();
        writeLine(StandardStream::error, "%s: %s\n", image.path.c_str(),
                  error == GL_OUT_OF_MEMORY ? std::strerror(ENOMEM)
                                            : reinterpret_cast<const char*>(gluErrorString(error)));
        failBuild(image);
        return;
    }
    if (upload.level < upload.chain.size()) return;
    if (image.name != 0) {
        if (lastLoadedTexture == image.name) lastLoadedTexture = upload.name;
        keepAsSpare(image.name, image.textureWidth, image.textureHeight);
    }
    image.name = upload.name;
    image.textureWidth = upload.chain[0].width;
    image.textureHeight = upload.chain[0].height;
    image.hash = upload.hash;
    image.retryBuildAt.reset();
    image.shown = true;
    image.upload.reset();
}

// Whether the file's last read (or build) failed on the file as it is now: told once per change,
// that failure has been told.
bool failedAsItIsNow(const ImageTexture& image, const FileStamp& now) {
    const ReadRecord& last = image.lastRead;
    return last.startedNs != 0 && last.outcome == ReadOutcome::failed && last.stamp == now;
}

// What a finished load brought: its lines, said as failureReports asks, its record, and its chain
// to upload.
void finishLoad(ImageTexture& image, LoadResult& result, bool uploadAtOnce) {
    const bool muted = failureReports == FailureReports::oncePerChange &&
                       failedAsItIsNow(image, result.record.stamp);
    muteLines(muted);
    writeKeptLines(result.lines);
    muteLines(false);
    image.lastRead = result.record;
    switch (result.kind) {
        case LoadKind::failed:
            image.shown = false;
            break;
        case LoadKind::sameImage:
            // The image being uploaded, or the one shown.
            if (!image.upload) image.shown = image.name != 0;
            break;
        case LoadKind::outOfMemory:
            failBuild(image);
            break;
        case LoadKind::chain:
            dropUpload(image);
            image.upload = Upload{};
            image.upload->stamp = result.record.stamp;
            image.upload->chain = std::move(result.chain);
            image.upload->hash = result.hash;
            continueUpload(image, uploadAtOnce);
            break;
    }
}

LoadJob jobFor(ImageTexture& image, const FileStamp& stamp) {
    LoadJob job;
    job.path = image.path;
    job.sequence = ++image.loads;
    job.before = stamp;
    job.previous = image.lastRead;
    job.reads = failureReports == FailureReports::everyLoad ? READS_PER_FAILED_LOAD : 1;
    job.shownHash = image.upload ? std::optional<std::uint64_t>(image.upload->hash) : image.hash;
    return job;
}

// A failed build waits for its retry time unless the file has changed since.
bool waitingToRetryBuild(const ImageTexture& image, const FileStamp& now) {
    return image.retryBuildAt && now == image.lastRead.stamp && Clock::now() < *image.retryBuildAt;
}

// Takes in what the worker has finished: each load still wanted, in the order they finished.
void takeFinishedLoads() {
    for (LoadResult& result : finishedLoads()) {
        bool wanted = false;
        for (ImageTexture& image : imageTextures) {
            if (image.path != result.path) continue;
            wanted = image.loads == result.sequence && image.loadingSince;
            if (wanted) {
                image.loadingSince.reset();
                finishLoad(image, result, false);
            }
            break;
        }
        if (!wanted) discard(std::move(result.chain));
    }
}

// Brings the file's texture up to date as far as this frame goes; whether it shows its image.
bool refresh(ImageTexture& image, const FileStamp& stamp) {
    if (waitingToRetryBuild(image, stamp)) return false;
    const bool firstLoad = image.lastRead.startedNs == 0 && !image.loadingSince;
    const bool mustRead = needsReading(image.lastRead, stamp);
    // A file that changed again while its texture filled: the new load replaces the stale one. A
    // file read again only because its read came in the tick of its stamp brings the same.
    if (mustRead && image.upload && image.upload->stamp != stamp) dropUpload(image);
    // A file that is not there costs its failed open here, as little as its stat did, and says so
    // in the frame that finds it gone.
    if (imageLoads == ImageLoads::beforeTheFrame || firstLoad || !stamp.found) {
        if (mustRead) {
            LoadResult result = load(jobFor(image, stamp), levelOneFits());
            image.loadingSince.reset();
            finishLoad(image, result, true);
        }
        if (image.upload) continueUpload(image, true);
        return image.shown;
    }
    if (mustRead && image.loadingSince != stamp) {
        image.loadingSince = stamp;
        startLoad(jobFor(image, stamp));
    }
    if (image.upload) continueUpload(image, false);
    return image.shown;
}

}  // namespace

GLuint textureToShow(const char* path) {
    if (imageLoads == ImageLoads::inBackground) takeFinishedLoads();
    ImageTexture& image = imageTextureFor(path);
    // The image loaded last stands in for one that failed.
    if (refresh(image, stampFile(path))) lastLoadedTexture = image.name;
    return lastLoadedTexture;
}

void loadImages(ImageLoads loads) {
    imageLoads = loads;
}

void finishPendingLoads() {
    Worker& shared = worker();
    for (;;) {
        {
            std::unique_lock<std::mutex> held(shared.lock);
            shared.loadDone.wait(held,
                                 [&shared] { return shared.jobs.empty() && shared.loading == 0; });
        }
        takeFinishedLoads();
        bool pending = false;
        for (ImageTexture& image : imageTextures) {
            if (image.upload) continueUpload(image, true);
            pending = pending || image.loadingSince.has_value();
        }
        if (!pending) return;
    }
}

void reportFailedLoads(FailureReports reports) {
    failureReports = reports;
}

void releaseImageTextures() {
    {
        Worker& shared = worker();
        const std::lock_guard<std::mutex> held(shared.lock);
        shared.jobs.clear();
        shared.results.clear();
        ++shared.generation;
    }
    for (ImageTexture& image : imageTextures) {
        if (image.name != 0) glDeleteTextures(1, &image.name);
        if (image.upload && image.upload->name != 0) glDeleteTextures(1, &image.upload->name);
    }
    deleteSpare();
    imageTextures.clear();
    lastLoadedTexture = 0;
}
