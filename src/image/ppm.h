// The PPM image reader.

#ifndef GEOCENTRIC_PPM_H
#define GEOCENTRIC_PPM_H

#include <memory>
#include <string>

// Header lines are read in pieces of at most LINE_BUFFER_SIZE - 1 characters; a longer line
// arrives as several pieces, each handled as a line of its own.
constexpr int LINE_BUFFER_SIZE = 70;

struct PixelBufferDeleter {
    void operator()(unsigned char* pixels) const noexcept;
};

// width × height × 3 bytes of 8-bit RGB, rows in file order with no gap bytes.
using PixelBuffer = std::unique_ptr<unsigned char[], PixelBufferDeleter>;

// Reads a raw PPM ("P6") file. On success returns the pixels and stores the image's size in
// *width and *height; on failure writes one line to standard error, leaves *width and *height
// alone and returns no buffer. Samples of any maximum value come back scaled to 0..255; a pixel
// section shorter than the header promises comes back zero-filled, without a message. When
// `whole` is given, it is set on success to whether every pixel byte the header promised was
// there, which tells a finished file from one a writer is still at. Only a regular file (after
// symlinks) is read: a FIFO, a device or a directory is refused as not a raw PPM, without waiting.
// When `comments` is given, it is set on success to the header's comment lines, each as far as
// its first piece goes and ended with a line end, in their order.
PixelBuffer readPpm(const char* path, int* width, int* height, bool* whole = nullptr,
                    std::string* comments = nullptr);

#endif
