// The layer list's model without a widget: rows and positions from the pointer and the scroll,
// the zones of a row, the four drop bands on every boundary, where drops land (into a folder,
// beside it, below a closed one), and the drops that must move and record nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/system/ui_scale.h"
#include "engine/anime/anime.h"
#include "image/qt/screen_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/ui/panels/layers/layer_doc.h"
#include "ui/panels/layers/layer_debug_text.h"
#include "ui/panels/layers/layer_icons.h"
#include "ui/panels/layers/layer_list_view.h"

namespace layer_list_view_test {

using layer_doc::TreeDoc;
using neet::command_test::TCommandDoc;

// Drives a LayerListView directly, with no window or real mouse events. A test builds a TreeDoc,
// hooks the view to the scroll bar with Attach, and feeds it pointer moves, presses and releases.
// The queries take no coordinates: they answer for the pointer last given to mouseMove and the
// bar's current value, so a move has to come before the query it is meant for.
class LayerListViewTest : public ::testing::Test {
protected:
    // The UI scale is global and some tests end at 1.5. Tests that write 40-pixel rows as literals
    // rely on this reset.
    void TearDown() override { neet::SetUIScale(1.0); }

    // A view over the document, listWidth x listHeight, scrolled to scroll.
    void Attach(neet::command_test::TCommandDoc& d, int listHeight, int scroll = 0) {
        // The order matters. The bar is attached first so that resize can set its range from the
        // rows, and the value comes last because QScrollBar clamps it: a fresh bar's range ends at
        // 99, which would cut a scroll of 200 short.
        view.attach(&bar, 0);
        view.resize(&d.controller, kListWidth, listHeight);
        bar.setValue(scroll);
    }

    static constexpr int kListWidth = 300;
    // Declared before the view, which is given its address, so the bar is destroyed after the
    // view.
    QScrollBar bar{Qt::Vertical};
    LayerListView view;
    TLayerListKeys none;
};

// One pointer position and what it must hit. hoverY is in real pixels from the top of the list,
// not scaled by the UI scale; position counts visible rows from the bottom, and is -1 when no row
// is hit. A remainder of -1 means that it isn't checked.
struct RowCase {
    double scale;
    int listHeight;
    int scroll;
    int hoverY;
    int position;
    int remainder;
};

// Five rows: T, F, B, A, L0 from the top; positions 4 .. 0.
TEST_F(LayerListViewTest, RowAndRemainderFromHoverAndScroll) {
    // The row comes from hoverY plus the scroll, divided by the row height of 40 pixels, or 60 at
    // scale 1.5. With scroll 100 and hoverY 0 that is 100 / 40 = row 2 from the top, 20 pixels in,
    // so position 4 - 2 = 2. A hoverY of 100 in a list 100 high is outside it and hits nothing.
    const RowCase cases[] = {
        {1.0, 100, 0, -1, -1, -1}, {1.0, 100, 0, 0, 4, 0},     {1.0, 100, 0, 39, 4, 39},
        {1.0, 100, 0, 40, 3, 0},   {1.0, 100, 0, 99, 2, 19},   {1.0, 100, 0, 100, -1, -1},
        {1.0, 100, 100, 0, 2, 20}, {1.0, 100, 100, 99, 0, 39}, {1.0, 100, 60, 19, 3, 39},
        {1.0, 100, 60, 20, 2, 0},  {1.5, 100, 0, 59, 4, 59},   {1.5, 100, 0, 60, 3, 0},
        {1.5, 100, 200, 0, 1, 20}, {1.5, 100, 200, 99, 0, 59}, {1.5, 100, 200, 100, -1, -1},
        {1.0, 400, 0, 199, 0, 39}, {1.0, 400, 0, 200, -1, 0},  // below the last row
        {1.5, 400, 0, 299, 0, 59}, {1.5, 400, 0, 300, -1, 0},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " scroll " << c.scroll << " hoverY " << c.hoverY);
        // Set before Attach, since the scroll range depends on the row height: five rows of 60 in
        // a list of 100 allow a scroll of 200, rows of 40 only 100.
        neet::SetUIScale(c.scale);
        TreeDoc d;
        Attach(d.doc, c.listHeight, c.scroll);
        // Stops a case whose scroll was clamped, as its expected row would then belong to another
        // offset.
        ASSERT_EQ(bar.value(), c.scroll);
        view.mouseMove(&d.doc.controller, 10, c.hoverY, none);
        // Starts at a value that is not an expected remainder, so a call that leaves it unset
        // can't pass the cases that want 0.
        int rem = -1;
        EXPECT_EQ(view.layerIndexAt(&d.doc.controller, &rem), c.position);
        if (c.remainder >= 0) EXPECT_EQ(rem, c.remainder);
        EXPECT_EQ(view.hoveredRow(), c.position);
    }
}

