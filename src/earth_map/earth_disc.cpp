// The earth image from a map: for every texel, the part of the globe that the sphere map shows
// there, averaged over the map in linear light. Where each texel stands on the globe is globe.h's.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "earth_map/earth_map.h"
#include "globe/globe.h"
#include "globe/srgb.h"
#include "scene_facts/scene_facts.h"

namespace {

// Longitude and latitude in radians of the texture point (s, t), its radius clamped to the disc.
void globePoint(const Axes& axes, double s, double t, double* longitude, double* latitude) {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    normalOfTexel(s, t, &x, &y, &z);
    double earth[3];
    for (int i = 0; i < 3; ++i) {
        const auto axis = static_cast<std::size_t>(i);
        earth[i] = x * axes.right[axis] + y * axes.up[axis] + z * axes.towardViewer[axis];
    }
    *longitude = std::atan2(earth[1], earth[0]);
    *latitude = std::asin(std::min(1.0, std::max(-1.0, earth[2])));
}

// The map in linear light, sampled bilinearly; longitudes wrap, latitudes stop at the poles. A
// map much finer than the disc can show is first averaged over boxes of whole pixels, into 16
// bits of linear light (a fifth of a step of the darkest code), keeping at least two of them a
// texel each way at the disc's centre: a texel then needs a few samples, not thousands, whatever
// the map's shape. (At the centre a texel spans 2 / size radians, and the map has width / 2 pi
// columns and height / pi rows a radian.)
class LinearMap {
  public:
    LinearMap(const EarthMap& map, int size) : map_(map), width_(map.width), height_(map.height) {
        const int across = std::max(1, static_cast<int>(map.width / (2 * PI * size)));
        const int down = std::max(1, static_cast<int>(map.height / (PI * size)));
        if (across > 1 || down > 1) reduce(across, down);
    }

    [[nodiscard]] int width() const { return width_; }

    // Pixel coordinates of a place, pixel centres at whole numbers plus one half.
    [[nodiscard]] double column(double longitude) const {
        return (longitude + PI) / (2 * PI) * width_;
    }
    [[nodiscard]] double row(double latitude) const { return (PI / 2 - latitude) / PI * height_; }

    void sample(double column, double row, double* rgb) const {
        const double x = column - 0.5;
        const double y = std::min(static_cast<double>(height_ - 1), std::max(0.0, row - 0.5));
        const double left = std::floor(x);
        const double top = std::floor(y);
        const double across = x - left;
        const double down = y - top;
        const int x0 = wrapColumn(static_cast<long>(left));
        const int x1 = wrapColumn(static_cast<long>(left) + 1);
        const int y0 = static_cast<int>(top);
        const int y1 = std::min(height_ - 1, y0 + 1);
        for (int channel = 0; channel < 3; ++channel) {
            const double upper = at(x0, y0, channel) * (1 - across) + at(x1, y0, channel) * across;
            const double lower = at(x0, y1, channel) * (1 - across) + at(x1, y1, channel) * across;
            rgb[channel] = upper * (1 - down) + lower * down;
        }
    }

  private:
    // Boxes of `across` x `down` pixels, those at the right and bottom edges as many as are left.
    void reduce(int across, int down) {
        const int width = (map_.width + across - 1) / across;
        const int height = (map_.height + down - 1) / down;
        // Where the memory left cannot hold it, the map itself is sampled, as slowly as ever.
        reduced_.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(width) *
                                                        static_cast<std::size_t>(height) * 3]);
        if (!reduced_) return;
        width_ = width;
        height_ = height;
        std::vector<double> sums(static_cast<std::size_t>(width_) * 3);
        std::vector<int> counts(static_cast<std::size_t>(width_));
        for (int y = 0; y < height_; ++y) {
            std::fill(sums.begin(), sums.end(), 0.0);
            std::fill(counts.begin(), counts.end(), 0);
            for (int row = y * down; row < std::min(map_.height, (y + 1) * down); ++row) {
                for (int column = 0; column < map_.width; ++column) {
                    const auto box = static_cast<std::size_t>(column / across);
                    for (int channel = 0; channel < 3; ++channel)
                        sums[box * 3 + static_cast<std::size_t>(channel)] +=
                            byteAt(column, row, channel);
                    ++counts[box];
                }
            }
            for (std::size_t box = 0; box < counts.size(); ++box) {
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    reduced_[(static_cast<std::size_t>(y) * counts.size() + box) * 3 + channel] =
                        static_cast<std::uint16_t>(
                            std::lround(sums[box * 3 + channel] / counts[box] * REDUCED_ONE));
                }
            }
        }
    }

    [[nodiscard]] int wrapColumn(long column) const {
        const long width = width_;
        return static_cast<int>(((column % width) + width) % width);
    }
    [[nodiscard]] static std::size_t indexOf(int x, int y, int width, int channel) {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
                   3 +
               static_cast<std::size_t>(channel);
    }
    [[nodiscard]] double byteAt(int x, int y, int channel) const {
        return toLinear_(map_.pixels[indexOf(x, y, map_.width, channel)]);
    }
    [[nodiscard]] double at(int x, int y, int channel) const {
        if (!reduced_) return byteAt(x, y, channel);
        return reduced_[indexOf(x, y, width_, channel)] * (1.0 / REDUCED_ONE);
    }

    const EarthMap& map_;
    LinearOfCode toLinear_;
    int width_;
    int height_;
    static constexpr double REDUCED_ONE = 65535.0;
    std::unique_ptr<std::uint16_t[]> reduced_;  // none: sampled from the map itself
};

