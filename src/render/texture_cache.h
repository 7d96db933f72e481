// The cache of image textures behind loadTexture.

#ifndef GEOCENTRIC_TEXTURE_CACHE_H
#define GEOCENTRIC_TEXTURE_CACHE_H

#include <GL/gl.h>

#include <cstdint>

#include "globe/globe.h"

// A file that cannot be read is read this many times in one load, each read saying why it failed,
// unless failures are told once per change (reportFailedLoads).
inline constexpr int READS_PER_FAILED_LOAD = 4;

// How a file that cannot be read says so.
enum class FailureReports {
    // The window's: every load reads it READS_PER_FAILED_LOAD times, each read saying why.
    everyLoad,
    // A screen saver's, whose lines go to a session's log for as long as the screen is saved:
    // every load reads it once, and says why only when the file has changed since it last said
    // so (a missing file that appears and is broken says so again). The log is shared, so each
    // line names the program and the file by its whole path ("geocentric: /home/me/heavens/
    // urspace.ppm: Not a raw PPM file").
    oncePerChange,
};

// Chooses how failures are told from the next load on; everyLoad until then.
void reportFailedLoads(FailureReports reports);

// Brings the file's texture up to date and returns the texture to show for the file: its own
// when the file's image is in it, otherwise the one loaded last (0 when none has been yet).
// Each file has a texture of its own, with its full mipmap chain. A file is read and its texture
// rebuilt only when the file may have changed since its last complete read, and rebuilt only when
// the read brought another image; otherwise this costs a stat. A file whose texture GL could not
// build is read again two seconds later, or as soon as it changes; until then it is shown as a
// file that cannot be read, without a message. Lines about a load are written by the frame
// thread, here, in the order the loads finish. A file's first load, and the failed open of a file
// that is not there, are made in the frame itself; every other on the loader's worker, while the
// frames go on: the texture fills over the next frames, a few milliseconds of each, and the layer
// shows what it showed until it is complete.
GLuint textureToShow(const char* path);

// The live Earth's earth layer: as textureToShow for the day image's file, whose image is blended
// with the night image's (or, without one, its own light dimmed) for the Sun at MOMENT, in seconds
// since 1970 (UTC), as it is seen from the place the day image's header names. Asked for another
// moment, or when either file changes, it is read and blended again on the worker, and the layer
// shows the old texture until the new one is complete.
GLuint dayAndNightToShow(const char* dayPath, const char* nightPath, std::int64_t moment);

// The place that the image in the file's texture faces, as its header names it; the default face
// for an image whose header names none, or for a file not loaded yet.
Facing facingShown(const char* path);

// Waits for the loads on the worker and completes their textures, so that the next frame shows
// what the files held when they were last looked at.
void finishPendingLoads();

// textureToShow, and then, if that started a load or left a texture filling, finishPendingLoads:
// the frame shows what the file holds as it is drawn, through the program's own loads. For tests
// that compare frames with a loader that reads every file every frame.
GLuint textureToShowOnceLoaded(const char* path);

// Deletes the textures made here and forgets what was read, so that every file is read again on
// its next load, as in a fresh start.
void releaseImageTextures();

#endif
