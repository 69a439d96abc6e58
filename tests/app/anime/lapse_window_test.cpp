// Time-lapse recording in the real window: File > Time-lapse > Start Recording asks the options
// and the file, strokes become frames, End Recording offers the conversion (the choice without
// "Load as Canvas", MP4 first) or leaves the APNG; always-record gives each window a file of its
// own; the menu states and the indicator follow. Also the thumbnail written beside a saved
// document and the edge auto-scroll of the 33 ms tick. The recorder runs on the test's clock.
#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <atomic>

#include "app/form/main_window_form.h"
#include "app/window/main_window_lapse.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/controller/dispatch.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "formats/lapse/time_lapse.h"
#include "formats/png/apng_reader.h"
#include "formats/registry/codec_registry.h"
#include "image/plain/image_ops.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/canvas/canvas_lapse_host.h"
#include "ui/dialogs/dialog_lapse.h"
#include "ui/dialogs/dialog_open_apng.h"
#include "ui/dialogs/file_dialogs.h"

namespace lapse_window_test {

using documents_test::DocumentWindowTest;

// A step clock: every reading is one millisecond after the one before, so strokes see time pass
// and the recorder's intervals are the test's own steps. Atomic: worker threads read it too.
std::atomic<int64_t> gNow{0};
int64_t Now() {
    return ++gNow;
}

class Chooser : public DialogFileChooser {
public:
    QString saveFile(QWidget*, const QString& caption, const QString&, const QString& filter,
                     QString*) override {
        captions << caption;
        filters << filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QStringList captions;
    QStringList filters;
};

struct TConversion {
    QString path;
    bool toMp4 = false;
};

class LapseWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        gNow = 1000000;
        neet::SetTimeSource(&Now);
        DocumentWindowTest::SetUp();
        // Strokes reach the canvas of the active window only.
        test_window::Activate(window.get());
        DialogFileChooser::set(&chooser);
        DialogLapse::resetRemembered();
        SetRecordingConverter([this](QWidget*, const QString& path, bool toMp4) {
            conversions.push_back({path, toMp4});
        });
        window->prefs().lapseAlways = false;
        window->prefs().lapseMirror = false;
        window->prefs().lapseSelect = false;
        window->prefs().lapseDraft = true;
    }
    void TearDown() override {
        window->prefs().lapseAlways = false;
        SetRecordingConverter(nullptr);
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
        neet::SetTimeSource(nullptr);
    }

    // The options dialog: its boxes as it opened ("mirror select draft" as 0/1), then the boxes
    // set and OK, or Cancel.
    void AnswerOptions(QString* shown, int mirror, int select, int draft, bool ok) {
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogLapse*>(modal);
            ASSERT_NE(dialog, nullptr) << "the time-lapse options were expected";
            if (shown)
                *shown = dialog->windowTitle() + "|" +
                         QString::number(dialog->mirrorBox()->isChecked()) +
                         QString::number(dialog->selectBox()->isChecked()) +
                         QString::number(dialog->draftBox()->isChecked());
            dialog->mirrorBox()->setChecked(mirror);
            dialog->selectBox()->setChecked(select);
            dialog->draftBox()->setChecked(draft);
            QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
        });
    }

    // The conversion choice: what it showed, then MP4 or GIF and OK, or Cancel.
    void AnswerConversion(QString* shown, bool mp4, bool ok) {
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogOpenApng*>(modal);
            ASSERT_NE(dialog, nullptr) << "the conversion choice was expected";
            *shown = dialog->windowTitle() + "|" +
                     QString::number(dialog->canvasChoice()->isVisible()) +
                     QString::number(dialog->mp4Choice()->isChecked()) +
                     QString::number(dialog->mp4Choice()->isEnabled()) +
                     QString::number(dialog->gifChoice()->isEnabled());
            (mp4 ? dialog->mp4Choice() : dialog->gifChoice())->setChecked(true);
            QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
        });
    }

    // The recording's frames as a player decodes them.
    size_t FramesIn(const QString& path) {
        neet::TDecodedPicture picture;
        if (neet::LoadAPNG(path.toStdWString(), &picture) != neet::ECodecStatus::kOk) return 0;
        return picture.frames.size();
    }

    // A popup takes the activation; strokes reach the active window only.
    void Close(QMenu* menu) {
        menu->hide();
        test_window::Activate(window.get());
    }

    // Red in the middle of the overlay's recording mark.
    static bool IndicatorShows(WidgetCanvas* canvas) {
        const auto& buttons = canvas->view()->GetPainter()->Buttons();
        if (buttons.size() < 3 || !buttons[2].visible || !buttons[2].image.HasPixels())
            return false;
        const neet::CImage32& image = buttons[2].image;
        const uint32_t p = *image.PixelPtr(image.Width() / 2, image.Height() / 2);
        return (p >> 24) > 200 && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 40;
    }

    Chooser chooser;
    std::vector<TConversion> conversions;
};