// How many map pixels a texel's side spans at (s, t), along s and along t, from the places a
// texel's width away each way.
std::array<double, 2> footprint(const Axes& axes, const LinearMap& linear, double s, double t,
                                double texel, double width) {
    double longitude = 0.0;
    double latitude = 0.0;
    globePoint(axes, s, t, &longitude, &latitude);
    const double column = linear.column(longitude);
    const double row = linear.row(latitude);
    std::array<double, 2> spans{};
    const std::array<double, 2> steps[] = {{texel, 0.0}, {0.0, texel}};
    for (std::size_t side = 0; side < spans.size(); ++side) {
        double otherLongitude = 0.0;
        double otherLatitude = 0.0;
        globePoint(axes, s + steps[side][0], t + steps[side][1], &otherLongitude, &otherLatitude);
        double across = std::fabs(linear.column(otherLongitude) - column);
        across = std::min(across, width - across);  // across the date line
        const double down = std::fabs(linear.row(otherLatitude) - row);
        spans[side] = std::max(across, down);
    }
    return spans;
}

// Samples along each side of a texel's square: enough that they lie about a map pixel apart on
// that side, and at least two, which with bilinear sampling filter a texel that covers a pixel
// or less. Each side has its own, so that a texel that spans many pixels one way only (near the
// limb, or on a map of extreme shape) costs what that way needs.
constexpr int MAX_SAMPLES_A_SIDE = 48;
constexpr int RIM_SAMPLES_A_SIDE = 4;

// One texel of the disc, into `out`: the map averaged over a grid of samples across the texel.
void makeTexel(const Axes& axes, const LinearMap& linear, const SrgbEncoder& encode, int size,
               int column, int row, unsigned char* out) {
    const double texel = 1.0 / size;
    double s = (column + 0.5) * texel;
    double t = (row + 0.5) * texel;
    // Outside the inscribed disc the sphere map never reaches; the colour at its edge carries on
    // there, for the filtering at the edge. The start shows neither, so a few samples do for
    // them, where a texel spans much of the globe's far side.
    const double a = 2.0 * s - 1.0;
    const double b = 2.0 * t - 1.0;
    const double rho = std::sqrt(a * a + b * b);
    const double inside = 1.0 - texel;
    const bool rim = rho > inside;
    if (rim) {
        s = 0.5 + a / rho * inside / 2;
        t = 0.5 + b / rho * inside / 2;
    }
    const std::array<double, 2> spans = footprint(axes, linear, s, t, texel, linear.width());
    std::array<int, 2> samples{};
    for (std::size_t side = 0; side < samples.size(); ++side) {
        samples[side] = std::clamp(static_cast<int>(std::ceil(spans[side])) + 1, 2,
                                   rim ? RIM_SAMPLES_A_SIDE : MAX_SAMPLES_A_SIDE);
    }
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < samples[0]; ++i) {
        for (int j = 0; j < samples[1]; ++j) {
            const double sampleS = s + ((i + 0.5) / samples[0] - 0.5) * texel;
            const double sampleT = t + ((j + 0.5) / samples[1] - 0.5) * texel;
            double longitude = 0.0;
            double latitude = 0.0;
            globePoint(axes, sampleS, sampleT, &longitude, &latitude);
            double rgb[3];
            linear.sample(linear.column(longitude), linear.row(latitude), rgb);
            for (int channel = 0; channel < 3; ++channel) sum[channel] += rgb[channel];
        }
    }
    const double count = static_cast<double>(samples[0]) * samples[1];
    for (int channel = 0; channel < 3; ++channel) out[channel] = encode(sum[channel] / count);
}

}  // namespace

bool globePointOfTexel(double s, double t, Facing facing, double* longitude, double* latitude) {
    const double a = 2.0 * s - 1.0;
    const double b = 2.0 * t - 1.0;
    if (a * a + b * b > 1.0) return false;
    globePoint(axesFacing(facing), s, t, longitude, latitude);
    *longitude /= DEGREE;
    *latitude /= DEGREE;
    return true;
}

std::vector<unsigned char> makeEarthDisc(const EarthMap& map, Facing facing, int size,
                                         const Progress& progress) {
    const Axes axes = axesFacing(facing);
    const LinearMap linear(map, size);
    const SrgbEncoder encode;
    prepareNormalsOfTexels();
    std::vector<unsigned char> disc(static_cast<std::size_t>(size) *
                                    static_cast<std::size_t>(size) * 3);

    // Rows go to the workers one at a time; each texel depends on the map alone, so the bytes are
    // the same however many workers there are.
    std::atomic<int> nextRow{0};
    std::atomic<int> rowsDone{0};
    // `tells`: the calling thread, which alone tells the progress.
    auto work = [&](bool tells) {
        for (int row = nextRow++; row < size; row = nextRow++) {
            for (int column = 0; column < size; ++column) {
                makeTexel(axes, linear, encode, size, column, row,
                          &disc[(static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                                 static_cast<std::size_t>(column)) *
                                3]);
            }
            const int done = ++rowsDone;
            if (tells && progress) progress(static_cast<double>(done) / size);
        }
    };
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    // A thread the system cannot start (its stack past a limit of memory) leaves its rows to the
    // others; std::thread says so only by throwing.
    for (unsigned i = 1; i < cores; ++i) {
        try {
            workers.emplace_back(work, false);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(true);
    for (std::thread& worker : workers) worker.join();
    if (progress) progress(1.0);
    return disc;
}
