// An equirectangular map of the Earth (longitude -180 to 180 left to right, latitude 90 to -90
// top to bottom) made into the earth image: the disc that the globe's sphere mapping shows, with
// the chosen place facing the viewer.

#ifndef GEOCENTRIC_EARTH_MAP_H
#define GEOCENTRIC_EARTH_MAP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "globe/globe.h"

// 8-bit RGB pixels, rows from the top, held by whatever made them (the decoder's buffer is kept
// as it is: a copy of a 21600 x 10800 map would take another 700 MB).
struct EarthMap {
    int width = 0;
    int height = 0;
    const unsigned char* pixels = nullptr;
    std::shared_ptr<const void> storage;
};

// A map of the pixels given, width x height x 3 bytes.
EarthMap mapOfPixels(int width, int height, std::vector<unsigned char> pixels);

inline constexpr int DEFAULT_DISC_SIZE = 1024;
inline constexpr int MIN_DISC_SIZE = 16;
inline constexpr int MAX_DISC_SIZE = 8192;

// Told the fraction done, 0 to 1, now and then during a long step.
using Progress = std::function<void(double)>;

enum class MapReadResult {
    ok,
    cannotOpen,  // errno says why
    notRegular,  // a folder, a device, a FIFO
    empty,
    notAnImage,   // not JPEG, PNG or raw PPM
    cutShort,     // ends before the image does
    broken,       // the decoder refused it; `detail` says why
    outOfMemory,  // its pixels do not fit in the memory left
    pastBounds,   // claims more than a map may cost; `detail` says what and the bound
};

// What a map may cost, checked before it is decoded: its pixels (four times NASA's largest map
// of one file, 21600 x 10800), and what the JPEG decoder may take besides them (a progressive
// file keeps its coefficients for the whole image).
inline constexpr long long MAX_MAP_PIXELS = 43200LL * 21600;
inline constexpr long long MAX_DECODER_BYTES = 2048LL << 20;

struct MapRead {
    MapReadResult result = MapReadResult::ok;
    int systemError = 0;  // for cannotOpen
    std::string detail;   // for broken: the decoder's reason; for pastBounds, what was past them
    int width = 0;        // for outOfMemory, when the header told
    int height = 0;
};

// Reads a JPEG, PNG or raw PPM (8 or 16 bits a sample) into `map`, 8 bits a sample (the high
// byte of 16), a JPEG turned upright as its Exif orientation says.
MapRead readEarthMap(const char* path, EarthMap* map, const Progress& progress = nullptr);

// The line that says why a read failed, without the file's name.
std::string describeMapRead(const MapRead& read);

// True when the map is not twice as wide as it is high (within a pixel), and so is stretched to
// the whole globe.
bool mapIsStretched(const EarthMap& map);

// The earth image, `size` x `size` RGB, in file order: the first row is drawn at the bottom of the
// screen, so north comes out at the top and east on the right. Each texel is the map averaged in
// linear light over the part of the globe it covers, so that the limb, where one texel covers
// many map pixels, does not shimmer. The same bytes for the same map on every machine, whatever
// its cores.
std::vector<unsigned char> makeEarthDisc(const EarthMap& map, Facing facing, int size,
                                         const Progress& progress = nullptr);

// Where on the globe a point of the earth image lies, for the texture coordinates (s, t) in 0 to
// 1 (t = 0 at the file's first row): the inverse of the sphere map for the eye at the initial
// zoom, so that the globe at the start shows the Earth as seen from there. A point past the limb
// that the start does not show continues it. False for a point outside the inscribed disc.
bool globePointOfTexel(double s, double t, Facing facing, double* longitude, double* latitude);

#endif