TEST_F(LapseWindowTest, StartStrokesEndAndConvertToMp4) {
    WidgetCanvas* canvas = NewDocument(160, 120, 72);
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& form = *window->form();
    window->updateFileMenu();
    EXPECT_TRUE(form.action_FileLapseBegin->isEnabled());
    EXPECT_FALSE(form.action_FileLapseEnd->isEnabled());

    const QString path = TempPath("lapse.png");
    QString shown;
    AnswerOptions(&shown, 1, 0, 1, true);
    chooser.answers << path;
    Trigger(form.action_FileLapseBegin);
    // The first start after installation: only the draft layer is drawn.
    EXPECT_EQ(shown, "Timelapse Settings|001");
    ASSERT_EQ(chooser.captions.size(), 1);
    EXPECT_EQ(chooser.captions[0], "Saving Time-lapse File");
    EXPECT_EQ(chooser.filters[0], "APNG (*.png)");
    EXPECT_TRUE(window->prefs().lapseMirror);
    ASSERT_TRUE(canvas->isRecordingTimelapse());
    EXPECT_GT(canvas->timelapseStartTime(), 1000000);
    EXPECT_LE(canvas->timelapseStartTime(), gNow.load());
    EXPECT_EQ(canvas->timelapse().GetWidth(), 720);
    EXPECT_EQ(canvas->timelapse().GetFps(), 15);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(form.action_FileLapseBegin->isEnabled());
    EXPECT_TRUE(form.action_FileLapseEnd->isEnabled());

    // The 50 ms tick draws the mark.
    canvas->drawRecordingIndicator();
    EXPECT_TRUE(IndicatorShows(canvas));

    const std::vector<int> steps = documents_test::HistorySteps(canvas);
    for (int k = 0; k < 3; ++k) {
        Stroke(canvas, QPointF(10, 20 + 30 * k), QPointF(150, 30 + 30 * k), 8);
        gNow += 100;
        canvas->timelapseTick();
    }
    const neet::TDocumentDigest drawn = DocDigest(canvas);
    const std::vector<int> drawnSteps = documents_test::HistorySteps(canvas);
    EXPECT_GE(canvas->timelapse().GetFramesWritten(), 3);
    EXPECT_GT(drawnSteps.size(), steps.size());

    script->button(QMessageBox::Yes);
    QString choice;
    AnswerConversion(&choice, true, true);
    Trigger(form.action_FileLapseEnd);
    EXPECT_EQ(choice, "Convert to Video File|0111");
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0],
              "Time lapse recording has finished.\n\nDo you want to convert the time lapse file "
              "(APNG) to a video file?");
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].path, path);
    EXPECT_TRUE(conversions[0].toMp4);
    EXPECT_FALSE(canvas->isRecordingTimelapse());
    EXPECT_FALSE(IndicatorShows(canvas));
    EXPECT_GE(FramesIn(path), 4u);
    // Recording touched neither pixels nor history.
    EXPECT_TRUE(DocDigest(canvas) == drawn);
    EXPECT_EQ(documents_test::HistorySteps(canvas), drawnSteps);
    EXPECT_TRUE(form.action_FileLapseBegin->isEnabled());
    EXPECT_EQ(script->unanswered, 0);
}