// Closing F hides A and B, so three rows of 40 pixels remain and the list's content ends at y 120.
// Positions count the visible rows alone: 2 is T, 1 is F, 0 is L0.
TEST_F(LayerListViewTest, ThreeRowsAtScrollZero) {
    TreeDoc d;
    d.Close();  // T, F (closed), L0
    Attach(d.doc, 400);
    const std::pair<int, int> cases[] = {{0, 2}, {39, 2}, {40, 1}, {80, 0}, {119, 0}, {120, -1}};
    for (auto [y, position] : cases) {
        view.mouseMove(&d.doc.controller, 10, y, none);
        EXPECT_EQ(view.layerIndexAt(&d.doc.controller), position) << y;
    }
    // layerAtRow turns a position into a layer index, which differ once rows are hidden: position
    // 1 is F at index 3. A position below the range gives 0, one past the end gives the layer
    // count.
    EXPECT_EQ(view.layerAtRow(&d.doc.controller, 1), d.Index(d.f));
    EXPECT_EQ(view.layerAtRow(&d.doc.controller, -1), 0);
    EXPECT_EQ(view.layerAtRow(&d.doc.controller, 3), d.doc.doc.layers.GetCount());
}

// The rows follow the parent ids even where the cached parent indices are stale.
TEST_F(LayerListViewTest, RowsFollowParentIdsWhenCachedIndicesAreStale) {
    TreeDoc d;
    d.Close();
    // Points the cached parents at L0 and T, which are not closed folders, while the parent ids
    // still name F. Rows built from the cache would show A and B again.
    d.a->SetParentIndex(0);
    d.b->SetParentIndex(4);
    Attach(d.doc, 400);
    EXPECT_EQ(bar.maximum(), 0);
    for (auto [position, layer] :
         {std::make_pair(0, 0), std::make_pair(1, 3), std::make_pair(2, 4)})
        EXPECT_EQ(view.layerAtRow(&d.doc.controller, position), layer) << position;
    // 119 is the last pixel of the third row and 120 would be the first of a fourth, so this pair
    // shows that A and B take up no room.
    view.mouseMove(&d.doc.controller, 10, 119, none);
    EXPECT_EQ(view.layerIndexAt(&d.doc.controller), 0);
    view.mouseMove(&d.doc.controller, 10, 120, none);
    EXPECT_EQ(view.layerIndexAt(&d.doc.controller), -1);
}

TEST_F(LayerListViewTest, ScrollRangeFollowsTheVisibleRows) {
    TreeDoc d;
    Attach(d.doc, 100);
    EXPECT_EQ(bar.maximum(), 5 * 40 - 100);
    EXPECT_EQ(bar.singleStep(), 40);
    EXPECT_EQ(bar.pageStep(), 100);
    d.Close();
    // Same size as before: the call is made again so that the range is worked out from the rows
    // now visible, 3 * 40 - 100 = 20.
    view.resize(&d.doc.controller, kListWidth, 100);
    EXPECT_EQ(bar.maximum(), 3 * 40 - 100);
    // Without a controller there are no rows, and the maximum is 0 rather than the negative 0 -
    // 100.
    view.resize(nullptr, kListWidth, 100);
    EXPECT_EQ(bar.maximum(), 0);
}

