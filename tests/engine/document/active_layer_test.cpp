// The active layer and the panel selection (clamping, folders handing over to a child, frames,
// saved selections and property blocks), the stroke backups of the active layer, its mask and
// the selection, and the refreshes that climb the tree.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/document/tree_integrity.h"
#include "tests/engine/layer/layer_pixel_util.h"
#include "tests/image/tiles/mip_compare_util.h"

namespace neet {
namespace active_layer_test {

using tree_fixture::MakeFlat;
using tree_fixture::MakeTree;
using tree_fixture::TTreeRow;

constexpr int kW = 300;  // three tile columns, the last one partial
constexpr int kH = 200;

std::unique_ptr<CMangaEngine> MakeCanvas() {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(kW, kH));
    return doc;
}

CMangaLayer* Append(CMangaEngine& doc, int32_t kind) {
    CMangaLayer* l = tree_fixture::AppendLayer(doc, kind);
    doc.RebuildParentIndices();
    return l;
}

// Makes index current and alone selected without the full update.
void Point(CMangaEngine& doc, int index) {
    doc.layers.SetCurrent(index);
    doc.layers.SelectOnly(index);
}

// Rows bottom up: 0 a, 1 b (in F), 2 c (in F), 3 F folder (in G), 4 d (in G), 5 G folder, 6 top.
std::vector<TTreeRow> NestedRows(const char* fFlags = "") {
    return {
        {kLayer32bpp, -1, ""},     {kLayer32bpp, 3, ""}, {kLayer32bpp, 3, ""},
        {kLayerFolder, 5, fFlags}, {kLayer32bpp, 5, ""}, {kLayerFolder, -1, ""},
        {kLayer32bpp, -1, ""},
    };
}

// --- Active layer ----------------------------------------------------------------------------

TEST(ActiveLayer, SetActiveLayerClampsIntoTheList) {
    const struct {
        int asked;
        int want;
    } cases[] = {{-5, 0}, {0, 0}, {3, 3}, {6, 6}, {7, 6}, {9, 6}, {INT_MIN, 0}, {INT_MAX, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        auto doc = MakeTree(NestedRows());
        ASSERT_NE(doc, nullptr);
        doc->layers.SetSelected(2, true);
        doc->SetActiveLayer(c.asked);
        EXPECT_EQ(doc->layers.GetCurrent(), c.want);
        EXPECT_EQ(doc->layers.GetFlags().GetCurrent(), c.want);
        EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({c.want}));
        EXPECT_EQ(doc->backupLayerId, doc->GetLayer(c.want)->GetId());
        ExpectTreeIntegrity(*doc);
    }
}

// Undo puts a stored layer back in place of the one on the list; the one taken out goes to the
// caller alive, the tree stays whole, and bad arguments change nothing.
TEST(ActiveLayer, ReplaceLayerHandsBackTheLayerItTookOut) {
    auto doc = MakeTree(NestedRows());
    ASSERT_NE(doc, nullptr);
    Point(*doc, 4);
    doc->layers.SetSelected(0, true);
    auto incoming = std::make_unique<CMangaLayer>();
    ASSERT_TRUE(incoming->Init(kLayer32bpp, kW, kH, doc.get()));
    incoming->SetId(doc->GetLayer(2)->GetId());
    incoming->SetParentId(doc->GetLayer(2)->GetParentId());
    CMangaLayer* want = incoming.get();
    std::unique_ptr<CMangaLayer> old(doc->ReplaceLayer(2, incoming.get()));
    ASSERT_NE(old, nullptr);
    incoming.release();
    EXPECT_EQ(doc->GetLayer(2), want);
    EXPECT_EQ(old->GetId(), want->GetId());
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({4}));
    doc->RebuildParentIndices();
    ExpectTreeIntegrity(*doc);

    CMangaLayer spare;
    for (int i : {-1, 7, INT_MIN, INT_MAX}) EXPECT_EQ(doc->ReplaceLayer(i, &spare), nullptr);
    EXPECT_EQ(doc->ReplaceLayer(0, nullptr), nullptr);
    EXPECT_EQ(doc->GetLayer(2), want);
    EXPECT_EQ(doc->layers.GetCount(), 7);
}