// Without a converter of the test's own, the choice leads to the window's conversion dialog for
// the finished recording.
TEST_F(LapseWindowTest, TheChosenConversionOpensTheWindowsConversionDialog) {
    SetRecordingConverter(nullptr);
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("lapse-convert.png");
    AnswerOptions(nullptr, 0, 0, 1, true);
    chooser.answers << path;
    Trigger(window->form()->action_FileLapseBegin);
    ASSERT_TRUE(canvas->isRecordingTimelapse());
    Stroke(canvas, QPointF(5, 5), QPointF(60, 40), 6);
    gNow += 100;
    canvas->timelapseTick();

    script->button(QMessageBox::Yes);
    QString choice;
    AnswerConversion(&choice, true, true);
    QString opened;
    script->push([&opened](QWidget* modal) {
        opened = modal ? QString(modal->metaObject()->className()) : QString();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    Trigger(window->form()->action_FileLapseEnd);
    EXPECT_EQ(opened, "DialogConvertMp4");
    EXPECT_TRUE(conversions.empty());
    EXPECT_FALSE(canvas->isRecordingTimelapse());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(LapseWindowTest, EndAnsweredNoLeavesTheApngAndGifIsTheOtherChoice) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    canvas->beginTimelapse(TempPath("a.png"));
    canvas->timelapseTick();
    script->button(QMessageBox::No);
    Trigger(window->form()->action_FileLapseEnd);
    EXPECT_TRUE(conversions.empty());
    EXPECT_EQ(FramesIn(TempPath("a.png")), 2u);
    EXPECT_EQ(QDir(folder).entryList({"a.*"}, QDir::Files), QStringList{"a.png"});

    canvas->beginTimelapse(TempPath("b.png"));
    script->button(QMessageBox::Yes);
    QString choice;
    AnswerConversion(&choice, false, true);
    Trigger(window->form()->action_FileLapseEnd);
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_FALSE(conversions[0].toMp4);
    EXPECT_EQ(conversions[0].path, TempPath("b.png"));

    // Cancel in the choice converts nothing.
    canvas->beginTimelapse(TempPath("c.png"));
    script->button(QMessageBox::Yes);
    AnswerConversion(&choice, true, false);
    Trigger(window->form()->action_FileLapseEnd);
    EXPECT_EQ(conversions.size(), 1u);
    EXPECT_EQ(script->unanswered, 0);
}

// A large document with many layers: the first frame is drawn over several ticks, the window
// stays responsive meanwhile (nothing is written until it is whole), and the frame in the file
// is the one a single whole drawing gives.
TEST_F(LapseWindowTest, ALargeDocumentsFirstFrameIsDrawnOverTicksAndIsWhole) {
    WidgetCanvas* canvas = NewDocument(2000, 1500, 72);
    ASSERT_NE(canvas, nullptr);
    for (int k = 0; k < 15; ++k) Trigger(window->form()->action_LayerAddARGB);
    for (int k = 0; k < 4; ++k)
        Stroke(canvas, QPointF(10, 20 + 40 * k), QPointF(300, 60 + 40 * k), 8);
    const QString path = TempPath("large.png");
    AnswerOptions(nullptr, 0, 0, 1, true);
    chooser.answers << path;
    Trigger(window->form()->action_FileLapseBegin);
    ASSERT_TRUE(canvas->isRecordingTimelapse());
    // Every clock reading here is a millisecond later, so bands soon shrink to the fewest rows:
    // the picture's 750 rows take at most as many ticks.
    int ticks = 0;
    while (canvas->timelapse().GetFramesWritten() == 0 && ticks < 3000) {
        // A stroke halfway through reaches the frame too.
        if (ticks == 1) Stroke(canvas, QPointF(20, 10), QPointF(200, 30), 6);
        gNow += 100;
        canvas->timelapseTick();
        ++ticks;
    }
    EXPECT_GT(ticks, 1);
    EXPECT_LT(ticks, 3000);
    EXPECT_GT(canvas->timelapse().bandCount, 1);
    const std::vector<int> stepsAfter = documents_test::HistorySteps(canvas);
    // One whole drawing of the document as it is now gives the same frame.
    neet::CMangaTimeLapse whole;
    whole.Start(TempPath("whole.png").toStdWString(), 720, 720, 15, false, false, true);
    ASSERT_TRUE(whole.RecordFrame(*canvas->canvas(), true, 1));
    EXPECT_EQ(whole.bandCount, 1);
    whole.Stop();

    script->button(QMessageBox::No);
    Trigger(window->form()->action_FileLapseEnd);
    neet::TDecodedPicture picture;
    ASSERT_EQ(neet::LoadAPNG(path.toStdWString(), &picture), neet::ECodecStatus::kOk);
    ASSERT_EQ(picture.frames.size(), 2u);
    EXPECT_TRUE(neet::Equals(*picture.frames[0].image, whole.GetFrame()));
    // Recording added no history step of its own.
    EXPECT_EQ(documents_test::HistorySteps(canvas), stepsAfter);
    EXPECT_EQ(script->unanswered, 0);
}

// The canvas's own service button: its menu starts and ends the recording and clears the layer.
TEST_F(LapseWindowTest, TheServiceButtonsMenuStartsAndEndsRecordingAndClearsTheLayer) {
    ASSERT_TRUE(window->prefs().showKeshelButton);
    WidgetCanvas* canvas = NewDocument(120, 90, 72);
    ASSERT_NE(canvas, nullptr);
    canvas->relayout();
    const auto& buttons = canvas->view()->GetPainter()->Buttons();
    ASSERT_GE(buttons.size(), 3u);
    ASSERT_TRUE(buttons[0].visible);
    const QPointF button(buttons[0].rect.x + buttons[0].rect.w / 2,
                         buttons[0].rect.y + buttons[0].rect.h / 2);
    // A painted layer: Clear Layer has something to clear.
    Stroke(canvas, QPointF(10, 20), QPointF(100, 60), 8);
    // A press on the button opens the menu where the pointer is; no stroke, no step.
    const std::vector<int> before = documents_test::HistorySteps(canvas);
    const auto press = [&] {
        SendMouse(canvas, QEvent::MouseMove, button);
        SendMouse(canvas, QEvent::MouseButtonPress, button);
        SendMouse(canvas, QEvent::MouseButtonRelease, button);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    };
    press();
    // The press made the menu and set its entries for this canvas.
    QMenu* menu = canvas->serviceMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(documents_test::HistorySteps(canvas), before);
    // Texts in order ("-" a separator) and which are enabled.
    const auto entries = [menu] {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QString("-")
                                      : a->text() + (a->isEnabled() ? "" : " (off)"));
        return list;
    };
    EXPECT_EQ(entries(),
              (QStringList{"Clear Layer", "-", "Share Image on KeshelGET ... (off)",
                           "Open KeshelGET's Website ...", "-", "Save a Workspace Image...", "-",
                           "Start Timelapse Recording...", "End Timelapse Recording (off)"}));
    Close(menu);
    QAction* begin = menu->actions()[7];
    QAction* end = menu->actions()[8];
    QAction* clear = menu->actions()[0];

    const QString path = TempPath("menu-lapse.png");
    AnswerOptions(nullptr, 0, 0, 1, true);
    chooser.answers << path;
    begin->trigger();
    ASSERT_TRUE(canvas->isRecordingTimelapse());
    gNow += 100;
    canvas->timelapseTick();
    press();
    EXPECT_EQ(entries(),
              (QStringList{"Clear Layer", "-", "Share Image on KeshelGET ... (off)",
                           "Open KeshelGET's Website ...", "-", "Save a Workspace Image...", "-",
                           "Start Timelapse Recording... (off)", "End Timelapse Recording"}));
    Close(menu);
    script->button(QMessageBox::No);
    end->trigger();
    EXPECT_FALSE(canvas->isRecordingTimelapse());
    EXPECT_TRUE(conversions.empty());
    EXPECT_GE(FramesIn(path), 2u);

    // Clear Layer empties the painted layer as one step.
    const size_t steps = documents_test::HistorySteps(canvas).size();
    clear->trigger();
    Settle();
    EXPECT_EQ(documents_test::HistorySteps(canvas).size(), steps + 1);
    press();
    EXPECT_EQ(entries()[0], "Clear Layer (off)");
    Close(menu);
    EXPECT_EQ(script->unanswered, 0);

    // With the setting off the button is gone and a press there paints instead.
    window->prefs().showKeshelButton = false;
    canvas->relayout();
    EXPECT_FALSE(canvas->view()->GetPainter()->Buttons()[0].visible);
    // Right after the menu was shown, a stroke from where the button was into the picture
    // paints as one step. The button's place lies right of the picture: a stroke that stays
    // there has nothing to paint, menu or not.
    double docX = 0, docY = 0;
    canvas->view()->ScreenToDocument(button.x(), button.y(), docX, docY);
    EXPECT_GT(docX, 120.0);
    const size_t painted = documents_test::HistorySteps(canvas).size();
    Stroke(canvas, button, QPointF(30, 40), 12);
    EXPECT_EQ(documents_test::HistorySteps(canvas).size(), painted + 1);
    EXPECT_EQ(documents_test::NewestStepLabel(canvas), "Brush");
    window->prefs().showKeshelButton = true;
    canvas->relayout();
}

TEST_F(LapseWindowTest, CancelStoresNothingAndACancelledFileStartsNothing) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    AnswerOptions(nullptr, 1, 1, 0, false);
    Trigger(window->form()->action_FileLapseBegin);
    EXPECT_TRUE(chooser.captions.isEmpty());
    EXPECT_FALSE(window->prefs().lapseMirror);
    EXPECT_TRUE(window->prefs().lapseDraft);
    EXPECT_FALSE(canvas->isRecordingTimelapse());

    // OK, then no file: the choices are kept, nothing records.
    AnswerOptions(nullptr, 0, 1, 0, true);
    Trigger(window->form()->action_FileLapseBegin);
    EXPECT_EQ(chooser.captions.size(), 1);
    EXPECT_TRUE(window->prefs().lapseSelect);
    EXPECT_FALSE(window->prefs().lapseDraft);
    EXPECT_FALSE(canvas->isRecordingTimelapse());
    // The next opening shows them.
    QString shown;
    AnswerOptions(&shown, 0, 0, 0, false);
    Trigger(window->form()->action_FileLapseBegin);
    EXPECT_EQ(shown, "Timelapse Settings|010");
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(LapseWindowTest, AlwaysRecordGivesEachWindowItsOwnFile) {
    WidgetCanvas* first = NewDocument(64, 48, 72);
    WidgetCanvas* second = NewDocument(80, 40, 72);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    MainWindowForm& form = *window->form();
    AnswerOptions(nullptr, 0, 0, 1, true);
    Trigger(form.action_FileLapseAlways);
    ASSERT_TRUE(window->prefs().lapseAlways);
    window->updateFileMenu();
    EXPECT_TRUE(form.action_FileLapseAlways->isChecked());
    // While it is on, the manual commands are off.
    EXPECT_FALSE(form.action_FileLapseBegin->isEnabled());
    EXPECT_FALSE(form.action_FileLapseEnd->isEnabled());

    // Both windows start within the same second.
    first->timelapseTick();
    second->timelapseTick();
    ASSERT_TRUE(first->isRecordingTimelapse());
    ASSERT_TRUE(second->isRecordingTimelapse());
    const QString a = QString::fromStdWString(first->timelapse().GetPath());
    const QString b = QString::fromStdWString(second->timelapse().GetPath());
    EXPECT_NE(a, b);
    EXPECT_EQ(QDir(QFileInfo(a).absolutePath()), QDir(window->lapseFolder()));
    EXPECT_TRUE(QFileInfo(a).fileName().contains(
        QRegularExpression("^\\d{4}-\\d{2}-\\d{2}_\\d{6}(_\\d+)?\\.png$")))
        << a.toStdString();

    // Off again: every recording ends at once, no dialog, no question.
    Trigger(form.action_FileLapseAlways);
    EXPECT_FALSE(window->prefs().lapseAlways);
    EXPECT_FALSE(first->isRecordingTimelapse());
    EXPECT_FALSE(second->isRecordingTimelapse());
    EXPECT_TRUE(script->texts.isEmpty());
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_GE(FramesIn(a), 2u);
    EXPECT_GE(FramesIn(b), 2u);
    QFile::remove(a);
    QFile::remove(b);
}

TEST_F(LapseWindowTest, AlwaysRecordCancelledStaysOff) {
    AnswerOptions(nullptr, 1, 1, 1, false);
    Trigger(window->form()->action_FileLapseAlways);
    EXPECT_FALSE(window->prefs().lapseAlways);
    EXPECT_FALSE(window->prefs().lapseMirror);
}

TEST_F(LapseWindowTest, AlwaysRecordNamesAreUniqueWithinASecond) {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString one = WidgetCanvas::timelapseFileName(folder, t);
    EXPECT_EQ(QFileInfo(one).fileName(), "2026-03-04_050607.png");
    QFile(one).open(QIODevice::WriteOnly);
    const QString two = WidgetCanvas::timelapseFileName(folder, t);
    EXPECT_EQ(QFileInfo(two).fileName(), "2026-03-04_050607_2.png");
    QFile(two).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(WidgetCanvas::timelapseFileName(folder, t)).fileName(),
              "2026-03-04_050607_3.png");
}

