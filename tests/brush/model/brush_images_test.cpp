// Loading tip pictures and paper textures into the tip caches: file types, the texture ink,
// reloads, the MDP paths (through a fake reader) and files that fail.
#include "brush/model/brush_images.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <string>

#include "base/system/resource_folders.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "brush/model/mdp_brush_loaders.h"
#include "brush/model/tip_image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"

using namespace neet;

namespace brush_images_test {

// The length test runs first because the subtraction is unsigned and would wrap for an s shorter
// than tail. The comparison is case-sensitive, which is why FakeAsBrushImage asks for both
// spellings of its document.
bool EndsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A fake MDP reader: "layers3.mdp" holds three black squares of sides 8, 9 and 10, "paper.mdp"
// an 8-bit bottom layer of 40 x 20 filled with 77; every other document fails to load.
int32_t g_lastKind = -1;

// Stores the kind before it looks at the path, so the kind is recorded even for a document it then
// refuses. The loop passes i both as cache slot and as layer index: slot 0 gets the 8-pixel square
// of layer 0, slot 2 the 10-pixel square of layer 2.
bool FakeAsBrushImage(CBrushTipCache& cache, const std::wstring& path, int32_t kind) {
    g_lastKind = kind;
    if (!EndsWith(path, L"layers3.mdp") && !EndsWith(path, L"LAYERS3.MDP")) return false;
    for (int i = 0; i < 3; ++i) {
        CImage32 square(8 + i, 8 + i);
        Fill(square, 0xFF000000u);
        cache.LoadImage(square, path, i, i);
    }
    return true;
}

// A wrong layer index still reports layerCount as 3 before it fails, while an unknown document
// leaves layerCount as the caller had it. The side is 8 + layerIndex, so a test can tell from a
// tip's width which layer was read.
bool FakeLoadImage(CImage32& out, const std::wstring& path, int layerIndex, int& layerCount) {
    if (!EndsWith(path, L"layers3.mdp")) return false;
    layerCount = 3;
    if (layerIndex < 0 || layerIndex > 2) return false;
    out.Resize(8 + layerIndex, 8 + layerIndex);
    Fill(out, 0xFF000000u);
    return true;
}

bool FakeBottomLayer8(CImage8& out, const std::wstring& path) {
    if (!EndsWith(path, L"paper.mdp")) return false;
    out.Resize(40, 20);
    Fill(out, uint8_t(77));
    return true;
}

// Gives -1, not 0, for a document it does not know, so failure differs from a document without
// layers.
int FakeCountLayers(const std::wstring& path) {
    return EndsWith(path, L"layers3.mdp") ? 3 : -1;
}

// The resource folders and the MDP loader table are global settings, so the fixture swaps them for
// a temporary folder and the fakes and puts them back after each test. GoogleTest builds a new
// fixture per test, so no test sees tips or textures loaded by another.
class BrushImages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The slash at the end matters: folder and file names are appended to root without any
        // separator of their own.
        root = QDir(dir.path()).absolutePath().toStdWString() + L"/";
        // The three old settings must be read before the setters below replace them, or TearDown
        // would restore the temporary values.
        savedImages = GetBrushImageFolder();
        savedTextures = GetBrushFolder5();
        savedLoaders = GetMdpBrushLoaders();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdWString(root + L"bitmap")));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdWString(root + L"texture")));
        SetBrushImageFolder(root + L"bitmap/");
        SetBrushFolder5(root + L"texture/");
        TMdpBrushLoaders fake;
        fake.loadAsBrushImage = FakeAsBrushImage;
        fake.loadImage = FakeLoadImage;
        fake.loadBottomLayer8 = FakeBottomLayer8;
        fake.countLayers = FakeCountLayers;
        SetMdpBrushLoaders(fake);
    }
    void TearDown() override {
        SetBrushImageFolder(savedImages);
        SetBrushFolder5(savedTextures);
        SetMdpBrushLoaders(savedLoaders);
    }

    // A w x h picture: black opaque on the left half, white on the right, with a half-transparent
    // black pixel at (1, 0).
    static QImage Picture(int w, int h) {
        // The split uses integer division, so an odd width gives the white half the extra column:
        // at w = 7, columns 0 to 2 are black and 3 to 6 white. At w = 1 there is no black column
        // at all.
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, x < w / 2 ? 0xFF000000u : 0xFFFFFFFFu);
        // A picture one pixel wide has no column 1, and the test that saves a tall, narrow picture
        // needs this guard.
        if (w > 1) image.setPixel(1, 0, 0x80000000u);
        return image;
    }
    std::wstring Save(const std::wstring& sub, const std::wstring& name, const QImage& image,
                      const char* format) {
        const std::wstring path = root + sub + L"/" + name;
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return without a value
        // and cannot be used in a function that returns one.
        EXPECT_TRUE(image.save(QString::fromStdWString(path), format));
        return path;
    }
    void WriteBytes(const std::wstring& sub, const std::wstring& name, const QByteArray& bytes) {
        QFile file(QString::fromStdWString(root + sub + L"/" + name));
        // A failed ASSERT leaves this helper only; the calling test goes on and fails later at its
        // own checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Nothing closes the file by hand: the QFile destructor flushes and closes it on return,
        // before the test loads it.
        file.write(bytes);
    }

    // Two settings have to agree for a picture to load: the brush kind and the type of tip 0. The
    // file name goes without a folder, because the loader resolves it against the brush-image
    // folder.
    static CBrushInfo BitmapBrush(const std::wstring& tip) {
        CBrushInfo brush;
        brush.SetType(kBrushBitmap);
        CBrushTip& t = brush.GetParam(0).EnsureTips(0);
        t.uType = kTipBmp;
        t.SetFile(tip);
        return brush;
    }
    // A pen like this one loads no tip picture, so in tests that call LoadClassicImages the result
    // depends on the texture alone.
    static CBrushInfo PenWithTexture(const std::wstring& texture) {
        CBrushInfo brush;
        brush.SetType(kBrushPen);
        brush.GetParam(0).SetTextureFile(texture);
        return brush;
    }
    // A 30 x 30 grey tip in slot 0 and tips in slots 1..3, as a previous brush leaves them.
    static void FillFromPreviousBrush(CBrushTipCache& cache) {
        CImage32 grey(30, 30);
        Fill(grey, 0xFF808080u);
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(cache.LoadImage(grey, L"previous", i, 0));
    }

    // Qt deletes the folder and its files when this member is destroyed, which happens after
    // TearDown has pointed the global folders elsewhere.
    QTemporaryDir dir;
    std::wstring root;
    std::wstring savedImages, savedTextures;
    TMdpBrushLoaders savedLoaders;
    // Brushes receive plain pointers into this set, so it has to outlive their use. Loops inside
    // one test share it, and each round therefore has to replace what the round before left.
    CBrushTipCacheSet caches;
};

