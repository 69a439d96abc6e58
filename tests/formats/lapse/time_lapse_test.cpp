// The time-lapse recorder on a real canvas with the clock in the test's hand: the frame interval
// to the millisecond, unchanged pictures and open transforms add nothing, the frame geometry,
// changed-rectangle frames that read back as the whole frames, Stop's one-second last frame, and
// a file that reads to its last frame after Stop and after the recording process is killed.
#include "formats/lapse/time_lapse.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "base/system/parallel.h"
#include "canvas/input/pointer_event.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/png/apng_reader.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image_ops.h"
#include "tests/canvas/input/canvas_fixture.h"

namespace neet {
namespace time_lapse_test {

class TimeLapse : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        char name[] = "/tmp/brelvane_lapse_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        std::remove(File("a.png").c_str());
        std::remove(folder.c_str());
        CanvasTest::TearDown();
    }
    std::string File(const char* name) const { return folder + "/" + name; }
    std::wstring WFile(const char* name) const {
        const std::string s = File(name);
        return std::wstring(s.begin(), s.end());
    }
    // A short stroke somewhere new, so the picture changes.
    void Paint(int k) {
        const double y = 20 + 25 * (k % 10);
        Stroke({{30.0 + 10 * k, y}, {200.0 + 10 * k, y + 5}}, -1, kButtonLeft);
    }
    TDecodedPicture Load(const char* name) {
        TDecodedPicture picture;
        EXPECT_EQ(LoadAPNG(WFile(name), &picture), ECodecStatus::kOk);
        return picture;
    }

    std::string folder;
};

TEST_F(TimeLapse, ATickExactlyOnTheIntervalRecordsAndOneBeforeDoesNot) {
    CMangaTimeLapse lapse;
    lapse.Start(WFile("a.png"), 120, 90, 15, false, false, true);
    ASSERT_FALSE(lapse.Failed());
    // The first tick of a recording is always due.
    EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    const int64_t first = now;
    // 1000 / 15 = 66 ms in whole milliseconds.
    Paint(1);
    now = first + 65;
    EXPECT_FALSE(lapse.RecordFrameIfDue(*canvas));
    now = first + 66;
    EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    // Two ticks 40 ms apart give at most one frame; 70 ms after the last frame the next.
    Paint(2);
    now += 40;
    EXPECT_FALSE(lapse.RecordFrameIfDue(*canvas));
    now += 30;
    EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    EXPECT_EQ(lapse.GetFramesWritten(), 3);
    EXPECT_EQ(lapse.addCount, 3);
}

TEST_F(TimeLapse, AnUnchangedPictureOrAnOpenTransformAddsNothing) {
    CMangaTimeLapse lapse;
    lapse.Start(WFile("a.png"), 100, 100, 10, false, false, true);
    Paint(0);
    ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
    for (int i = 0; i < 5; ++i) {
        now += 1000;
        EXPECT_FALSE(lapse.RecordFrameIfDue(*canvas)) << i;
    }
    EXPECT_EQ(lapse.GetFramesWritten(), 1);
    EXPECT_EQ(lapse.cacheCount, 5);

    Paint(1);
    ASSERT_TRUE(canvas->StartTransform(0, 0, 0));
    now += 1000;
    EXPECT_FALSE(lapse.RecordFrameIfDue(*canvas));
    // Not even a forced frame while the transform is open.
    EXPECT_FALSE(lapse.RecordFrame(*canvas, true, 1));
    canvas->CancelTransform();
    EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    EXPECT_EQ(lapse.GetFramesWritten(), 2);
}