// A pointer x within a row and the zone it must give. In the cases 0 is the eye, 2 the folder
// icon, 3 the rest of the row to the right, and 4 the margin left of an indented row's eye.
struct ZoneCase {
    double scale;
    int row;  // 0 T, 1 F, 2 B (clipping, in F), 3 A (in F)
    int x;
    int zone;
};

TEST_F(LayerListViewTest, HitZonesOnTheirBoundaries) {
    // Scale 1: eye 20, folder icon 41, a nesting step 20, the clipping margin 10.
    // Scale 1.5: eye 30, folder icon 62, step 30, margin 15; the folder zone adds eye / 4.
    const ZoneCase cases[] = {
        {1.0, 0, 0, 0},  {1.0, 0, 19, 0}, {1.0, 0, 20, 3}, {1.0, 1, 19, 0}, {1.0, 1, 20, 2},
        {1.0, 1, 65, 2}, {1.0, 1, 66, 3}, {1.0, 3, 19, 4}, {1.0, 3, 20, 0}, {1.0, 3, 39, 0},
        {1.0, 3, 40, 3}, {1.0, 2, 29, 4}, {1.0, 2, 30, 0}, {1.0, 2, 49, 0}, {1.0, 2, 50, 3},
        {1.5, 0, 29, 0}, {1.5, 0, 30, 3}, {1.5, 1, 30, 2}, {1.5, 1, 98, 2}, {1.5, 1, 99, 3},
        {1.5, 3, 29, 4}, {1.5, 3, 30, 0}, {1.5, 3, 60, 3}, {1.5, 2, 44, 4}, {1.5, 2, 45, 0},
        {1.5, 2, 74, 0}, {1.5, 2, 75, 3},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " row " << c.row << " x " << c.x);
        neet::SetUIScale(c.scale);
        TreeDoc d;
        Attach(d.doc, 400);
        const int h = LayerListView::rowHeight();
        view.mouseMove(&d.doc.controller, c.x, c.row * h + h / 2, none);
        EXPECT_EQ(view.hitZone(&d.doc.controller), c.zone);
    }
    // The scale is still 1.5 from the last case, so the five rows end at 300. The point at y 399
    // is below them and has no zone, even though its x is in the eye column.
    TreeDoc d;
    Attach(d.doc, 400);
    view.mouseMove(&d.doc.controller, 10, 399, none);
    EXPECT_EQ(view.hitZone(&d.doc.controller), LayerListView::kZoneNone);
}

struct OnionCase {
    bool animation;
    bool neighbours;
    bool onionBit;  // the onion-skin player's refresh bit on the eye press and the eye drag
};

// Eye presses and eye drags redraw the onion-skin player only while the animation shows its
// neighbour frames; every press in animation mode also redraws the navigator.
TEST_F(LayerListViewTest, EyePressesRefreshTheOnionPlayerInAnimation) {
    // Kept as a mask of its own so that the drag's other flags can be compared exactly below, with
    // this bit checked apart from them.
    constexpr unsigned kOnionPlay = 0x200000;
    const OnionCase cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const OnionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animation << c.neighbours);
        TreeDoc d;
        Attach(d.doc, 400);
        neet::CMangaAnime* anime = d.doc.doc.GetAnime();
        ASSERT_NE(anime, nullptr);
        anime->enabled = c.animation;
        anime->showNextPrev = c.neighbours;
        TLayerListAction action;
        // T's eye, then down the eye column onto F's.
        view.mouseMove(&d.doc.controller, 10, 20, none);
        // The press at y 20 is in the middle of T's row and hides T at once, before any release.
        const unsigned press = view.mousePress(nullptr, &d.doc.controller, 10, 20, 1, none, action);
        EXPECT_FALSE(d.t->GetVisible());
        EXPECT_EQ((press & kOnionPlay) != 0, c.onionBit);
        EXPECT_NE(press & neet::refresh::NAVI_R, 0u);
        // With the button still down, moving to y 60 carries the hiding on to F. The refresh flags
        // for that come from mouseMove, not from the release.
        const unsigned drag = view.mouseMove(&d.doc.controller, 10, 60, none);
        EXPECT_FALSE(d.f->GetVisible());
        EXPECT_EQ(drag & ~kOnionPlay, unsigned(neet::refresh::NAVI_R | neet::refresh::CHILD_R));
        EXPECT_EQ((drag & kOnionPlay) != 0, c.onionBit);
        // Ends the eye drag, so that the next move is plain hovering again.
        view.mouseRelease(&d.doc.controller, 10, 60, action);

        // A press on a name: the navigator only in animation mode.
        view.mouseMove(&d.doc.controller, 150, 180, none);
        // y 180 is in the fifth row, L0, and x 150 is well right of its eye, so this press selects
        // a row and toggles no visibility.
        const unsigned row = view.mousePress(nullptr, &d.doc.controller, 150, 180, 1, none, action);
        EXPECT_EQ((row & neet::refresh::NAVI_R) != 0, c.animation);
        EXPECT_EQ(row & kOnionPlay, 0u);
        view.mouseRelease(&d.doc.controller, 150, 180, action);
    }
}

