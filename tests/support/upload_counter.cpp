// Counts texture uploads, GLU's included, by standing in front of libGL's glTexImage2D and
// glTexSubImage2D (the test program exports them). An unchanged file must cost no upload.

#include "upload_counter.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<long> calls{0};

template <typename Function>
Function nextDefinition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

long textureImageCalls() {
    return calls.load();
}

// These definitions in the executable come before libGL's, for GLU's calls as well as ours.
extern "C" {

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels) {
    using Call =
        void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const auto next = nextDefinition<Call>("glTexImage2D");
    if (target != GL_PROXY_TEXTURE_2D) ++calls;  // GLU asks a proxy whether a size fits
    next(target, level, internalFormat, width, height, border, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels) {
    using Call =
        void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    static const auto next = nextDefinition<Call>("glTexSubImage2D");
    ++calls;
    next(target, level, x, y, width, height, format, type, pixels);
}
}