TEST_F(TimeLapse, TheDocumentIsFittedAndCentredOnDarkGrey) {
    struct Case {
        int docW, docH, frameW, frameH;
        int left, top, right, bottom;  // the picture's rectangle, right and bottom exclusive
    } cases[] = {
        {2000, 1000, 720, 720, 0, 180, 720, 540}, {300, 600, 720, 720, 180, 0, 540, 720},
        {400, 300, 720, 720, 0, 90, 720, 630},    {400, 300, 64, 64, 0, 8, 64, 56},
        {512, 256, 8, 5000, 0, 1022, 8, 1026},  // sides held to 1..2048: an 8 x 2048 frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.docW) + "x" + std::to_string(c.docH) + " in " +
                     std::to_string(c.frameW) + "x" + std::to_string(c.frameH));
        // A canvas of its own: a canvas keeps its reduced picture while its history stands still.
        KeshelCanvas fresh(manager.get());
        ASSERT_TRUE(fresh.GetEngine()->Initialize(c.docW, c.docH, kLayer32bpp));
        fresh.GetEngine()->checkerBG = false;
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), c.frameW, c.frameH, 15, false, false, true);
        ASSERT_TRUE(lapse.RecordFrameIfDue(fresh));
        const CImage32& frame = lapse.GetFrame();
        const int fw = std::min(std::max(c.frameW, 1), 2048);
        const int fh = std::min(std::max(c.frameH, 1), 2048);
        ASSERT_EQ(frame.Width(), fw);
        ASSERT_EQ(frame.Height(), fh);
        int left = fw, top = fh, right = 0, bottom = 0;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                if (*frame.PixelPtr(x, y) != CMangaTimeLapse::kFrameFill) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
        // The white document itself is white inside its rectangle.
        EXPECT_EQ(*frame.PixelPtr((c.left + c.right) / 2, (c.top + c.bottom) / 2), 0xFFFFFFFFu);
        lapse.Stop();
    }
}

TEST_F(TimeLapse, ChangedRectangleFramesReadBackAsTheWholeFrames) {
    std::vector<CImage32> frames;
    {
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 200, 150, 15, false, false, true);
        for (int k = 0; k < 6; ++k) {
            Paint(k);
            now += 100;
            ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas)) << k;
            frames.emplace_back(lapse.GetFrame());
        }
        lapse.Stop();
        EXPECT_EQ(lapse.addCount, 7);
        EXPECT_EQ(lapse.diffCount, 5);
    }
    const TDecodedPicture picture = Load("a.png");
    ASSERT_EQ(picture.frames.size(), frames.size() + 1);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Equals(*picture.frames[i].image, frames[i]));
        EXPECT_EQ(picture.frames[i].delayNumerator, 1);
        EXPECT_EQ(picture.frames[i].delayDenominator, 15);
    }
    // Stop's frame: the last picture again for one second.
    EXPECT_TRUE(Equals(*picture.frames.back().image, frames.back()));
    EXPECT_EQ(picture.frames.back().delayNumerator, 15);
    EXPECT_EQ(picture.frames.back().delayDenominator, 15);
}

TEST_F(TimeLapse, FramesDrawnFromTheChangedPartEqualWholeRenders) {
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        canvas->GetView()->GetParam()->SetFlipX(mirror);
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 200, 150, 15, mirror, false, true);
        ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            Paint(k + (mirror ? 3 : 0));
            now += 100;
            ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
            // A recorder of its own draws the document whole.
            CMangaTimeLapse whole;
            whole.Start(WFile("b.png"), 200, 150, 15, mirror, false, true);
            ASSERT_TRUE(whole.RecordFrame(*canvas, true, 1));
            EXPECT_EQ(whole.partCount, 0);
            EXPECT_TRUE(Equals(lapse.GetFrame(), whole.GetFrame()));
        }
        EXPECT_EQ(lapse.partCount, 6);
        // Turning the mirror over draws it whole again.
        canvas->GetView()->GetParam()->SetFlipX(!mirror);
        now += 100;
        lapse.RecordFrameIfDue(*canvas);
        EXPECT_EQ(lapse.partCount, 6);
        canvas->GetView()->GetParam()->SetFlipX(false);
    }
    std::remove(File("b.png").c_str());
}