// The pointer on F's icon shows F's composite beside it: rendered once, kept while nothing in F
// changes however often the list repaints, and rendered again after a change inside F.
TEST_F(LayerListViewTest, FolderPreviewIsRenderedOncePerContentState) {
    TLayerListIcons icons;
    MakeLayerListIcons(icons);
    GiveLayerListIcons(view, icons);
    TreeDoc d;
    Attach(d.doc, 400);
    for (int y = 0; y < 192; ++y)  // the top left quarter
        for (int x = 0; x < 256; ++x) d.a->GetImage32().SetPixel(x, y, 0xff2060c0u);
    d.a->RefreshAll(true);
    // The move sets what is under the pointer and the paint is what may render the preview, so
    // both are needed before the render count is read.
    const auto paint = [&](int x, int y) {
        view.mouseMove(&d.doc.controller, x, y, none);
        view.paintRows(nullptr, &d.doc.controller, none);
    };
    paint(150, 60);  // F's name: no preview
    EXPECT_EQ(view.folderPreviewRenders(), 0);
    paint(40, 60);  // F's icon
    EXPECT_EQ(view.folderPreviewRenders(), 1);
    // x 41 to 45 stays inside the icon zone, which runs from 20 to 65. Leaving for the name and
    // coming back must not render again either.
    for (int i = 0; i < 5; ++i) paint(41 + i, 60);
    paint(150, 60);
    paint(40, 60);
    EXPECT_EQ(view.folderPreviewRenders(), 1);
    // The preview is where the row shows it: right of the icon, the content's colour inside.
    const QImage shown = view.image().Image()->copy();
    // F's row covers y 40 to 79, and the scan starts right of the icon. One pixel of exactly the
    // colour painted into A is enough.
    bool blue = false;
    for (int x = 61; x < 110 && !blue; ++x)
        for (int y = 45; y < 75 && !blue; ++y) blue = shown.pixel(x, y) == qRgb(0x20, 0x60, 0xc0);
    EXPECT_TRUE(blue);

    struct TChange {
        const char* what;
        std::function<void()> change;
    };
    // The changes pile up on one document, and each must make the kept preview out of date by
    // itself. Pixels are written straight into the image, so that case calls MarkChanged too; the
    // others rely on their setter.
    const TChange changes[] = {
        {"a member hidden", [&] { d.b->SetVisible(0); }},
        {"a member's opacity", [&] { d.a->SetAlpha(100); }},
        {"a member's pixels",
         [&] {
             d.a->GetImage32().SetPixel(40, 30, 0xffff0000u);
             d.a->MarkChanged();
         }},
        {"a member's blend mode", [&] { d.a->SetBlendMode(3); }},
    };
    // Carries on from the single render counted above. In the loop the first paint after a change
    // must add exactly one render and the second none.
    int renders = 1;
    for (const TChange& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        paint(40, 60);
        EXPECT_EQ(view.folderPreviewRenders(), ++renders);
        paint(40, 60);
        EXPECT_EQ(view.folderPreviewRenders(), renders);
    }
    // A layer outside F changes nothing of F's preview.
    d.t->SetVisible(0);
    // T is above F and L0 below it, so both sides of the folder are tried before the count is
    // checked for the last time.
    d.l0->SetAlpha(10);
    paint(40, 60);
    EXPECT_EQ(view.folderPreviewRenders(), renders);
}

