// Loading image files into 32-bit images: through Qt's readers for the common formats, and by
// extension for brush textures and tips. Paths are wide strings; any name works.
#pragma once

#include <string>

class QImage;

namespace neet {

class CImage32;

// The file through Qt's readers, format detected from its content. A file that cannot be read
// gives a transparent 1 x 1 image and still true (interface images must never stop start-up).
bool LoadImageFile(const std::wstring& path, CImage32& image);

// True when Qt read a non-null image; out is left alone otherwise.
bool ReadQImage(QImage& out, const std::wstring& path);

// "jpg", "jpeg", "jpe", "png", "bmp" and "gif" in any case, without the dot: the file-open
// command sends these to Qt's reader.
bool IsQtImageSuffix(const std::wstring& suffix);

// The loader of brush textures and tips. dpi is first set to 600; extension carries its dot and
// is compared case-sensitively:
//   ".bmp"            no reader: the current pixels are made opaque, false;
//   ".psd", ".tif", ".tiff"  no reader yet on this platform: false, image unchanged;
//   anything else     Qt's reader; true when it loaded the file (image resized and filled).
// bitDepth is set only by readers that know it.
bool LoadImageByExtension(CImage32& image, const std::wstring& path, const std::wstring& extension,
                          int& dpi, int& bitDepth);

}  // namespace neet
