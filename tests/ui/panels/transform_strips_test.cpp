// The transform strips on a running transform: their texts, the nudges that push one state each,
// flips, anchor, perspective, the filters each strip remembers, the mesh size with its 1 x 1
// rule, the options and the angle label.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "base/geometry/rect.h"
#include "image/transform/transform.h"
#include "ui/panels/transform/widget_transform.h"

namespace {

// Plays the part of the window that owns the strip: it holds the transform and records what each
// hook was told. -1 means that a hook has not been called. The hooks capture this, so the rig must
// outlive the strip; each test declares it first, which makes it the last to be destroyed.
struct TStripRig {
    neet::CTransform transform;
    bool active = true;
    int redraws = 0, oks = 0, cancels = 0;
    int filter = -1, rememberedFilter = -1, rememberedAnchor = -1;

    TStripRig() {
        // A 40 x 20 box at the origin, put straight into free mode, so each test starts at
        // position 0, 0 with one state in the history.
        transform.ResetForCapture(true, neet::TRect(0, 0, 40, 20));
        transform.BeginFree();
    }
    TTransformStripHooks Hooks() {
        TTransformStripHooks h;
        // The flag is read at every call, so a test can take the transform away from a strip that
        // is already connected.
        h.transform = [this]() { return active ? &transform : nullptr; };
        h.redraw = [this]() { ++redraws; };
        h.setFilter = [this](int i) { filter = i; };
        h.rememberFilter = [this](int i) { rememberedFilter = i; };
        h.rememberAnchor = [this](int i) { rememberedAnchor = i; };
        h.ok = [this]() { ++oks; };
        h.cancel = [this]() { ++cancels; };
        return h;
    }
};

QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

}  // namespace

// These are the defaults of a strip with no hooks set: perspective on, ten-pixel steps off. Ok has
// no focus policy, so clicking it does not take the keyboard focus from another widget.
TEST(WidgetTransform, TextsAndControls) {
    WidgetTransform strip;
    EXPECT_EQ(Items(strip.filterBox()),
              QStringList({"Nearest neighbor (Jaggies)", "Bilinear (Smooth)", "Bicubic (Sharp)"}));
    EXPECT_EQ(Items(strip.anchorBox()), QStringList({"Fix Center", "Fix Diagonal"}));
    EXPECT_EQ(strip.flipXButton()->text(), "Flip Horizontally");
    EXPECT_EQ(strip.flipYButton()->text(), "Flip Vertically");
    EXPECT_EQ(strip.perspectiveBox()->text(), "Perspective");
    EXPECT_TRUE(strip.perspectiveBox()->isChecked());
    EXPECT_FALSE(strip.tenPixelBox()->isChecked());
    EXPECT_EQ(strip.okButton()->text(), "Ok");
    EXPECT_EQ(strip.cancelButton()->text(), "Cancel");
    EXPECT_EQ(strip.okButton()->focusPolicy(), Qt::NoFocus);
}