TEST_F(BrushImages, TipPicturesOfEveryReadableTypeLoadIntoSlotZero) {
    const struct {
        const wchar_t* name;
        const char* format;
    } files[] = {
        {L"tip.png", "PNG"}, {L"tip.jpg", "JPG"}, {L"tip.bmp", "BMP"}, {L"TIP.BMP", "BMP"}};
    // Each file is saved and loaded within its own round. On a file system that ignores case
    // TIP.BMP overwrites tip.bmp, which does no harm because the earlier round is over.
    for (const auto& f : files) {
        SCOPED_TRACE(QString::fromWCharArray(f.name).toStdString());
        Save(L"bitmap", f.name, Picture(24, 12), f.format);
        CBrushInfo brush = BitmapBrush(f.name);
        // Fills slots 0 to 3, so the count of 1 at the end of the round can come about only if the
        // load frees slots 1 to 3.
        FillFromPreviousBrush(caches.caches[0]);
        EXPECT_TRUE(caches.LoadClassicImages(brush));
        EXPECT_EQ(brush.GetParam(0).tipCache, &caches.caches[0]);
        const CBrushTipImage* tip = caches.caches[0].GetImageAt(0);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->Width(), 24);
        EXPECT_EQ(tip->Height(), 12);
        EXPECT_EQ(tip->name, root + L"bitmap/" + f.name);
        // Dark ink gives a strong mask, white none (JPEG blurs the edge, so away from it).
        EXPECT_GE(tip->mask.PixelPtr(3, 6)[0], 250);
        EXPECT_LE(tip->mask.PixelPtr(20, 6)[0], 5);
        // Slots 1..63 were freed before the load.
        EXPECT_EQ(caches.caches[0].CountFilled(), 1);
    }
}