TEST(ActiveLayer, SetActiveLayerOnAnEmptyDocumentSelectsNothing) {
    auto doc = MakeCanvas();
    doc->backupLayerId = 42;
    doc->SetActiveLayer(0);
    doc->SetActiveLayer(-3);
    EXPECT_EQ(doc->layers.GetCurrent(), -1);
    EXPECT_EQ(doc->backupLayerId, -1);
    EXPECT_TRUE(doc->layers.GetSelectedIndices().empty());
    doc->UpdateActive();
    doc->PropagateActiveId();
    doc->ActivateLayerOrChild(0);
    doc->StepFrame(true);
    ExpectTreeIntegrity(*doc);
}

TEST(ActiveLayer, SetActiveLayerByIdFindsTheLayerOrDoesNothing) {
    auto doc = MakeFlat(4);  // ids 1..4, top active
    doc->SetActiveLayerById(2);
    EXPECT_EQ(doc->layers.GetCurrent(), 1);
    doc->SetActiveLayerById(99);
    doc->SetActiveLayerById(-1);
    EXPECT_EQ(doc->layers.GetCurrent(), 1);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({1}));
}

TEST(ActiveLayer, ActiveIdClimbsToEveryFolderAbove) {
    auto doc = MakeTree(NestedRows());
    doc->SetActiveLayer(2);  // c, id 3, inside F (id 4) inside G (id 6)
    EXPECT_EQ(doc->GetLayer(3)->GetActiveChildId(), 3);
    EXPECT_EQ(doc->GetLayer(5)->GetActiveChildId(), 3);
    doc->SetActiveLayer(4);  // d, id 5, inside G only
    EXPECT_EQ(doc->GetLayer(3)->GetActiveChildId(), 3);
    EXPECT_EQ(doc->GetLayer(5)->GetActiveChildId(), 5);
    // A folder made active changes no remembered child.
    doc->SetActiveLayer(3);
    doc->PropagateActiveId();
    EXPECT_EQ(doc->GetLayer(3)->GetActiveChildId(), 3);
    EXPECT_EQ(doc->GetLayer(5)->GetActiveChildId(), 5);
}

// Two folders naming each other: the climb ends.
TEST(ActiveLayer, ActiveIdClimbEndsOnAParentLoop) {
    auto doc = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, 2, ""}, {kLayerFolder, 1, ""}});
    ASSERT_NE(doc, nullptr);
    // Folder id 2 lies in folder id 3, which lies in folder id 2.
    Point(*doc, 0);
    doc->PropagateActiveId();
    EXPECT_EQ(doc->GetLayer(1)->GetActiveChildId(), 1);
    EXPECT_EQ(doc->GetLayer(2)->GetActiveChildId(), 1);
    doc->MarkChangedWithParents(doc->GetLayer(0));
    EXPECT_TRUE(doc->GetLayer(2)->IsChanged());
}

TEST(ActiveLayer, ActivatingAFolderHandsOverToAChild) {
    // A closed folder that never had an active child: its lowest content (b, row 1).
    auto doc = MakeTree(NestedRows("x"));
    doc->ActivateLayerOrChild(3);
    EXPECT_EQ(doc->layers.GetCurrent(), 1);
    // Now F remembers b; make c active and come back through F.
    doc->SetActiveLayer(2);
    doc->SetActiveLayer(6);
    doc->ActivateLayerOrChild(3);
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    // G's lowest direct content is F (row 3), not b: "lowest" counts G's own children.
    doc->GetLayer(5)->SetActiveChildId(-1);
    doc->ActivateLayerOrChild(5);
    EXPECT_EQ(doc->layers.GetCurrent(), 3);
    // A remembered child that is gone: nothing happens.
    doc->SetActiveLayer(6);
    doc->GetLayer(3)->SetActiveChildId(1234);
    doc->ActivateLayerOrChild(3);
    EXPECT_EQ(doc->layers.GetCurrent(), 6);
    // A plain layer is itself; indices outside the list do nothing.
    doc->ActivateLayerOrChild(0);
    EXPECT_EQ(doc->layers.GetCurrent(), 0);
    doc->ActivateLayerOrChild(7);
    doc->ActivateLayerOrChild(-1);
    EXPECT_EQ(doc->layers.GetCurrent(), 0);
    ExpectTreeIntegrity(*doc);
}

