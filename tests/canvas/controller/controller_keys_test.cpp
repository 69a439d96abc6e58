// The key entry points: temporary modes from chords, auto-repeat and stray releases, the
// non-convert tap, and the tool reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "image/raster/overlay_segments.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace controller_keys_test {

// Drives the controller's key handling and checks the temporary mode that results. The fixture's
// Press and Release change the fake held-key set before calling OnKeyPress or OnKeyRelease, while
// tests that need an auto-repeat, a stray release or a lost one call those entry points directly,
// so the recorded keys and the polled keyboard can disagree. The held keys and the clock are
// shared statics that the TControllerDoc constructor resets, which is why a new fixture is built
// for each test or table row. The outline segments lie outside the fixture, so the test that reads
// them clears them itself.
struct TChordCase {
    std::initializer_list<uint64_t> keys;
    bool pattern;
    bool pointerInside;
    int32_t mode;
};

TEST(ControllerKeys, ChordsGiveTheTemporaryModes) {
    const TChordCase cases[] = {
        {{}, false, true, kTempNone},
        {{kSpace}, false, true, kTempHand},
        {{kNonConvert}, false, true, kTempRotate},
        {{kSpace, kShift}, false, true, kTempRotate},
        {{kSpace, kAlt}, false, true, kTempRotate},
        {{kSpace, kCtrl}, false, true, kTempZoomIn},
        {{kSpace, kCtrl, kAlt}, false, true, kTempZoomOut},
        {{kAlt}, false, true, kTempEyedropper},
        {{kAlt, kShift}, false, true, kTempEyedropperInvert},
        {{kAlt}, true, true, kTempPatternSource},
        {{kAlt, kShift}, true, true, kTempNone},
        {{kShift}, false, true, kTempStraightLine},
        {{kShift}, false, false, kTempNone},
        {{kAlt, kCtrl}, false, true, kTempBrushSize},
        {{kKeyA}, false, true, kTempLayerPick},
        {{kCtrl}, false, true, kTempCtrl},
        {{kCtrl, kShift}, false, true, kTempNone},
    };
    for (const TChordCase& c : cases) {
        TControllerDoc t;
        // The comma keeps both statements under the if, so rows without pattern run with the tool
        // state a new fixture has.
        if (c.pattern) t.Tools().SetBrush(), t.Tools().brushMode = kBrushModePattern;
        t.view->SetPointerInside(c.pointerInside);
        // The mode is read only after the last key, so steps on the way go unchecked: Space, Ctrl,
        // Alt passes through hand and zoom-in before it reaches zoom-out.
        for (uint64_t k : c.keys) t.Press(k);
        SCOPED_TRACE(testing::Message() << "expected mode " << c.mode);
        EXPECT_EQ(t.ctl->GetTempMode(), c.mode);
    }
}

TEST(ControllerKeys, HandAndRotateFlagsFollowTheModes) {
    TControllerDoc t;
    t.Press(kSpace);
    EXPECT_TRUE(t.Dispatcher().handFlag);
    t.Press(kShift);  // {Space, Shift}: rotate
    EXPECT_FALSE(t.Dispatcher().handFlag);
    EXPECT_TRUE(t.Dispatcher().rotateFlag);
    t.Release(kShift);
    t.Release(kSpace);
    EXPECT_FALSE(t.Dispatcher().handFlag);
    EXPECT_FALSE(t.Dispatcher().rotateFlag);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempNone);
}

// The gesture ends at (60, 30) and the pointer then moves to (120, 80), so the preview must hold a
// segment between these two, in that direction and within one pixel.
TEST(ControllerKeys, ShiftPreviewsTheStraightLineFromWhereTheLastStrokeEnded) {
    TControllerDoc t;
    t.view->SetPointerInside(true);
    t.Gesture(1, {{10, 10}, {60, 30}});
    t.ctl->OnMove(120, 80);
    // Drops whatever the gesture and the move left, so a match can only come from the Shift press.
    GetOutlineSegments().Clear();
    t.Press(kShift);
    ASSERT_EQ(t.ctl->GetTempMode(), kTempStraightLine);
    bool line = false;
    for (const TOutlineSegment& s : GetOutlineSegments().segments)
        line |= std::abs(s.x0 - 60) <= 1 && std::abs(s.y0 - 30) <= 1 && std::abs(s.x1 - 120) <= 1 &&
                std::abs(s.y1 - 80) <= 1;
    EXPECT_TRUE(line);
    GetOutlineSegments().Clear();
}

TEST(ControllerKeys, RepeatAndStrayReleaseChangeNothing) {
    TControllerDoc t;
    t.Press(kSpace);
    const int position = t.ctl->GetKeys().GetPosition();
    EXPECT_EQ(t.ctl->OnKeyPress(kSpace), 0);  // auto-repeat
    EXPECT_EQ(t.ctl->GetKeys().GetPosition(), position);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempHand);
    // Space is still in the fake keyboard, so the poll finds a key held and the history is not
    // cleared.
    EXPECT_EQ(t.ctl->OnKeyRelease(kCtrl), 0);  // never pressed
    EXPECT_EQ(t.ctl->GetKeys().GetPosition(), position);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempHand);
    // Unknown and absurd key codes are recorded like any key and released cleanly.
    t.Press(0xFFFFFFFFFFFFull);
    // A chord must match exactly: Space with one extra key is no longer the hand.
    EXPECT_EQ(t.ctl->GetTempMode(), kTempNone);
    // Press and Release cast the code to int in the same way, so the entry that was inserted is
    // the one erased.
    t.Release(0xFFFFFFFFFFFFull);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempHand);
}