// The debug layer view's row text, one case per part of it.
TEST_F(LayerListViewTest, DebugTextOfEachLayer) {
    TreeDoc d;
    neet::CMangaEngine& doc = d.doc.doc;
    // Clears the marks, the backup layer and the animation mode before a case. Offsets, parents
    // and the new flag are not reset, so they last into later cases.
    const auto plain = [&] {
        for (int i = 0; i < doc.layers.GetCount(); ++i) {
            doc.GetLayer(i)->SetChanged(0);
            doc.GetLayer(i)->SetHistogramStale(0);
        }
        doc.backupLayerId = -1;
        doc.GetAnime()->enabled = false;
    };
    // The expected texts are built from the real ids, so they don't depend on how the document
    // hands them out.
    const auto id = [](const neet::CMangaLayer* l) { return std::to_wstring(l->GetId()); };
    struct TCase {
        const char* what;
        std::function<void()> setup;
        const neet::CMangaLayer* layer;
        std::wstring text;
    };
    // The order matters: T keeps the offset from its first case, which is why L(5,-7) and the
    // pending move show up again in the last one. There T gets F as parent id without a rebuild of
    // the indices, so pidx stays -1, and T at index 4 is outside F's block, 3 down to 1.
    const TCase cases[] = {
        {"top level", [] {}, d.l0, L" [0] id:" + id(d.l0) + L" pid:-1 pidx:-1 eid:0"},
        {"in a folder", [] {}, d.a, L" [1] id:" + id(d.a) + L" pid:" + id(d.f) + L" pidx:3 eid:0"},
        {"clipping onto the layer below", [] {}, d.b,
         L" [2] id:" + id(d.b) + L" pid:" + id(d.f) + L" pidx:3 eid:0 cbi:1"},
        {"a folder's range", [] {}, d.f,
         L" [3] id:" + id(d.f) + L" pid:-1 pidx:-1 eid:0 range2 [3...1]"},
        {"offset and pending move",
         [&] {
             d.t->SetOffset(5, -7);
             d.t->AddMoveOffset(3, -2);
         },
         d.t, L" [4] id:" + id(d.t) + L" pid:-1 pidx:-1 eid:0 L(5,-7) mov <3,-2>"},
        {"every mark",
         [&] {
             d.l0->MarkChanged();  // changed, histogram stale
             d.l0->SetNew(1);
             doc.backupLayerId = d.l0->GetId();
         },
         d.l0, L"* CHN [0] id:" + id(d.l0) + L" pid:-1 pidx:-1 eid:0"},
        {"animation frames", [&] { doc.GetAnime()->enabled = true; }, d.a,
         L" [1] id:" + id(d.a) + L" pid:" + id(d.f) + L" pidx:3 eid:0 frameIdx 1 rootIdx 3"},
        {"outside its folder's block", [&] { d.t->SetParentId(d.f->GetId()); }, d.t,
         L"XXX  [4] id:" + id(d.t) + L" pid:" + id(d.f) + L" pidx:-1 eid:0 L(5,-7) mov <3,-2>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to run before setup, or it would wipe the marks that the case has just made.
        plain();
        c.setup();
        EXPECT_EQ(LayerDebugText(doc, d.Index(c.layer)), c.text);
    }
    // An index past the last layer gives an empty text.
    EXPECT_EQ(LayerDebugText(doc, 99), L"");
}

// rem is the pointer's distance from the top of the hovered row, and type the band it falls in, 0
// at the top to 3 at the bottom edge.
struct BandCase {
    double scale;
    int rem;
    int type;
};

// Pressed on L0 (the bottom row), hovering over F's row (position 3).
TEST_F(LayerListViewTest, DropBandsOnEveryBoundary) {
    // Both sides of each boundary are tried. A 40-pixel row changes band at 13, 27 and 33, a
    // 60-pixel row at 20, 41 and 51.
    const BandCase cases[] = {
        {1.0, 0, 0},  {1.0, 12, 0}, {1.0, 13, 1}, {1.0, 26, 1}, {1.0, 27, 2}, {1.0, 32, 2},
        {1.0, 33, 3}, {1.0, 39, 3}, {1.5, 0, 0},  {1.5, 19, 0}, {1.5, 20, 1}, {1.5, 40, 1},
        {1.5, 41, 2}, {1.5, 50, 2}, {1.5, 51, 3}, {1.5, 59, 3},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " rem " << c.rem);
        neet::SetUIScale(c.scale);
        TreeDoc d;
        Attach(d.doc, 400);
        const int h = LayerListView::rowHeight();
        int position = 0, type = 0;
        // Hovering alone is not a drag: the call must fail and still overwrite position with -1,
        // which is why position starts at 0.
        view.mouseMove(&d.doc.controller, 150, 1 * h + c.rem, none);
        EXPECT_FALSE(view.dropPosition(&d.doc.controller, position, type));  // nothing pressed
        EXPECT_EQ(position, -1);
        view.mouseMove(&d.doc.controller, 150, 4 * h + 5, none);
        TLayerListAction action;
        view.mousePress(nullptr, &d.doc.controller, 150, 4 * h + 5, 1, none, action);
        ASSERT_EQ(view.dragSource(), 0);
        view.mouseMove(&d.doc.controller, 150, 1 * h + c.rem, none);
        ASSERT_TRUE(view.dropPosition(&d.doc.controller, position, type));
        EXPECT_EQ(type, c.type);
        // The top band means the gap above F, so the position is one higher, 3 + 1 = 4. The other
        // three bands report F's own position.
        EXPECT_EQ(position, c.type == 0 ? 4 : 3);
        // The view outlives this pass's document, so the drag has to end here or it would run on
        // into the next case. The null controller keeps the release from moving a layer.
        view.mouseRelease(nullptr, 0, 0, action);  // ends the drag without a document
    }
}

