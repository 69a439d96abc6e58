/*
 * Drives CBrushWorkBuffer through sizing, painting, clearing, freeing and failing allocations. Its
 * images fall into two groups: Prepare sizes the canvas images to the document, and
 * ResizeStrokeImages sizes the stroke images on their own. The ForEach helpers visit a group by
 * name, and a test usually paints one pixel into each image, makes a call, then checks which
 * images still hold tiles. The last two tests also read back the debug log that Prepare writes
 * while it works.
 */
#include "engine/document/work_buffer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "base/system/startup_log.h"

namespace work_buffer_test {

using neet::CBrushWorkBuffer;

// Writes 1 in the image's own pixel type, a value that is not zero at any depth, down to one bit.
// The write makes the tile that holds the pixel; a position outside the image does nothing.
template <class Tiled>
void Paint(Tiled& image, int x, int y) {
    image.SetPixel(x, y, typename Tiled::Pixel(1));
}

// Asks whether tiles exist, not what the pixels hold, so it shows whether a clearing call gave the
// memory back.
template <class Tiled>
bool Painted(const Tiled& image) {
    return image.CountAllocatedTiles() > 0;
}

// The canvas images, named as the tests report them.
template <class Fn>
void ForEachCanvasImage(CBrushWorkBuffer& b, Fn fn) {
    // The images have different types, so fn must be a generic callable. The names matter beyond
    // messages: tests pick out images by the prefixes "edge", "liquify" and "stroke", so a renamed
    // or new image must start with the prefix of its clearing group and with none of the three if
    // it belongs to the others.
    fn("density", b.density);
    fn("colour", b.colour);
    fn("edge1", b.edge1);
    fn("edge2", b.edge2);
    fn("liquify0", b.liquify[0]);
    fn("liquify1", b.liquify[1]);
    for (int s = 0; s < 3; ++s) {
        fn("setDensity", b.setDensity[s]);
        fn("setColour", b.setColour[s]);
    }
    fn("blur", b.blur);
    fn("merge1", b.merge1);
    fn("merge8", b.merge8);
    fn("merge16", b.merge16);
    fn("merge32", b.merge32);
    fn("merge64", b.merge64);
}

// Kept apart from the canvas images because Prepare does not size these.
template <class Fn>
void ForEachStrokeImage(CBrushWorkBuffer& b, Fn fn) {
    fn("stroke64", b.stroke64);
    fn("stroke32", b.stroke32);
    fn("stroke8", b.stroke8);
}

template <class Fn>
void ForEachImage(CBrushWorkBuffer& b, Fn fn) {
    ForEachCanvasImage(b, fn);
    ForEachStrokeImage(b, fn);
}

void PaintEverything(CBrushWorkBuffer& b) {
    // Pixel (1, 1) lies in the first tile, so an image has to be at least 2 x 2 for this to leave
    // a mark.
    ForEachImage(b, [](const char*, auto& image) { Paint(image, 1, 1); });
}

TEST(BrushWorkBuffer, StartsEmptyAndCostsNothing) {
    CBrushWorkBuffer b;
    ForEachImage(b, [](const char* name, auto& image) {
        EXPECT_EQ(image.width, 0) << name;
        EXPECT_EQ(image.height, 0) << name;
    });
    EXPECT_EQ(b.GetMemorySize(), 0u);
}

TEST(BrushWorkBuffer, PrepareSizesCanvasImagesOnTheDocumentTileGrid) {
    CBrushWorkBuffer b;
    // Neither side is a multiple of the tile side of 128: 300 needs three columns, the last one
    // partly used, and 129 needs a second row for a single line of pixels. Rounding down would
    // give 2 and 1.
    ASSERT_TRUE(b.Prepare(300, 129));
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, 129);
    ForEachCanvasImage(b, [](const char* name, auto& image) {
        EXPECT_EQ(image.width, 300) << name;
        EXPECT_EQ(image.height, 129) << name;
        // Tile (c, r) covers document pixels from 128 c, 128 r: the grid of every layer.
        EXPECT_EQ(image.columns, 3) << name;
        EXPECT_EQ(image.rows, 2) << name;
    });
    // Prepare leaves the stroke images without a size; they wait for their own call.
    ForEachStrokeImage(b, [](const char* name, auto& image) { EXPECT_EQ(image.width, 0) << name; });
    // Canvas-sized images cost nothing until painted.
    EXPECT_EQ(b.GetMemorySize(), 0u);

