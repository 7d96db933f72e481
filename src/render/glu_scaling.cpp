// GLU 9.0's filters for packed RGB bytes: the box filter for level 0 of gluBuild2DMipmaps and its
// halving for the levels below (scale_internal_ubyte, halveImage_ubyte and halve1Dimage_ubyte of
// its mipmap.c), and gluScaleImage's own box filter on 16-bit copies (fill_image, scale_internal
// and empty_image). The arithmetic, in GLU's precision and order, is GLU's, so that the result is
// its to the byte.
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
#include <memory>
#include <new>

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

// A level one pixel high or wide: each output sample the truncated mean of its 2 input samples.
void halveLine(int width, int height, const unsigned char* in, unsigned char* out) {
    const int samples = (width > height ? width : height) / 2;
    for (int j = 0; j < samples; ++j) {
        for (int k = 0; k < COMPONENTS; ++k) {
            *out++ = static_cast<unsigned char>((in[0] + in[COMPONENTS]) / 2);
            ++in;
        }
        in += COMPONENTS;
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

// The edges of the box about CENTRE: its sample's span of the input when shrinking (HALF each
// side), one input sample when enlarging.
void boxEdges(float centre, float half, bool shrinking, float* low, float* high) {
    if (shrinking) {
        *high = centre + half;
        *low = centre - half;
    } else {
        *high = static_cast<float>(centre + 0.5);
        *low = static_cast<float>(centre - 0.5);
    }
}

// How much of input sample WHOLE the box covers from AT to its edge HIGH.
float coverage(float at, int whole, float high) {
    return high < static_cast<float>(whole + 1) ? high - at : static_cast<float>(whole + 1) - at;
}

// gluScaleImage's filter, on samples widened to 16 bits: the box under each output sample, its
// edges weighted by how much of them it covers, the input wrapping round at its edges.
void boxFilterWide(int widthin, int heightin, const unsigned short* datain, int widthout,
                   int heightout, unsigned short* dataout) {
    const float convy = static_cast<float>(heightin) / static_cast<float>(heightout);
    const float convx = static_cast<float>(widthin) / static_cast<float>(widthout);
    const float halfconvx = convx / 2;
    const float halfconvy = convy / 2;
    for (int i = 0; i < heightout; ++i) {
        float lowy = 0;
        float highy = 0;
        boxEdges(static_cast<float>(convy * (i + 0.5)), halfconvy, heightin > heightout, &lowy,
                 &highy);
        for (int j = 0; j < widthout; ++j) {
            float lowx = 0;
            float highx = 0;
            boxEdges(static_cast<float>(convx * (j + 0.5)), halfconvx, widthin > widthout, &lowx,
                     &highx);
            float totals[COMPONENTS] = {0, 0, 0};
            float area = 0;
            float y = lowy;
            int yint = static_cast<int>(std::floor(y));
            while (y < highy) {
                const int yindex = (yint + heightin) % heightin;
                const float ypercent = coverage(y, yint, highy);
                float x = lowx;
                int xint = static_cast<int>(std::floor(x));
                while (x < highx) {
                    const int xindex = (xint + widthin) % widthin;
                    const float xpercent = coverage(x, xint, highx);
                    const float percent = xpercent * ypercent;
                    area += percent;
                    const std::size_t at =
                        (static_cast<std::size_t>(xindex) +
                         static_cast<std::size_t>(yindex) * static_cast<std::size_t>(widthin)) *
                        COMPONENTS;
                    for (int k = 0; k < COMPONENTS; ++k) {
                        totals[k] += static_cast<float>(datain[at + k]) * percent;
                    }
                    ++xint;
                    x = static_cast<float>(xint);
                }
                ++yint;
                y = static_cast<float>(yint);
            }
            unsigned short* out =
                dataout + (static_cast<std::size_t>(i) * static_cast<std::size_t>(widthout) +
                           static_cast<std::size_t>(j)) *
                              COMPONENTS;
            for (int k = 0; k < COMPONENTS; ++k) {
                out[k] = static_cast<unsigned short>((totals[k] + 0.5) / area);
            }
        }
    }
}

}  // namespace

void halveRgbAsGluBuilds(int width, int height, const unsigned char* pixels, unsigned char* out) {
    if (width == 1 || height == 1) {
        halveLine(width, height, pixels, out);
    } else {
        halve(width, height, pixels, out);
    }
}

bool scaleRgbAsGluScaleImage(int width, int height, const unsigned char* pixels, int outWidth,
                             int outHeight, unsigned char* out) {
    const std::size_t inSamples =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * COMPONENTS;
    const std::size_t outSamples =
        static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * COMPONENTS;
    std::unique_ptr<unsigned short[]> wideIn(new (std::nothrow) unsigned short[inSamples]);
    std::unique_ptr<unsigned short[]> wideOut(new (std::nothrow) unsigned short[outSamples]);
    if (!wideIn || !wideOut) return false;
    for (std::size_t at = 0; at < inSamples; ++at) {
        wideIn[at] = static_cast<unsigned short>(pixels[at] * 257);
    }
    boxFilterWide(width, height, wideIn.get(), outWidth, outHeight, wideOut.get());
    for (std::size_t at = 0; at < outSamples; ++at) {
        out[at] = static_cast<unsigned char>(wideOut[at] >> 8U);
    }
    return true;
}

void scaleRgbAsGluBuilds(int width, int height, const unsigned char* pixels, int outWidth,
                         int outHeight, unsigned char* out) {
    if (width == outWidth * 2 && height == outHeight * 2) {
        halve(width, height, pixels, out);
    } else {
        boxFilter(width, height, pixels, outWidth, outHeight, out);
    }
}
