#ifndef GEOCENTRIC_READER_HARNESS_H
#define GEOCENTRIC_READER_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as an image file and checks what any file, however broken, may do to the
// reader's caller: either an image of a sane size and no message, or no image, the size left
// alone and exactly one line in one of the reader's two forms on standard error. Every byte of
// an image is readable (the sanitizers see to the rest). Returns what went wrong, or nothing.
std::string checkReaderOn(const std::uint8_t* data, std::size_t size);

// Whether a line (without its newline) is one of the reader's two messages about `path`: the path,
// ": ", and either "Not a raw PPM file" or the system's text for an error number.
bool isReaderMessage(const std::string& line, const std::string& path);

#endif
