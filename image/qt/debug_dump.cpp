/*
 * Writes tiled images, plain images, dirty grids and text lines to numbered files for debugging.
 * Each dump first checks the switch and the folder, brings its input to a form that can be saved,
 * then takes a path from MakeDumpPath. Pictures go to the installed writers when all three are
 * set, otherwise through a QImage saved as BMP. Every dump shares one counter, which advances when
 * the path is made, so a write that fails afterwards still uses up its number. Only the writers
 * are guarded by a lock; the switch, folder and counter are plain state.
 */
#include "image/qt/debug_dump.h"

#include <QImage>
#include <QString>
#include <QVector>
#include <climits>
#include <mutex>

#include "base/geometry/rect.h"
#include "base/io/convert.h"
#include "base/io/file.h"
#include "base/io/folder.h"
#include "base/numeric/pixel_value.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/qt/qt_image.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/composite_low_depth.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kDumpDpi = 600;
constexpr uint32_t kCheckerLight = 0xffe0e0e0u;
constexpr uint32_t kCheckerDark = 0xffc0c0c0u;
constexpr int kCheckerPeriod = 8;

struct TDumpState {
    bool enabled = false;
    std::wstring folder;
    int counter = 0;
};

// Built on first use, so a setter called during static initialisation still finds a constructed
// state.
TDumpState& Dump() {
    static TDumpState state;
    return state;
}

// An empty folder counts as off, since the bare file name would otherwise land in the working
// directory.
bool DumpsOn() {
    return Dump().enabled && !Dump().folder.empty();
}

// Guards g_writers. Readers take a copy under it, so a writer runs without the lock held and a
// dump keeps one consistent set.
std::mutex g_writersLock;
TDumpBmpWriters g_writers;

// The installed writers when all three are there.
bool InstalledWriters(TDumpBmpWriters& out) {
    out = GetDumpBmpWriters();
    return out.save1 && out.save8 && out.save32;
}

// The null test comes before MakeDumpPath, so an image that could not be made uses no number.
bool SaveBmp(QImage& image, const std::string& name) {
    if (image.isNull()) return false;
    SetImageDpi(image, kDumpDpi);
    return image.save(ToQtPath(MakeDumpPath(name, 0)), "BMP");
}

bool SavePlain32(const CImage32& image, const std::string& name) {
    TDumpBmpWriters writers;
    if (InstalledWriters(writers)) return writers.save32(image, MakeDumpPath(name, 0), kDumpDpi);
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    if (out.isNull()) return false;
    CopyToQImage(image, out, kDumpDpi);
    return SaveBmp(out, name);
}

// Flattens a copy on the checkerboard and writes it.
bool SaveFlattened32(const CImage32& source, const std::string& name) {
    CImage32 flat(source);
    // A copy that did not come out at the source's size is refused before a number is taken.
    if (flat.width != source.width || flat.height != source.height) return false;
    FlattenOnChecker(flat, kCheckerLight, kCheckerDark, kCheckerPeriod);
    return SavePlain32(flat, name);
}

}  // namespace

void SetDumpBmpWriters(const TDumpBmpWriters& writers) {
    std::lock_guard<std::mutex> hold(g_writersLock);
    g_writers = writers;
}

TDumpBmpWriters GetDumpBmpWriters() {
    std::lock_guard<std::mutex> hold(g_writersLock);
    return g_writers;
}

void SetDumpEnabled(bool on) {
    Dump().enabled = on;
}
bool IsDumpEnabled() {
    return Dump().enabled;
}
// The folder is stored as given and MakeDumpPath adds no separator, so it must end with one:
// "/tmp/d" would give "/tmp/d0000.bmp".
void SetDumpFolder(const std::wstring& folder) {
    Dump().folder = folder;
}
const std::wstring& GetDumpFolder() {
    return Dump().folder;
}
int GetDumpCounter() {
    return Dump().counter;
}
void SetDumpCounter(int counter) {
    // A negative number would break the zero padding in MakeDumpPath.
    Dump().counter = counter < 0 ? 0 : counter;
}

// With the counter at 7, name "mask" and kind 0, the result is the folder plus "0007_mask.bmp",
// and the counter becomes 8. An unknown kind gives an empty path but still uses a number.
std::wstring MakeDumpPath(const std::string& name, int kind) {
    TDumpState& state = Dump();
    const int number = state.counter;
    // Wraps to 0, as adding 1 to INT_MAX would overflow.
    state.counter = number == INT_MAX ? 0 : number + 1;
    if (kind != 0 && kind != 1) return std::wstring();
    std::wstring file = ToWString(number);
    // Pads to four digits: 42 passes two of the tests and becomes 0042, while 12345 stays as it
    // is.
    if (number < 1000) file.insert(0, 1, L'0');
    if (number < 100) file.insert(0, 1, L'0');
    if (number < 10) file.insert(0, 1, L'0');
    if (!name.empty()) file += L"_" + Utf8ToWString(name);
    return state.folder + file + (kind == 0 ? L".bmp" : L".txt");
}

bool DumpTile1(const CImageTile<CImage1, 128>& tiled, const std::string& name) {
    if (!DumpsOn() || tiled.width <= 0 || tiled.height <= 0) return false;
    TDumpBmpWriters writers;
    if (InstalledWriters(writers)) return writers.save1(tiled, MakeDumpPath(name, 0), kDumpDpi);
    QImage out(tiled.width, tiled.height, QImage::Format_Mono);
    if (out.isNull()) return false;
    TiledToQImage1(tiled, out, kDumpDpi);
    return SaveBmp(out, name);
}