// The lost release of a key is repaired when the poll finds no key held.
TEST(ControllerKeys, ReleaseWithNothingHeldClearsTheHistory) {
    TControllerDoc t;
    t.Press(kSpace);
    t.Press(kCtrl);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempZoomIn);
    HeldKeys().clear();  // Space's release was lost
    // Ctrl's release alone would leave Space recorded and the hand mode on; the empty poll is what
    // removes Space too.
    t.ctl->OnKeyRelease(kCtrl);
    EXPECT_TRUE(t.ctl->NoKeyHeld());
    EXPECT_EQ(t.ctl->GetTempMode(), kTempNone);
}

TEST(ControllerKeys, QuickNonConvertTapResetsRotation) {
    // The limit is exclusive: pressed at 1000, a release at 1199 is still a tap and one at 1200 is
    // not.
    for (int64_t held : {0, 199, 200}) {
        TControllerDoc t;
        t.view->GetParam()->SetAngle(0.5);
        t.Press(kNonConvert);
        FakeNow() += held;
        const int flags = t.Release(kNonConvert);
        SCOPED_TRACE(held);
        if (held < 200) {
            EXPECT_EQ(t.view->GetParam()->GetAngle(), 0.0);
            EXPECT_EQ(flags & kRefreshNavi, kRefreshNavi);
        } else {
            EXPECT_DOUBLE_EQ(t.view->GetParam()->GetAngle(), 0.5);
            EXPECT_EQ(flags & kRefreshNavi, 0);
        }
    }
}

TEST(ControllerKeys, ResetToolWithKeysClearsModeAndShapePoints) {
    TControllerDoc t;
    t.Press(kSpace);
    t.ctl->shapePoints.push_back(TPoint2(1, 1));
    t.ctl->ResetTool(false);
    EXPECT_TRUE(t.ctl->shapePoints.empty());
    // Without the key flag the reset drops the points but keeps the recorded keys, so Space still
    // gives the hand.
    EXPECT_EQ(t.ctl->GetTempMode(), kTempHand);
    t.ctl->ResetTool(true);
    EXPECT_EQ(t.ctl->GetTempMode(), kTempNone);
    // The fake keyboard still holds Space here, so the answer comes from the recorded keys and not
    // from the poll.
    EXPECT_TRUE(t.ctl->NoKeyHeld());
}

TEST(ControllerKeys, EscapeEmptiesShapePoints) {
    TControllerDoc t;
    t.ctl->shapePoints.push_back(TPoint2(1, 1));
    t.Press(27);
    EXPECT_TRUE(t.ctl->shapePoints.empty());
}

TEST(ControllerKeys, SetModeClearsThePreviewCallback) {
    TControllerDoc t;
    int calls = 0;
    // The mode is set before the callback because SetMode would discard one already stored.
    t.ctl->SetMode(1);
    t.ctl->SetPreviewCallback([&](CMangaCanvasController&) { ++calls; });
    t.ctl->RunPreviewCallback();
    EXPECT_EQ(calls, 1);
    t.ctl->SetMode(0);
    t.ctl->RunPreviewCallback();
    // Going back to mode 1 shows that the callback was dropped, not merely skipped while the mode
    // was 0.
    t.ctl->SetMode(1);
    t.ctl->RunPreviewCallback();
    EXPECT_EQ(calls, 1);
}

}  // namespace controller_keys_test
}  // namespace controller_test
}  // namespace neet

namespace neet {
namespace controller_test {
namespace controller_keys_test {

// Ctrl alone with a script brush that uses a base point shows the red cross through the
// pointer in the screen's copy; another key takes it away.
TEST(ControllerKeys, CtrlShowsTheBaseCrossOfScriptBrushes) {
    TControllerDoc t;
    t.Options().brush.kind = kBrushScript;
    t.Options().brush.options.useBase = 1;
    t.view->Update(TViewUpdateOptions());
    t.ctl->OnMove(40, 30);
    CDirtyImageList drained;
    // Empties the pending list, so the count checked below comes from the Ctrl press.
    t.view->TakePending(drained);
    t.Press(kCtrl);
    EXPECT_TRUE(t.ctl->baseCrossShown);
    CImageViewWin32* copy = t.view->GetScreenCopy();
    ASSERT_EQ(copy->Width(), kW);
    const uint32_t onLine = *copy->PixelPtr(100, 30);
    // (100, 60) is off both lines of a cross centred on (40, 30), while (100, 30) lies on the
    // horizontal one.
    const uint32_t offLine = *copy->PixelPtr(100, 60);
    EXPECT_GT((onLine >> 16) & 0xFF, (onLine >> 8) & 0xFF);  // tinted red
    EXPECT_NE(onLine, offLine);
    EXPECT_EQ(*copy->PixelPtr(40, 100), onLine);  // the vertical line through x = 40
    EXPECT_GT(t.view->CountPending(), 0);
    // Ctrl is not released, so the cross goes because Ctrl is no longer the only key.
    t.Press(kShift);
    EXPECT_FALSE(t.ctl->baseCrossShown);
}

}  // namespace controller_keys_test
}  // namespace controller_test
}  // namespace neet
