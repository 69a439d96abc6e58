// The comic material commands: adding a panel, deleting, raising and lowering, and dividing by a
// cut or a grid; each records one labelled step whose undo and redo give the document back
// exactly, and refusals record nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_material_test {

using namespace command_test;
using TSteps = std::vector<std::pair<int, std::string>>;

// A comic-layer document plus history shortcuts. Overlay() returns the current layer's live
// material list, so tests can change the selection directly without recording a step. Undo() and
// Redo() go through the document's own history, and the step code they receive is dropped because
// the labels are read from Steps().
struct TMaterialDoc : TCommandDoc {
    explicit TMaterialDoc(int32_t kind = kLayer32bpp) : TCommandDoc(kind) {}
    CMangaLayerOverlay& Overlay() { return Layer()->GetOverlay(); }
    void Undo() {
        int code = -1;
        undo.Undo(&doc, &view, &code);
    }
    void Redo() {
        int code = -1;
        undo.Redo(&doc, &view, &code);
    }
    // Runs the command and checks its one step, its undo and its redo.
    void ExpectOneExactStep(const std::function<void()>& run, int code, const std::string& label) {
        // Both digests are taken outside the command, so the undo and redo comparisons cover the
        // whole digested document and not just the materials.
        const TDocumentDigest before = DigestDocument(doc);
        const size_t steps = Steps().size();
        run();
        // A fatal check leaves only this helper, not the calling test. It has to come before
        // Steps().back(), which needs at least one step.
        ASSERT_EQ(Steps().size(), steps + 1);
        EXPECT_EQ(Steps().back(), std::make_pair(code, label));
        const TDocumentDigest after = DigestDocument(doc);
        // Without this, a command that recorded a step but changed nothing would pass the undo and
        // redo comparisons trivially.
        EXPECT_NE(after, before);
        Undo();
        TDocumentDigest now = DigestDocument(doc);
        EXPECT_EQ(now, before) << "undo\n" << DescribeDigestDifference(before, now);
        Redo();
        now = DigestDocument(doc);
        EXPECT_EQ(now, after) << "redo\n" << DescribeDigestDifference(after, now);
    }
};

TEST(MaterialCommands, AddPanelRecordsOneStepAndDrawsIntoTheComposite) {
    TMaterialDoc d;
    d.ExpectOneExactStep(
        [&] { EXPECT_TRUE(d.controller.AddPanelMaterial(10, 20, 100, 50, 3, false)); },
        UNDO_MAT_ADD, "Add Material (Koma)");
    // The count must be fatal, because GetItem(0) is dereferenced on the next line.
    ASSERT_EQ(d.Overlay().GetCount(), 1);
    const CMaterialItem& g = d.Overlay().GetItem(0)->geometry;
    EXPECT_EQ(g.x0, 10);
    // The arguments are position and size while the geometry holds edges: y 20 plus height 50
    // gives y1 = 70.
    EXPECT_EQ(g.y1, 70);
    EXPECT_EQ(g.frameWidth, 3);
    EXPECT_EQ(g.colour, 0xff000000u);
    EXPECT_TRUE(d.doc.IsModified());
    // (10, 20) is the outer corner of the 3 pixel frame line, so it is opaque black. (20, 30) lies
    // 10 pixels inside both edges, past the line, and stays transparent.
    EXPECT_EQ(d.Overlay().GetImage().GetPixel(10, 20), 0xff000000u);
    EXPECT_EQ(d.Overlay().GetImage().GetPixel(20, 30), 0u);
}

TEST(MaterialCommands, PanelColourFollowsTheLayerDepth) {
    const uint32_t red = 0xffff0000u;
    // The expected grey comes from the same luminance function the image code offers, so the test
    // does not fix the colour weights itself.
    const uint32_t grey = uint32_t(GetLuminance32(red));
    const struct {
        int32_t kind;
        bool fore;
        uint32_t want;
    } cases[] = {{kLayer32bpp, true, red},
                 {kLayer32bpp, false, 0xff000000u},
                 {kLayer8bpp, false, 0xff000000u | grey << 16 | grey << 8 | grey},
                 {kLayer1bpp, true, GetLuminance32(red) < 128 ? 0xff000000u : 0xffffffffu}};
    // The depth belongs to the layer the document is built with, so each row needs a new document.
    // On the 8-bit layer the grey of the fore colour is expected even with the flag false, while
    // the 32-bit layer then gives black.
    for (const auto& c : cases) {
        TMaterialDoc d(c.kind);
        d.options.SetForeColor(red);
        ASSERT_TRUE(d.controller.AddPanelMaterial(0, 0, 40, 40, 2, c.fore));
        EXPECT_EQ(d.Overlay().GetItem(0)->geometry.colour, c.want) << c.kind;
    }
}