TEST(ActiveLayer, EmptyFolderWithoutChildStaysAsItIs) {
    auto doc = MakeTree({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, ""}});
    Point(*doc, 0);
    doc->ActivateLayerOrChild(1);
    EXPECT_EQ(doc->layers.GetCurrent(), 0);
}

TEST(ActiveLayer, StepFrameWrapsAroundTheFrames) {
    // Three frames (rows 1, 3, 5), each a folder with one layer.
    auto doc = MakeTree({{kLayer32bpp, 1, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, 3, ""},
                         {kLayerFolder, -1, ""},
                         {kLayer32bpp, 5, ""},
                         {kLayerFolder, -1, ""}});
    ASSERT_NE(doc, nullptr);
    doc->GetAnime()->enabled = true;
    doc->SetActiveLayer(2);  // inside the second frame
    doc->StepFrame(true);
    EXPECT_EQ(doc->layers.GetCurrent(), 4);
    doc->StepFrame(true);  // past the last: the first
    EXPECT_EQ(doc->layers.GetCurrent(), 0);
    doc->StepFrame(false);  // before the first: the last
    EXPECT_EQ(doc->layers.GetCurrent(), 4);
    doc->StepFrame(false);
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
}

TEST(ActiveLayer, StepFrameNeedsTwoFrames) {
    auto doc = MakeTree({{kLayer32bpp, 1, ""}, {kLayerFolder, -1, ""}});
    doc->GetAnime()->enabled = true;
    doc->SetActiveLayer(0);
    doc->StepFrame(true);
    doc->StepFrame(false);
    EXPECT_EQ(doc->layers.GetCurrent(), 0);
}

TEST(ActiveLayer, RestoreLayerSelection) {
    auto doc = MakeFlat(5);
    doc->RestoreLayerSelection({});
    EXPECT_EQ(doc->layers.GetCurrent(), 4);
    doc->RestoreLayerSelection({2, 0, 99, -1, 3});
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0, 2, 3}));
    ExpectTreeIntegrity(*doc);
    // A saved selection comes back as it was taken.
    const std::vector<int32_t> saved = doc->SaveLayerSelection();
    doc->SetActiveLayer(4);
    doc->RestoreLayerSelection(saved);
    EXPECT_EQ(doc->layers.GetCurrent(), 2);
    EXPECT_EQ(doc->layers.GetSelectedIndices(), std::vector<int32_t>({0, 2, 3}));
}

TEST(ActiveLayer, LayerPropsRoundTripAndRefuseAMismatch) {
    auto doc = MakeFlat(3);
    const std::vector<CMangaLayerProp> saved = doc->SaveLayerProps();
    ASSERT_EQ(saved.size(), 3u);
    doc->GetLayer(1)->SetName(L"changed");
    doc->GetLayer(1)->SetAlpha(10);
    doc->GetLayer(2)->SetVisible(0);

    std::vector<CMangaLayerProp> shorter(saved.begin(), saved.end() - 1);
    EXPECT_FALSE(doc->RestoreLayerProps(shorter));
    std::vector<CMangaLayerProp> longer = saved;
    longer.push_back(saved[0]);
    EXPECT_FALSE(doc->RestoreLayerProps(longer));
    std::vector<CMangaLayerProp> badKind = saved;
    badKind[0].name = L"first";
    badKind[2].kind = 77;
    EXPECT_FALSE(doc->RestoreLayerProps(badKind));
    // Nothing of the refused vectors reached a layer.
    EXPECT_EQ(doc->GetLayer(0)->GetName(), L"L0");
    EXPECT_EQ(doc->GetLayer(1)->GetName(), L"changed");

    EXPECT_TRUE(doc->RestoreLayerProps(saved));
    EXPECT_EQ(doc->GetLayer(1)->GetName(), L"L1");
    EXPECT_EQ(doc->GetLayer(1)->GetAlpha(), 255);
    EXPECT_EQ(doc->GetLayer(2)->GetVisible(), 1);
}

// --- Backups ---------------------------------------------------------------------------------

// Marks every backup so that a reset shows.
void DirtyBackups(CMangaEngine& doc) {
    doc.backup64->Clear(1);
    doc.backup32->Clear(1);
    doc.backup16->Clear(1);
    doc.backup8->Clear(1);
    doc.backup1->Clear(1);
}

