// Scaling an RGB image to another size as GLU 9.0's gluBuild2DMipmaps scales level 0, byte for
// byte, so that an image can be scaled before its build and its original let go.

#ifndef GEOCENTRIC_GLU_SCALING_H
#define GEOCENTRIC_GLU_SCALING_H

// Scales WIDTH x HEIGHT RGB pixels, rows packed, into OUT_WIDTH x OUT_HEIGHT at OUT, with GLU's
// box filter (its halving when each side is exactly halved). Scaling only the width is where
// GLU's own filter blackens the last row; that case is not for this.
void scaleRgbAsGluBuilds(int width, int height, const unsigned char* pixels, int outWidth,
                         int outHeight, unsigned char* out);

#endif