TEST(MaterialCommands, RefusalsRecordNothing) {
    // A vector layer takes no comic materials, so both adding and deleting report false there.
    TMaterialDoc vector(kLayerVector);
    EXPECT_FALSE(vector.controller.AddPanelMaterial(0, 0, 40, 40, 2, false));
    EXPECT_FALSE(vector.controller.DeleteMaterial());
    EXPECT_TRUE(vector.Steps().empty());
    TMaterialDoc d;
    EXPECT_FALSE(d.controller.DeleteMaterial());
    // Raising and lowering return nothing, so on an empty list the step count and the modified
    // flag are the evidence that they did nothing.
    d.controller.MaterialUp("Upper");
    d.controller.MaterialDown("Lower");
    EXPECT_TRUE(d.Steps().empty());
    EXPECT_FALSE(d.doc.IsModified());
}

TEST(MaterialCommands, DeleteUpperLowerEachOneExactStep) {
    TMaterialDoc d;
    ASSERT_TRUE(d.controller.AddPanelMaterial(0, 0, 40, 40, 2, false));
    ASSERT_TRUE(d.controller.AddPanelMaterial(20, 20, 60, 60, 4, false));
    ASSERT_TRUE(d.controller.AddPanelMaterial(50, 10, 30, 90, 1, false));
    const size_t base = d.Steps().size();
    // The top material cannot go up; the bottom one cannot go down.
    d.controller.MaterialUp("Upper");
    EXPECT_EQ(d.Steps().size(), base);
    // The panel added last is current at index 2. Lowering it swaps it to index 1, and the current
    // index follows it, which the x0 of 50 confirms.
    d.ExpectOneExactStep([&] { d.controller.MaterialDown("Lower"); }, UNDO_MAT_INSERT, "Lower");
    EXPECT_EQ(d.Overlay().GetCurrent(), 1);
    EXPECT_EQ(d.Overlay().GetItem(1)->geometry.x0, 50);
    d.ExpectOneExactStep([&] { d.controller.MaterialUp("Upper"); }, UNDO_MAT_INSERT, "Upper");
    // The selection and the current index are separate state, so both are put on the bottom
    // material before the next commands.
    d.Overlay().items.SelectOnly(0);
    d.Overlay().items.SetCurrent(0);
    d.controller.MaterialDown("Lower");
    // The last label is still "Upper": the refused lowering at the bottom added no "Lower" step.
    EXPECT_EQ(d.Steps().back().second, "Upper");
    d.ExpectOneExactStep([&] { EXPECT_TRUE(d.controller.DeleteMaterial()); }, UNDO_MAT_DELETE,
                         "Delete Material");
    EXPECT_EQ(d.Overlay().GetCount(), 2);
}

TEST(MaterialCommands, DivideByLineCutsEveryFrameCrossedTwice) {
    TMaterialDoc d;
    // With unit 0 the gap of 4 counts as pixels and is split around the cut at x = 150, giving
    // edges at 148 and 152.
    d.options.divideX = 4;
    d.options.divideUnitX = 0;
    ASSERT_TRUE(d.controller.AddPanelMaterial(0, 0, 300, 200, 2, false));
    ASSERT_TRUE(d.controller.AddPanelMaterial(0, 220, 300, 100, 2, false));
    ASSERT_TRUE(d.controller.AddPanelMaterial(310, 0, 100, 100, 2, false));
    d.ExpectOneExactStep(
        [&] { EXPECT_TRUE(d.controller.DivideFrameByLine(150, -5, 150, 330, false)); }, UNDO_LAYER,
        "Div Frame (Material)");
    // Two of the three frames are crossed at top and bottom, so 3 + 2 = 5. The left parts keep
    // slots 0 and 1 and the right parts are appended as 3 and 4, in the order of their frames.
    ASSERT_EQ(d.Overlay().GetCount(), 5);
    EXPECT_EQ(d.Overlay().GetItem(0)->geometry.x1, 148);
    EXPECT_EQ(d.Overlay().GetItem(3)->geometry.x0, 152);
    EXPECT_EQ(d.Overlay().GetItem(1)->geometry.x1, 148);
    EXPECT_EQ(d.Overlay().GetItem(4)->geometry.y0, 220);
    // The frame beside the cut stays whole.
    EXPECT_EQ(d.Overlay().GetItem(2)->geometry.x1, 410);
    // A cut ending inside a frame records nothing.
    const size_t steps = d.Steps().size();
    // This cut enters the first frame from above but stops at y = 100, inside its height of 200,
    // so it crosses the outline once. The next call has no length at all.
    EXPECT_FALSE(d.controller.DivideFrameByLine(50, -5, 50, 100, false));
    EXPECT_FALSE(d.controller.DivideFrameByLine(7, 7, 7, 7, false));
    EXPECT_EQ(d.Steps().size(), steps);
}