bool DumpTile8(const CImageTile<CImage8, 128>& tiled, const std::string& name) {
    if (!DumpsOn() || tiled.width <= 0 || tiled.height <= 0) return false;
    TDumpBmpWriters writers;
    if (InstalledWriters(writers)) return writers.save8(tiled, MakeDumpPath(name, 0), kDumpDpi);
    QImage out(tiled.width, tiled.height, QImage::Format_Indexed8);
    if (out.isNull()) return false;
    // Indexed pixels are looked up in this table, so entry i is grey i and a value of 128 shows as
    // 128, 128, 128.
    QVector<QRgb> greys(256);
    for (int i = 0; i < 256; ++i) greys[i] = qRgb(i, i, i);
    out.setColorTable(greys);
    TiledToQImage8(tiled, out, kDumpDpi);
    return SaveBmp(out, name);
}

bool DumpTile32(const CImageTile<CImage32, 128>& tiled, const std::string& name) {
    if (!DumpsOn()) return false;
    CImage32 plain;
    if (!CopyTiledToImage(tiled, plain)) return false;
    return SaveFlattened32(plain, name);
}

namespace {

// The coverage depths painted into a 32-bit copy through a plain copy context, then dumped.
template <class T, class Paint>
bool DumpPaintedAs32(const CImageTile<T, 128>& tiled, const std::string& name, Paint paint) {
    // DumpTile32 tests this again; testing here keeps a disabled dump from allocating and painting
    // the wide copy.
    if (!DumpsOn()) return false;
    CImageTile<CImage32, 128> wide;
    if (!wide.Resize(tiled.width, tiled.height)) return false;
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpReplace);
    paint(ctx, wide, tiled);
    return DumpTile32(wide, name);
}

}  // namespace

// The three lambdas read alike, but the type of t selects the Composite overload for each depth.
bool DumpTileAs32(const CImageTile<CImage1, 128>& tiled, const std::string& name) {
    return DumpPaintedAs32(tiled, name, [](auto& ctx, auto& wide, const auto& t) {
        Composite(ctx, wide, 0, 0, t, 0, 0, t.width, t.height);
    });
}

bool DumpTileAs32(const CImageTile<CImage8, 128>& tiled, const std::string& name) {
    return DumpPaintedAs32(tiled, name, [](auto& ctx, auto& wide, const auto& t) {
        Composite(ctx, wide, 0, 0, t, 0, 0, t.width, t.height);
    });
}

bool DumpTileAs32(const CImageTile<CImage16, 128>& tiled, const std::string& name) {
    return DumpPaintedAs32(tiled, name, [](auto& ctx, auto& wide, const auto& t) {
        Composite(ctx, wide, 0, 0, t, 0, 0, t.width, t.height);
    });
}

// This depth is converted pixel by pixel, without a paint context.
bool DumpTileAs32(const CImageTile<CImage64, 128>& tiled, const std::string& name) {
    if (!DumpsOn() || tiled.width <= 0 || tiled.height <= 0) return false;
    CImage32 plain;
    if (!plain.Resize(tiled.width, tiled.height)) return false;
    // Scratch for GetSpan, sized for whole tiles rather than the image width. Pixels are read
    // through the pointer it returns, not from this buffer directly.
    std::vector<uint64_t> row(static_cast<size_t>(tiled.columns) *
                              CImageTile<CImage64, 128>::kTileRowElems);
    for (int y = 0; y < tiled.height; ++y) {
        const uint64_t* src = tiled.GetSpan(row.data(), 0, y, tiled.width);
        uint32_t* dst = plain.RowPtr(y);
        if (!src || !dst) return false;
        for (int x = 0; x < tiled.width; ++x) dst[x] = Pixel64To32(src[x]);
    }
    return SaveFlattened32(plain, name);
}

bool DumpImage32(const CImage32& image, const std::string& name) {
    if (!DumpsOn() || image.width <= 0 || image.height <= 0) return false;
    return SaveFlattened32(image, name);
}

bool DumpDirtyGrid(const CDirtyTileGrid& grid, const std::string& name) {
    if (!DumpsOn() || grid.Width() <= 0 || grid.Height() <= 0) return false;
    CImage32 image;
    if (!image.Resize(grid.Width(), grid.Height())) return false;
    Fill(image, 0xff000000u);
    const int tile = grid.TileSize();
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Columns(); ++c) {
            const CDirtyTileGrid::Cell* cell = grid.GetCell(c, r);
            // The 2-pixel inset keeps neighbouring dirty cells apart: with 128-pixel tiles, column
            // 1 fills x 130 to 253, leaving a 4-pixel black line between it and column 0.
            if (cell && cell->dirty)
                FillRect(image, c * tile + 2, r * tile + 2, tile - 4, tile - 4, 0xffffffffu);
        }
    }
    // Every pixel is already opaque, so the checkerboard step is skipped.
    return SavePlain32(image, name);
}

bool DumpTextLines(const std::vector<std::string>& lines, const std::string& name) {
    if (!DumpsOn()) return false;
    CBinaryFile file;
    if (!file.OpenWrite(MakeDumpPath(name, 1))) return false;
    for (const std::string& line : lines) {
        // An empty line skips the zero-length write but still gets its newline.
        if (!line.empty()) file.Write(line.data(), static_cast<int64_t>(line.size()));
        file.Write("\n", 1);
    }
    const bool failed = file.WriteFailed();
    // Close stands first so that it runs even after a failed write.
    return file.Close() && !failed;
}

}  // namespace neet