TEST_F(TimeLapse, StopBeforeAnyFrameWritesTheEmptyFrameForOneSecond) {
    {
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 32, 24, 15, false, false, true);
        lapse.Stop();
        EXPECT_FALSE(lapse.IsRecording());
        // Stopping again does nothing.
        lapse.Stop();
    }
    const TDecodedPicture picture = Load("a.png");
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.frames[0].image->Width(), 32);
    EXPECT_EQ(picture.frames[0].image->Height(), 24);
    EXPECT_EQ(picture.frames[0].delayNumerator, 15);
    EXPECT_EQ(picture.frames[0].delayDenominator, 15);
}

// A recorder used again keeps no picture of its last recording: a recording stopped before its
// first frame writes an empty frame, not the earlier document.
TEST_F(TimeLapse, ARecordingStoppedBeforeItsFirstFrameShowsNothingOfAnEarlierOne) {
    CMangaTimeLapse lapse;
    lapse.Start(WFile("b.png"), 32, 24, 15, false, false, true);
    Paint(0);
    ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
    lapse.Stop();
    lapse.Start(WFile("a.png"), 32, 24, 15, false, false, true);
    lapse.Stop();
    const TDecodedPicture picture = Load("a.png");
    ASSERT_EQ(picture.frames.size(), 1u);
    const CImage32& only = *picture.frames[0].image;
    ASSERT_EQ(only.Width(), 32);
    int drawn = 0;
    for (int y = 0; y < only.Height(); ++y)
        for (int x = 0; x < only.Width(); ++x) drawn += *only.PixelPtr(x, y) != 0u;
    EXPECT_EQ(drawn, 0);
    std::remove(File("b.png").c_str());
}

TEST_F(TimeLapse, DestroyingARecorderFinishesItsFile) {
    {
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 64, 48, 15, false, false, true);
        ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
    }
    EXPECT_EQ(Load("a.png").frames.size(), 2u);
}

TEST_F(TimeLapse, AnUnwritableFileRecordsNothingAndNothingBreaks) {
    CMangaTimeLapse lapse;
    const std::wstring missing = WFile("no/such/folder/a.png");
    lapse.Start(missing, 64, 48, 15, false, false, true);
    EXPECT_TRUE(lapse.IsRecording());
    EXPECT_TRUE(lapse.Failed());
    Paint(0);
    EXPECT_FALSE(lapse.RecordFrameIfDue(*canvas));
    lapse.Stop();
    EXPECT_EQ(lapse.GetFileSize(), 0);
    EXPECT_FALSE(FileExists(missing));
}

TEST_F(TimeLapse, AbsurdRatesAreHeld) {
    const struct { int fps, held; } cases[] = {{0, 1}, {-5, 1}, {2147483647, 1000}, {15, 15}};
    for (const auto& c : cases) {
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 16, 16, c.fps, false, false, true);
        EXPECT_EQ(lapse.GetFps(), c.held) << c.fps;
        EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    }
}

TEST_F(TimeLapse, AKilledRecordingReadsToItsLastFrame) {
    const std::string path = File("a.png");
    // The child records on one thread (a forked process has no pool threads) and is killed
    // mid-recording, so nothing finishes the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetMultiThreaded(false);
        CMangaTimeLapse* lapse = new CMangaTimeLapse;
        lapse->Start(WFile("a.png"), 80, 60, 15, false, false, true);
        for (int k = 0; k < 3; ++k) {
            Paint(k);
            now += 100;
            if (!lapse->RecordFrameIfDue(*canvas)) _exit(3);
        }
        // The frames are written on the writer's thread: the kill comes once they are in.
        lapse->Flush();
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    const TDecodedPicture picture = Load("a.png");
    EXPECT_EQ(picture.frames.size(), 3u);
}

