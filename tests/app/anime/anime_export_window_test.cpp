// The animation exports in the real window: File > Export Animation's GIF, APNG and MP4 entries
// and the numbered PNG series on a 12-frame document with holds 1 to 3, base frame on and off.
// Players decode the files (Pillow, ffmpeg) and each frame must equal our own render of it; the
// delays, loops and sample counts follow the holds; failures say so and leave no file; nothing
// touches the document or its history.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "app/form/main_window_form.h"
#include "base/io/atomic_file.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "tests/app/anime/pillow_frames.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/mp4/video_probe.h"
#include "ui/canvas/anime_frames.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/file_dialogs.h"

namespace anime_export_window_test {

using documents_test::DocumentWindowTest;
using documents_test::ReadBytes;

// Every frame has this size, and twelve frames run through the holds 1, 2, 3 four times, 24 holds
// in all.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr int kFrames = 12;
constexpr uint32_t kBackground = 0xFF336699u;

// Answers the save dialogs with queued paths (empty: cancelled).
class Chooser : public DialogFileChooser {
public:
    // Stands in for the real save dialog. It records what it was asked, reports the offered filter
    // as the selected one and hands out the next queued path; an empty queue counts as a cancelled
    // dialog.
    QString saveFile(QWidget*, const QString& caption, const QString&, const QString& filter,
                     QString* selectedFilter) override {
        captions << caption;
        filters << filter;
        if (selectedFilter) *selectedFilter = filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    // Taken from the front, one per dialog, so paths are queued in the order the exports run. The
    // captions and filters grow at the back, where the latest is read.
    QStringList answers;
    QStringList captions;
    QStringList filters;
};

// The hold of frame k: 1, 2, 3, 1, 2, 3...
int HoldOf(int k) {
    return 1 + k % 3;
}

// Copies row by row through RowPtr, so the result is tightly packed, width times height, whatever
// the spacing of the rows in the image.
std::vector<uint32_t> PixelsOf(const neet::CImage32& image) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.Height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.RowPtr(y));
        pixels.insert(pixels.end(), row, row + image.Width());
    }
    return pixels;
}

// The largest colour-channel difference of two pictures; 256 for other sizes or any alpha that
// differs.
int ColourGap(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 256;
    int gap = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] >> 24) != (b[i] >> 24)) return 256;
        // Shifts 0, 8 and 16 visit the three colour channels; alpha has already been compared
        // exactly. For example, 0xFF102030 against 0xFF182030 gives a gap of 8.
        for (int shift = 0; shift < 24; shift += 8)
            gap =
                std::max(gap, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    }
    return gap;
}