// index is a place in the document's layer order, counted from the bottom and including hidden
// layers, unlike a row or a position.
struct TargetCase {
    const char* name;
    bool closed;
    int pressRow;  // row pressed (0 at the top)
    int hoverRow;  // row hovered
    int rem;       // within the hovered row (scale 1: bands 0-12, 13-26, 27-32, 33-39)
    int type;
    int index;    // insertion index
    char parent;  // 'F' the folder's id, '-' top level (-1)
};

// Rows open: T(4) F(3) B(2) A(1) L0(0); closed: T(4) F(3) L0(0).
TEST_F(LayerListViewTest, DropTargets) {
    // Closed F shows the difference between rows and layers: A and B still hold indices 1 and 2,
    // so a drop low in F's row goes to index 1, under both and right above L0. With F open the
    // same band gives 3, between F and B. The bottom edge has the same index as the band above it
    // but makes F the parent.
    const TargetCase cases[] = {
        {"onto the folder's centre goes into it", false, 0, 1, 20, 1, 3, 'F'},
        {"above the folder stays beside it", false, 4, 1, 5, 0, 4, '-'},
        {"low in the folder row stays beside it", false, 4, 1, 30, 2, 3, '-'},
        {"the folder row's bottom edge goes in at its top", false, 4, 1, 36, 3, 3, 'F'},
        {"above a member joins the folder", false, 4, 2, 5, 0, 3, '-'},
        {"centre of a member takes its folder", false, 0, 3, 20, 1, 1, 'F'},
        {"low in the bottom row keeps its parent", false, 0, 4, 30, 2, 0, '-'},
        {"below a closed folder skips its children", true, 0, 1, 30, 2, 1, '-'},
        {"bottom edge of a closed folder skips its children", true, 0, 1, 36, 3, 1, 'F'},
        {"centre of a closed folder goes into it", true, 0, 1, 20, 1, 3, 'F'},
        {"above a closed folder", true, 2, 1, 5, 0, 4, '-'},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        TreeDoc d;
        // Closed before Attach, so that the view is sized for the three rows that the case's row
        // numbers refer to.
        if (c.closed) d.Close();
        Attach(d.doc, 400);
        TLayerListAction action;
        view.mouseMove(&d.doc.controller, 150, c.pressRow * 40 + 20, none);
        view.mousePress(nullptr, &d.doc.controller, 150, c.pressRow * 40 + 20, 1, none, action);
        view.mouseMove(&d.doc.controller, 150, c.hoverRow * 40 + c.rem, none);
        TLayerDropTarget target;
        ASSERT_TRUE(view.dropTarget(&d.doc.controller, target));
        EXPECT_EQ(target.type, c.type);
        EXPECT_EQ(target.index, c.index);
        EXPECT_EQ(target.parentId, c.parent == 'F' ? d.f->GetId() : -1);
        view.mouseRelease(nullptr, 0, 0, action);
    }
}

