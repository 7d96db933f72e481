// The cache of image textures: a texture for each image file, read again only when the file may
// have changed, the fallback to the image loaded last, and the retry of a texture GL could not
// build.
//
// A changed file is read, decoded and made into GLU's mipmap chain on the loader's worker
// (image_loads.h), and the chain goes into a texture of its own a few milliseconds a frame; the
// layer shows what it showed until the new texture is complete. The frame thread writes the lines
// of each load as it takes the load in, in the order the loads finish.

#include "render/texture_cache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "file_stamp/file_stamp.h"
#include "messages/messages.h"
#include "render/image_loads.h"
#include "render/mip_chain.h"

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

FailureReports failureReports = FailureReports::everyLoad;

// A saver's lines about its images, each of which begins with a file's name in the working
// folder, name the program and the file's whole path.
void nameInFull(std::vector<KeptLine>* lines) {
    if (failureReports != FailureReports::oncePerChange || lines->empty()) return;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string named = "geocentric: " + (error ? std::string() : (folder / "").string());
    for (KeptLine& line : *lines) line.text.insert(0, named);
}

// A texture being filled from a chain, level by level and band by band.
struct Upload {
    GLuint name = 0;
    FileStamp stamp;  // of the file as the read that made the chain found it
    MipChain chain;
    std::uint64_t hash = 0;
    Facing facing;  // what the image's header says it faces
    bool allocated = false;
    std::size_t level = 0;
    int row = 0;
    std::optional<Clock::time_point> lastStep;  // when the frame before uploaded
};

// What the live Earth's texture is asked to show: the day image blended with the night image, as
// that file stands, for the Sun at a moment.
struct DayAndNightAsked {
    DayAndNight blend;
    FileStamp nightStamp;
    bool operator==(const DayAndNightAsked& other) const {
        return blend.nightPath == other.blend.nightPath && blend.moment == other.blend.moment &&
               nightStamp == other.nightStamp;
    }
    bool operator!=(const DayAndNightAsked& other) const { return !(*this == other); }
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
    Facing facing = DEFAULT_FACING;  // what the texture's image faces, as its header said
    // The live Earth's: what the last load started was blended for.
    std::optional<DayAndNightAsked> blendedFor;
};

// The cache's memory of its files, beside the scene state: which texture holds each file's image,
// and which of them was loaded last (the one a layer shows when its own file fails).
std::vector<ImageTexture> imageTextures;
GLuint lastLoadedTexture = 0;

// The texture last replaced, kept with its storage: the driver's allocation of a large texture
// costs a frame what the uploads of many frames do, and a file often comes back at its old size
// soon, as an editor's next save does. It is let go when none has for a while, sooner when it
// dwarfs every texture shown: a huge image tried once must not keep its memory all night.
struct SpareTexture {
    GLuint name = 0;
    int width = 0;
    int height = 0;
    Clock::time_point releaseAt;  // when it has waited long enough for an image of its size
};
SpareTexture spare;
constexpr auto SPARE_KEPT_FOR = std::chrono::seconds(20);
constexpr auto LARGE_SPARE_KEPT_FOR = std::chrono::seconds(5);
// A spare of more than this many times the texels of the largest texture shown is a large one.
constexpr double LARGE_SPARE_RATIO = 4.0;

void deleteSpare() {
    if (spare.name != 0) glDeleteTextures(1, &spare.name);
    spare = SpareTexture{};
}

// Keeps the texture as the spare, to wait as long as its size against the largest texture shown
// asks.
void keepAsSpare(GLuint name, int width, int height) {
    deleteSpare();
    double largestShown = 0.0;
    for (const ImageTexture& image : imageTextures) {
        if (image.name != 0) {
            largestShown = std::max(largestShown, static_cast<double>(image.textureWidth) *
                                                      static_cast<double>(image.textureHeight));
        }
    }
    const double texels = static_cast<double>(width) * static_cast<double>(height);
    const auto keptFor =
        texels > LARGE_SPARE_RATIO * largestShown ? LARGE_SPARE_KEPT_FOR : SPARE_KEPT_FOR;
    spare = {name, width, height, Clock::now() + keptFor};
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
            discardPixels(std::move(level.pixels));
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
    discardChain(std::move(upload.chain));
    image.upload.reset();
}