TEST_F(BrushImages, AClassicBrushWithoutATipKindDetachesTheCache) {
    CBrushInfo brush;
    brush.SetType(kBrushPen);
    // Attaching a cache first gives the load something to undo. The call still returns true, since
    // a brush without a tip picture has nothing that could fail.
    brush.GetParam(0).SetTipCache(&caches.caches[1]);
    EXPECT_TRUE(caches.LoadClassicImages(brush));
    EXPECT_EQ(brush.GetParam(0).tipCache, nullptr);
}

TEST_F(BrushImages, MdpTipsGoThroughTheFormatsReaderWithTheKind) {
    // The fake goes by the name and ignores the content, so one byte is enough. The upper-case
    // name also shows that the file type is recognised whatever its case.
    WriteBytes(L"bitmap", L"LAYERS3.MDP", QByteArray("x"));
    CBrushInfo brush = BitmapBrush(L"LAYERS3.MDP");
    // The roller kind appears in no other test here, so finding it in g_lastKind shows that the
    // brush's own kind was handed on and not left over from an earlier call.
    brush.SetType(kBrushRoller);
    EXPECT_TRUE(caches.LoadClassicImages(brush));
    EXPECT_EQ(g_lastKind, kBrushRoller);
    EXPECT_EQ(caches.caches[0].CountFilled(), 3);  // one tip per layer
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(caches.caches[0].GetImageAt(i), nullptr);
        EXPECT_EQ(caches.caches[0].GetImageAt(i)->Width(), 8 + i);
    }
}

TEST_F(BrushImages, SetTipsLoadByIndexAndFreeTheOtherSlotsFirst) {
    Save(L"bitmap", L"a.png", Picture(6, 6), "PNG");
    CBrushInfo brush;
    brush.SetTypeUnified();
    CBrushParam& set = brush.GetParam(0);
    set.uEnabled = 1;
    // Slot and layer differ on purpose in the second row: slot 1 asks for layer 2, so its width
    // must be 8 + 2 = 10. A loader that took the slot number for the layer would give 9.
    const struct {
        const wchar_t* file;
        int layer;
    } tips[] = {{L"layers3.mdp", 0}, {L"layers3.mdp", 2}, {L"", 0}, {L"a.png", 0}};
    // Tip n goes to slot n, so tips the set already has must go first, or the added ones would not
    // start at slot 0.
    set.tips.clear();
    for (const auto& t : tips) {
        CBrushTip& tip = set.AddTip();
        tip.uType = kTipBmp;
        tip.SetFile(t.file);
        tip.uLayerIndex = t.layer;
    }
    set.AddTip().uType = kTipCircle;  // not a picture: its slot stays free
    CBrushTipCache& cache = caches.caches[0];
    FillFromPreviousBrush(cache);
    // Slot 40 lies far beyond the five tips of the set, so it shows that freeing covers the rest
    // of the cache and not just the slots about to be filled.
    CImage32 stale(5, 5);
    ASSERT_TRUE(cache.LoadImage(stale, L"stale", 40, 0));
    const CBrushTipImage* slot0Before = cache.GetImageAt(0);
    ASSERT_NE(slot0Before, nullptr);

    EXPECT_TRUE(caches.LoadSetTipImages(brush, 0));
    EXPECT_EQ(set.tipCache, &cache);
    EXPECT_EQ(cache.GetImageAt(0)->Width(), 8);
    EXPECT_EQ(cache.GetImageAt(0)->layerIndex, 0);
    EXPECT_EQ(cache.GetImageAt(1)->Width(), 10);
    EXPECT_EQ(cache.GetImageAt(1)->layerIndex, 2);
    EXPECT_EQ(cache.GetImageAt(2)->Width(), 1);  // unnamed: the default 1 x 1
    EXPECT_EQ(cache.GetImageAt(3)->Width(), 6);
    EXPECT_EQ(cache.FindFilledSlot(4), -1);  // slot 4 (a circle) and slot 40 are free
    // Four of the five tips count: the two layers, the unnamed default and a.png. The circle adds
    // nothing.
    EXPECT_EQ(cache.CountFilled(), 4);

    // Loading again: slot 0 is overwritten, the others refilled.
    EXPECT_TRUE(caches.LoadSetTipImages(brush, 0));
    EXPECT_EQ(cache.CountFilled(), 4);
}