// Replaces the file chooser, builds the twelve-frame document and queues answers for the modal
// dialogs. A test queues the path and the dialog answers first and triggers the menu entry
// afterwards, because the trigger returns only when the export is over.
class AnimeExportWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
        DialogMemory().Reset();
    }
    void TearDown() override {
        // Disarmed here as well, so that a test that stopped at a failed assertion does not make
        // later tests' writes fail. The chooser is a member of this fixture, so its address must
        // be withdrawn before the fixture is destroyed.
        neet::ArmAtomicWriteFailure(false);
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // Twelve 32-bit frames added through Layer > Add; frame k holds a square of its own colour
    // at its own place and a half-transparent bar; the bottom frame a grey band the base shows.
    WidgetCanvas* Animation(bool base, bool checker) {
        WidgetCanvas* canvas = NewDocument(kWidth, kHeight, 72);
        if (!canvas) return nullptr;
        // A new document already has one layer, so eleven additions make twelve; the count is
        // checked before the frames are painted.
        for (int i = 1; i < kFrames; ++i) Trigger(window->form()->action_LayerAddARGB);
        neet::CMangaEngine* e = canvas->engine();
        EXPECT_EQ(e->GetLayers()->GetCount(), kFrames);
        for (int k = 0; k < kFrames; ++k) {
            neet::CMangaLayer* layer = e->GetLayer(k);
            auto& image = layer->GetImage32();
            image.Clear(0);
            // Red rises and green falls by 20 per frame while blue rises by 9, so frame 0 is
            // 0xFF00FF28 and frame 11 is 0xFFDC238B. Neighbouring frames thus differ by more than
            // the tolerance of 8 in the GIF comparison, and a frame out of order shows.
            const uint32_t colour = 0xFF000000u | uint32_t(k * 20) << 16 |
                                    uint32_t(255 - k * 20) << 8 | uint32_t(40 + k * 9);
            // The square moves two pixels right and one down per frame; the last one covers x 24
            // to 33 and y 14 to 21, still inside the picture.
            image.FillRect(2 + k * 2, 3 + k, 10, 8, colour);
            // Alpha 0x80 is 128, exactly the lowest value that the transparent GIF keeps, so this
            // bar tests the edge of that threshold.
            image.FillRect(0, 20, kWidth, 4, 0x80FF0000u);
            if (k == 0) image.FillRect(0, 26, kWidth, 4, 0xFF808080u);
            layer->SetFrameNumber(HoldOf(k));
        }
        // With the base on, frame 0 lies under the other frames and is not exported as one of its
        // own, which leaves eleven.
        e->GetAnime()->baseLayer = base;
        e->GetAnime()->SetFps(12);
        // The checker stands for a transparent background; without it the background colour fills
        // the picture.
        e->checkerBG = checker;
        e->bgColor = kBackground;
        return canvas;
    }

    // The index counts positions in the frame list, not layers: with the base on, position 0 is
    // layer 1. The tests compare decoded frames with these renders by the same position.
    std::vector<std::vector<uint32_t>> Renders(WidgetCanvas* canvas, bool keepAlpha) {
        TAnimeFrames frames(canvas->engine());
        std::vector<std::vector<uint32_t>> out;
        for (int k = 0; k < int(frames.list.size()); ++k) {
            neet::CImage32 image;
            EXPECT_TRUE(frames.Render(k, keepAlpha, image));
            out.push_back(PixelsOf(image));
        }
        return out;
    }

    // Pillow's frames and "n loop delays...".
    std::string Pillow(const QString& path, std::vector<std::vector<uint32_t>>* frames) {
        return anime_test::PillowFrames(path, TempPath("pil_out"), frames);
    }

    // The export dialog of type D answered: its controls set by `set`, then OK or Cancel.
    template <class D>
    void Answer(std::function<void(D*)> set, bool ok, int* shownRate = nullptr) {
        // This runs later, when the dialog is open, so what `shownRate` points to and whatever
        // `set` refers to must live until the trigger has returned.
        script->push([set, ok, shownRate](QWidget* modal) {
            auto* dialog = qobject_cast<D*>(modal);
            ASSERT_NE(dialog, nullptr) << "the export dialog was expected";
            // Read before `set` runs, since that may overwrite the rate the dialog opened with.
            if (shownRate) *shownRate = dialog->rateCombo->currentText().toInt();
            if (set) set(dialog);
            QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
        });
    }

    // What an export must leave alone: the digest of the document and its history steps, taken
    // before the export and compared after it.
    struct TState {
        neet::TDocumentDigest digest;
        std::vector<int> history;
    };
    TState State(WidgetCanvas* canvas) {
        return {DocDigest(canvas), documents_test::HistorySteps(canvas)};
    }
    void ExpectUnchanged(WidgetCanvas* canvas, const TState& before) {
        EXPECT_TRUE(DocDigest(canvas) == before.digest);
        EXPECT_EQ(documents_test::HistorySteps(canvas), before.history);
    }

    Chooser chooser;
};

