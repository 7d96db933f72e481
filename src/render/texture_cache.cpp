// The cache of image textures: a texture for each image file, read again only when the file may
// have changed, the fallback to the image loaded last, and the retry of a texture GL could not
// build.

#include "render/texture_cache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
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

// One image file and the texture holding what was last read from it.
struct ImageTexture {
    std::string path;
    GLuint name = 0;  // made at the first successful read
    ReadRecord lastRead;
    int width = 0;  // the size of the image the texture holds
    int height = 0;
    // After a build GL could not make (out of memory): when to try again, unless the file
    // changes first.
    std::optional<Clock::time_point> retryBuildAt;
};

FailureReports failureReports = FailureReports::everyLoad;

// The cache's memory of its files, beside the scene state: which texture holds each file's image,
// and which of them was loaded last (the one a layer shows when its own file fails).
std::vector<ImageTexture> imageTextures;
GLuint lastLoadedTexture = 0;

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
}

// Builds the bound texture's mipmap chain from the pixels. When GL or GLU cannot (out of memory,
// most likely), says so in the reader's form and returns false.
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
// until level 1 and the levels below it fit, as GL's proxy texture tells.
void sizeGluScalesTo(int width, int height, int* scaledWidth, int* scaledHeight) {
    int w = nearestPowerOfTwo(width);
    int h = nearestPowerOfTwo(height);
    for (;;) {
        const int levelOneWidth = w > 1 ? w / 2 : w;
        const int levelOneHeight = h > 1 ? h / 2 : h;
        glTexImage2D(GL_PROXY_TEXTURE_2D, 1, 3, levelOneWidth, levelOneHeight, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, nullptr);
        GLint fits = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &fits);
        if (fits != 0 || (w == 1 && h == 1)) break;
        w = levelOneWidth;
        h = levelOneHeight;
    }
    *scaledWidth = w;
    *scaledHeight = h;
}

// Whether the address space has room for a mipmap build of a WIDTH x HEIGHT level 0: the chain
// as the driver keeps it (4 bytes a texel) and GLU's copy of each level (3 bytes), each a third
// more than level 0. Out of room, some drivers (zink in Mesa 25) crash inside the build instead
// of reporting GL_OUT_OF_MEMORY, so a block that large must be had, and given back, first.
bool roomForMipmaps(int width, int height) {
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Held in a volatile, the block cannot be optimised away with its free.
    void* volatile block = std::malloc(texels * (4 + 3) * 4 / 3);
    const bool room = block != nullptr;
    std::free(block);
    return room;
}

// Mesa keeps a texture whose first image is level 0 in storage for that level alone, and once the
// chain is complete copies every level into storage for the whole of it: twice the texture's
// memory at once, 2.7 GB for 16384 x 16384. A first image of a deeper level, with both sides
// above 1 so that level 0's size follows from it, gets storage for the whole chain at once, which
// the build then fills. The build writes that level too, so nothing of this stays.
void reserveWholeChain(int width, int height) {
    int level = 0;
    while ((width >> (level + 1)) >= 2 && (height >> (level + 1)) >= 2) ++level;
    if (level == 0) return;
    glTexImage2D(GL_TEXTURE_2D, level, 3, width >> level, height >> level, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
}

// Scales the image to the size gluBuild2DMipmaps would have chosen, as it would, so that its
// original can be let go before the build and never shares memory with the texture: within
// twice its pixels while it is scaled, and within the texture and its copy at the size GL holds
// while it is built. gluBuild2DMipmaps (GLU 9.0) itself gets level 0 wrong when it scales an
// image's width but not its height: the last row comes out black, which is all of an image 1 or
// 2 pixels high (3 x 1, 1000 x 2, 16385 x 1) and a row of any other. Such an image is scaled by
// GLU's gluScaleImage instead. An image already of its size goes to the build as it is.
// GLU_OUT_OF_MEMORY when the build or the scaled copy cannot be had.
GLint buildWithGlu(const char* path, int width, int height, PixelBuffer pixels) {
    int scaledWidth = 0;
    int scaledHeight = 0;
    sizeGluScalesTo(width, height, &scaledWidth, &scaledHeight);
    if (!roomForMipmaps(scaledWidth, scaledHeight)) return GLU_OUT_OF_MEMORY;
    if (scaledWidth < nearestPowerOfTwo(width) || scaledHeight < nearestPowerOfTwo(height)) {
        writeLine(StandardStream::error,
                  "%s: scaled down from %d x %d to %d x %d, the largest texture this OpenGL "
                  "holds\n",
                  path, width, height, scaledWidth, scaledHeight);
    }
    if (scaledWidth != width || scaledHeight != height) {
        PixelBuffer scaled(static_cast<unsigned char*>(std::malloc(
            static_cast<std::size_t>(scaledWidth) * static_cast<std::size_t>(scaledHeight) * 3)));
        if (!scaled) return GLU_OUT_OF_MEMORY;
        if (scaledHeight == height) {
            const GLint error = gluScaleImage(GL_RGB, width, height, GL_UNSIGNED_BYTE, pixels.get(),
                                              scaledWidth, height, GL_UNSIGNED_BYTE, scaled.get());
            if (error != 0) return error;
        } else {
            scaleRgbAsGluBuilds(width, height, pixels.get(), scaledWidth, scaledHeight,
                                scaled.get());
        }
        pixels = std::move(scaled);
    }
    // Only now, with the original let go: the driver may fill the chain's storage at once.
    reserveWholeChain(scaledWidth, scaledHeight);
    return gluBuild2DMipmaps(GL_TEXTURE_2D, 3, scaledWidth, scaledHeight, GL_RGB, GL_UNSIGNED_BYTE,
                             pixels.get());
}

bool buildMipmaps(const char* path, int width, int height, PixelBuffer pixels) {
    // Errors of earlier calls are not this build's.
    for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
    }
    const GLint gluError = buildWithGlu(path, width, height, std::move(pixels));
    const GLenum glError = glGetError();
    if (gluError == 0 && glError == GL_NO_ERROR) return true;
    const GLenum error = gluError != 0 ? static_cast<GLenum>(gluError) : glError;
    const bool outOfMemory = error == GL_OUT_OF_MEMORY || error == GLU_OUT_OF_MEMORY;
    writeLine(
        StandardStream::error, "%s: %s\n", path,
        outOfMemory ? std::strerror(ENOMEM) : reinterpret_cast<const char*>(gluErrorString(error)));
    return false;
}

