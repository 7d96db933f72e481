/*
 * Feeds an input to readPpm through one in-memory file and returns a description of the first
 * broken promise, or an empty string. Standard error is diverted to a string around the call, and
 * the outcome is then judged by whether pixels came back. The file and the stderr swap are
 * process-wide, so calls must not overlap.
 */
#include "reader_harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "image/ppm.h"

namespace {

// One file in memory, rewritten for every input: no disk, and a path like any other.
const std::string& memoryFilePath(int* descriptor) {
    // Created on the first call and kept open, so later inputs reuse it; a failure stays as -1 for
    // the caller to check.
    static const int file = memfd_create("image.ppm", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    *descriptor = file;
    return path;
}

}  // namespace

bool isReaderMessage(const std::string& line, const std::string& path) {
    static const std::set<std::string> reasons = [] {
        std::set<std::string> all = {"Not a raw PPM file"};
        for (int error = 1; error < 200; ++error) all.insert(std::strerror(error));
        return all;
    }();
    const std::string prefix = path + ": ";
    return line.compare(0, prefix.size(), prefix) == 0 &&
           reasons.count(line.substr(prefix.size())) != 0;
}

std::string checkReaderOn(const std::uint8_t* data, std::size_t size) {
    int file = -1;
    const std::string& path = memoryFilePath(&file);
    // Emptying the file first keeps the tail of a longer earlier input from following a shorter
    // one.
    if (file < 0 || ftruncate(file, 0) != 0 ||
        pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) {
        return "could not write the memory file";
    }

    // The reader's messages go to a string instead of the terminal.
    char* captured = nullptr;
    std::size_t capturedSize = 0;
    std::FILE* capture = open_memstream(&captured, &capturedSize);
    std::FILE* terminal = stderr;
    stderr = capture;
    constexpr int UNTOUCHED = -7;
    int width = UNTOUCHED;
    int height = UNTOUCHED;
    bool whole = false;
    const PixelBuffer pixels = readPpm(path.c_str(), &width, &height, &whole);
    stderr = terminal;
    // Closing the stream flushes it and settles captured and capturedSize, so it comes before they
    // are read.
    std::fclose(capture);
    const std::string errors(captured, capturedSize);
    std::free(captured);

    if (pixels) {
        if (!errors.empty()) return "an image came with a message: " + errors;
        if (width < 1 || height < 1 || static_cast<long long>(width) * height > INT_MAX / 3) {
            return "an image of " + std::to_string(width) + " x " + std::to_string(height);
        }
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
        // The volatile store forces the first and last bytes to be read, so a sanitizer notices a
        // buffer too short for the size.
        volatile unsigned char ends = pixels[0] ^ pixels[bytes - 1];
        (void)ends;
        return {};
    }
    if (width != UNTOUCHED || height != UNTOUCHED) return "no image, but the size was written";
    // Exactly one newline means errors is not empty, so back() is valid.
    if (std::count(errors.begin(), errors.end(), '\n') != 1 || errors.back() != '\n' ||
        !isReaderMessage(errors.substr(0, errors.size() - 1), path)) {
        return "no image, and the message was: " + errors;
    }
    return {};
}
