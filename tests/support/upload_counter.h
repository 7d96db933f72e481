#ifndef GEOCENTRIC_UPLOAD_COUNTER_H
#define GEOCENTRIC_UPLOAD_COUNTER_H

// How many texture images have been specified (glTexImage2D and glTexSubImage2D, from our code or
// from inside GLU) since the program started. Linking this file into a program puts a counting
// wrapper in front of both calls.
long textureImageCalls();

#endif