TEST_F(BrushImages, AFailedSetTipEmptiesItsSlotAndTheOthersStillLoad) {
    Save(L"bitmap", L"a.png", Picture(6, 6), "PNG");
    CBrushInfo brush;
    brush.SetTypeUnified();
    // Working on set 1 also checks that the set index picks the matching cache, here caches[1].
    CBrushParam& set = brush.GetParam(1);
    set.uEnabled = 1;
    set.tips.clear();
    // The good file stands between two bad ones, so the load has to carry on after the first
    // failure and still return false at the end.
    for (const wchar_t* file : {L"missing.png", L"a.png", L"layers3.mdp"}) {
        CBrushTip& tip = set.AddTip();
        tip.uType = kTipBmp;
        tip.SetFile(file);
    }
    // The fake accepts layers 0 to 2 and refuses 7, although it reports three layers. The document
    // is found, yet the tip fails.
    set.GetTip(2).uLayerIndex = 7;  // names no layer of the document
    FillFromPreviousBrush(caches.caches[1]);
    EXPECT_FALSE(caches.LoadSetTipImages(brush, 1));
    const CBrushTipCache& cache = caches.caches[1];
    // Slot 0 holds an empty tip, never the previous brush's picture.
    ASSERT_NE(cache.GetImageAt(0), nullptr);
    EXPECT_EQ(cache.GetImageAt(0)->Width(), 1);
    EXPECT_NE(cache.GetImageAt(0)->name, L"previous");
    EXPECT_EQ(cache.GetImageAt(1)->Width(), 6);
    // A failed tip outside slot 0 leaves its slot free. Slot 0 is treated differently and gets a 1
    // x 1 tip in place of the lost picture.
    EXPECT_EQ(cache.FindFilledSlot(2), -1);
}

TEST_F(BrushImages, AUnifiedBrushLoadsOnlyItsEnabledSets) {
    Save(L"bitmap", L"a.png", Picture(6, 6), "PNG");
    CBrushInfo brush;
    brush.SetTypeUnified();
    for (int k = 0; k < 3; ++k) {
        CBrushParam& set = brush.GetParam(k);
        // Set 2 is disabled but names a good file all the same, so the flag is the one thing that
        // keeps it from loading.
        set.uEnabled = k < 2 ? 1 : 0;
        CBrushTip& tip = set.EnsureTips(0);
        tip.uType = kTipBmp;
        tip.SetFile(L"a.png");
    }
    FillFromPreviousBrush(caches.caches[2]);
    EXPECT_TRUE(caches.LoadBrushImages(brush));
    EXPECT_EQ(caches.caches[0].GetImageAt(0)->Width(), 6);
    EXPECT_EQ(caches.caches[1].GetImageAt(0)->Width(), 6);
    EXPECT_EQ(caches.caches[2].CountFilled(), 4);  // untouched
    EXPECT_EQ(caches.caches[2].GetImageAt(0)->name, L"previous");
    EXPECT_EQ(brush.GetParam(2).tipCache, nullptr);

    // The brush list loads all three, enabled or not, and always says yes.
    brush.GetParam(2).GetTip(0).SetFile(L"missing.png");
    EXPECT_TRUE(caches.LoadAllSetImages(brush));
    EXPECT_EQ(brush.GetParam(2).tipCache, &caches.caches[2]);
    // The missing file still costs the cache its old content: the four previous tips are freed and
    // the empty 1 x 1 tip in slot 0 is the one left.
    EXPECT_EQ(caches.caches[2].CountFilled(), 1);
}