// Each case exports through the menu, has Pillow decode the file and compares three things: the
// text with the frame count, loop and delays, the number of frames, and the pixels of each.
TEST_F(AnimeExportWindowTest, GifFramesDelaysAndLoopAsPillowPlaysThem) {
    if (video_probe::PythonWithPil().empty()) GTEST_SKIP() << "python3-pil is not installed";
    struct TCase {
        bool base, checker, transparent, loop;
        int fps;
    };
    // The rates are chosen for their rounding: none of the three divides 100 evenly, and at 120 a
    // hold of 1 comes out as a delay of 0.
    const TCase cases[] = {
        {false, false, false, true, 12},
        {true, true, true, false, 7},
        {false, true, false, false, 120},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.base << c.checker << c.transparent << c.loop << " " << c.fps);
        WidgetCanvas* canvas = Animation(c.base, c.checker);
        ASSERT_NE(canvas, nullptr);
        const TState before = State(canvas);
        const QString path = TempPath(QString("anim%1.gif").arg(c.fps));
        chooser.answers << path;
        int shown = 0;
        Answer<DialogAGIF>(
            [c](DialogAGIF* d) {
                d->rateCombo->setEditText(QString::number(c.fps));
                d->loopBox->setChecked(c.loop);
                d->transparentBox->setChecked(c.transparent);
            },
            true, &shown);
        Trigger(window->form()->action_FileExportAGIF);
        EXPECT_EQ(shown, 12);  // the document's rate, not the list's first choice
        EXPECT_EQ(chooser.captions.back(), "Export Image (Animated GIF)");
        EXPECT_EQ(chooser.filters.back(), "Animated GIF (*.gif)");
        std::vector<std::vector<uint32_t>> decoded;
        const std::string text = Pillow(path, &decoded);
        const auto ours = Renders(canvas, c.transparent);
        const int count = c.base ? kFrames - 1 : kFrames;
        std::string expected = std::to_string(count) + " " + (c.loop ? "0" : "1");
        // GIF delays are whole hundredths of a second, so the division must come before the factor
        // 10 that turns them into milliseconds. At 12 frames a second the holds 1, 2, 3 give 8,
        // 16, 25 hundredths, that is 80, 160 and 250; at 120 they give 0, 10 and 20.
        for (int k = c.base ? 1 : 0; k < kFrames; ++k)
            expected += " " + std::to_string(HoldOf(k) * 100 / c.fps * 10);
        EXPECT_EQ(text, expected);
        ASSERT_EQ(decoded.size(), ours.size());
        for (size_t k = 0; k < ours.size(); ++k) {
            std::vector<uint32_t> want = ours[k];
            // Transparent GIF pixels: alpha below 128 gone, the rest opaque.
            if (c.transparent)
                for (uint32_t& p : want) p = (p >> 24) < 128 ? 0u : (p | 0xFF000000u);
            // A transparent pixel may still carry a colour after decoding, so its colour is
            // cleared before the comparison.
            std::vector<uint32_t> got = decoded[k];
            if (c.transparent)
                for (uint32_t& p : got) p = (p >> 24) == 0 ? 0u : p;
            // The encoder cuts frames to 16-bit colour with ordered dithering: one 5-bit step.
            EXPECT_LE(ColourGap(got, want), 8) << k;
        }
        ExpectUnchanged(canvas, before);
        // Closes the document so that the next case starts with its own.
        CloseAll();
    }
    // No message box may have appeared in any case; if one did, its text is printed.
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

// The fcTL delays of a PNG stream, as numerator/denominator texts.
std::vector<std::string> ApngDelays(const std::string& bytes, int* plays) {
    // Walks the chunks of the file. `plays` is written only when an acTL chunk is found, so the
    // caller presets a value that shows its absence.
    std::vector<std::string> delays;
    // PNG numbers are big-endian. The bytes go through uint8_t first, because a signed char of
    // 0x80 or above would otherwise smear its sign over the higher bits.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    // The first chunk follows the 8-byte signature. Each chunk has 12 bytes besides its data:
    // length, type and checksum, four each.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = be32(at);
        const std::string type = bytes.substr(at + 4, 4);
        // The data starts at byte 8 of the chunk and opens with the four-byte frame count, so the
        // number of plays is at byte 12.
        if (type == "acTL") *plays = int(be32(at + 12));
        if (type == "fcTL") {
            // Five four-byte fields come before the delay in the fcTL data: sequence number,
            // width, height and the two offsets. That makes 20 bytes, then two for the numerator
            // and two for the denominator.
            const size_t d = at + 8 + 20;
            const int num = uint8_t(bytes[d]) << 8 | uint8_t(bytes[d + 1]);
            const int den = uint8_t(bytes[d + 2]) << 8 | uint8_t(bytes[d + 3]);
            delays.push_back(std::to_string(num) + "/" + std::to_string(den));
        }
        at += 12 + length;
    }
    return delays;
}

