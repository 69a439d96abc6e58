// Animated PNG files converted in the real window: File > Open offers the conversions, their
// options dialogs show the summary, and the GIF (judged by Pillow) and the MP4 video (judged by
// ffprobe and ffmpeg) hold the source's frames as apngdis and our writer know them. Cancels write
// nothing; damaged sources and unwritable targets say so and leave no file; the MP4 paths log
// the time of each phase.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <cstring>
#include <functional>

#include "app/diag/dialog_bench.h"
#include "app/form/main_window_form.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "tests/app/anime/pillow_frames.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/mp4/video_probe.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/dialog_open_apng.h"
#include "ui/dialogs/file_dialogs.h"

namespace apng_convert_window_test {

using documents_test::DocumentWindowTest;
using documents_test::ReadBytes;

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kFrames = 12;
constexpr int kFps = 12;

class Chooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return opens.isEmpty() ? QString() : opens.takeFirst();
    }
    QString saveFile(QWidget*, const QString& caption, const QString& start, const QString& filter,
                     QString* selectedFilter) override {
        captions << caption;
        starts << start;
        filters << filter;
        if (selectedFilter) *selectedFilter = filter;
        return saves.isEmpty() ? QString() : saves.takeFirst();
    }
    QStringList opens, saves, captions, starts, filters;
};

int HoldOf(int k) {
    return 1 + k % 3;
}

// Frame k: its own colour, a dark square at its own place.
std::vector<uint32_t> FramePixels(int k) {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFF000000u | uint32_t(k * 20) << 16 |
                                                               uint32_t(255 - k * 20) << 8 |
                                                               uint32_t(40 + k * 9));
    for (int y = 4; y < 12; ++y)
        for (int x = 2 * k; x < 2 * k + 8; ++x) pixels[size_t(y) * kWidth + x] = 0xFF101010u;
    return pixels;
}

// The largest channel difference; 256 for other sizes.
int ColourGap(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 256;
    int gap = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            gap =
                std::max(gap, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    return gap;
}

class ApngConvertWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
        DialogMemory().Reset();
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // Our writer's recording: kFrames frames at kFps, frame k held HoldOf(k).
    QString WriteRecording(const QString& name) {
        const QString path = TempPath(name);
        neet::CAPNGWriter writer;
        EXPECT_TRUE(writer.OpenFile(path.toStdWString(), kFps, 0));
        for (int k = 0; k < kFrames; ++k) {
            neet::CImage32 image;
            EXPECT_TRUE(image.Resize(kWidth, kHeight));
            const std::vector<uint32_t> pixels = FramePixels(k);
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(image.RowPtr(y), &pixels[size_t(y) * kWidth], kWidth * 4);
            EXPECT_TRUE(writer.WriteImage(image, HoldOf(k)));
        }
        EXPECT_TRUE(writer.Finish());
        return path;
    }

    QString WriteBytes(const QString& name, const std::string& bytes) {
        const QString path = TempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    // The loading choice: the conversions offered with MP4 checked, then `pick` and OK, or Cancel.
    void AnswerChoice(DialogOpenApng::EChoice pick, bool ok = true) {
        script->push([pick, ok, this](QWidget* modal) {
            auto* dialog = qobject_cast<DialogOpenApng*>(modal);
            ASSERT_NE(dialog, nullptr) << "the loading choice was expected";
            ++choicesSeen;
            EXPECT_TRUE(dialog->mp4Choice()->isEnabled());
            EXPECT_TRUE(dialog->gifChoice()->isEnabled());
            EXPECT_TRUE(dialog->mp4Choice()->isChecked());
            if (pick == DialogOpenApng::EChoice::kGif) dialog->gifChoice()->setChecked(true);
            if (pick == DialogOpenApng::EChoice::kCanvas) dialog->canvasChoice()->setChecked(true);
            QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
        });
    }

    // A conversion dialog of type D: its summary lines kept, `set` run, then OK or Cancel.
    template <class D>
    void AnswerConvert(std::function<void(D*)> set, bool ok = true) {
        script->push([set, ok, this](QWidget* modal) {
            auto* dialog = qobject_cast<D*>(modal);
            ASSERT_NE(dialog, nullptr) << "the conversion dialog was expected";
            summary = dialog->sourceLabel->text() + "|" + dialog->summaryLabel->text();
            if (set) set(dialog);
            QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
        });
    }

    void Open(const QString& path) {
        chooser.opens << path;
        Trigger(window->form()->action_FileOpen);
        Settle();
    }

    // Pillow's frames of a file and "n loop d0 d1 ...".
    std::string Pillow(const QString& path, std::vector<std::vector<uint32_t>>* frames) {
        return anime_test::PillowFrames(path, TempPath("pil_out"), frames);
    }

    QStringList Files() const {
        QStringList files;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!name.startsWith("pil")) files << name;
        return files;
    }

    Chooser chooser;
    QString summary;
    int choicesSeen = 0;
};