// --- Automatic thumbnail ----------------------------------------------------------------------

TEST(AutoThumbnail, SizesKeepTheAspectAndEverySideIsAtLeastOne) {
    struct TCase {
        int w, h, n, tw, th;
    } cases[] = {
        {4000, 2000, 512, 512, 256}, {300, 600, 512, 256, 512}, {100, 100, 512, 512, 512},
        {20000, 1, 512, 512, 1},     {1, 20000, 512, 1, 512},   {3, 2, 16, 16, 10},
        {1000, 999, 512, 512, 511},  {1, 1, 8192, 8192, 8192},
    };
    for (const TCase& c : cases) {
        const QSize s = WidgetCanvas::autoThumbnailSize(c.w, c.h, c.n);
        EXPECT_EQ(s, QSize(c.tw, c.th)) << c.w << "x" << c.h << " in " << c.n;
    }
}

TEST_F(LapseWindowTest, ASavedDocumentGetsItsThumbnailInTheSubFolder) {
    WidgetCanvas* canvas = NewDocument(200, 400, 72);
    ASSERT_NE(canvas, nullptr);
    // The picture is the document's: its paper colour.
    canvas->engine()->checkerBG = false;
    canvas->engine()->bgColor = 0xFF336699u;
    MainWindowPrefs& p = window->prefs();
    p.autoThumb = true;
    p.autoThumbFolder = "_thumb_";
    p.autoThumbMax = 512;
    // Untitled: code 1, nothing written.
    int code = -1;
    EXPECT_FALSE(canvas->saveAutoThumbnail(code));
    EXPECT_EQ(code, 1);

    const QString path = folder + "/cat.sketch.mdp";
    ASSERT_TRUE(canvas->saveToFile(path, true, true));
    const QImage thumb(folder + "/_thumb_/cat.sketch.png");
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), QSize(256, 512));
    EXPECT_EQ(thumb.pixel(128, 256), 0xFF336699u);
    EXPECT_EQ(thumb.pixel(0, 0), 0xFF336699u);

    // The folder is one plain name beside the document: two missing levels, or a way out of
    // the folder, write nothing.
    for (const char* bad : {"deep/er", "..", "../out", ""}) {
        p.autoThumbFolder = bad;
        EXPECT_FALSE(canvas->saveAutoThumbnail(code)) << bad;
        EXPECT_EQ(code, 2) << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/deep"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder).absolutePath() + "/out"));
    // Switched off: nothing to do, success.
    p.autoThumb = false;
    EXPECT_TRUE(canvas->saveAutoThumbnail(code));
    EXPECT_EQ(code, 0);
}