    ASSERT_TRUE(b.ResizeStrokeImages(50, 60));
    ForEachStrokeImage(b, [](const char* name, auto& image) {
        EXPECT_EQ(image.width, 50) << name;
        EXPECT_EQ(image.height, 60) << name;
    });
    // Sizing the stroke images must not resize the canvas images.
    EXPECT_EQ(b.density.width, 300);
}

TEST(BrushWorkBuffer, MemorySizeCountsTileBytesByDepth) {
    CBrushWorkBuffer b;
    ASSERT_TRUE(b.Prepare(512, 512));
    ASSERT_TRUE(b.ResizeStrokeImages(512, 512));
    size_t expected = 0;
    // Adds one tile to the running total and compares the whole sum, so an image that
    // GetMemorySize forgets shows at its own step. Each image may be used once, since a second
    // pixel in the same tile costs nothing.
    auto check = [&](const char* name, auto& image, size_t tileBytes) {
        Paint(image, 3, 3);
        expected += tileBytes;
        EXPECT_EQ(b.GetMemorySize(), expected) << name;
    };
    // A tile has 128 x 128 = 16384 pixels. One bit each makes 2048 bytes, one byte 16384, two
    // bytes 32768, four bytes 65536 and eight bytes 131072. After the first three calls the total
    // is 2048 + 16384 + 32768 = 51200.
    check("merge1", b.merge1, 2048);
    check("density", b.density, 16384);
    check("setDensity0", b.setDensity[0], 32768);
    check("colour", b.colour, 65536);
    check("blur", b.blur, 131072);
    check("stroke8", b.stroke8, 16384);
    check("liquify1", b.liquify[1], 131072);

    // A dab on the density image over the corner of four tiles: four tiles' worth.
    CBrushWorkBuffer d;
    ASSERT_TRUE(d.Prepare(512, 512));
    // Columns 126 and 127 fall in tile 0 and 128 and 129 in tile 1, and the same holds for the
    // rows. Sixteen pixels thus cost 65536 bytes.
    for (int y = 126; y < 130; ++y)
        for (int x = 126; x < 130; ++x) d.density.SetPixel(x, y, 200);
    EXPECT_EQ(d.GetMemorySize(), 4u * 16384u);
}

TEST(BrushWorkBuffer, PrepareWithTheSameSizeKeepsOnlyTheLiquifyImages) {
    CBrushWorkBuffer b;
    ASSERT_TRUE(b.Prepare(200, 200));
    PaintEverything(b);
    ASSERT_TRUE(b.Prepare(200, 200));
    ForEachCanvasImage(b, [](const char* name, auto& image) {
        // rfind with position 0 can only match at the start, so this is a prefix test.
        const bool liquify = std::string(name).rfind("liquify", 0) == 0;
        EXPECT_EQ(Painted(image), liquify) << name;
    });
    // The pixel value is kept as well, not just the tile.
    EXPECT_EQ(b.liquify[0].GetPixel(1, 1), 1u);

    // Another size clears the pair too.
    ASSERT_TRUE(b.Prepare(201, 200));
    // 200 and 201 both need two tile columns, so it is the size in pixels that decides whether the
    // liquify images are kept, not the shape of the tile grid.
    EXPECT_FALSE(Painted(b.liquify[0]));
    EXPECT_EQ(b.liquify[1].width, 201);
}