// APNG stores a delay as a fraction, so the hold and the rate must appear unrounded and unreduced:
// a hold of 3 at 12 frames a second is "3/12", not "1/4".
TEST_F(AnimeExportWindowTest, ApngFramesAreOurRendersWithDelaysOfHoldOverRate) {
    struct TCase {
        bool base, transparent, infinite;
        int loops, fps;
    };
    // The first case sets 5 loops together with endless play, so the 5 must be ignored and 0
    // written; the second must write its 3.
    const TCase cases[] = {{false, false, true, 5, 12}, {true, true, false, 3, 24}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.base << c.transparent << c.infinite << c.fps);
        WidgetCanvas* canvas = Animation(c.base, true);
        ASSERT_NE(canvas, nullptr);
        const TState before = State(canvas);
        const QString path = TempPath(QString("anim%1.png").arg(c.fps));
        chooser.answers << path;
        bool countEnabled = true;
        Answer<DialogAPNG>(
            [c, &countEnabled](DialogAPNG* d) {
                d->rateCombo->setEditText(QString::number(c.fps));
                d->transparentBox->setChecked(c.transparent);
                d->countBox->setValue(c.loops);
                d->loopBox->setChecked(c.infinite);
                // Read after the loop box is set, because that box enables or disables the count.
                countEnabled = d->countBox->isEnabled();
            },
            true);
        Trigger(window->form()->action_FileExportAPNG);
        EXPECT_EQ(countEnabled, !c.infinite);
        EXPECT_EQ(chooser.captions.back(), "Export Image (APNG)");
        const std::string bytes = ReadBytes(path);
        // Stays at -1 if the file has no acTL chunk, which matches neither endless play nor a loop
        // count.
        int plays = -1;
        const std::vector<std::string> delays = ApngDelays(bytes, &plays);
        std::vector<std::string> expected;
        for (int k = c.base ? 1 : 0; k < kFrames; ++k)
            expected.push_back(std::to_string(HoldOf(k)) + "/" + std::to_string(c.fps));
        EXPECT_EQ(delays, expected);
        EXPECT_EQ(plays, c.infinite ? 0 : c.loops);
        // Without Pillow only the pixel comparison is left out; the delays and the play count are
        // checked from the bytes above in either case.
        if (!video_probe::PythonWithPil().empty()) {
            std::vector<std::vector<uint32_t>> decoded;
            Pillow(path, &decoded);
            const auto ours = Renders(canvas, c.transparent);
            ASSERT_EQ(decoded.size(), ours.size());
            for (size_t k = 0; k < ours.size(); ++k) {
                std::vector<uint32_t> want = ours[k];
                std::vector<uint32_t> got = decoded[k];
                // Fully transparent pixels carry no colour in a player's RGBA.
                for (auto* v : {&want, &got})
                    for (uint32_t& p : *v) p = (p >> 24) == 0 ? 0u : p;
                // PNG loses nothing, so the pixels must be equal, without the tolerance the GIF
                // needs.
                EXPECT_EQ(got, want) << k;
            }
        }
        ExpectUnchanged(canvas, before);
        CloseAll();
    }
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