TEST_F(LapseWindowTest, AThumbnailThatCannotBeSavedIsCodeThree) {
    WidgetCanvas* canvas = NewDocument(40, 30, 72);
    ASSERT_NE(canvas, nullptr);
    MainWindowPrefs& p = window->prefs();
    p.autoThumb = true;
    p.autoThumbFolder = "_thumb_";
    ASSERT_TRUE(canvas->saveToFile(folder + "/dog.mdp", true, true));
    // A folder where the picture should go.
    ASSERT_TRUE(QFile::remove(folder + "/_thumb_/dog.png"));
    ASSERT_TRUE(QDir().mkdir(folder + "/_thumb_/dog.png"));
    int code = -1;
    EXPECT_FALSE(canvas->saveAutoThumbnail(code));
    EXPECT_EQ(code, 3);
    p.autoThumb = false;
}

// --- Edge auto-scroll -------------------------------------------------------------------------

class EdgeScrollTest : public LapseWindowTest {
protected:
    void TearDown() override {
        neet::SetUIScale(1.0);
        LapseWindowTest::TearDown();
    }
    // The view's scroll after one tick with the pointer at (x, y) of the canvas widget.
    QPointF ScrollAfterTick(WidgetCanvas* canvas, int x, int y, bool* scrolled = nullptr) {
        QCursor::setPos(canvas->mapToGlobal(QPoint(x, y)));
        neet::CMangaViewParam* param = canvas->view()->GetParam();
        const QPointF before(param->GetScrollX(), param->GetScrollY());
        const bool moved = canvas->edgeAutoScroll(30);
        if (scrolled) *scrolled = moved;
        return QPointF(param->GetScrollX(), param->GetScrollY()) - before;
    }
    void Press(WidgetCanvas* canvas, QPointF at) {
        SendMouse(canvas, QEvent::MouseButtonPress, at);
        Drain(canvas);
    }
    void Release(WidgetCanvas* canvas, QPointF at) {
        SendMouse(canvas, QEvent::MouseButtonRelease, at);
        Drain(canvas);
    }
};