TEST_F(TimeLapse, AKillWithAFrameInFlightReadsToTheLastWholeFrame) {
    // The kill lands while the writer thread may be writing the fourth frame: the file reads
    // whatever way the race went, to three or four frames.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetMultiThreaded(false);
        CMangaTimeLapse* lapse = new CMangaTimeLapse;
        lapse->Start(WFile("a.png"), 400, 300, 15, false, false, true);
        for (int k = 0; k < 4; ++k) {
            Paint(k);
            now += 100;
            if (!lapse->RecordFrameIfDue(*canvas)) _exit(3);
            if (k == 2) lapse->Flush();
        }
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const TDecodedPicture picture = Load("a.png");
    EXPECT_GE(picture.frames.size(), 3u);
    EXPECT_LE(picture.frames.size(), 4u);
}

TEST_F(TimeLapse, ATickIsSkippedWhileTheWriterIsBehindAndItsChangeGoesOutLater) {
    CMangaTimeLapse lapse;
    lapse.Start(WFile("a.png"), 300, 200, 15, false, false, true);
    ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
    int handed = 1;
    bool lastSkipped = false;
    // Ticks faster than the writer may be skipped, never lost: every tick hands a frame over, is
    // counted as skipped, or found nothing new.
    for (int k = 0; k < 40; ++k) {
        // Each stroke somewhere of its own inside the document.
        const double x = 20 + (k * 37) % 160, y = 15 + (k * 23) % 90;
        Stroke({{x, y}, {x + 25, y + 4}}, -1, kButtonLeft);
        now += 100;
        const int64_t skipped = lapse.skipCount;
        if (lapse.RecordFrameIfDue(*canvas)) ++handed;
        lastSkipped = lapse.skipCount > skipped;
    }
    EXPECT_EQ(handed + lapse.skipCount + lapse.cacheCount, 41);
    lapse.Flush();
    // Nothing is behind now: the next tick carries the last tick's change when that was skipped.
    now += 100;
    EXPECT_EQ(lapse.RecordFrameIfDue(*canvas), lastSkipped);
    const CImage32 finalFrame(lapse.GetFrame());
    lapse.Stop();
    const TDecodedPicture picture = Load("a.png");
    ASSERT_GE(picture.frames.size(), 2u);
    EXPECT_TRUE(Equals(*picture.frames.back().image, finalFrame));
    EXPECT_EQ(int(picture.frames.size()), lapse.GetFramesWritten());
}

// Ticks until one hands a frame over, each drawing a band of the given rows; the ticks taken.
int TicksToFrame(CMangaTimeLapse& lapse, KeshelCanvas& canvas, int rows, int limit = 10000) {
    for (int ticks = 1; ticks <= limit; ++ticks) {
        lapse.SetBandRows(rows);
        CanvasTest::Advance(100);
        if (lapse.RecordFrameIfDue(canvas)) return ticks;
    }
    return -1;
}

// A frame of the document as one whole drawing makes it: a recorder of its own, forced.
CImage32 WholeFrame(KeshelCanvas& canvas, const std::wstring& file, int w, int h, bool mirror) {
    CMangaTimeLapse whole;
    whole.Start(file, w, h, 15, mirror, false, true);
    EXPECT_TRUE(whole.RecordFrame(canvas, true, 1));
    EXPECT_EQ(whole.bandCount, 1);
    return CImage32(whole.GetFrame());
}

