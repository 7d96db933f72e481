// stb_image's implementation, from Debian's header, for the Windows build: Debian builds it as a
// shared library for Linux alone. Only the formats geocentric-earth reads.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_PNM
#include <stb_image.h>