// Which backups hold content, as a string of depths.
std::string FilledBackups(const CMangaEngine& doc) {
    std::string s;
    if (doc.backup1->HasContent()) s += "1 ";
    if (doc.backup8->HasContent()) s += "8 ";
    if (doc.backup16->HasContent()) s += "16 ";
    if (doc.backup32->HasContent()) s += "32 ";
    if (doc.backup64->HasContent()) s += "64 ";
    return s;
}

// A pixel at (150, 70) in the image of the kind.
void PaintMark(CMangaLayer& l) {
    switch (l.GetKind()) {
        case kLayer1bpp:
            l.GetImage1().SetPixel(150, 70, 1);
            break;
        case kLayer8bpp:
            l.GetImage8().SetPixel(150, 70, 9);
            break;
        case kLayer16bpp:
            l.GetImage16().SetPixel(150, 70, 999);
            break;
        case kLayer64bpp:
            l.GetImage64().SetPixel(150, 70, 0xFFFF000100020003ull);
            break;
        case kLayer32bpp:
        case kLayerPen:
            l.GetImage32().SetPixel(150, 70, 0xFF102030u);
            break;
        default:
            break;
    }
}

TEST(ActiveLayerBackup, TheImageOfTheKindGoesIntoTheBackupOfItsDepth) {
    const struct {
        int32_t kind;
        const char* filled;
    } cases[] = {
        {kLayer1bpp, "1 "},   {kLayer8bpp, "8 "},   {kLayer16bpp, "16 "},
        {kLayer32bpp, "32 "}, {kLayer64bpp, "64 "}, {kLayerPen, "32 "},
        {kLayerText, ""},     {kLayerVector, ""},   {kLayerFolder, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto doc = MakeCanvas();
        CMangaLayer* l = Append(*doc, c.kind);
        ASSERT_NE(l, nullptr);
        l->SetId(17);
        PaintMark(*l);
        Point(*doc, 0);
        DirtyBackups(*doc);
        doc->BackupActiveLayer();
        EXPECT_EQ(doc->backupLayerId, 17);
        EXPECT_EQ(FilledBackups(*doc), c.filled);
        switch (c.kind) {
            case kLayer1bpp:
                EXPECT_EQ(doc->backup1->GetPixel(150, 70), 1);
                break;
            case kLayer8bpp:
                EXPECT_EQ(doc->backup8->GetPixel(150, 70), 9);
                break;
            case kLayer16bpp:
                EXPECT_EQ(doc->backup16->GetPixel(150, 70), 999);
                break;
            case kLayer64bpp:
                EXPECT_EQ(doc->backup64->GetPixel(150, 70), 0xFFFF000100020003ull);
                break;
            case kLayer32bpp:
            case kLayerPen:
                EXPECT_EQ(doc->backup32->GetPixel(150, 70), 0xFF102030u);
                break;
            default:
                break;
        }
    }
}

TEST(ActiveLayerBackup, BackupsFollowTheActiveLayer) {
    auto doc = MakeCanvas();
    CMangaLayer* colour = Append(*doc, kLayer32bpp);
    CMangaLayer* ink = Append(*doc, kLayer8bpp);
    PaintMark(*colour);
    PaintMark(*ink);
    ASSERT_NE(ink->AddMask(), nullptr);
    ink->GetMask()->image.SetPixel(5, 6, 65535);

    doc->SetActiveLayer(1);
    EXPECT_EQ(doc->backupLayerId, ink->GetId());
    EXPECT_EQ(FilledBackups(*doc), "8 ");
    EXPECT_EQ(doc->backup8->GetPixel(150, 70), 9);
    EXPECT_EQ(doc->maskBackup->GetPixel(5, 6), 65535);

    doc->SetActiveLayer(0);
    EXPECT_EQ(doc->backupLayerId, colour->GetId());
    EXPECT_EQ(FilledBackups(*doc), "32 ");
    EXPECT_EQ(doc->backup32->GetPixel(150, 70), 0xFF102030u);
    EXPECT_FALSE(doc->maskBackup->HasContent());
}

// Only the tiles the rectangle meets: a rectangle ending on a tile edge leaves the next tile.
TEST(ActiveLayerBackup, RectangleBackupCopiesTheTilesItMeets) {
    auto doc = MakeCanvas();
    CMangaLayer* l = Append(*doc, kLayer32bpp);
    Point(*doc, 0);
    doc->BackupActiveLayer();
    CMangaLayer::Image32& image = l->GetImage32();
    image.SetPixel(127, 0, 0xFF000001u);
    image.SetPixel(128, 0, 0xFF000002u);
    image.SetPixel(kW - 1, kH - 1, 0xFF000003u);

    doc->BackupActiveLayerRect(0, 0, 128, 1);
    EXPECT_EQ(doc->backup32->GetPixel(127, 0), 0xFF000001u);
    EXPECT_EQ(doc->backup32->GetPixel(128, 0), 0u);
    doc->BackupActiveLayerRect(0, 0, 129, 1);
    EXPECT_EQ(doc->backup32->GetPixel(128, 0), 0xFF000002u);
    EXPECT_EQ(doc->backup32->GetPixel(kW - 1, kH - 1), 0u);
    // The whole image is one copy.
    doc->BackupActiveLayerRect(0, 0, kW, kH);
    EXPECT_EQ(doc->backup32->GetPixel(kW - 1, kH - 1), 0xFF000003u);
    EXPECT_EQ(doc->backupLayerId, l->GetId());
}

// The backup of the kind's depth and the levels of its chain alike in two documents.
void ExpectSameBackupAndLevels(const CMangaEngine& a, const CMangaLayer& la, const CMangaEngine& b,
                               const CMangaLayer& lb) {
    EXPECT_EQ(a.backupLayerId, b.backupLayerId);
    switch (la.GetKind()) {
        case kLayer1bpp:
            ExpectSameTiles(*a.backup1, *b.backup1);
            ExpectSameMipLevels(la.GetMip1(), lb.GetMip1());
            break;
        case kLayer8bpp:
            ExpectSameTiles(*a.backup8, *b.backup8);
            ExpectSameMipLevels(la.GetMip8(), lb.GetMip8());
            break;
        case kLayer16bpp:
            ExpectSameTiles(*a.backup16, *b.backup16);
            ExpectSameMipLevels(la.GetMip16(), lb.GetMip16());
            break;
        case kLayer64bpp:
            ExpectSameTiles(*a.backup64, *b.backup64);
            ExpectSameMipLevels(la.GetMip64(), lb.GetMip64());
            break;
        default:
            ExpectSameTiles(*a.backup32, *b.backup32);
            ExpectSameMipLevels(la.GetMip32(), lb.GetMip32());
            break;
    }
}

// The backup and levels made in one pass at a stroke's end are those of the backup copy and
// the level rebuild made apart, for every kind, in the rectangles a stroke's end gives and in
// the ones that take the separate path (the whole image, a rectangle outside).
TEST(ActiveLayerBackup, BackupWithLevelsEqualsTheBackupAndTheLevelsMadeApart) {
    const int32_t kinds[] = {kLayer1bpp,  kLayer8bpp, kLayer16bpp, kLayer32bpp,
                             kLayer64bpp, kLayerPen,  kLayerText};
    const struct {
        TRect backup, levels;
    } rects[] = {
        {TRect(40, 30, 200, 150), TRect(40, 30, 200, 150)},
        {TRect(100, 20, 20, 20), TRect(0, 0, 150, 130)},
        {TRect(0, 0, kW, kH), TRect(0, 0, kW, kH)},
        {TRect(kW, 0, 10, 10), TRect(40, 30, 200, 150)},
        {TRect(40, 30, 200, 150), TRect(-40, -40, 20, 20)},
    };
    for (const int32_t kind : kinds) {
        for (const auto& r : rects) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << kind << " backup " << r.backup.x << "," << r.backup.y << " "
                         << r.backup.w << " x " << r.backup.h << " levels " << r.levels.x << ","
                         << r.levels.y << " " << r.levels.w << " x " << r.levels.h);
            std::unique_ptr<CMangaEngine> docs[2];
            CMangaLayer* layers[2] = {};
            for (int k = 0; k < 2; ++k) {
                docs[k] = MakeCanvas();
                layers[k] = Append(*docs[k], kind);
                ASSERT_NE(layers[k], nullptr);
                Point(*docs[k], 0);
                for (int i = 0; i < 12; ++i)
                    SetPixelOfKind(*layers[k], i * 25, i * 16, 0x8040201080402010ull + uint64_t(i));
                docs[k]->BackupActiveLayer();
                layers[k]->UpdateLevelsRect(TRect(0, 0, kW, kH), kMipLevelCount);
                // The stroke.
                for (int i = 0; i < 40; ++i)
                    SetPixelOfKind(*layers[k], 30 + i * 5, 20 + i * 4,
                                   0xFF00FF00FF00FF01ull + uint64_t(i));
            }
            docs[0]->BackupActiveLayerRectWithLevels(r.backup, r.levels);
            layers[1]->UpdateLevelsRect(r.levels, kMipLevelCount);
            docs[1]->BackupActiveLayerRect(r.backup.x, r.backup.y, r.backup.w, r.backup.h);
            ExpectSameBackupAndLevels(*docs[0], *layers[0], *docs[1], *layers[1]);
        }
    }
}

