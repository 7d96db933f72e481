// GLU 9.0's box filter for level 0 of gluBuild2DMipmaps (scale_internal_ubyte and
// halveImage_ubyte of its mipmap.c), for packed RGB bytes. The arithmetic, in single precision
// and in GLU's order, is GLU's, so that the result is its to the byte.
//
// Derived from GLU's mipmap.c, under its licence:
// SGI FREE SOFTWARE LICENSE B (Version 2.0, Sept. 18, 2008)
// Copyright (C) 1991-2000 Silicon Graphics, Inc. All Rights Reserved.
//
// Permission is hereby granted, free of charge, to any person obtaining a copy of this software
// and associated documentation files (the "Software"), to deal in the Software without
// restriction, including without limitation the rights to use, copy, modify, merge, publish,
// distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the
// Software is furnished to do so, subject to the following conditions:
//
// The above copyright notice including the dates of first publication and either this
// permission notice or a reference to http://oss.sgi.com/projects/FreeB/ shall be included in
// all copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING
// BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
// NONINFRINGEMENT. IN NO EVENT SHALL SILICON GRAPHICS, INC. BE LIABLE FOR ANY CLAIM, DAMAGES OR
// OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR
// IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
//
// Except as contained in this notice, the name of Silicon Graphics, Inc. shall not be used in
// advertising or otherwise to promote the sale, use or other dealings in this Software without
// prior written authorization from Silicon Graphics, Inc.

#include "render/glu_scaling.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int COMPONENTS = 3;

// Each output sample the rounded mean of its 2 x 2 input samples.
void halve(int width, int height, const unsigned char* in, unsigned char* out) {
    const std::size_t row = static_cast<std::size_t>(width) * COMPONENTS;
    for (int i = 0; i < height / 2; ++i) {
        const unsigned char* t = in + static_cast<std::size_t>(2 * i) * row;
        for (int j = 0; j < width / 2; ++j) {
            for (int k = 0; k < COMPONENTS; ++k) {
                *out++ = static_cast<unsigned char>(
                    (t[0] + t[COMPONENTS] + t[row] + t[row + COMPONENTS] + 2) / 4);
                ++t;
            }
            t += COMPONENTS;
        }
    }
}

// The sample at P. GLU's filter reads one column past a row's end, with a weight of 0; on the last
// row that is past the image, where this reads 0 instead.
unsigned char sampleAt(const unsigned char* p, const unsigned char* end) {
    return p < end ? *p : 0;
}

