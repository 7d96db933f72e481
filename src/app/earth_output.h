// Where geocentric-earth writes the earth image: to standard output for "-"; into a character
// device or a FIFO as it is; or to a file, after any symlinks the one they name, which is replaced
// whole by a rename from beside it, keeping its mode, so that a running geocentric goes from the
// old image to the new in one frame and a crash leaves one or the other, never part of either.
// Nothing else at the name (a folder, a socket, a block device) is written over.

#ifndef GEOCENTRIC_EARTH_OUTPUT_H
#define GEOCENTRIC_EARTH_OUTPUT_H

#include <filesystem>
#include <string>
#include <vector>

struct EarthOutput {
    enum class Kind { standardOutput, device, file, refused };
    Kind kind = Kind::refused;
    std::filesystem::path path;  // after symlinks, for a device or a file
    std::string refusal;         // why not, for refused
};

// What `output` names, looked at before the long work, so that a refusal comes at once.
EarthOutput earthOutputOf(const std::string& output);

// Writes the header and the pixels there. Returns the program's status: 0, or 1 having said why
// on standard error, naming `output` as given; for a refused target, 1 with the refusal alone.
int writeEarthOutput(const EarthOutput& target, const std::string& output,
                     const std::string& header, const std::vector<unsigned char>& pixels);

#endif