TEST(ActiveLayerBackup, BadRectanglesWriteNothing) {
    auto doc = MakeCanvas();
    CMangaLayer* l = Append(*doc, kLayer32bpp);
    Point(*doc, 0);
    doc->BackupActiveLayer();
    l->GetImage32().SetPixel(10, 10, 0xFF0000FFu);
    const TRect bad[] = {{0, 0, 0, 0},       {0, 0, -5, 10},           {kW, 0, 10, 10},
                         {-20, -20, 10, 10}, {INT_MAX, INT_MAX, 5, 5}, {INT_MIN, 0, INT_MAX, 5},
                         {1, 1, INT_MAX, -1}};
    for (const TRect& r : bad) {
        doc->BackupActiveLayerRect(r.x, r.y, r.w, r.h);
        doc->BackupActiveMaskRect(r.x, r.y, r.w, r.h);
        doc->BackupSelectionRect(r.x, r.y, r.w, r.h);
        doc->RestoreActiveLayerRect(r);
        doc->RestoreSelectionRect(r);
    }
    EXPECT_EQ(doc->backup32->GetPixel(10, 10), 0u);
    EXPECT_EQ(l->GetImage32().GetPixel(10, 10), 0xFF0000FFu);
    // A huge rectangle reaching over the image is clipped to it.
    doc->BackupActiveLayerRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    doc->BackupActiveLayerRect(5, 5, INT_MAX, INT_MAX);
    EXPECT_EQ(doc->backup32->GetPixel(10, 10), 0xFF0000FFu);
}