TEST_F(BrushImages, PreviewsOfUnifiedBrushesLoadTexturesAndGoOnAfterAFailure) {
    Save(L"bitmap", L"a.png", Picture(6, 6), "PNG");
    CBrushInfo brush;
    brush.SetTypeUnified();
    for (int k = 0; k < 2; ++k) {
        CBrushParam& set = brush.GetParam(k);
        set.uEnabled = 1;
        CBrushTip& tip = set.EnsureTips(0);
        tip.uType = kTipBmp;
        tip.SetFile(L"a.png");
    }
    // The failing texture belongs to set 0, ahead of the good one in set 1. Finding set 1 loaded
    // afterwards therefore proves that the loop does not stop at the first failure, though the
    // overall result is false.
    brush.GetParam(0).SetTextureFile(L"missing.png");
    brush.GetParam(1).SetTextureFile(L"paper.mdp");
    EXPECT_TRUE(caches.LoadBrushImages(brush));  // the canvas path loads no texture
    EXPECT_EQ(brush.GetParam(1).textureSource, nullptr);
    EXPECT_FALSE(caches.LoadPreviewImages(brush));
    EXPECT_EQ(brush.GetParam(1).textureSource, &caches.textureSources[1]);
    EXPECT_EQ(caches.textureSources[1].Width(), 40);
    EXPECT_EQ(caches.caches[1].GetImageAt(0)->Width(), 6);
}