// Drags T from its own row to y 60, 20 pixels into F's row and so in its centre band, then checks
// the move, the single undo step and the state left in the view.
TEST_F(LayerListViewTest, ReleaseIntoAFolderIsOneStepThatUndoesExactly) {
    TreeDoc d;
    Attach(d.doc, 400);
    const auto before = d.Tree();
    // The id is kept because the drop may change T's index.
    const int t = d.t->GetId();
    TLayerListAction action;
    view.mouseMove(&d.doc.controller, 150, 20, none);
    view.mousePress(nullptr, &d.doc.controller, 150, 20, 1, none, action);
    view.mouseMove(&d.doc.controller, 150, 60, none);
    const unsigned flags = view.mouseRelease(&d.doc.controller, 150, 60, action);
    EXPECT_EQ(action.kind, 8);
    EXPECT_NE(flags & neet::refresh::LAYER_R, 0u);
    const int moved = d.doc.doc.GetLayerIndexById(t);
    EXPECT_EQ(d.doc.doc.GetLayer(moved)->GetParentId(), d.f->GetId());
    ASSERT_EQ(d.doc.Steps().size(), 1u);
    EXPECT_EQ(view.lastInsertDestType, LayerListView::kDropCenter);
    EXPECT_EQ(view.lastInsertParent, d.f->GetId());
    // Comparing the whole tree afterwards covers the order, ids, parents and names, not just T's
    // place.
    d.Undo();
    EXPECT_EQ(d.Tree(), before);
    EXPECT_EQ(view.dragSource(), -1);
    EXPECT_FALSE(view.isPressed());
}

// Under half a row (20 pixels at scale 1) nothing moves; at exactly half a row the drop is made.
TEST_F(LayerListViewTest, MoveUnderHalfARowMovesNothing) {
    // From the press at y 165, moving to 146 is 19 pixels and to 145 is 20. Both end in the centre
    // band of A's row, 26 and 25 pixels in, so only the distance can make the results differ.
    for (const auto [to, moves] : {std::make_tuple(146, false), std::make_tuple(145, true)}) {
        SCOPED_TRACE(to);
        TreeDoc d;
        Attach(d.doc, 400);
        const auto before = d.Tree();
        TLayerListAction action;
        view.mouseMove(&d.doc.controller, 150, 165, none);
        view.mousePress(nullptr, &d.doc.controller, 150, 165, 1, none, action);
        view.mouseMove(&d.doc.controller, 150, to, none);
        TLayerDropTarget target;
        // A target is reported for the short move as well; the distance is judged on release.
        ASSERT_TRUE(view.dropTarget(&d.doc.controller, target));
        EXPECT_EQ(target.type, LayerListView::kDropCenter);
        view.mouseRelease(&d.doc.controller, 150, to, action);
        EXPECT_EQ(d.Tree() != before, moves);
        EXPECT_EQ(d.doc.Steps().size(), moves ? 1u : 0u);
        EXPECT_EQ(action.kind, moves ? 8 : -1);
    }
}

