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

// The TIFF reader lives with the codecs, above this library, and installs itself here at
// start-up (InstallTiffTextureReader). It reads the file into the image as opaque 32-bit pixels
// and may set dpi and the bit depth; false, image unchanged, when it does not read the file.
using TTiffTextureReader = bool (*)(CImage32& image, const std::wstring& path, int& dpi,
                                    int& bitDepth);
// Process-wide; null uninstalls.
void SetTiffTextureReader(TTiffTextureReader reader);
TTiffTextureReader GetTiffTextureReader();

// The PSD reader also lives with the codecs and installs itself (InstallPsdTextureReader): the
// file's merged picture, its dpi when the file gives one; false, image unchanged, otherwise.
using TPsdTextureReader = bool (*)(CImage32& image, const std::wstring& path, int& dpi,
                                   int& bitDepth);
void SetPsdTextureReader(TPsdTextureReader reader);
TPsdTextureReader GetPsdTextureReader();

// The loader of brush textures and tips. dpi is first set to 600; extension carries its dot and
// is compared case-sensitively:
//   ".bmp"            no reader: the current pixels are made opaque, false;
//   ".psd"            the installed PSD reader's result (false while none is installed);
//   ".tif", ".tiff"   the installed TIFF reader's result (false while none is installed);
//   anything else     Qt's reader; true when it loaded the file (image resized and filled).
// bitDepth is set only by readers that know it.
bool LoadImageByExtension(CImage32& image, const std::wstring& path, const std::wstring& extension,
                          int& dpi, int& bitDepth);

}  // namespace neet