TEST_F(BrushImages, TexturePixelsAreInkOfAlphaAndLuma) {
    // 100 x 50: black opaque on the left, white on the right, black at alpha 128 at (1, 0).
    for (const wchar_t* name : {L"paper.png", L"PAPER2.PNG"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        Save(L"texture", name, Picture(100, 50), "PNG");
        CBrushInfo brush = PenWithTexture(name);
        EXPECT_TRUE(caches.LoadSetTexture(brush, 0));
        const CImage8& texture = caches.textureSources[0];
        ASSERT_EQ(texture.Width(), 100);
        ASSERT_EQ(texture.Height(), 50);
        // With 100 columns the black half ends at 49. Opaque black gives full ink, 255, and opaque
        // white gives 0, so alpha alone is not the ink. Black at alpha 0x80 gives 128, so darkness
        // is weighted by alpha.
        EXPECT_EQ(texture.PixelPtr(10, 10)[0], 255);
        EXPECT_EQ(texture.PixelPtr(90, 10)[0], 0);
        EXPECT_EQ(texture.PixelPtr(1, 0)[0], 128);
        const CBrushParam& set = brush.GetParam(0);
        EXPECT_EQ(set.textureSource, &caches.textureSources[0]);
        EXPECT_EQ(set.textureScaled, &caches.textureScaled[0]);
        EXPECT_EQ(set.textureMask, &caches.textureMasks[0]);
        EXPECT_EQ(caches.textureScaled[0].PixelPtr(10, 10)[0], 255);
    }
}

TEST_F(BrushImages, OtherTextureTypesResetToTheEmptyTextureAndCountAsLoaded) {
    // The JPEG exists and is readable, so the reset below follows from its type and not from a
    // missing file.
    Save(L"texture", L"paper.jpg", Picture(10, 10), "JPG");
    for (const wchar_t* name : {L"paper.jpg", L"", L"noextension"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        // A real texture goes in first, 40 x 20 filled with 77, so that the reset to 32 x 32
        // filled with 128 is a visible change in each round.
        CBrushInfo brush = PenWithTexture(L"paper.mdp");
        ASSERT_TRUE(caches.LoadSetTexture(brush, 0));
        ASSERT_NE(brush.GetParam(0).textureSource, nullptr);
        brush.GetParam(0).SetTextureFile(name);
        EXPECT_TRUE(caches.LoadSetTexture(brush, 0));
        const CImage8& texture = caches.textureSources[0];
        ASSERT_EQ(texture.Width(), 32);
        ASSERT_EQ(texture.Height(), 32);
        EXPECT_TRUE(IsAll(texture, 128));
        EXPECT_TRUE(IsAll(caches.textureScaled[0], 128));
        // The brush lets go of all three images after a reset, even though the cache set itself
        // still holds the neutral 128 texture.
        EXPECT_EQ(brush.GetParam(0).textureSource, nullptr);
        EXPECT_EQ(brush.GetParam(0).textureScaled, nullptr);
        EXPECT_EQ(brush.GetParam(0).textureMask, nullptr);
    }
}

TEST_F(BrushImages, MdpTexturesLoadOnlyForKindsThatCarryOne) {
    CBrushInfo pen = PenWithTexture(L"paper.mdp");
    EXPECT_TRUE(caches.LoadSetTexture(pen, 0));
    EXPECT_EQ(caches.textureSources[0].Width(), 40);
    EXPECT_EQ(caches.textureSources[0].PixelPtr(0, 0)[0], 77);

    // Same file as for the pen, so the brush kind is the sole difference. The 40-wide texture the
    // pen left is replaced by the 32-wide empty one, and the call returns true because nothing had
    // to be read.
    CBrushInfo blur = PenWithTexture(L"paper.mdp");
    blur.SetType(kBrushBlur);  // carries no texture
    EXPECT_TRUE(caches.LoadSetTexture(blur, 0));
    EXPECT_EQ(blur.GetParam(0).textureSource, nullptr);
    EXPECT_EQ(caches.textureSources[0].Width(), 32);
}

TEST_F(BrushImages, ClassicTexturesLoadByTypeAndReportFailures) {
    // A side of 20 keeps the three outcomes apart by width: 20 for the PNG, 40 for the MDP layer
    // and 32 for the empty texture.
    Save(L"texture", L"paper.png", Picture(20, 20), "PNG");
    const struct {
        const wchar_t* texture;
        bool ok;
        int width;  // of the texture source afterwards
    } rows[] = {{L"paper.png", true, 20},    {L"paper.mdp", true, 40}, {L"missing.png", false, 32},
                {L"missing.mdp", false, 32}, {L"paper.jpg", true, 32}, {L"", true, 32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromWCharArray(row.texture).toStdString());
        CBrushInfo brush = PenWithTexture(row.texture);
        EXPECT_EQ(caches.LoadClassicImages(brush), row.ok);
        EXPECT_EQ(caches.textureSources[0].Width(), row.width);
        // The pointer is set just when a real texture was loaded. An unsupported type and a
        // missing file both end at width 32 with a null pointer and differ in the return value
        // alone.
        EXPECT_EQ(brush.GetParam(0).textureSource != nullptr, row.width != 32);
    }
}

TEST_F(BrushImages, BrokenFilesFailCleanlyAndLeaveAnEmptyTip) {
    QByteArray corrupt = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");  // cut short
    corrupt.append(QByteArray(40, '\x5a'));
    WriteBytes(L"bitmap", L"corrupt.png", corrupt);
    WriteBytes(L"bitmap", L"empty.mdp", QByteArray());
    WriteBytes(L"bitmap", L"empty.png", QByteArray());
    // These three pictures have few pixels but one long side, so it is the side that is limited. A
    // side of exactly kMaxBrushPictureSide passes and one pixel more fails; long.png breaks the
    // limit in width and past.png in height.
    Save(L"bitmap", L"long.png", Picture(100000, 1), "PNG");
    Save(L"bitmap", L"edge.png", Picture(kMaxBrushPictureSide, 1), "PNG");
    Save(L"bitmap", L"past.png", Picture(1, kMaxBrushPictureSide + 1), "PNG");
    const struct {
        const wchar_t* file;
        bool ok;
    } rows[] = {{L"missing.png", false}, {L"corrupt.png", false}, {L"empty.png", false},
                {L"empty.mdp", false},   {L"long.png", false},    {L"edge.png", true},
                {L"past.png", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromWCharArray(row.file).toStdString());
        CBrushInfo brush = BitmapBrush(row.file);
        FillFromPreviousBrush(caches.caches[0]);
        EXPECT_EQ(caches.LoadClassicImages(brush), row.ok);
        const CBrushTipImage* tip = caches.caches[0].GetImageAt(0);
        ASSERT_NE(tip, nullptr);
        EXPECT_NE(tip->name, L"previous");
        if (!row.ok) {
            EXPECT_EQ(tip->Width(), 1);
            EXPECT_EQ(tip->Height(), 1);
        }
        // Holds for good and bad files alike: slots 1 to 3 are freed and slot 0 is filled either
        // way, with the picture or with the 1 x 1 tip. The brush also keeps its cache after a
        // failure.
        EXPECT_EQ(caches.caches[0].CountFilled(), 1);
        EXPECT_EQ(brush.GetParam(0).tipCache, &caches.caches[0]);
    }
}

TEST_F(BrushImages, WithoutTheFormatsReaderMdpFilesFailLikeMissingOnes) {
    // A default-built table takes the place of the fakes. The file written next does exist, so the
    // failure comes from the reader and not from the disk.
    SetMdpBrushLoaders(TMdpBrushLoaders());
    WriteBytes(L"bitmap", L"layers3.mdp", QByteArray("x"));
    CBrushInfo brush = BitmapBrush(L"layers3.mdp");
    EXPECT_FALSE(caches.LoadClassicImages(brush));
    // The classic tip, the set tip and the texture are each tried, because each has its own entry
    // point into the reader.
    CBrushInfo unified;
    unified.SetTypeUnified();
    CBrushTip& tip = unified.GetParam(0).EnsureTips(0);
    tip.uType = kTipBmp;
    tip.SetFile(L"layers3.mdp");
    unified.GetParam(0).uEnabled = 1;
    EXPECT_FALSE(caches.LoadBrushImages(unified));
    CBrushInfo pen = PenWithTexture(L"paper.mdp");
    EXPECT_FALSE(caches.LoadSetTexture(pen, 0));
    EXPECT_EQ(pen.GetParam(0).textureSource, nullptr);
}

TEST_F(BrushImages, SetIndicesOutsideTheCachesAreRefused) {
    CBrushInfo brush = PenWithTexture(L"paper.mdp");
    // Sets run from 0 to 2, so -1 and 3 are the nearest values outside and 1000 is far off.
    for (int k : {-1, 3, 1000}) {
        EXPECT_FALSE(caches.LoadSetTipImages(brush, k));
        EXPECT_FALSE(caches.LoadSetTexture(brush, k));
        EXPECT_FALSE(caches.LoadSetTextureMdp(brush, k));
        EXPECT_FALSE(caches.LoadSetTexturePng(brush, k));
        EXPECT_FALSE(caches.LoadTipImageFile(k, root + L"bitmap/a.png", kBrushBitmap));
        // The reset has no result to compare; the check is that the call returns for an index
        // without a texture.
        caches.ResetSetTexture(brush, k);
    }
}

TEST_F(BrushImages, MoreTipsThanACacheHoldsAreReported) {
    CBrushInfo brush;
    brush.SetTypeUnified();
    CBrushParam& set = brush.GetParam(0);
    set.tips.clear();
    // Unnamed picture tips load as the default 1 x 1 and count as successes, so the one thing that
    // can fail here is the tip beyond the last slot. Taking it away below turns the result to
    // true.
    for (int i = 0; i < CBrushTipCache::kSlotCount + 1; ++i) set.AddTip().uType = kTipBmp;
    EXPECT_FALSE(caches.LoadSetTipImages(brush, 0));
    EXPECT_EQ(caches.caches[0].CountFilled(), CBrushTipCache::kSlotCount);
    set.tips.pop_back();
    EXPECT_TRUE(caches.LoadSetTipImages(brush, 0));
}

TEST_F(BrushImages, PresetTipsComeFromTheEmbeddedPictures) {
    for (int n = 0; n < kPresetBrushCount; ++n) {
        SCOPED_TRACE(n);
        CBrushTipCache cache;
        const std::wstring resource = GetPresetTipResource(n);
        // A preset without a resource name has no picture, and the load must then say false. The
        // rest of the round applies just to presets that have one.
        EXPECT_EQ(LoadPresetTipImage(cache, n), !resource.empty());
        if (resource.empty()) continue;
        ASSERT_NE(cache.GetImageAt(0), nullptr);
        EXPECT_EQ(cache.GetImageAt(0)->name, resource);
        // A width above 1 rules out the 1 x 1 tip that stands in for a failed load.
        EXPECT_GT(cache.GetImageAt(0)->Width(), 1);

        // A preset brush finds its picture though the brush-image folder lacks the file.
        CBrushInfo brush;
        ASSERT_TRUE(MakePresetBrush(brush, n));
        CBrushTipCacheSet set;
        EXPECT_TRUE(set.LoadClassicImages(brush));
        EXPECT_EQ(set.caches[0].GetImageAt(0)->name, resource);
    }
    CBrushTipCache cache;
    // The two numbers just outside the valid range, which runs from 0 to kPresetBrushCount - 1.
    EXPECT_FALSE(LoadPresetTipImage(cache, -1));
    EXPECT_FALSE(LoadPresetTipImage(cache, kPresetBrushCount));
}

TEST_F(BrushImages, AFileInTheFolderWinsOverTheEmbeddedPicture) {
    Save(L"bitmap", L"bb_leaf.png", Picture(7, 5), "PNG");
    // Traces the order of the search: bb_leaf.png is in the folder and is taken from there,
    // bb_star.png is not and falls back to the embedded one, and a name found in neither place
    // resolves to its folder path.
    EXPECT_EQ(ResolveTipPath(L"bb_leaf.png"), root + L"bitmap/bb_leaf.png");
    EXPECT_EQ(ResolveTipPath(L"bb_star.png"), L":/images_brush/bb_star.png");
    EXPECT_EQ(ResolveTipPath(L"nothing.png"), root + L"bitmap/nothing.png");
}

TEST(BltImageToImage8, ClipsToBothImagesAndGrowsTheDirtyRectangle) {
    CImage32 source(4, 4);
    Fill(source, 0xFF000000u);
    CImage8 target(6, 6);
    Fill(target, uint8_t(0));
    TPaintContext8 ctx;
    InitPaintContext8(ctx, kOpReplace);
    // Worked clipping: columns 4 to 7 of the target are cut to 4 and 5, rows -1 to 2 to 0 to 2,
    // which leaves the dirty rectangle at (4, 0) with a size of 2 x 3. Pixel (5, 2) is its last
    // one; (5, 3) and (3, 0) lie just outside.
    EXPECT_TRUE(BltImageToImage8(ctx, target, 4, -1, source, 0, 0, 4, 4));
    EXPECT_EQ(ctx.dirty, TRect(4, 0, 2, 3));
    EXPECT_EQ(target.PixelPtr(5, 2)[0], 255);
    EXPECT_EQ(target.PixelPtr(5, 3)[0], 0);
    EXPECT_EQ(target.PixelPtr(3, 0)[0], 0);
    // Nothing left after clipping: false, nothing written.
    EXPECT_FALSE(BltImageToImage8(ctx, target, 6, 0, source, 0, 0, 4, 4));
    EXPECT_FALSE(BltImageToImage8(ctx, target, 0, 0, source, 4, 0, 4, 4));
    EXPECT_FALSE(BltImageToImage8(ctx, target, 0, 0, source, 0, 0, 0, 4));
    EXPECT_EQ(ctx.dirty, TRect(4, 0, 2, 3));
}

}  // namespace brush_images_test