TEST_F(EdgeScrollTest, BothBandsScrollAtScaleOneAndOneAndAHalf) {
    WidgetCanvas* canvas = NewDocument(4000, 3000, 72, false);
    ASSERT_NE(canvas, nullptr);
    window->setSelectTool();
    neet::CMangaToolState* tools = neet::CMangaManager::Instance().GetToolState();
    tools->SetSelectShape0();
    const int w = canvas->width();
    const int h = canvas->height();
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        neet::SetUIScale(scale);
        const double step = scale == 1.0 ? 30 : 45;
        Press(canvas, QPointF(w / 2, h / 2));
        ASSERT_TRUE(canvas->controller()->GetDispatcher()->penDown);
        struct TCase {
            int x, y;
            int sx, sy;  // direction of the scroll's change, -1, 0 or 1
        } cases[] = {
            {1, h / 2, 1, 0},      {2, h / 2, 1, 0},      {3, h / 2, 0, 0},
            {w - 3, h / 2, 0, 0},  {w - 2, h / 2, -1, 0}, {w / 2, 0, 0, 1},
            {w / 2, h - 2, 0, -1}, {w / 2, h - 3, 0, 0},  {1, 1, 1, 1},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            const QPointF d = ScrollAfterTick(canvas, c.x, c.y);
            EXPECT_NEAR(std::abs(d.x()), c.sx ? step : 0.0, 1e-9);
            EXPECT_NEAR(std::abs(d.y()), c.sy ? step : 0.0, 1e-9);
            if (c.sx) EXPECT_EQ(d.x() > 0 ? 1 : -1, c.sx == 1 ? 1 : -1);
            if (c.sy) EXPECT_EQ(d.y() > 0 ? 1 : -1, c.sy == 1 ? 1 : -1);
        }
        Release(canvas, QPointF(w / 2, h / 2));
        // No drag, no scroll.
        EXPECT_EQ(ScrollAfterTick(canvas, 1, h / 2), QPointF(0, 0));
    }
}