// Which images each clearing call empties: c = canvas images other than edges and liquify,
// e = edges, l = liquify, s = stroke images.
TEST(BrushWorkBuffer, ClearingCallsEmptyTheirImagesOnly) {
    struct TCase {
        const char* call;
        std::function<void(CBrushWorkBuffer&)> run;
        // True where the call must empty that group, false where the group must keep its tiles.
        bool others, edges, liquify, stroke;
    };
    // The first argument of Clear decides about the edge images and the second about the liquify
    // pair. The other canvas images go with every form of Clear, and the stroke images with none.
    // ResetAux8 touches the edge images alone.
    const std::vector<TCase> cases = {
        {"Clear(false)", [](CBrushWorkBuffer& b) { b.Clear(false); }, true, false, false, false},
        {"Clear(true)", [](CBrushWorkBuffer& b) { b.Clear(true); }, true, true, false, false},
        {"Clear(true, true)", [](CBrushWorkBuffer& b) { b.Clear(true, true); }, true, true, true,
         false},
        {"Clear(false, true)", [](CBrushWorkBuffer& b) { b.Clear(false, true); }, true, false, true,
         false},
        {"ResetAux8", [](CBrushWorkBuffer& b) { b.ResetAux8(); }, false, true, false, false},
        {"ClearStrokeImages", [](CBrushWorkBuffer& b) { b.ClearStrokeImages(); }, false, false,
         false, true},
    };
    for (const TCase& c : cases) {
        // A fresh buffer for each case, so that no call profits from what an earlier one cleared.
        CBrushWorkBuffer b;
        ASSERT_TRUE(b.Prepare(300, 300));
        ASSERT_TRUE(b.ResizeStrokeImages(100, 100));
        PaintEverything(b);
        c.run(b);
        ForEachImage(b, [&](const char* name, auto& image) {
            const std::string n(name);
            // Starts from the answer for the ordinary canvas images, then a matching prefix
            // replaces it. At most one prefix can match a name.
            bool cleared = c.others;
            if (n.rfind("edge", 0) == 0) cleared = c.edges;
            if (n.rfind("liquify", 0) == 0) cleared = c.liquify;
            if (n.rfind("stroke", 0) == 0) cleared = c.stroke;
            EXPECT_EQ(Painted(image), !cleared) << c.call << " " << name;
            // Clearing frees tiles and keeps the size.
            EXPECT_GT(image.width, 0) << c.call << " " << name;
            if (cleared) {
                // Reading where no tile exists gives 0, whereas the painted value was 1.
                EXPECT_EQ(image.GetPixel(1, 1), 0u) << c.call << " " << name;
            }
        });
    }
}

TEST(BrushWorkBuffer, ClearingEverythingReturnsTheMemory) {
    CBrushWorkBuffer b;
    ASSERT_TRUE(b.Prepare(300, 300));
    ASSERT_TRUE(b.ResizeStrokeImages(300, 300));
    PaintEverything(b);
    EXPECT_GT(b.GetMemorySize(), 0u);
    // Both calls are needed: Clear leaves the stroke images alone even with both arguments true.
    b.Clear(true, true);
    b.ClearStrokeImages();
    EXPECT_EQ(b.GetMemorySize(), 0u);
}

TEST(BrushWorkBuffer, FreeReturnsEveryImageToNothing) {
    CBrushWorkBuffer b;
    ASSERT_TRUE(b.Prepare(300, 300));
    ASSERT_TRUE(b.ResizeStrokeImages(300, 300));
    PaintEverything(b);
    b.Free();
    EXPECT_EQ(b.GetMemorySize(), 0u);
    EXPECT_EQ(b.width, 0);
    ForEachImage(b, [](const char* name, auto& image) {
        EXPECT_EQ(image.width, 0) << name;
        // Free goes further than clearing, which keeps the sizes: the row buffers and the
        // dimensions go too, so Prepare has to run again before anything can be painted.
        EXPECT_EQ(image.CountRowBuffers(), 0) << name;
    });
    // Usable again afterwards.
    ASSERT_TRUE(b.Prepare(10, 10));
    Paint(b.density, 2, 2);
    EXPECT_EQ(b.density.GetPixel(2, 2), 1u);
}

TEST(BrushWorkBuffer, WorkImagesComeInTheEnginesOrder) {
    CBrushWorkBuffer b;
    // No Prepare is needed, because the pointers lead to the buffer's own members, which exist
    // before they have a size. They are valid only as long as the buffer is.
    const neet::TBrushWorkImages w = b.GetWorkImages();
    // Compared by address and position with the list below, so both lists must be edited in step.
    // Liquify has one entry, the first image of the pair, which is why there are 20 entries for 21
    // images.
    const std::vector<const void*> order = {
        w.density,       w.colour,       w.edge1,        w.edge2,         w.stroke64,
        w.stroke32,      w.stroke8,      w.liquify,      w.setDensity[0], w.setDensity[1],
        w.setDensity[2], w.setColour[0], w.setColour[1], w.setColour[2],  w.blur,
        w.merge1,        w.merge8,       w.merge16,      w.merge32,       w.merge64};
    const std::vector<const void*> images = {
        &b.density,       &b.colour,       &b.edge1,        &b.edge2,         &b.stroke64,
        &b.stroke32,      &b.stroke8,      &b.liquify[0],   &b.setDensity[0], &b.setDensity[1],
        &b.setDensity[2], &b.setColour[0], &b.setColour[1], &b.setColour[2],  &b.blur,
        &b.merge1,        &b.merge8,       &b.merge16,      &b.merge32,       &b.merge64};
    EXPECT_EQ(order, images);
}