TEST(ActiveLayerBackup, RestoreIsExactToThePixel) {
    auto doc = MakeCanvas();
    CMangaLayer* l = Append(*doc, kLayer32bpp);
    CMangaLayer::Image32& image = l->GetImage32();
    image.SetPixel(10, 10, 0xFF111111u);
    doc->SetActiveLayer(0);
    image.SetPixel(10, 10, 0xFF222222u);
    image.SetPixel(11, 10, 0xFF222222u);
    image.SetPixel(10, 11, 0xFF222222u);
    doc->RestoreActiveLayerRect(TRect(10, 10, 1, 1));
    EXPECT_EQ(image.GetPixel(10, 10), 0xFF111111u);
    EXPECT_EQ(image.GetPixel(11, 10), 0xFF222222u);
    EXPECT_EQ(image.GetPixel(10, 11), 0xFF222222u);
}

// The backup of one layer is never written into another one.
TEST(ActiveLayerBackup, RestoreRefusesTheBackupOfAnotherLayer) {
    auto doc = MakeCanvas();
    CMangaLayer* first = Append(*doc, kLayer32bpp);
    CMangaLayer* second = Append(*doc, kLayer32bpp);
    first->GetImage32().SetPixel(3, 3, 0xFF0000FFu);
    doc->SetActiveLayer(0);
    second->GetImage32().SetPixel(3, 3, 0xFFFF0000u);
    Point(*doc, 1);  // active changed without the full update: the backup is still the first's
    doc->RestoreActiveLayerRect(TRect(0, 0, kW, kH));
    EXPECT_EQ(second->GetImage32().GetPixel(3, 3), 0xFFFF0000u);
}