TEST_F(EdgeScrollTest, ByToolAndSubMode) {
    WidgetCanvas* canvas = NewDocument(4000, 3000, 72, false);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaToolState* tools = neet::CMangaManager::Instance().GetToolState();
    const int h = canvas->height();
    struct TCase {
        const char* name;
        void (neet::CMangaToolState::*set)();
        bool scrolls;
    } cases[] = {
        {"select rectangle", &neet::CMangaToolState::SetSelectShape0, true},
        {"select ellipse", &neet::CMangaToolState::SetSelectShape1, true},
        {"select super-ellipse", &neet::CMangaToolState::SetSelectShape2, true},
        {"lasso", &neet::CMangaToolState::SetLasso, false},
        {"fill rectangle", &neet::CMangaToolState::SetFillShape0, true},
        {"fill ellipse", &neet::CMangaToolState::SetFillShape1, true},
        {"gradient", &neet::CMangaToolState::SetGradient, true},
        {"hand", &neet::CMangaToolState::SetHand, false},
        {"brush", &neet::CMangaToolState::SetBrush, false},
        {"move", &neet::CMangaToolState::SetMove, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        (tools->*c.set)();
        neet::CMangaCanvasController* controller = canvas->controller();
        controller->GetDispatcher()->penDown = true;
        bool scrolled = false;
        ScrollAfterTick(canvas, 1, h / 2, &scrolled);
        EXPECT_EQ(scrolled, c.scrolls);
        controller->GetDispatcher()->penDown = false;
    }
}

TEST_F(EdgeScrollTest, ShapePointsScrollWithoutAButtonButNotWithShift) {
    WidgetCanvas* canvas = NewDocument(4000, 3000, 72, false);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaToolState* tools = neet::CMangaManager::Instance().GetToolState();
    tools->SetFillShape3();  // the polygon collects points
    const int h = canvas->height();
    bool scrolled = true;
    ScrollAfterTick(canvas, 1, h / 2, &scrolled);
    EXPECT_FALSE(scrolled);
    canvas->controller()->shapePoints.push_back({100.0, 100.0});
    ASSERT_FALSE(canvas->controller()->GetDispatcher()->penDown);
    ScrollAfterTick(canvas, 1, h / 2, &scrolled);
    EXPECT_TRUE(scrolled);
    QTest::keyPress(window.get(), Qt::Key_Shift);
    ScrollAfterTick(canvas, 1, h / 2, &scrolled);
    EXPECT_FALSE(scrolled);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    canvas->controller()->shapePoints.clear();
}

}  // namespace lapse_window_test
