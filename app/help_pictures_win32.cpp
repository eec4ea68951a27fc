// Decodes the guide's PNG pictures with the Windows Imaging Component and hands them to the help
// layout as bitmaps scaled to the size they show at.
#include "app/help_pictures_win32.h"

#include <windows.h>

#include <wincodec.h>

#include <map>
#include <utility>
#include <vector>

#include "app/help_pictures.h"
#include "app/main_window_win32.h"
#include "app/picture_scaling.h"

namespace {
// Null until StartImaging succeeds, and again after ReleaseGuidePictures.
IWICImagingFactory *Factory = nullptr;
// True when CoInitializeEx succeeded here, which must then be matched by CoUninitialize. It fails
// when the thread already runs COM in another mode; COM is usable then, but not ours to close.
bool ComStarted = false;

struct Decoded {
    IWICBitmap *bitmap = nullptr; // 32-bit BGRA, nullptr when the picture could not be decoded
    UINT width = 0;
    UINT height = 0;
};
// Owns the bitmaps until ReleaseGuidePictures. Pictures that could not be found or decoded are
// kept too, with a null bitmap, so they are not tried again on each request.
std::map<std::string, Decoded> Cache;

// Clears the pointer as well, so a second call does nothing, and a pointer that was never filled
// may be passed.
template <typename T> void Release(T *&object) {
    if (object)
        object->Release();
    object = nullptr;
}

bool StartImaging() {
    if (Factory)
        return true;
    HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComStarted = SUCCEEDED(started);
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void **>(&Factory)));
}

// The picture's PNG from the program's resources, decoded once into a bitmap of its own.
Decoded DecodeResource(int id) {
    Decoded out;
    HRSRC resource = FindResourceW(AppInstance, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!resource || !StartImaging())
        return out;
    // The bytes belong to the loaded module and are not freed here. The stream reads them in
    // place, without a copy of its own.
    BYTE *bytes = static_cast<BYTE *>(LockResource(LoadResource(AppInstance, resource)));
    DWORD size = SizeofResource(AppInstance, resource);
    IWICStream *stream = nullptr;
    IWICBitmapDecoder *decoder = nullptr;
    IWICBitmapFrameDecode *frame = nullptr;
    IWICFormatConverter *converter = nullptr;
    // Each step needs the one before it, and the chain stops at the first failure. The later
    // pointers are then still null, which Release accepts, and the caller gets a Decoded without a
    // bitmap.
    if (SUCCEEDED(Factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(bytes, size)) &&
        SUCCEEDED(Factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(Factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(Factory->CreateBitmapFromSource(converter, WICBitmapCacheOnLoad, &out.bitmap)))
        out.bitmap->GetSize(&out.width, &out.height);
    // The bitmap was made with WICBitmapCacheOnLoad, so it already holds its own pixels and the
    // objects it was read through can go.
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(stream);
    return out;
}

// Decodes on the first request and answers from the cache after that. The reference points into
// the map, where later insertions do not move it; clearing the cache ends it.
const Decoded &Picture(const std::string &target) {
    auto found = Cache.find(target);
    if (found != Cache.end())
        return found->second;
    int id = HelpPictureResource(target);
    return Cache[target] = id ? DecodeResource(id) : Decoded{};
}

// Leaves width and height untouched when there is no bitmap, and LayOutHelp then writes the line
// of text instead.
bool PictureSize(const std::string &target, int &width, int &height) {
    const Decoded &picture = Picture(target);
    if (!picture.bitmap)
        return false;
    width = static_cast<int>(picture.width);
    height = static_cast<int>(picture.height);
    return true;
}

// A packed bitmap (header, then the rows bottom up) in hexadecimal. Four bytes a pixel, in the
// order blue, green, red, unused, the one order every decoder and bitmap reader agree on.
std::string PictureHex(const std::string &target, int width, int height) {
    const Decoded &picture = Picture(target);
    if (!picture.bitmap || width <= 0 || height <= 0)
        return {};
    UINT stride = static_cast<UINT>(width) * 4;
    // The picture at its own size, shrunk here by area: the imaging component's scaler may pick
    // pixels whatever mode it is asked for (Wine's does), which breaks the screenshots' text.
    UINT fullStride = picture.width * 4;
    std::vector<BYTE> full(static_cast<size_t>(fullStride) * picture.height);
    if (FAILED(picture.bitmap->CopyPixels(nullptr, fullStride, static_cast<UINT>(full.size()),
                                          full.data())))
        return {};
    std::vector<BYTE> rows =
        static_cast<UINT>(width) == picture.width && static_cast<UINT>(height) == picture.height
            ? std::move(full)
            : ShrinkPicture(full, static_cast<int>(picture.width), static_cast<int>(picture.height),
                            width, height);
    if (rows.size() != static_cast<size_t>(stride) * static_cast<UINT>(height))
        return {};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rows.size());
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve((sizeof header + rows.size()) * 2 + rows.size() / 32);
    auto put = [&hex](const BYTE *bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            hex += Digits[bytes[i] >> 4];
            hex += Digits[bytes[i] & 15];
        }
    };
    put(reinterpret_cast<const BYTE *>(&header), sizeof header);
    for (int y = height - 1; y >= 0; --y) {
        put(rows.data() + static_cast<size_t>(y) * stride, stride);
        hex += '\n';
    }
    return hex;
}
} // namespace

// Decodes nothing yet: the pictures are read when LayOutHelp calls the two functions.
HelpPictures GuidePictures(int textWidth, int twipsPerPixel) {
    HelpPictures pictures;
    pictures.size = PictureSize;
    pictures.bitmapHex = PictureHex;
    pictures.textWidth = textWidth;
    pictures.twipsPerPixel = twipsPerPixel;
    return pictures;
}

// The bitmaps and the factory are COM objects, so they must be released before CoUninitialize.
// Everything ends as it began, and a later request starts the imaging component and decodes again.
void ReleaseGuidePictures() {
    for (auto &[target, picture] : Cache)
        Release(picture.bitmap);
    Cache.clear();
    Release(Factory);
    if (ComStarted)
        CoUninitialize();
    ComStarted = false;
}