// Reads the file into its texture. Returns false, leaving the texture alone, when every attempt
// fails.
bool readIntoTexture(ImageTexture& image, const FileStamp& before) {
    const ReadRecord previous = image.lastRead;
    const std::int64_t startedNs = fileClockNs();
    int width = 0;
    int height = 0;
    bool whole = false;
    PixelBuffer pixels;
    const int reads = failureReports == FailureReports::everyLoad ? READS_PER_FAILED_LOAD : 1;
    for (int attempt = 0; attempt < reads && !pixels; ++attempt) {
        pixels = readPpm(image.path.c_str(), &width, &height, &whole);
    }
    ReadOutcome outcome = ReadOutcome::failed;
    if (pixels) outcome = whole ? ReadOutcome::whole : ReadOutcome::partial;
    image.lastRead = recordRead(before, stampFile(image.path.c_str()), startedNs, outcome);
    if (!pixels) return false;
    // A short file read again unchanged gives the pixels its texture holds already; building
    // them again would cost every frame what a huge header over a few bytes costs once.
    if (unchangedSince(previous, before) && image.lastRead.steady) return true;
    // An image of another size gets a texture object of its own: built over the old one, its
    // chain would leave the old one's deeper levels in place, and with them, in Mesa, the memory of
    // the whole old chain.
    if (image.name != 0 && (width != image.width || height != image.height)) deleteTexture(image);
    if (image.name == 0) glGenTextures(1, &image.name);
    glBindTexture(GL_TEXTURE_2D, image.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (buildMipmaps(image.path.c_str(), width, height, std::move(pixels))) {
        image.width = width;
        image.height = height;
        image.retryBuildAt.reset();
        return true;
    }
    // What a failed build left in the texture is no picture: the layer shows the image loaded
    // last instead, and the file is read again later as if its read had failed.
    deleteTexture(image);
    image.lastRead.outcome = ReadOutcome::failed;
    image.retryBuildAt = Clock::now() + BUILD_RETRY_INTERVAL;
    return false;
}

// Whether the file's last read (or build) failed on the file as it is now: told once per change,
// that failure has been told.
bool failedAsItIsNow(const ImageTexture& image, const FileStamp& now) {
    const ReadRecord& last = image.lastRead;
    return last.startedNs != 0 && last.outcome == ReadOutcome::failed && last.stamp == now;
}

// readIntoTexture, saying why it failed as failureReports asks.
bool readIntoTextureTelling(ImageTexture& image, const FileStamp& before) {
    if (failureReports == FailureReports::everyLoad) return readIntoTexture(image, before);
    muteLines(failedAsItIsNow(image, before));
    const bool read = readIntoTexture(image, before);
    muteLines(false);
    return read;
}

// A failed build waits for its retry time unless the file has changed since.
bool waitingToRetryBuild(const ImageTexture& image, const FileStamp& now) {
    return image.retryBuildAt && now == image.lastRead.stamp && Clock::now() < *image.retryBuildAt;
}

// What a load found of a file.
enum class LoadOutcome {
    shown,                // its texture holds its image: read just now, or unchanged since
    failed,               // every read failed, or GL could not build the texture
    waitingToRetryBuild,  // its last build failed and it is not time to try again yet
};

LoadOutcome refresh(ImageTexture& image, const FileStamp& stamp) {
    if (waitingToRetryBuild(image, stamp)) return LoadOutcome::waitingToRetryBuild;
    if (!needsReading(image.lastRead, stamp) || readIntoTextureTelling(image, stamp)) {
        return LoadOutcome::shown;
    }
    return LoadOutcome::failed;
}

}  // namespace

GLuint textureToShow(const char* path) {
    ImageTexture& image = imageTextureFor(path);
    switch (refresh(image, stampFile(path))) {
        case LoadOutcome::shown:
            lastLoadedTexture = image.name;
            break;
        case LoadOutcome::failed:
        case LoadOutcome::waitingToRetryBuild:
            break;  // the image loaded last stands in
    }
    return lastLoadedTexture;
}

void reportFailedLoads(FailureReports reports) {
    failureReports = reports;
}

void releaseImageTextures() {
    for (const ImageTexture& image : imageTextures) {
        if (image.name != 0) glDeleteTextures(1, &image.name);
    }
    imageTextures.clear();
    lastLoadedTexture = 0;
}
