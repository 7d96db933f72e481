// JPEG and PNG through the Windows Imaging Component, the system's own decoders, from the file's
// bytes in memory, converted by it to 32-bit BGRA, the format its converter makes from every
// other (grey, palettes, 16 bits, 1 bit, CMYK), and from there to 8-bit RGB, alpha dropped.

#include <windows.h>
// After windows.h, which they need.
#include <wincodec.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "earth_map/map_decoder.h"

namespace {

// A COM pointer released when it goes.
template <typename Interface>
class Held {
  public:
    Held() = default;
    ~Held() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Interface** put() { return &pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }

  private:
    Interface* pointer_ = nullptr;
};

}  // namespace

MapRead decodeMap(std::FILE* file, MapFormat /*format*/, EarthMap* map, const Progress& progress) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return mapFailure(MapReadResult::broken);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    MapRead read;
    {
        Held<IWICImagingFactory> factory;
        Held<IWICStream> stream;
        Held<IWICBitmapDecoder> decoder;
        Held<IWICBitmapFrameDecode> frame;
        Held<IWICBitmapSource> bgra;
        UINT width = 0;
        UINT height = 0;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.put()))) ||
            FAILED(factory->CreateStream(stream.put())) ||
            FAILED(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())))) {
            read = mapFailure(MapReadResult::broken, "the system's image decoders are missing");
        } else if (FAILED(factory->CreateDecoderFromStream(
                       stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())) ||
                   FAILED(decoder->GetFrame(0, frame.put())) ||
                   FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(),
                                                 bgra.put())) ||
                   FAILED(bgra->GetSize(&width, &height)) || width == 0 || height == 0 ||
                   width > 0x7fffffff || height > 0x7fffffff) {
            read = mapFailure(MapReadResult::broken, "the system's decoder refused it");
        } else {
            unsigned char* pixels =
                allocatePixels(static_cast<int>(width), static_cast<int>(height));
            if (pixels == nullptr) {
                read = mapTooLarge(static_cast<int>(width), static_cast<int>(height));
            } else {
                // Band by band, which the progress can follow.
                // The bounds keep a row under 2^30 pixels, and a band within a gigabyte.
                const UINT bandStride = width * 4;
                const UINT band = std::clamp<UINT>(0x40000000U / bandStride, 1, 256);
                std::vector<unsigned char> bandPixels(static_cast<std::size_t>(bandStride) * band);
                HRESULT copied = S_OK;
                for (UINT top = 0; top < height && SUCCEEDED(copied); top += band) {
                    const UINT rows = top + band < height ? band : height - top;
                    const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                                       static_cast<INT>(rows)};
                    copied =
                        bgra->CopyPixels(&rect, bandStride, bandStride * rows, bandPixels.data());
                    const unsigned char* from = bandPixels.data();
                    unsigned char* to = pixels + static_cast<std::size_t>(top) * width * 3;
                    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * rows; ++i) {
                        to[i * 3] = from[i * 4 + 2];
                        to[i * 3 + 1] = from[i * 4 + 1];
                        to[i * 3 + 2] = from[i * 4];
                    }
                    if (progress) progress(static_cast<double>(top) / height);
                }
                if (FAILED(copied)) {
                    std::free(pixels);
                    read = mapFailure(MapReadResult::broken, "the system's decoder stopped in it");
                } else {
                    read = mapOf(static_cast<int>(width), static_cast<int>(height), pixels, map);
                }
            }
        }
    }
    if (comInitialised) CoUninitialize();
    return read;
}