TEST(ActiveLayerBackup, MaskBackups) {
    auto doc = MakeCanvas();
    CMangaLayer* l = Append(*doc, kLayer32bpp);
    Point(*doc, 0);
    doc->maskBackup->Clear(5);
    doc->BackupActiveMask();
    EXPECT_FALSE(doc->maskBackup->HasContent());
    doc->BackupActiveMaskRect(0, 0, kW, kH);  // no mask: nothing
    EXPECT_FALSE(doc->maskBackup->HasContent());

    ASSERT_NE(l->AddMask(), nullptr);
    CMangaLayer::Image16& mask = l->GetMask()->image;
    mask.SetPixel(3, 3, 65535);
    doc->BackupActiveMask();
    EXPECT_EQ(doc->maskBackup->GetPixel(3, 3), 65535);
    mask.SetPixel(3, 3, 100);
    mask.SetPixel(4, 3, 200);
    doc->BackupActiveMaskRect(3, 3, 1, 1);
    EXPECT_EQ(doc->maskBackup->GetPixel(3, 3), 100);
    EXPECT_NE(doc->maskBackup->GetPixel(4, 3), 200);
}

TEST(ActiveLayerBackup, SelectionBackupAndRestore) {
    auto doc = MakeCanvas();
    // Without a selection every call is a defined no-op.
    doc->BackupSelection();
    doc->BackupSelectionRect(0, 0, 5, 5);
    doc->RestoreSelectionRect(TRect(0, 0, 5, 5));
    EXPECT_FALSE(doc->selectionBackup->HasContent());

    ASSERT_TRUE(doc->AddSelect(kW, kH));
    CMangaSelection* selection = doc->GetSelection(0);
    selection->mask.SetPixel(5, 5, 255);
    doc->BackupSelection();
    EXPECT_EQ(doc->selectionBackup->GetPixel(5, 5), 255);
    selection->mask.SetPixel(5, 5, 0);
    selection->mask.SetPixel(6, 5, 255);
    doc->BackupSelectionRect(6, 5, 1, 1);
    EXPECT_EQ(doc->selectionBackup->GetPixel(6, 5), 255);
    EXPECT_EQ(doc->selectionBackup->GetPixel(5, 5), 255);
    selection->mask.SetPixel(6, 5, 0);
    doc->RestoreSelectionRect(TRect(5, 5, 1, 1));
    EXPECT_EQ(selection->mask.GetPixel(5, 5), 255);
    EXPECT_EQ(selection->mask.GetPixel(6, 5), 0);
}

// --- Refreshes -------------------------------------------------------------------------------

TEST(ActiveLayerRefresh, MarkChangedClimbsToTheAncestorsOnly) {
    auto doc = MakeTree(NestedRows());
    for (int i = 0; i < doc->layers.GetCount(); ++i) doc->GetLayer(i)->SetChanged(0);
    doc->MarkChangedWithParents(doc->GetLayer(1));  // b in F in G
    std::vector<bool> changed;
    for (int i = 0; i < doc->layers.GetCount(); ++i)
        changed.push_back(doc->GetLayer(i)->IsChanged());
    EXPECT_EQ(changed, std::vector<bool>({false, true, false, true, false, true, false}));
    doc->MarkChangedWithParents(nullptr);
    doc->MarkAllLayersChanged();
    for (int i = 0; i < doc->layers.GetCount(); ++i) EXPECT_TRUE(doc->GetLayer(i)->IsChanged());
}

TEST(ActiveLayerRefresh, ContentBoundsUniteTheLayersInTheDocument) {
    auto doc = MakeCanvas();
    doc->UpdateLayerBounds();
    EXPECT_TRUE(doc->GetContentBounds()->IsEmpty());
    CMangaLayer* a = Append(*doc, kLayer32bpp);
    CMangaLayer* b = Append(*doc, kLayer8bpp);
    Append(*doc, kLayerFolder);
    a->GetImage32().SetPixel(10, 10, 0xFF000000u);
    b->GetImage8().SetPixel(200, 150, 255);
    doc->UpdateLayerBounds();
    TRect want = a->GetTileBoundsInDocument();
    want.Union(b->GetTileBoundsInDocument());
    EXPECT_EQ(doc->GetContentBounds()->x, want.x);
    EXPECT_EQ(doc->GetContentBounds()->y, want.y);
    EXPECT_EQ(doc->GetContentBounds()->w, want.w);
    EXPECT_EQ(doc->GetContentBounds()->h, want.h);
    EXPECT_FALSE(want.IsEmpty());
}