TEST_F(LayerListViewTest, FolderOntoItsOwnDescendantMovesNothing) {
    TreeDoc d;
    Attach(d.doc, 400);
    const auto before = d.Tree();
    TLayerListAction action;
    view.mouseMove(&d.doc.controller, 150, 60, none);  // F's name, right of its icon
    view.mousePress(nullptr, &d.doc.controller, 150, 60, 1, none, action);
    ASSERT_EQ(view.dragSource(), d.Index(d.f));
    // 100 and 140 are the centres of B's and A's rows, 125 is A's top band and 155 its bottom
    // edge. dropTarget still names a place for them; it is canDrop that refuses to put F inside
    // itself.
    for (int y : {100, 140, 125, 155}) {  // B's and A's centres and bands
        view.mouseMove(&d.doc.controller, 150, y, none);
        TLayerDropTarget target;
        ASSERT_TRUE(view.dropTarget(&d.doc.controller, target));
        EXPECT_FALSE(
            view.canDrop(&d.doc.controller, target.index, view.dragSource(), target.parentId))
            << y;
    }
    // The pointer is 80 pixels from the press, well over half a row, so the move is not refused
    // for being too short.
    view.mouseRelease(&d.doc.controller, 150, 140, action);
    EXPECT_EQ(d.Tree(), before);
    EXPECT_TRUE(d.doc.Steps().empty());
}

// With a null controller the calls must return their empty results without touching a document: -1
// for the row, no zone, no refresh flags, and an action whose kind stays -1.
TEST_F(LayerListViewTest, NoControllerHasNoRowsAndChangesNothing) {
    view.attach(&bar, 0);
    view.resize(nullptr, kListWidth, 200);
    view.mouseMove(nullptr, 10, 10, none);
    EXPECT_EQ(view.layerIndexAt(nullptr), -1);
    EXPECT_EQ(view.hitZone(nullptr), LayerListView::kZoneNone);
    TLayerListAction action;
    view.mousePress(nullptr, nullptr, 10, 10, 1, none, action);
    EXPECT_EQ(action.kind, -1);
    EXPECT_EQ(view.mouseRelease(nullptr, 10, 10, action), 0u);
    int position = 0, type = 0;
    EXPECT_FALSE(view.dropPosition(nullptr, position, type));
}

// The list is 100 high over 200 pixels of rows, so the bar runs from 0 to 100 and the start at 60
// leaves room to scroll both ways without clamping.
TEST_F(LayerListViewTest, SpacePressScrollsByHandAndChangesNothing) {
    TreeDoc d;
    Attach(d.doc, 100, 60);
    const auto before = d.Tree();
    const int current = d.doc.doc.layers.GetCurrent();
    TLayerListKeys space;
    space.space = true;
    TLayerListAction action;
    view.mouseMove(&d.doc.controller, 10, 50, none);
    EXPECT_EQ(view.mousePress(nullptr, &d.doc.controller, 10, 50, 1, space, action), 0u);
    EXPECT_TRUE(view.isHandScroll());
    view.mouseMove(&d.doc.controller, 10, 30, space);  // drag up: content follows
    // The pointer went up 20 from the press, so the value is 60 + 20 = 80.
    EXPECT_EQ(bar.value(), 80);
    view.mouseMove(&d.doc.controller, 10, 90, space);
    // At y 90 the pointer is 40 below the press: 60 - 40 = 20.
    EXPECT_EQ(bar.value(), 20);
    EXPECT_EQ(view.lastScrollValue(), 20);
    view.mouseRelease(&d.doc.controller, 10, 90, action);
    EXPECT_FALSE(view.isHandScroll());
    // Neither the press nor the release may act on the row under the pointer, so the tree, the
    // current layer and the undo steps must all be as before.
    EXPECT_EQ(d.Tree(), before);
    EXPECT_EQ(d.doc.doc.layers.GetCurrent(), current);
    EXPECT_TRUE(d.doc.Steps().empty());
}

}  // namespace layer_list_view_test