// The arrow numbers mean 0 left, 1 up, 2 down and 3 right, with y growing downwards. The moves add
// up on one transform, so each case is compared with the position read just before its click.
TEST(WidgetTransform, ArrowsMoveOneOrTenPixelsOneStateEach) {
    TStripRig rig;
    WidgetTransform strip;
    strip.setHooks(rig.Hooks());
    struct TCase {
        int arrow;
        bool ten;
        double dx, dy;
    };
    const TCase cases[] = {{0, false, -1, 0}, {1, false, 0, -1}, {2, false, 0, 1},
                           {3, false, 1, 0},  {3, true, 10, 0},  {1, true, 0, -10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "arrow " << c.arrow << " ten " << c.ten);
        strip.tenPixelBox()->setChecked(c.ten);
        const double x = rig.transform.GetX(), y = rig.transform.GetY();
        // Both counts are taken before the click: a nudge must add exactly one undo state and ask
        // for exactly one redraw.
        const int states = rig.transform.HistorySize(), redraws = rig.redraws;
        strip.arrowButton(c.arrow)->click();
        EXPECT_EQ(rig.transform.GetX(), x + c.dx);
        EXPECT_EQ(rig.transform.GetY(), y + c.dy);
        EXPECT_EQ(rig.transform.HistorySize(), states + 1);
        EXPECT_EQ(rig.redraws, redraws + 1);
    }
    // Undo steps back one click at a time.
    bool cancel = false;
    // The six moves end at x = -1 + 1 + 10 = 10 and y = -1 + 1 - 10 = -10. One undo takes back
    // only the last step, giving 10, 0. The flag stays false because earlier states remain.
    rig.transform.Undo(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(rig.transform.GetX(), 10.0);
    EXPECT_EQ(rig.transform.GetY(), 0.0);
    // Without a transform nothing happens.
    rig.active = false;
    // The history is read from the rig directly, since the hook now returns null to the strip.
    const int states = rig.transform.HistorySize();
    strip.arrowButton(0)->click();
    strip.flipXButton()->click();
    EXPECT_EQ(rig.transform.HistorySize(), states);
}

TEST(WidgetTransform, FlipsAnchorPerspectiveFilterAndButtons) {
    TStripRig rig;
    WidgetTransform strip;
    strip.setHooks(rig.Hooks());
    strip.flipXButton()->click();
    EXPECT_TRUE(rig.transform.GetFlipX());
    strip.flipYButton()->click();
    EXPECT_TRUE(rig.transform.GetFlipY());
    // The starting state plus one for each flip.
    EXPECT_EQ(rig.transform.HistorySize(), 3);

    // The second entry, "Fix Diagonal", clears the anchor flag and the first, "Fix Center", sets
    // it. The choice also goes to the remember hook by its index, not by the flag.
    strip.onAnchorSelect(1);
    EXPECT_FALSE(rig.transform.GetAnchor());
    EXPECT_EQ(rig.rememberedAnchor, 1);
    strip.onAnchorSelect(0);
    EXPECT_TRUE(rig.transform.GetAnchor());

    // The box starts checked, so a single click turns perspective off.
    strip.perspectiveBox()->click();
    EXPECT_FALSE(rig.transform.perspective);

    strip.onFilterSelect(0);
    // One selection reaches two hooks: one applies the filter now, the other keeps it for later.
    EXPECT_EQ(rig.filter, 0);
    EXPECT_EQ(rig.rememberedFilter, 0);

    strip.okButton()->click();
    strip.cancelButton()->click();
    EXPECT_EQ(rig.oks, 1);
    EXPECT_EQ(rig.cancels, 1);

    // Disabling the filter box does not stop its index from being set. Perspective was switched
    // off by the click above, so finding it checked shows that prepare sets it again.
    strip.prepare(false, 1, 1, true);
    EXPECT_FALSE(strip.filterBox()->isEnabled());
    EXPECT_EQ(strip.filterIndex(), 1);
    EXPECT_EQ(strip.anchorIndex(), 1);
    EXPECT_TRUE(strip.perspectiveBox()->isChecked());
    strip.prepare(true, 9, -4, false);  // out of range: held to the lists
    // With three filters 9 becomes the last index, 2; below the range, -4 becomes the first
    // anchor, 0.
    EXPECT_EQ(strip.filterIndex(), 2);
    EXPECT_EQ(strip.anchorIndex(), 0);
}

TEST(WidgetTransform, AngleLabelInFreeModeOnly) {
    TStripRig rig;
    WidgetTransform strip;
    strip.setHooks(rig.Hooks());
    struct TCase {
        double degrees;
        const char* label;
    };
    const TCase cases[] = {{0, "0 Degree"},      {270, "-90 Degree"},    {180, "180 Degree"},
                           {45.06, "45 Degree"}, {30.19, "30.1 Degree"}, {359.95, "0 Degree"}};
    for (const TCase& c : cases) {
        rig.transform.SetAngle(c.degrees * M_PI / 180);
        // The angle was set on the transform itself and not through the strip, so the label has to
        // be refreshed by hand.
        strip.updateInfo();
        EXPECT_EQ(strip.angleLabel()->text(), QString::fromLatin1(c.label)) << c.degrees;
    }
    rig.transform.SetDistortMode();
    strip.updateInfo();
    // The transform still exists in distort mode, but the label is emptied so that no old angle
    // stays on show.
    EXPECT_TRUE(strip.angleLabel()->text().isEmpty());
}

TEST(WidgetTransformMesh, SizesFromOneToTwelveWithTheOneByOneRule) {
    TStripRig rig;
    // The mesh strip shows only over a mesh transform; a size change keeps the mode.
    rig.transform.BeginMesh();
    WidgetTransformMesh strip;
    EXPECT_EQ(strip.columnBox()->count(), 12);
    EXPECT_EQ(strip.columnBox()->itemText(0), "1");
    EXPECT_EQ(strip.columnBox()->itemText(11), "12");
    // The boxes count cells while the mesh counts grid lines, one more than the cells. Index 3
    // shows "4" and means 5 lines; index 11 shows "12" and means 13.
    EXPECT_EQ(strip.columnBox()->currentIndex(), 3);
    EXPECT_EQ(strip.meshColumns(), 5);
    strip.setHooks(rig.Hooks());

    strip.columnBox()->setCurrentIndex(11);
    EXPECT_EQ(rig.transform.GetMeshColumns(), 13);
    EXPECT_EQ(rig.transform.GetMeshRows(), 5);
    EXPECT_TRUE(rig.transform.IsMeshMode());
    // One row is allowed here because there are still twelve columns; the rule only forbids both
    // being one.
    strip.rowBox()->setCurrentIndex(0);
    EXPECT_EQ(rig.transform.GetMeshRows(), 2);
    // One column while the rows show one: the rows go to two cells first.
    strip.columnBox()->setCurrentIndex(0);
    EXPECT_EQ(strip.rowBox()->currentIndex(), 1);
    // The result is one cell by two, which is 2 lines across and 3 down.
    EXPECT_EQ(rig.transform.GetMeshColumns(), 2);
    EXPECT_EQ(rig.transform.GetMeshRows(), 3);
}

// The first symmetry box drives option A and the second option B, each without touching the other.
TEST(WidgetTransformMesh, OptionsLockAndTheirOwnFilter) {
    TStripRig rig;
    WidgetTransformMesh strip;
    strip.setHooks(rig.Hooks());
    strip.symmetryXBox()->click();
    EXPECT_TRUE(rig.transform.GetOptionA());
    EXPECT_FALSE(rig.transform.GetOptionB());
    strip.symmetryYBox()->click();
    EXPECT_TRUE(rig.transform.GetOptionB());
    strip.lockBox()->click();
    EXPECT_TRUE(rig.transform.GetMeshLock());
    strip.onFilterSelect(1);
    EXPECT_EQ(rig.filter, 1);
    // The clicks left the lock on, so finding it unchecked shows that prepare overwrites what the
    // user chose before.
    strip.prepare(false, 0, false, false, true);
    EXPECT_FALSE(strip.filterBox()->isEnabled());
    EXPECT_FALSE(strip.lockBox()->isChecked());
    EXPECT_TRUE(strip.symmetryYBox()->isChecked());
    strip.okButton()->click();
    EXPECT_EQ(rig.oks, 1);
}