TEST(BrushWorkBuffer, BadSizesAreRefusedAndChangeNothing) {
    // Each side is bad on its own in some row, so checking only one of them, or only their
    // product, would let a size through.
    const struct {
        int w, h;
    } bad[] = {{-1, 10},    {10, -1},         {INT_MIN, INT_MIN}, {32761, 10},
               {10, 32761}, {100000, 100000}, {INT_MAX, INT_MAX}};
    for (const auto& s : bad) {
        CBrushWorkBuffer b;
        ASSERT_TRUE(b.Prepare(200, 100));
        PaintEverything(b);
        // A successful Prepare of another size would empty the images. The same byte count after
        // the refusal shows that the size was checked before anything was freed.
        const size_t memory = b.GetMemorySize();
        EXPECT_FALSE(b.Prepare(s.w, s.h)) << s.w << " x " << s.h;
        EXPECT_EQ(b.width, 200);
        EXPECT_EQ(b.height, 100);
        EXPECT_EQ(b.GetMemorySize(), memory) << s.w << " x " << s.h;
        ForEachCanvasImage(b, [&](const char* name, auto& image) {
            EXPECT_EQ(image.width, 200) << name;
            EXPECT_EQ(image.GetPixel(1, 1), 1u) << name;
        });
    }
    // Stroke images: the layer may be larger than the document, up to the tiled image's bound.
    const int maxSide = neet::CImageTile64::kMaxSide;
    // One past the bound is tried with the other side at 1, so a long thin image is refused
    // although its area is small.
    const struct {
        int w, h;
    } badStroke[] = {{-1, 1}, {1, -1}, {maxSide + 1, 1}, {1, maxSide + 1}, {INT_MAX, INT_MAX}};
    for (const auto& s : badStroke) {
        CBrushWorkBuffer b;
        // Works without a Prepare before it; the stroke images do not depend on the canvas size.
        ASSERT_TRUE(b.ResizeStrokeImages(64, 64));
        Paint(b.stroke32, 5, 5);
        EXPECT_FALSE(b.ResizeStrokeImages(s.w, s.h)) << s.w << " x " << s.h;
        EXPECT_EQ(b.stroke32.width, 64);
        EXPECT_EQ(b.stroke32.GetPixel(5, 5), 1u);
    }
}

TEST(BrushWorkBuffer, LargestDocumentIsTakenLazilyAndZeroIsEmpty) {
    CBrushWorkBuffer b;
    // Exactly on the bound: accepted, and only the tile tables are made.
    ASSERT_TRUE(b.Prepare(CBrushWorkBuffer::kMaxSide, CBrushWorkBuffer::kMaxSide));
    EXPECT_EQ(b.GetMemorySize(), 0u);
    // The last column is only partly covered by the image, yet it counts as a full one.
    EXPECT_EQ(b.merge64.columns, 256);
    // The last valid pixel, in the far corner tile. It costs one whole tile, 128 x 128 x 8 =
    // 131072 bytes, and no tile before it is made.
    Paint(b.merge64, CBrushWorkBuffer::kMaxSide - 1, CBrushWorkBuffer::kMaxSide - 1);
    EXPECT_EQ(b.GetMemorySize(), 131072u);

    // Zero is a valid size, unlike a negative one: the call succeeds and also frees the tile
    // painted above.
    ASSERT_TRUE(b.Prepare(0, 0));
    ForEachCanvasImage(b, [](const char* name, auto& image) {
        EXPECT_EQ(image.width, 0) << name;
        Paint(image, 0, 0);  // outside: nothing happens
    });
    EXPECT_EQ(b.GetMemorySize(), 0u);
}

// Reads a log as bare step names: the leading spaces go, and so does everything from the first "
// [" on, which can differ between runs. A line starting "  End: Dens [" comes back as "End: Dens".
// A file that cannot be opened gives an empty list, so callers that rely on the content should
// check for that.
std::vector<std::string> LogLines(const QString& path) {
    QFile f(path);
    std::vector<std::string> lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    std::istringstream in(f.readAll().toStdString());
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(' ');
        line = start == std::string::npos ? "" : line.substr(start);
        const size_t ms = line.find(" [");
        if (ms != std::string::npos) line.resize(ms);
        lines.push_back(line);
    }
    return lines;
}

