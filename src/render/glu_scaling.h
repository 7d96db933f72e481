// Scaling an RGB image as GLU 9.0 does, byte for byte: to level 0 and to each level below it as
// gluBuild2DMipmaps does, and as gluScaleImage does, so that a mipmap chain can be built off the
// frame thread, without GL, and be GLU's.

#ifndef GEOCENTRIC_GLU_SCALING_H
#define GEOCENTRIC_GLU_SCALING_H

// Scales WIDTH x HEIGHT RGB pixels, rows packed, into OUT_WIDTH x OUT_HEIGHT at OUT, with GLU's
// box filter (its halving when each side is exactly halved). Scaling only the width is where
// GLU's own filter blackens the last row; that case is not for this.
void scaleRgbAsGluBuilds(int width, int height, const unsigned char* pixels, int outWidth,
                         int outHeight, unsigned char* out);

// Halves a WIDTH x HEIGHT level into the next, as gluBuild2DMipmaps does; a side of 1 stays 1.
void halveRgbAsGluBuilds(int width, int height, const unsigned char* pixels, unsigned char* out);

// Scales as gluScaleImage does, which gluBuild2DMipmaps' own filter does not match when the width
// alone is scaled. False when its 16-bit copies cannot be had.
bool scaleRgbAsGluScaleImage(int width, int height, const unsigned char* pixels, int outWidth,
                             int outHeight, unsigned char* out);

#endif