TEST_F(TimeLapse, AWholePictureDrawnABandAPerTickGivesTheFrameOfOneDrawing) {
    const struct {
        int docW, docH, frameW, frameH;
    } cases[] = {
        {400, 300, 200, 150},  // reduced by half, then averaged
        {333, 517, 120, 90},   // odd sides
        {90, 60, 400, 300},    // enlarged into the frame
        {1000, 80, 64, 64},    // a thin strip
    };
    for (const auto& c : cases)
        for (const bool mirror : {false, true})
            for (const int rows : {1, 3, 7}) {
                SCOPED_TRACE(std::to_string(c.docW) + "x" + std::to_string(c.docH) + " rows " +
                             std::to_string(rows) + (mirror ? " mirrored" : ""));
                KeshelCanvas fresh(manager.get());
                ASSERT_TRUE(fresh.GetEngine()->Initialize(c.docW, c.docH, kLayer32bpp));
                fresh.GetEngine()->checkerBG = false;
                fresh.GetView()->GetParam()->SetFlipX(mirror);
                CMangaLayer* layer = fresh.GetEngine()->GetLayer(0);
                ASSERT_NE(layer, nullptr);
                for (int k = 0; k < 12; ++k)
                    layer->GetImage32().FillRect((k * 37) % c.docW, (k * 53) % c.docH, 30, 20,
                                                 0x80000000u | uint32_t(k * 0x151515));
                layer->RefreshAll(false);
                CMangaTimeLapse lapse;
                lapse.Start(WFile("a.png"), c.frameW, c.frameH, 15, mirror, false, true);
                const int ticks = TicksToFrame(lapse, fresh, rows);
                EXPECT_GT(ticks, 1);
                EXPECT_EQ(lapse.bandCount, ticks);
                EXPECT_FALSE(lapse.IsDrawingWhole());
                EXPECT_TRUE(Equals(lapse.GetFrame(),
                                   WholeFrame(fresh, WFile("b.png"), c.frameW, c.frameH, mirror)));
                lapse.Stop();
                const TDecodedPicture picture = Load("a.png");
                ASSERT_EQ(picture.frames.size(), 2u);
                EXPECT_TRUE(Equals(*picture.frames[0].image, lapse.GetFrame()));
            }
    std::remove(File("b.png").c_str());
}

TEST_F(TimeLapse, ChangesMadeWhileTheWholePictureIsDrawnReachItsFrame) {
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        canvas->GetView()->GetParam()->SetFlipX(mirror);
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 200, 150, 15, mirror, false, true);
        // The picture is the 400 x 300 document itself: 300 rows, drawn 20 at a time.
        int ticks = 0;
        bool added = false;
        for (int k = 0; !added && k < 40; ++k, ++ticks) {
            // Strokes over rows already drawn, rows being drawn and rows still to come.
            if (k < 6) Paint(k * 3);
            lapse.SetBandRows(20);
            now += 100;
            added = lapse.RecordFrameIfDue(*canvas);
        }
        ASSERT_TRUE(added);
        EXPECT_EQ(ticks, 15);
        EXPECT_TRUE(
            Equals(lapse.GetFrame(), WholeFrame(*canvas, WFile("b.png"), 200, 150, mirror)));
        // After the whole picture, changes are drawn from their rectangles again.
        Paint(7);
        now += 100;
        ASSERT_TRUE(lapse.RecordFrameIfDue(*canvas));
        EXPECT_EQ(lapse.partCount, 1);
        EXPECT_TRUE(
            Equals(lapse.GetFrame(), WholeFrame(*canvas, WFile("b.png"), 200, 150, mirror)));
    }
    canvas->GetView()->GetParam()->SetFlipX(false);
    std::remove(File("b.png").c_str());
}

TEST_F(TimeLapse, TurningTheMirrorMidwayStartsTheWholePictureAgain) {
    CMangaTimeLapse lapse;
    lapse.Start(WFile("a.png"), 200, 150, 15, true, false, true);
    Paint(2);
    for (int k = 0; k < 3; ++k) {
        lapse.SetBandRows(20);
        now += 100;
        ASSERT_FALSE(lapse.RecordFrameIfDue(*canvas));
    }
    EXPECT_EQ(lapse.bandCount, 3);
    canvas->GetView()->GetParam()->SetFlipX(true);
    // 300 rows again from the top: fifteen more bands.
    EXPECT_EQ(TicksToFrame(lapse, *canvas, 20), 15);
    EXPECT_EQ(lapse.bandCount, 18);
    EXPECT_TRUE(Equals(lapse.GetFrame(), WholeFrame(*canvas, WFile("b.png"), 200, 150, true)));
    canvas->GetView()->GetParam()->SetFlipX(false);
    std::remove(File("b.png").c_str());
}