// Goes on with the file's pending upload; once it is complete, the texture replaces the one shown.
void continueUpload(ImageTexture& image, bool all) {
    if (!image.upload) return;
    Upload& upload = *image.upload;
    const GLenum error = uploadBands(upload, all);
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &upload.name);
        discardChain(std::move(upload.chain));
        image.upload.reset();
        std::vector<KeptLine> lines{
            {StandardStream::error, image.path + ": " +
                                        (error == GL_OUT_OF_MEMORY ? std::strerror(ENOMEM)
                                                                   : reinterpret_cast<const char*>(
                                                                         gluErrorString(error))) +
                                        "\n"}};
        nameInFull(&lines);
        writeKeptLines(lines);
        failBuild(image);
        return;
    }
    if (upload.level < upload.chain.size()) return;
    const GLuint replaced = image.name;
    const int replacedWidth = image.textureWidth;
    const int replacedHeight = image.textureHeight;
    if (replaced != 0 && lastLoadedTexture == replaced) lastLoadedTexture = upload.name;
    image.name = upload.name;
    image.textureWidth = upload.chain[0].width;
    image.textureHeight = upload.chain[0].height;
    image.hash = upload.hash;
    image.facing = upload.facing;
    image.retryBuildAt.reset();
    image.shown = true;
    image.upload.reset();
    // Weighed against what is shown now, the new texture among it.
    if (replaced != 0) keepAsSpare(replaced, replacedWidth, replacedHeight);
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
    nameInFull(&result.lines);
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
        case LoadKind::chain: {
            dropUpload(image);
            Upload& upload = image.upload.emplace();
            upload.stamp = result.record.stamp;
            upload.chain = std::move(result.chain);
            upload.hash = result.hash;
            upload.facing = result.facing;
            continueUpload(image, uploadAtOnce);
            break;
        }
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
    if (image.blendedFor) job.dayAndNight = image.blendedFor->blend;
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
        if (!wanted) discardChain(std::move(result.chain));
    }
}

// Brings the file's texture up to date as far as this frame goes; whether it shows its image.
// The live Earth's texture is read again, as if its file had changed, whenever it is asked for
// another moment or the night image changes, once it has taken in the blend before: at a
// time-lapse's pace a slow driver would otherwise see every upload dropped before it completes.
bool refresh(ImageTexture& image, const FileStamp& stamp, const DayAndNightAsked* asked = nullptr) {
    if (waitingToRetryBuild(image, stamp)) return false;
    const bool firstLoad = image.lastRead.startedNs == 0 && !image.loadingSince;
    const bool idle = !image.upload && !image.loadingSince;
    const bool newlyAsked = asked != nullptr && idle && image.blendedFor != *asked;
    const bool mustRead = needsReading(image.lastRead, stamp) || newlyAsked;
    // A file that changed again while its texture filled: the new load replaces the stale one. A
    // file read again only because its read came in the tick of its stamp brings the same.
    if (mustRead && image.upload && image.upload->stamp != stamp) dropUpload(image);
    if (newlyAsked) image.blendedFor = *asked;
    // A file that is not there costs its failed open here, as little as its stat did, and says so
    // in the frame that finds it gone.
    if (firstLoad || !stamp.found) {
        if (mustRead) {
            LoadResult result = loadImageFile(jobFor(image, stamp), levelOneFits());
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

GLuint dayAndNightToShow(const char* dayPath, const char* nightPath, std::int64_t moment) {
    takeFinishedLoads();
    if (spare.name != 0 && Clock::now() > spare.releaseAt) deleteSpare();
    ImageTexture& image = imageTextureFor(dayPath);
    const DayAndNightAsked asked{{nightPath, moment}, stampFile(nightPath)};
    if (refresh(image, stampFile(dayPath), &asked)) lastLoadedTexture = image.name;
    return lastLoadedTexture;
}

Facing facingShown(const char* path) {
    for (const ImageTexture& image : imageTextures) {
        if (image.path == path) return image.facing;
    }
    return DEFAULT_FACING;
}

GLuint textureToShow(const char* path) {
    takeFinishedLoads();
    if (spare.name != 0 && Clock::now() > spare.releaseAt) deleteSpare();
    ImageTexture& image = imageTextureFor(path);
    // The image loaded last stands in for one that failed.
    if (refresh(image, stampFile(path))) lastLoadedTexture = image.name;
    return lastLoadedTexture;
}

void finishPendingLoads() {
    for (;;) {
        waitForLoads();
        takeFinishedLoads();
        bool pending = false;
        for (ImageTexture& image : imageTextures) {
            if (image.upload) continueUpload(image, true);
            pending = pending || image.loadingSince.has_value();
        }
        if (!pending) return;
    }
}

GLuint textureToShowOnceLoaded(const char* path) {
    takeFinishedLoads();
    ImageTexture& image = imageTextureFor(path);
    bool shown = refresh(image, stampFile(path));
    if (image.loadingSince || image.upload) {
        finishPendingLoads();
        shown = image.shown;
    }
    if (shown) lastLoadedTexture = image.name;
    return lastLoadedTexture;
}

void reportFailedLoads(FailureReports reports) {
    failureReports = reports;
}

void releaseImageTextures() {
    dropAllLoads();
    for (ImageTexture& image : imageTextures) {
        if (image.name != 0) glDeleteTextures(1, &image.name);
        if (image.upload && image.upload->name != 0) glDeleteTextures(1, &image.upload->name);
    }
    deleteSpare();
    imageTextures.clear();
    lastLoadedTexture = 0;
}