// A hold of n becomes n equal samples at a constant rate, so the test lists which frame each
// sample should show and checks the decoded video against that list.
TEST_F(AnimeExportWindowTest, Mp4HasASamplePerHoldAndHoldZeroIsSkipped) {
    if (!video_probe::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    for (const bool base : {false, true}) {
        SCOPED_TRACE(base);
        WidgetCanvas* canvas = Animation(base, false);
        ASSERT_NE(canvas, nullptr);
        // Frame 4's hold comes from a file as 0: it is not written.
        neet::CMangaLayerProp prop = canvas->engine()->GetLayer(4)->GetProp();
        prop.frameNum = 0;
        canvas->engine()->GetLayer(4)->SetProp(prop);
        // Taken after the hold was changed, so that the test's own edit does not count as a change
        // made by the export.
        const TState before = State(canvas);
        const QString path = TempPath(base ? "base.mp4" : "plain.mp4");
        chooser.answers << path;
        Answer<DialogMP4>([](DialogMP4* d) { d->rateCombo->setEditText("10"); }, true);
        Trigger(window->form()->action_FileExportMP4);
        EXPECT_EQ(chooser.captions.back(), "Export Video (MP4)");
        auto facts = video_probe::Probe(path.toStdString());
        std::vector<int> sampleFrame;  // the list position each sample shows
        const int first = base ? 1 : 0;
        // Frame 4 would have had a hold of 2, so 24 - 2 = 22 samples remain, or 21 when the base
        // takes away frame 0 and its hold of 1. The skipped frame keeps its place in the list, so
        // the positions after it do not shift.
        for (int k = first; k < kFrames; ++k)
            for (int i = 0; i < (k == 4 ? 0 : HoldOf(k)); ++i) sampleFrame.push_back(k - first);
        EXPECT_EQ(facts["codec_name"], "h264");
        EXPECT_EQ(facts["pix_fmt"], "yuv420p");
        EXPECT_EQ(facts["width"], "40");
        EXPECT_EQ(facts["height"], "30");
        EXPECT_EQ(facts["r_frame_rate"], "10/1");
        EXPECT_EQ(facts["nb_read_frames"], std::to_string(sampleFrame.size()));
        EXPECT_TRUE(video_probe::DecodesCleanly(path.toStdString()));
        const auto decoded = video_probe::DecodeFrames(path.toStdString(), kWidth, kHeight);
        const auto ours = Renders(canvas, false);
        ASSERT_EQ(decoded.size(), sampleFrame.size());
        // Small flat squares with hard colour edges lose most to 4:2:0 chroma: each sample is
        // within 24 dB of its own frame and nearer to it than to any other frame.
        for (size_t i = 0; i < decoded.size(); ++i) {
            const double own = video_probe::Psnr(decoded[i], ours[sampleFrame[i]]);
            EXPECT_GE(own, 24.0) << i;
            // Being nearer to its own frame than to the others catches a sample out of order,
            // which the 24 dB limit alone might let through. The skipped frame 4 is among those
            // compared.
            for (size_t k = 0; k < ours.size(); ++k)
                if (int(k) != sampleFrame[i])
                    EXPECT_GT(own, video_probe::Psnr(decoded[i], ours[k])) << i << " " << k;
        }
        ExpectUnchanged(canvas, before);
        CloseAll();
    }
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(AnimeExportWindowTest, CancelWritesNothingAndKeepsTheChoices) {
    WidgetCanvas* canvas = Animation(false, true);
    ASSERT_NE(canvas, nullptr);
    // Cancelled at the file dialog, then at each options dialog.
    chooser.answers << QString();
    // The empty path ends this export at the file dialog, so no answer for an options dialog is
    // queued.
    Trigger(window->form()->action_FileExportAGIF);
    // Three paths for the three exports that follow, each of which gets past the file dialog and
    // is cancelled at its options.
    chooser.answers << TempPath("a.gif") << TempPath("a.png") << TempPath("a.mp4");
    Answer<DialogAGIF>(
        [](DialogAGIF* d) {
            d->loopBox->setChecked(false);
            d->transparentBox->setChecked(true);
        },
        false);
    Trigger(window->form()->action_FileExportAGIF);
    Answer<DialogAPNG>([](DialogAPNG* d) { d->countBox->setValue(9); }, false);
    Trigger(window->form()->action_FileExportAPNG);
    Answer<DialogMP4>([](DialogMP4* d) { d->bitRateCombo->setCurrentIndex(7); }, false);
    Trigger(window->form()->action_FileExportMP4);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(script->remaining(), 0);
    // New dialogs must open with the defaults. Had a cancelled choice been stored, the loop would
    // be off, the count 9 and the bit rate 8000000 from index 7.
    DialogAGIF gif;
    EXPECT_TRUE(gif.loopBox->isChecked());
    EXPECT_FALSE(gif.transparentBox->isChecked());
    DialogAPNG apng;
    EXPECT_EQ(apng.countBox->value(), 1);
    DialogMP4 mp4;
    EXPECT_EQ(mp4.storeSettings(), 3000000);
    EXPECT_TRUE(script->texts.isEmpty());
}

// Every export is run with writing made to fail. Each must show one message and leave nothing
// behind, not even a hidden temporary file.
TEST_F(AnimeExportWindowTest, FailedWritesSaySoAndLeaveNoFile) {
    WidgetCanvas* canvas = Animation(false, true);
    ASSERT_NE(canvas, nullptr);
    neet::ArmAtomicWriteFailure(true);
    chooser.answers << TempPath("f.gif") << TempPath("f.png") << TempPath("f.mp4");
    Answer<DialogAGIF>(nullptr, true);
    // The answers are used in the order they are queued: the options dialog first, then the
    // message box about the failure.
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileExportAGIF);
    Answer<DialogAPNG>(nullptr, true);
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileExportAPNG);
    Answer<DialogMP4>(nullptr, true);
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileExportMP4);
    // The numbered PNGs stop at the first that fails, and say which.
    const QString serial = folder + "/serial";
    ASSERT_TRUE(QDir().mkpath(serial));
    script->push([serial](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(serial);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    // No answers the question about transparency, and the OK after it closes the message about the
    // first picture.
    script->button(QMessageBox::No);
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileSerial);
    // Disarmed before the checks, and so that the export into a missing folder further down fails
    // because of the folder alone.
    neet::ArmAtomicWriteFailure(false);
    // Three failed exports, the question about transparency and the failed picture series make
    // five texts.
    ASSERT_EQ(script->texts.size(), 5);
    EXPECT_EQ(script->texts[3], "Transparent the background?");
    EXPECT_EQ(script->texts[4],
              "Failed to save\n\n(There is a possibility to be saved under a "
              "different name)\n\n" +
                  serial + "/000.png");
    EXPECT_TRUE(QDir(serial).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The second removal takes the series message, which moved to index 3 when the question went.
    // Three texts remain, and the next failure makes the count four.
    script->texts.removeAt(3);
    script->texts.removeAt(3);
    for (const QString& text : script->texts)
        EXPECT_TRUE(text.startsWith("Failed to save")) << text.toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A folder that is not there: the MP4 writer cannot begin and says where it stopped.
    chooser.answers << folder + "/missing/f.mp4";
    Answer<DialogMP4>(nullptr, true);
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileExportMP4);
    ASSERT_EQ(script->texts.size(), 4);
    EXPECT_TRUE(
        script->texts.back().startsWith("Failed to initialize MP4 export API\n\nHRESULT: -"))
        << script->texts.back().toStdString();
    EXPECT_TRUE(script->texts.back().contains("\nerror: 3\n"));
    // The export must not create the missing folder.
    EXPECT_FALSE(QDir(folder + "/missing").exists());
}

