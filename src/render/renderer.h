// The scene renderer: set-up, the frame and the animation step.

#ifndef GEOCENTRIC_RENDERER_H
#define GEOCENTRIC_RENDERER_H

#include <GL/gl.h>

#include <cstdint>
#include <optional>

// One-time GL state and light 0; needs a current GL context.
void initScene();

// After initScene, for a screen saver: a layer with no image yet (an empty folder, images that
// are gone) is drawn black, as a saved screen should be, not white as the window's first frames
// are. GL's default texture and the earth's name made at set-up each hold one black texel.
void blackWhereNoImage();

// Loads one image file and leaves bound the texture that holds the image loaded last, which is
// this file's own when it could be read and otherwise the one loaded before it. Returns that
// texture, or 0 when no image has been loaded yet.
using TextureLoader = GLuint (*)(const char* path);

// The program's loader, through the texture cache (texture_cache.h): a file is read only when it
// may have changed, and one that cannot be read is read READS_PER_FAILED_LOAD times, so its
// message comes that many times a load.
GLuint loadTexture(const char* path);

// Draws the whole scene into the back buffer (earth, halo, backdrop, star box), leaving the angles
// alone. drawFrame loads the images with loadTexture.
void drawFrame();
void drawFrameWith(TextureLoader load);

// The live Earth, from the call on (after initScene): the earth shows day and night for the Sun at
// the settings' moment, blended on the loader's worker, and the Sun lights the halo from where it
// stands, seen from the face the earth image's header names. Without the call the scene is lit as
// ever, from a lamp at the viewer's shoulder.
struct SunSettings {
    std::optional<std::int64_t> moment;  // seconds since 1970 (UTC); the clock's when not given
    double timeLapse = 0.0;  // how many times as fast the Sun's time runs from the moment; 0: not
};
void showTheSun(const SunSettings& settings);

// Makes the backdrop cover a screen of that aspect (width over height) at the eye's distance:
// widened where the screen would show past its sides, with its picture's proportions kept. For a
// screen saver, whose screen may be as wide as 32:9; the window, whose projection is square, never
// asks, and its backdrop stays as it is.
void coverAspectWithBackdrop(double aspect);

// Adds one frame's worth of rotation to the angles, each kept within one turn (-360..360).
void advanceAnimation();

// The GLUT display callback: writes what the streams now take of the lines kept for them, draws a
// frame, hands it to the frame copier if there is one, advances the angles, swaps and asks for the
// next one: at once, or once the frame delay since this one's start has passed.
void displayFrame();

// The least time from one frame's start to the next, in microseconds; 0, as at start, for none.
// The angles still step by frame: each frame shows what it would have shown, only later.
void spaceFramesBy(long microseconds);

// What a screen saver does after each frame, with the frame drawn and current in the back buffer:
// a preview whose own window stays out of sight copies it into another program's window, and
// every saver looks once at each new size whether the GL drew it at all. The window has none.
using FrameCopier = void (*)();
void copyEachFrameWith(FrameCopier copier);

#endif
