// The seam between the systems for decoding JPEG and PNG maps: Linux has libjpeg-turbo and libpng,
// Windows its own Imaging Component. map_decoder_linux.cpp serves Linux, map_decoder_windows.cpp
// Windows. Both are decoders that hostile files are fuzzed against every day.

#ifndef GEOCENTRIC_MAP_DECODER_H
#define GEOCENTRIC_MAP_DECODER_H

#include <cstdio>
#include <string>

#include "earth_map/earth_map.h"

enum class MapFormat { jpeg, png };

// Decodes the open file, from its start, into 8-bit RGB. The result says why not, as
// readEarthMap does.
MapRead decodeMap(std::FILE* file, MapFormat format, EarthMap* map, const Progress& progress);

// Room for width x height RGB pixels, from malloc, or none when the memory left cannot hold them.
unsigned char* allocatePixels(int width, int height);

// What each decoder answers: a failure and its detail; pixels that do not fit (the map's size
// for the message); or the map, which takes over `pixels` from allocatePixels.
MapRead mapFailure(MapReadResult result, std::string detail = "");
MapRead mapTooLarge(int width, int height);
MapRead mapOf(int width, int height, unsigned char* pixels, EarthMap* map);

#endif