TEST_F(ApngConvertWindowTest, OpenOffersTheGifConversionWhoseFramesAndDelaysAreTheSources) {
    if (video_probe::PythonWithPil().empty()) GTEST_SKIP() << "python3-pil is not installed";
    struct TCase {
        int seconds;  // 0: the box cleared
        std::vector<int> kept;
    };
    const TCase cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {1, {0, 2, 4, 6, 8, 10, 11}},                 // 1 s of 2: every second frame and the last
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // exactly the duration keeps all
    };
    const QString source = WriteRecording("rec.png");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const QString target = TempPath(QString("rec%1.gif").arg(c.seconds));
        chooser.saves << target;
        AnswerChoice(DialogOpenApng::EChoice::kGif);
        AnswerConvert<DialogConvertGif>([&c](DialogConvertGif* d) {
            EXPECT_TRUE(d->shortBox->isChecked());
            EXPECT_EQ(d->secondsCombo->currentText(), "10");
            if (c.seconds == 0)
                d->shortBox->setChecked(false);
            else
                d->secondsCombo->setEditText(QString::number(c.seconds));
        });
        Open(source);
        EXPECT_EQ(summary.toStdString(),
                  ("Source File  " + source + "|12 frames  2.0 sec").toStdString());
        EXPECT_EQ(chooser.captions.back(), "");
        EXPECT_EQ(chooser.starts.back(), folder + "/rec");
        EXPECT_EQ(chooser.filters.back(), "Animation GIF (*.gif)");
        std::vector<std::vector<uint32_t>> decoded;
        const std::string text = Pillow(target, &decoded);
        std::string expected = std::to_string(c.kept.size()) + " 0";
        for (const int k : c.kept) expected += " " + std::to_string(HoldOf(k) * 100 / kFps * 10);
        EXPECT_EQ(text, expected);
        ASSERT_EQ(decoded.size(), c.kept.size());
        // The encoder cuts frames to 16-bit colour: one 5-bit step.
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_LE(ColourGap(decoded[i], FramePixels(c.kept[i])), 8) << i;
    }
    // Nothing opened, nothing said, no step anywhere.
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_EQ(choicesSeen, 3);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(ApngConvertWindowTest, TheMp4ConversionPlaysAtFifteenAndLogsEachPhase) {
    if (!video_probe::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const QString source = WriteRecording("lapse.png");
    window->showBenchmarkWindow();
    DialogBench& bench = *window->benchmarkWindow();
    const QString before = bench.text();
    const QString target = TempPath("lapse.mp4");
    chooser.saves << target;
    AnswerChoice(DialogOpenApng::EChoice::kMp4);
    AnswerConvert<DialogConvertMp4>([](DialogConvertMp4* d) {
        d->shortBox->setChecked(false);
        d->bitRateCombo->setCurrentIndex(1);
    });
    Open(source);
    EXPECT_EQ(chooser.filters.back(), "MP4 (*.mp4)");
    EXPECT_EQ(summary.toStdString(),
              ("Source File  " + source + "|12 frames  2.0 sec").toStdString());
    auto facts = video_probe::Probe(target.toStdString());
    EXPECT_EQ(facts["codec_name"], "h264");
    EXPECT_EQ(facts["pix_fmt"], "yuv420p");
    EXPECT_EQ(facts["width"], "32");
    EXPECT_EQ(facts["height"], "24");
    EXPECT_EQ(facts["r_frame_rate"], "15/1");
    EXPECT_EQ(facts["nb_read_frames"], "12");
    EXPECT_TRUE(video_probe::DecodesCleanly(target.toStdString()));
    const auto decoded = video_probe::DecodeFrames(target.toStdString(), kWidth, kHeight);
    ASSERT_EQ(decoded.size(), size_t(kFrames));
    // Each sample within 24 dB of its own frame and nearer to it than to any other.
    for (int i = 0; i < kFrames; ++i) {
        const double own = video_probe::Psnr(decoded[i], FramePixels(i));
        EXPECT_GE(own, 24.0) << i;
        for (int k = 0; k < kFrames; ++k)
            if (k != i) EXPECT_GT(own, video_probe::Psnr(decoded[i], FramePixels(k))) << i;
    }
    // The phases' lines: one start, a decode and a write for each frame.
    const QString lines = bench.text().mid(before.size());
    EXPECT_EQ(lines.count("\nMp4 Init: "), 1);
    EXPECT_EQ(lines.count("\nAPNG Decode: "), kFrames);
    EXPECT_EQ(lines.count("\nMp4 Write: "), kFrames);
    EXPECT_TRUE(window->canvasList().empty());
    // The bit rate is kept for the next conversion.
    DialogConvertMp4 next;
    EXPECT_EQ(next.storeSettings(), 2000000);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(ApngConvertWindowTest, RealFilesConvertAsApngdisAndTheirDelaysSay) {
    if (video_probe::PythonWithPil().empty()) GTEST_SKIP() << "python3-pil is not installed";
    // Denominators of 0: hundredths of a second (500 and 1000 ms in Pillow's own tests).
    const QString zero = WriteBytes(
        "zero.png", ReadBytes(BRELVANE_TESTDATA_DIR "/apng/pillow/delay_zero_denom.png"));
    ASSERT_FALSE(ReadBytes(zero).empty());
    chooser.saves << TempPath("zero.gif");
    AnswerChoice(DialogOpenApng::EChoice::kGif);
    AnswerConvert<DialogConvertGif>([](DialogConvertGif* d) { d->shortBox->setChecked(false); });
    Open(zero);
    std::vector<std::vector<uint32_t>> frames;
    const std::string text = Pillow(TempPath("zero.gif"), &frames);
    // The default image before the animation is no frame of it.
    EXPECT_EQ(text, "2 0 500 1000");

    // Another encoder's sub-rectangles, disposals and blends, against apngdis's frames.
    if (!video_probe::HaveProgram("apngdis")) GTEST_SKIP() << "apngdis is not installed";
    const QString penguins =
        WriteBytes("penguins.png", ReadBytes(BRELVANE_TESTDATA_DIR "/apng/apngasm/penguins.png"));
    const QString parts = folder + "/parts";
    ASSERT_TRUE(QDir().mkpath(parts));
    ASSERT_TRUE(QFile::copy(penguins, parts + "/p.png"));
    ASSERT_EQ(video_probe::RunCommand("cd " + video_probe::Quote(parts.toStdString()) +
                                      " && apngdis p.png f > /dev/null"),
              0);
    chooser.saves << TempPath("penguins.gif");
    AnswerChoice(DialogOpenApng::EChoice::kGif);
    AnswerConvert<DialogConvertGif>([](DialogConvertGif* d) { d->shortBox->setChecked(false); });
    Open(penguins);
    frames.clear();
    const std::string facts = Pillow(TempPath("penguins.gif"), &frames);
    EXPECT_EQ(facts, "6 0 120 120 120 120 120 120");
    ASSERT_EQ(frames.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        QImage reference(parts + QString("/f%1.png").arg(i + 1));
        ASSERT_FALSE(reference.isNull()) << i;
        reference = reference.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(frames[i].size(), size_t(reference.width() * reference.height()));
        // Opaque pixels keep their colour within the GIF's one 5-bit step.
        int gap = 0;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x) {
                const uint32_t want = reference.pixel(x, y);
                if ((want >> 24) != 0xFF) continue;
                const uint32_t got = frames[i][size_t(y) * reference.width() + x];
                gap = std::max(gap, ColourGap({got | 0xFF000000u}, {want}));
            }
        EXPECT_LE(gap, 8) << i;
    }
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

TEST_F(ApngConvertWindowTest, CancelAnywhereWritesNothingAndLoadAsCanvasStillOpens) {
    const QString source = WriteRecording("rec.png");
    // The loading choice, then each conversion dialog, then the target file.
    AnswerChoice(DialogOpenApng::EChoice::kGif, false);
    Open(source);
    AnswerChoice(DialogOpenApng::EChoice::kGif);
    AnswerConvert<DialogConvertGif>(nullptr, false);
    Open(source);
    AnswerChoice(DialogOpenApng::EChoice::kMp4);
    AnswerConvert<DialogConvertMp4>(
        [](DialogConvertMp4* d) { d->bitRateCombo->setCurrentIndex(6); }, false);
    Open(source);
    AnswerChoice(DialogOpenApng::EChoice::kMp4);
    AnswerConvert<DialogConvertMp4>(nullptr);
    Open(source);  // the file dialog answered with nothing
    EXPECT_EQ(chooser.filters.size(), 1);
    EXPECT_EQ(Files(), QStringList{"rec.png"});
    EXPECT_TRUE(window->canvasList().empty());
    // A cancelled dialog keeps no bit rate.
    DialogConvertMp4 next;
    EXPECT_EQ(next.storeSettings(), 3000000);
    // A still PNG offers nothing; the conversions do nothing with it.
    QImage(4, 4, QImage::Format_ARGB32).save(TempPath("still.png"));
    window->runConvertToGifDialog(TempPath("still.png"));
    window->runConvertToMp4Dialog(TempPath("still.png"));
    window->runConvertToGifDialog(TempPath("absent.png"));
    EXPECT_EQ(script->remaining(), 0);
    // Load as Canvas: one layer a frame.
    AnswerChoice(DialogOpenApng::EChoice::kCanvas);
    script->button(QMessageBox::No);
    Open(source);
    ASSERT_EQ(window->canvasList().size(), 1u);
    EXPECT_EQ(window->canvasList().front()->engine()->GetLayers()->GetCount(), kFrames);
    EXPECT_EQ(choicesSeen, 5);
    EXPECT_EQ(script->texts, QStringList{"Create a folder?"});
}

// The bytes of a file with its n-th chunk of the type cut in the middle.
std::string CutInside(const std::string& png, const char* type, int n) {
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const uint8_t*>(png.data() + at);
        const uint32_t length = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (png.compare(at + 4, 4, type) == 0 && n-- == 0)
            return png.substr(0, at + 8 + length / 2);
        at += 12 + length;
    }
    return png;
}

TEST_F(ApngConvertWindowTest, BadSourcesAndUnwritableTargetsSaySoAndLeaveNoFile) {
    const QString good = WriteRecording("good.png");
    const QString cut = WriteBytes("cut.png", CutInside(ReadBytes(good), "fdAT", 4));
    // The cut recording: both conversions read frames, then stop at the damage.
    for (const auto pick : {DialogOpenApng::EChoice::kGif, DialogOpenApng::EChoice::kMp4}) {
        const bool gif = pick == DialogOpenApng::EChoice::kGif;
        chooser.saves << TempPath(gif ? "cut.gif" : "cut.mp4");
        AnswerChoice(pick);
        if (gif)
            AnswerConvert<DialogConvertGif>(
                [](DialogConvertGif* d) { d->shortBox->setChecked(false); });
        else
            AnswerConvert<DialogConvertMp4>(
                [](DialogConvertMp4* d) { d->shortBox->setChecked(false); });
        script->button(QMessageBox::Ok);
        Open(cut);
    }
    ASSERT_EQ(script->texts.size(), 2);
    for (const QString& text : script->texts) EXPECT_EQ(text, "Failed to open\n\n" + cut);
    // Targets in a folder that is not there.
    chooser.saves << folder + "/missing/a.gif" << folder + "/missing/a.mp4";
    AnswerChoice(DialogOpenApng::EChoice::kGif);
    AnswerConvert<DialogConvertGif>(nullptr);
    script->button(QMessageBox::Ok);
    Open(good);
    AnswerChoice(DialogOpenApng::EChoice::kMp4);
    AnswerConvert<DialogConvertMp4>(nullptr);
    script->button(QMessageBox::Ok);
    Open(good);
    ASSERT_EQ(script->texts.size(), 4);
    EXPECT_EQ(script->texts[2],
              "Failed to save\n\n(There is a possibility to be saved under a different name)\n\n" +
                  folder + "/missing/a.gif");
    EXPECT_TRUE(script->texts[3].startsWith("Failed to initialize MP4 export API\n\nHRESULT: -"))
        << script->texts[3].toStdString();
    EXPECT_TRUE(script->texts[3].contains("\nerror: 3\n"));
    EXPECT_FALSE(QDir(folder + "/missing").exists());
    EXPECT_EQ(Files(), (QStringList{"cut.png", "good.png"}));
    EXPECT_TRUE(window->canvasList().empty());
}

TEST_F(ApngConvertWindowTest, TheMp4ExportLogsItsStartEachRenderAndEachSample) {
    if (!video_probe::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    WidgetCanvas* canvas = NewDocument(16, 16, 72);
    ASSERT_NE(canvas, nullptr);
    Trigger(window->form()->action_LayerAddARGB);
    Trigger(window->form()->action_LayerAddARGB);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->GetLayers()->GetCount(), 3);
    // A hold of 0, as a file can give it, writes no sample.
    const int holds[] = {2, 0, 3};
    for (int k = 0; k < 3; ++k) {
        neet::CMangaLayerProp prop = e->GetLayer(k)->GetProp();
        prop.frameNum = holds[k];
        e->GetLayer(k)->SetProp(prop);
    }
    window->showBenchmarkWindow();
    DialogBench& bench = *window->benchmarkWindow();
    const QString before = bench.text();
    chooser.saves << TempPath("export.mp4");
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogMP4*>(modal);
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    Trigger(window->form()->action_FileExportMP4);
    const QString lines = bench.text().mid(before.size());
    EXPECT_EQ(lines.count("\nMp4 Init: "), 1);
    EXPECT_EQ(lines.count("\nRasterAnimation: "), 3);
    EXPECT_EQ(lines.count("\nMp4 Write: "), 5);
    EXPECT_EQ(video_probe::Probe(TempPath("export.mp4").toStdString())["nb_read_frames"], "5");
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

// A recording longer than one document holds: more frames than a reader keeps for loading and
// than a document has layers. 16 x 16 frames, each lasting a quarter second (exact in binary).
constexpr int kLongSide = 16;
constexpr int kLongFps = 4;

// Frame k: a colour far from its neighbours', a dark square at a place of its own.
std::vector<uint32_t> LongFramePixels(int k) {
    std::vector<uint32_t> pixels(size_t(kLongSide) * kLongSide,
                                 0xFF000000u | uint32_t((k * 73) & 0xFF) << 16 |
                                     uint32_t((k * 151 + 40) & 0xFF) << 8 |
                                     uint32_t((k / 4 * 29 + 90) & 0xFF));
    for (int y = (k / 8) % 8; y < (k / 8) % 8 + 8; ++y)
        for (int x = k % 8; x < k % 8 + 8; ++x) pixels[size_t(y) * kLongSide + x] = 0xFF101010u;
    return pixels;
}

QString WriteLongRecording(const QString& path, int frames) {
    neet::CAPNGWriter writer;
    EXPECT_TRUE(writer.OpenFile(path.toStdWString(), kLongFps, 0));
    neet::CImage32 image;
    EXPECT_TRUE(image.Resize(kLongSide, kLongSide));
    for (int k = 0; k < frames; ++k) {
        const std::vector<uint32_t> pixels = LongFramePixels(k);
        for (int y = 0; y < kLongSide; ++y)
            std::memcpy(image.RowPtr(y), &pixels[size_t(y) * kLongSide], kLongSide * 4);
        EXPECT_TRUE(writer.WriteImage(image, 1));
    }
    EXPECT_TRUE(writer.Finish());
    return path;
}

// Converting streams the frames: every one of a recording past the loading cap reaches the GIF
// and the MP4 video, and the frame choice reaches past the cap to the last frame. Opened through
// the File menu as a user does; the source is left as it was.
TEST_F(ApngConvertWindowTest, ARecordingLongerThanADocumentHoldsConvertsWhole) {
    const int frames = neet::kAPNGMaxFrames + 8;  // 1032 frames, 258 s
    const QString source = WriteLongRecording(TempPath("long.png"), frames);
    const std::string bytes = ReadBytes(source);
    const auto open = [&] {
        chooser.opens << source;
        ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileOpen));
    };

    if (!video_probe::PythonWithPil().empty()) {
        // 129 s of 258: every second frame and the last, which lies past the cap.
        chooser.saves << TempPath("long.gif");
        AnswerChoice(DialogOpenApng::EChoice::kGif);
        AnswerConvert<DialogConvertGif>(
            [](DialogConvertGif* d) { d->secondsCombo->setEditText("129"); });
        open();
        EXPECT_EQ(summary.toStdString(),
                  ("Source File  " + source + "|1032 frames  258.0 sec").toStdString());
        std::vector<int> kept;
        for (int k = 0; k < frames; k += 2) kept.push_back(k);
        kept.push_back(frames - 1);
        std::vector<std::vector<uint32_t>> decoded;
        const std::string text = Pillow(TempPath("long.gif"), &decoded);
        std::string expected = std::to_string(kept.size()) + " 0";
        for (size_t i = 0; i < kept.size(); ++i) expected += " 250";
        EXPECT_EQ(text, expected);
        ASSERT_EQ(decoded.size(), kept.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            ASSERT_LE(ColourGap(decoded[i], LongFramePixels(kept[i])), 8) << i;
    }

    if (video_probe::HaveProgram("ffprobe")) {
        chooser.saves << TempPath("long.mp4");
        AnswerChoice(DialogOpenApng::EChoice::kMp4);
        AnswerConvert<DialogConvertMp4>(
            [](DialogConvertMp4* d) { d->shortBox->setChecked(false); });
        open();
        auto facts = video_probe::Probe(TempPath("long.mp4").toStdString());
        EXPECT_EQ(facts["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(facts["r_frame_rate"], "15/1");
        EXPECT_TRUE(video_probe::DecodesCleanly(TempPath("long.mp4").toStdString()));
        const auto decoded =
            video_probe::DecodeFrames(TempPath("long.mp4").toStdString(), kLongSide, kLongSide);
        ASSERT_EQ(decoded.size(), size_t(frames));
        // Around the cap and at the end: each sample is its own frame (within 20 dB: hard
        // edges in 16 x 16 pixels), not a neighbour.
        for (const int i : {0, neet::kAPNGMaxFrames - 1, neet::kAPNGMaxFrames, frames - 1}) {
            const double own = video_probe::Psnr(decoded[i], LongFramePixels(i));
            EXPECT_GE(own, 20.0) << i;
            for (const int k : {i - 1, i + 1})
                if (k >= 0 && k < frames)
                    EXPECT_GT(own, video_probe::Psnr(decoded[i], LongFramePixels(k))) << i;
        }
    }
    EXPECT_EQ(ReadBytes(source), bytes);
    EXPECT_TRUE(window->canvasList().empty());
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

// Loading a recording as a canvas keeps the first frames one document holds, a layer each (half
// as many in folders of their own, a frame and its folder being two layers), and says so when
// frames were left out; exactly at the limit nothing is said.
TEST_F(ApngConvertWindowTest, LoadAsCanvasKeepsWhatOneDocumentHoldsAndSaysWhenItCuts) {
    const int cap = neet::kAPNGMaxFrames;
    struct TCase {
        int frames;
        bool folders;
        int kept;  // frame layers
        bool said;
    };
    const TCase cases[] = {
        {cap, false, cap, false},
        {cap + 1, false, cap, true},
        {cap / 2 + 1, true, cap / 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + (c.folders ? " in folders" : ""));
        script = std::make_unique<documents_test::ModalScript>();
        DialogOpenApng::resetRemembered();
        const QString source =
            WriteLongRecording(TempPath(QString("load%1.png").arg(c.frames)), c.frames);
        const std::string bytes = ReadBytes(source);
        AnswerChoice(DialogOpenApng::EChoice::kCanvas);
        script->button(c.folders ? QMessageBox::Yes : QMessageBox::No);
        if (c.said) script->button(QMessageBox::Ok);
        chooser.opens << source;
        ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileOpen));
        ASSERT_EQ(window->canvasList().size(), 1u);
        WidgetCanvas* canvas = window->canvasList().front();
        const documents_test::TDocumentCopy copy = documents_test::CopyDocument(canvas);
        EXPECT_EQ(int(copy.kinds.size()), c.folders ? 2 * c.kept : c.kept);
        std::vector<const std::vector<uint32_t>*> layers;
        for (size_t i = 0; i < copy.kinds.size(); ++i)
            if (copy.kinds[i] == neet::kLayer32bpp) layers.push_back(&copy.pixels[i]);
        ASSERT_EQ(int(layers.size()), c.kept);
        // The first frames, in order: the bottom layer frame 0, the top one the last kept.
        EXPECT_EQ(*layers.front(), LongFramePixels(0));
        EXPECT_EQ(*layers.back(), LongFramePixels(c.kept - 1));
        QStringList expected{"Create a folder?"};
        if (c.said)
            expected << "The animation has more frames than one document holds: the first " +
                            QString::number(c.kept) +
                            " were loaded as layers. Convert the file to MP4 or GIF to keep "
                            "every frame.";
        EXPECT_EQ(script->texts, expected);
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(script->unanswered, 0);
        EXPECT_EQ(ReadBytes(source), bytes);
        CloseAll();
    }
}

}  // namespace apng_convert_window_test