TEST(MaterialCommands, HugeGapSettingsAreHeldToTheBarRange) {
    TMaterialDoc d;
    // The oversized gap is held to 100: half of it on each side of x = 200 gives the edges 150 and
    // 250.
    d.options.divideX = 1000000000;
    ASSERT_TRUE(d.controller.AddPanelMaterial(0, 0, 400, 200, 2, false));
    ASSERT_TRUE(d.controller.DivideFrameByLine(200, -5, 200, 300, false));
    EXPECT_EQ(d.Overlay().GetItem(0)->geometry.x1, 150);
    EXPECT_EQ(d.Overlay().GetItem(1)->geometry.x0, 250);
    // Taken literally, a gap of -50 would push the edge past the cut to 100. The held value leaves
    // it one pixel short of the cut, at 74.
    d.options.divideX = -50;
    ASSERT_TRUE(d.controller.DivideFrameByLine(75, -5, 75, 300, false));
    EXPECT_EQ(d.Overlay().GetItem(0)->geometry.x1, 74);
}

TEST(MaterialCommands, GridSplitsTheCurrentFrameInListOrder) {
    TMaterialDoc d;
    d.options.divideX = 4;
    d.options.divideY = 8;
    // This small panel sits below the frame to be divided. It must keep slot 0, and it is later
    // used as a frame too small to split.
    ASSERT_TRUE(d.controller.AddPanelMaterial(0, 0, 10, 10, 1, false));
    ASSERT_TRUE(d.controller.AddPanelMaterial(0, 0, 1000, 600, 2, false));
    // Two rows and three columns. Width is (1000 - 2 * 4) / 3 = 330 after truncation, so columns
    // start every 334 pixels and the last ends at 998. Height is (600 - 8) / 2 = 296, so rows
    // start every 304.
    d.ExpectOneExactStep([&] { EXPECT_TRUE(d.controller.DivideMaterial(0, 0, 2, 3, 1, 1, false)); },
                         UNDO_LAYER, "Div Frame (Vector)");
    ASSERT_EQ(d.Overlay().GetCount(), 7);
    // Each new cell goes in before the cells made earlier: the last cell first, the divided frame
    // (cell 0, 0) last.
    const int xs[6] = {668, 334, 0, 668, 334, 0};
    const int ys[6] = {304, 304, 304, 0, 0, 0};
    // Slot 0 holds the small panel, so cell k is found at slot 1 + k.
    for (int k = 0; k < 6; ++k) {
        const CMaterialItem& g = d.Overlay().GetItem(1 + k)->geometry;
        EXPECT_EQ(g.x0, xs[k]) << k;
        EXPECT_EQ(g.y0, ys[k]) << k;
        EXPECT_EQ(g.x1 - g.x0, 330);
        EXPECT_EQ(g.y1 - g.y0, 296);
    }
    EXPECT_EQ(d.Overlay().GetCurrent(), 1);
    const size_t steps = d.Steps().size();
    // Cells without size, a bitmap or no material: nothing.
    d.Overlay().items.SetCurrent(0);
    d.Overlay().items.SelectOnly(0);
    // Nineteen gaps of at least 4 pixels already exceed the 10 pixel panel, so the cells would
    // have no size. The call after it asks for zero rows.
    EXPECT_FALSE(d.controller.DivideMaterial(0, 0, 20, 20, 1, 1, false));
    EXPECT_FALSE(d.controller.DivideMaterial(0, 0, 0, 3, 1, 1, false));
    EXPECT_EQ(d.Steps().size(), steps);
}

}  // namespace commands_material_test
}  // namespace neet