// The folder dialog answered with a folder.
void ChooseFolder(documents_test::ModalScript& script, const QString& path) {
    // Queued like the other answers, before the menu entry is triggered.
    script.push([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
}

// Three runs into three folders: a transparent series whose pixels are compared, one stopped by a
// name already taken, and one with a coloured background.
TEST_F(AnimeExportWindowTest, SerialPngsRunFrom000AndATakenNameStopsThemBeforeAnyWrite) {
    WidgetCanvas* canvas = Animation(false, true);
    ASSERT_NE(canvas, nullptr);
    const TState before = State(canvas);
    const QString out = folder + "/serial";
    ASSERT_TRUE(QDir().mkpath(out));
    ChooseFolder(*script, out);
    script->button(QMessageBox::Yes);  // keep transparency
    Trigger(window->form()->action_FileSerial);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], "Transparent the background?");
    QStringList expected;
    // SerialPngName gives the whole path; cutting the folder and its slash leaves "000.png". The
    // leading zeros make the order by name the order of the frames, which the comparison with the
    // sorted listing needs.
    for (int i = 0; i < kFrames; ++i) expected << SerialPngName(out, i).mid(out.size() + 1);
    EXPECT_EQ(expected.first(), "000.png");
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), expected);
    const auto ours = Renders(canvas, true);
    for (int i = 0; i < kFrames; ++i) {
        QImage image(out + "/" + expected[i]);
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        // Brings whatever format the file was loaded in to the 0xAARRGGBB layout of the renders.
        image = image.convertToFormat(QImage::Format_ARGB32);
        std::vector<uint32_t> got;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) got.push_back(image.pixel(x, y));
        std::vector<uint32_t> want = ours[i];
        // The colour under full transparency carries no meaning, so it is cleared on both sides
        // before the exact comparison.
        for (auto* v : {&want, &got})
            for (uint32_t& p : *v) p = (p >> 24) == 0 ? 0u : p;
        EXPECT_EQ(got, want) << i;
    }
    ExpectUnchanged(canvas, before);

    // 005.png taken: a warning naming it, nothing written.
    const QString second = folder + "/second";
    ASSERT_TRUE(QDir().mkpath(second));
    QFile taken(second + "/005.png");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    ChooseFolder(*script, second);
    // Only the warning is answered: the names are checked before the question about transparency
    // is asked. The names 000 to 004 are free, and still none of them may be written.
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileSerial);
    ASSERT_EQ(script->texts.size(), 2);
    EXPECT_EQ(script->texts[1], "File already exists\n" + second + "/005.png");
    EXPECT_EQ(QDir(second).entryList(QDir::Files), QStringList{"005.png"});

    // A coloured background asks nothing and writes opaque frames.
    canvas->engine()->checkerBG = false;
    const QString third = folder + "/third";
    ASSERT_TRUE(QDir().mkpath(third));
    ChooseFolder(*script, third);
    // No button is queued, since no question may come; the number of texts stays at two.
    Trigger(window->form()->action_FileSerial);
    EXPECT_EQ(script->texts.size(), 2);
    // The top right pixel lies outside the square, the bar and the band of frame 0, so it shows
    // the bare background.
    EXPECT_EQ(QImage(third + "/000.png").pixel(kWidth - 1, 0), kBackground);
}

// Goes from no document over a document of one layer to one of two; only the last enables the four
// entries.
TEST_F(AnimeExportWindowTest, TheExportEntriesNeedADocumentOfTwoLayers) {
    QAction* actions[] = {window->form()->action_FileExportAGIF,
                          window->form()->action_FileExportAPNG,
                          window->form()->action_FileExportMP4, window->form()->action_FileSerial};
    // The states are refreshed by hand before each check, as the test never opens the menu.
    window->updateFileMenu();
    for (QAction* a : actions) EXPECT_FALSE(a->isEnabled());
    NewDocument(8, 8, 72);
    window->updateFileMenu();
    for (QAction* a : actions) EXPECT_FALSE(a->isEnabled());
    Trigger(window->form()->action_LayerAddARGB);
    window->updateFileMenu();
    for (QAction* a : actions) EXPECT_TRUE(a->isEnabled());
}

}  // namespace anime_export_window_test