// Matches a whole trimmed line, never a part of one.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(BrushWorkBuffer, PrepareLogsItsGroupsAsSteps) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/log.txt";
    ASSERT_TRUE(neet::OpenDebugLog(path.toStdWString()));
    CBrushWorkBuffer b;
    ASSERT_TRUE(b.Prepare(64, 64));
    // Closed before reading; closing also writes one more line, which is dropped below.
    neet::CloseDebugLog();
    std::vector<std::string> lines = LogLines(path);
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the closing line
    std::vector<std::string> expected = {"Begin: Dens", "End: Dens", "Begin: Edge", "End: Edge",
                                         "Begin: DensU"};
    // Each set is a step inside the outer DensU step, with its own Dens16 step nested in it, so
    // the order for set 0 is DensU 0, Dens16, end of Dens16, end of DensU 0.
    for (const char* s : {"0", "1", "2"}) {
        const std::string n(s);
        for (const std::string& line : {"Begin: DensU " + n, "Begin: Dens16 Success: " + n,
                                        "End: Dens16 Success: " + n, "End: DensU " + n})
            expected.push_back(line);
    }
    for (const char* line : {"End: DensU", "Begin: DensUG", "End: DensUG", "Begin: Uni", "End: Uni",
                             "Begin: Liq", "End: Liq"})
        expected.push_back(line);
    // Equality of the full lists also rules out extra lines, so a step added to Prepare has to be
    // added here.
    EXPECT_EQ(lines, expected);
}

// Every allocation Prepare makes, failed in turn: the failure is reported, the image that missed
// it is left empty, the set images' failures are logged, and the buffer recovers on the next call.
TEST(BrushWorkBuffer, PrepareReportsEachFailedAllocation) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int failures = 0;
    // Round n fails the n-th allocation. The loop has no count of its own: it ends in the first
    // round where Prepare finishes before reaching the n-th, which is round 55 when there are 54
    // allocations.
    for (int64_t n = 1;; ++n) {
        // A log for each round, so a line from an earlier round cannot satisfy the checks.
        const QString path = dir.path() + QString("/log%1.txt").arg(n);
        ASSERT_TRUE(neet::OpenDebugLog(path.toStdWString()));
        CBrushWorkBuffer b;
        // Armed only after the log is open and disarmed right after Prepare, so the count starts
        // with Prepare's work and the checks below can allocate freely.
        neet::ArmAllocationFailure(n);
        const bool ok = b.Prepare(300, 200);
        const bool fired = neet::AllocationFailureFired();
        neet::DisarmAllocationFailure();
        neet::CloseDebugLog();
        if (!fired) {
            EXPECT_TRUE(ok);
            break;
        }
        ++failures;
        EXPECT_FALSE(ok) << "n=" << n;
        int empty = 0;
        ForEachCanvasImage(b, [&](const char*, auto& image) { empty += image.width == 0; });
        // Exactly one: Prepare carries on after a failure and still sizes the other seventeen
        // images, although it returns false.
        EXPECT_EQ(empty, 1) << "n=" << n;
        const std::vector<std::string> lines = LogLines(path);
        for (int s = 0; s < 3; ++s) {
            const std::string number = std::to_string(s);
            // The log and the images must agree for each set. If the density image of set 1 missed
            // its allocation, "Failed: 1" is logged and "Success: 1" is not, while sets 0 and 2
            // show the reverse.
            EXPECT_EQ(Has(lines, "Begin: Dens16 Failed: " + number), b.setDensity[s].width == 0)
                << "n=" << n;
            EXPECT_EQ(Has(lines, "Begin: Dens16 Success: " + number), b.setDensity[s].width != 0)
                << "n=" << n;
            EXPECT_EQ(Has(lines, "Begin: Dens64 Failed: " + number), b.setColour[s].width == 0)
                << "n=" << n;
        }
        // Painting into the empty image does nothing; the next Prepare sizes everything.
        PaintEverything(b);
        // The same size as the failed call, with no Free in between, so Prepare must not take the
        // earlier size as proof that all images are there.
        ASSERT_TRUE(b.Prepare(300, 200)) << "n=" << n;
        ForEachCanvasImage(b, [&](const char* name, auto& image) {
            EXPECT_EQ(image.width, 300) << name << " n=" << n;
        });
        // Ends the test if the failure fires in every round, which would otherwise loop forever.
        ASSERT_LT(n, 1000);
    }
    // Three tables for each of the eighteen canvas images.
    EXPECT_EQ(failures, 54);
}

}  // namespace work_buffer_test