TEST(ActiveLayerRefresh, FolderBoundsLeaveHiddenLayersOut) {
    auto doc = MakeTree(NestedRows());
    doc->GetLayer(1)->SetCachedTileBounds(TRect(0, 0, 4, 4));
    doc->GetLayer(2)->SetCachedTileBounds(TRect(10, 10, 2, 2));
    doc->GetLayer(4)->SetCachedTileBounds(TRect(20, 0, 1, 1));
    doc->GetLayer(2)->SetVisible(0);
    doc->UpdateAllFolderBounds();
    const TRect f = doc->GetLayer(3)->GetCachedTileBounds();
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.w, 4);
    EXPECT_EQ(f.h, 4);
    const TRect g = doc->GetLayer(5)->GetCachedTileBounds();
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.w, 21);
    EXPECT_EQ(g.h, 4);
    doc->UpdateFolderBounds(-1);
    doc->UpdateFolderBounds(100);
}

// Every folder's bounds after the whole-document pass are those the folder's own update finds,
// on nested, hidden, empty, deep and damaged trees (a folder in a loop, a parent that is no
// folder, a parent that is missing), with bounds that overlap, touch nothing or are empty.
TEST(ActiveLayerRefresh, AllFolderBoundsEqualEachFolderUpdatedAlone) {
    const std::vector<std::vector<TTreeRow>> trees = {
        NestedRows(),
        NestedRows("h"),
        // Two folders, one empty, one holding a hidden and a visible layer, side by side.
        {{kLayerFolder, -1, ""},
         {kLayer8bpp, 2, "h"},
         {kLayerFolder, -1, ""},
         {kLayer32bpp, 2, ""},
         {kLayer1bpp, -1, ""}},
        // A chain of five folders, a layer at each level.
        {{kLayer32bpp, 1, ""},
         {kLayerFolder, 3, ""},
         {kLayer32bpp, 3, ""},
         {kLayerFolder, 5, ""},
         {kLayer8bpp, 5, ""},
         {kLayerFolder, 7, ""},
         {kLayer32bpp, 7, ""},
         {kLayerFolder, 9, ""},
         {kLayer32bpp, 9, ""},
         {kLayerFolder, -1, ""}},
        // Damaged: two folders holding each other, a layer whose parent is a raster layer, a
        // layer whose parent row is past the list.
        {{kLayer32bpp, 1, ""},
         {kLayerFolder, 2, ""},
         {kLayerFolder, 1, ""},
         {kLayer32bpp, 0, ""},
         {kLayer32bpp, 40, ""},
         {kLayer32bpp, 2, ""}},
    };
    const TRect boxes[] = {TRect(0, 0, 4, 4),   TRect(),           TRect(10, 10, 2, 2),
                           TRect(-8, 3, 1, 30), TRect(0, 0, 4, 4), TRect(30, 30, 2, 2)};
    for (size_t t = 0; t < trees.size(); ++t) {
        SCOPED_TRACE(t);
        auto doc = MakeTree(trees[t]);
        ASSERT_TRUE(doc);
        const int n = doc->layers.GetCount();
        for (int i = 0; i < n; ++i)
            doc->GetLayer(i)->SetCachedTileBounds(
                boxes[size_t(i) % (sizeof boxes / sizeof *boxes)]);
        // Stale values in the folders, which both ways must replace.
        for (int i = 0; i < n; ++i)
            if (doc->GetLayer(i)->IsFolder())
                doc->GetLayer(i)->SetCachedTileBounds(TRect(99, 99, 1, 1));
        doc->UpdateAllFolderBounds();
        std::vector<TRect> whole;
        for (int i = 0; i < n; ++i) whole.push_back(doc->GetLayer(i)->GetCachedTileBounds());
        for (int i = 0; i < n; ++i) {
            if (!doc->GetLayer(i)->IsFolder()) continue;
            doc->GetLayer(i)->SetCachedTileBounds(TRect(99, 99, 1, 1));
            doc->UpdateFolderBounds(i);
            const TRect alone = doc->GetLayer(i)->GetCachedTileBounds();
            EXPECT_EQ(alone.x, whole[size_t(i)].x) << i;
            EXPECT_EQ(alone.y, whole[size_t(i)].y) << i;
            EXPECT_EQ(alone.w, whole[size_t(i)].w) << i;
            EXPECT_EQ(alone.h, whole[size_t(i)].h) << i;
        }
    }
}

}  // namespace active_layer_test
}  // namespace neet