TEST_F(TimeLapse, TicksDuringTheWholePictureWaitForNoIntervalAndAForcedFrameFinishesIt) {
    CMangaTimeLapse lapse;
    lapse.Start(WFile("a.png"), 200, 150, 15, false, false, true);
    Paint(1);
    lapse.SetBandRows(10);
    ASSERT_FALSE(lapse.RecordFrameIfDue(*canvas));
    // Ticks 1 ms apart still draw bands: no frame is due until the picture is whole.
    for (int k = 0; k < 3; ++k) {
        lapse.SetBandRows(10);
        now += 1;
        ASSERT_FALSE(lapse.RecordFrameIfDue(*canvas));
    }
    EXPECT_EQ(lapse.bandCount, 4);
    EXPECT_TRUE(lapse.IsDrawingWhole());
    // A forced frame draws what is left at once.
    ASSERT_TRUE(lapse.RecordFrame(*canvas, true, 1));
    EXPECT_EQ(lapse.bandCount, 5);
    EXPECT_FALSE(lapse.IsDrawingWhole());
    const int64_t framed = now;
    EXPECT_TRUE(Equals(lapse.GetFrame(), WholeFrame(*canvas, WFile("b.png"), 200, 150, false)));
    // The next frame waits for the interval again.
    Paint(2);
    now = framed + 65;
    EXPECT_FALSE(lapse.RecordFrameIfDue(*canvas));
    now = framed + 66;
    EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    std::remove(File("b.png").c_str());
}

TEST_F(TimeLapse, StopWhileTheWholePictureIsDrawnWritesOnlyTheUndrawnFrame) {
    {
        CMangaTimeLapse lapse;
        lapse.Start(WFile("a.png"), 200, 150, 15, false, false, true);
        const CImage32 undrawn(lapse.GetFrame());
        lapse.SetBandRows(10);
        ASSERT_FALSE(lapse.RecordFrameIfDue(*canvas));
        ASSERT_TRUE(lapse.IsDrawingWhole());
        // The half-drawn picture never reaches the frame.
        EXPECT_TRUE(Equals(lapse.GetFrame(), undrawn));
        lapse.Stop();
    }
    const TDecodedPicture picture = Load("a.png");
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.frames[0].delayNumerator, 15);
}

TEST_F(TimeLapse, TheNextBandIsSizedByTheTimeTheLastOneTook) {
    const int64_t budget = CMangaTimeLapse::kBandBudgetMs;
    const struct {
        int rows;
        int64_t took;
        int next;
    } cases[] = {
        {40, budget, 40},  // exactly on the budget
        {40, budget + 1, 40 * budget / (budget + 1)},
        {40, 2 * budget, 20},  // twice as long: half
        {40, budget - 1, 40 * budget / (budget - 1)},
        {40, 1, 160},           // at most four times as many
        {40, 0, 160},           // no time seen
        {40, -3, 160},          // a clock that went back
        {1, 1000000, 1},        // never below one row
        {0, 0, 4},              // a band of no rows counts as one
        {1 << 20, 0, 1 << 20},  // held at the most rows
        {2147483647, 1, 1 << 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMangaTimeLapse::NextBandRows(c.rows, c.took), c.next)
            << c.rows << " rows in " << c.took << " ms";
}

TEST_F(TimeLapse, ASmallDocumentIsWholeAtTheFirstTick) {
    // The first band of a recording covers a small document: its first tick makes the frame.
    CMangaTimeLapse lapse;
    lapse.Start(WFile("a.png"), 720, 720, 15, false, false, true);
    EXPECT_TRUE(lapse.RecordFrameIfDue(*canvas));
    EXPECT_EQ(lapse.bandCount, 1);
}

}  // namespace time_lapse_test
}  // namespace neet