// The box of input samples under each output sample, its edges weighted by how much of them it
// covers, divided by its area.
void boxFilter(int widthin, int heightin, const unsigned char* datain, int widthout, int heightout,
               unsigned char* dataout) {
    const std::ptrdiff_t ysize = static_cast<std::ptrdiff_t>(widthin) * COMPONENTS;
    const unsigned char* const end = datain + ysize * heightin;
    const std::ptrdiff_t group = COMPONENTS;
    const float convy = static_cast<float>(heightin) / static_cast<float>(heightout);
    const float convx = static_cast<float>(widthin) / static_cast<float>(widthout);
    const int convyInt = static_cast<int>(std::floor(convy));
    const float convyFloat = convy - static_cast<float>(convyInt);
    const int convxInt = static_cast<int>(std::floor(convx));
    const float convxFloat = convx - static_cast<float>(convxInt);
    const float area = convx * convy;

    int lowyInt = 0;
    float lowyFloat = 0;
    int highyInt = convyInt;
    float highyFloat = convyFloat;
    for (int i = 0; i < heightout; ++i) {
        // Never beyond the last row.
        if (highyInt >= heightin) highyInt = heightin - 1;
        int lowxInt = 0;
        float lowxFloat = 0;
        int highxInt = convxInt;
        float highxFloat = convxFloat;
        for (int j = 0; j < widthout; ++j) {
            float totals[COMPONENTS] = {0, 0, 0};
            const std::ptrdiff_t xindex = lowxInt * group;
            // Adds the samples at P, each times WEIGHT.
            const auto add = [&totals, end](const unsigned char* p, float weight) {
                for (int k = 0; k < COMPONENTS; ++k) {
                    totals[k] += static_cast<float>(sampleAt(p + k, end)) * weight;
                }
            };
            if (highyInt > lowyInt && highxInt > lowxInt) {
                // The first row.
                float yPercent = 1 - lowyFloat;
                const unsigned char* temp = datain + xindex + lowyInt * ysize;
                add(temp, yPercent * (1 - lowxFloat));
                const unsigned char* left = temp;
                for (int l = lowxInt + 1; l < highxInt; ++l) {
                    temp += group;
                    add(temp, yPercent);
                }
                temp += group;
                const unsigned char* right = temp;
                add(temp, yPercent * highxFloat);
                // The last row.
                yPercent = highyFloat;
                temp = datain + xindex + highyInt * ysize;
                add(temp, yPercent * (1 - lowxFloat));
                for (int l = lowxInt + 1; l < highxInt; ++l) {
                    temp += group;
                    add(temp, yPercent);
                }
                temp += group;
                add(temp, yPercent * highxFloat);
                // The first and last columns.
                for (int m = lowyInt + 1; m < highyInt; ++m) {
                    left += ysize;
                    right += ysize;
                    for (int k = 0; k < COMPONENTS; ++k, ++left, ++right) {
                        totals[k] += static_cast<float>(sampleAt(left, end)) * (1 - lowxFloat) +
                                     static_cast<float>(sampleAt(right, end)) * highxFloat;
                    }
                }
            } else if (highyInt > lowyInt) {
                const float xPercent = highxFloat - lowxFloat;
                const unsigned char* temp = datain + xindex + lowyInt * ysize;
                add(temp, (1 - lowyFloat) * xPercent);
                for (int m = lowyInt + 1; m < highyInt; ++m) {
                    temp += ysize;
                    add(temp, xPercent);
                }
                temp += ysize;
                add(temp, xPercent * highyFloat);
            } else if (highxInt > lowxInt) {
                const float yPercent = highyFloat - lowyFloat;
                const unsigned char* temp = datain + xindex + lowyInt * ysize;
                add(temp, (1 - lowxFloat) * yPercent);
                for (int l = lowxInt + 1; l < highxInt; ++l) {
                    temp += group;
                    add(temp, yPercent);
                }
                temp += group;
                add(temp, yPercent * highxFloat);
            } else {
                add(datain + xindex + lowyInt * ysize,
                    (highyFloat - lowyFloat) * (highxFloat - lowxFloat));
            }
            // The samples wholly inside.
            const unsigned char* temp0 = datain + xindex + group + (lowyInt + 1) * ysize;
            for (int m = lowyInt + 1; m < highyInt; ++m) {
                const unsigned char* temp = temp0;
                for (int l = lowxInt + 1; l < highxInt; ++l) {
                    for (int k = 0; k < COMPONENTS; ++k) totals[k] += static_cast<float>(temp[k]);
                    temp += group;
                }
                temp0 += ysize;
            }
            unsigned char* out =
                dataout + (static_cast<std::size_t>(i) * static_cast<std::size_t>(widthout) +
                           static_cast<std::size_t>(j)) *
                              COMPONENTS;
            for (int k = 0; k < COMPONENTS; ++k) {
                out[k] = static_cast<unsigned char>(static_cast<int>(totals[k] / area));
            }
            lowxInt = highxInt;
            lowxFloat = highxFloat;
            highxInt += convxInt;
            highxFloat += convxFloat;
            if (highxFloat > 1) {
                highxFloat -= 1.0F;
                ++highxInt;
            }
        }
        lowyInt = highyInt;
        lowyFloat = highyFloat;
        highyInt += convyInt;
        highyFloat += convyFloat;
        if (highyFloat > 1) {
            highyFloat -= 1.0F;
            ++highyInt;
        }
    }
}

}  // namespace

void scaleRgbAsGluBuilds(int width, int height, const unsigned char* pixels, int outWidth,
                         int outHeight, unsigned char* out) {
    if (width == outWidth * 2 && height == outHeight * 2) {
        halve(width, height, pixels, out);
    } else {
        boxFilter(width, height, pixels, outWidth, outHeight, out);
    }
}
