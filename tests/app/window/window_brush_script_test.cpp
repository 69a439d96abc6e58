// The brush-script editor through the real main window: Brush > Brush Script opens it, the
// working file restores or the default script runs, samples, imports, drops and Save As, the
// parameter column, and hostile scripts that must stop with an error instead of freezing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "base/io/atomic_file.h"
#include "brush/model/brush_info.h"
#include "brush/script/script_api.h"
#include "brush/script/script_context.h"
#include "tests/brush/script/script_step_clock.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/brush/script/bs_samples.h"
#include "ui/panels/brush/script/code_editor.h"
#include "ui/panels/brush/script/dialog_bs.h"
#include "ui/panels/brush/script/widget_bs.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace window_brush_script_test {

// Answers the file dialogs with fixed paths and records the folders they started in.
class ScriptFileChooser : public DialogFileChooser {
public:
    // Registers itself for as long as it lives, so a test declares one before it clicks a button
    // that opens a file dialog. The destructor unregisters it, and no later test can reach a dead
    // object.
    ScriptFileChooser() { DialogFileChooser::set(this); }
    ~ScriptFileChooser() override { DialogFileChooser::set(nullptr); }
    // Returns the prepared answer at once, without an event loop. An answer that a test leaves
    // unset plays the part of a cancelled dialog.
    QString openFile(QWidget*, const QString&, const QString& folder,
                     const QString& filter) override {
        openFolders << folder;
        filters << filter;
        return openAnswer;
    }
    // The last parameter, through which a caller could learn the selected filter, is left
    // untouched. The start path is recorded instead, so tests can check which folder the dialog
    // was given.
    QString saveFile(QWidget*, const QString&, const QString& start, const QString& filter,
                     QString*) override {
        saveFolders << start;
        filters << filter;
        return saveAnswer;
    }
    QString openAnswer, saveAnswer;
    QStringList openFolders, saveFolders, filters;
};

// Answers the next question box with the button and keeps its text.
void AnswerNextQuestion(QMessageBox::StandardButton button, QString* text) {
    // Has to be called before the action that asks. The box blocks that action in its own event
    // loop, and the zero timer fires in there. `text` is written at that moment, so it must
    // outlive the question.
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If no message box is open when the timer fires, nothing is clicked and `text` stays as
        // it was, which the caller's comparison with the expected question then reveals.
        if (!box) return;
        if (text) *text = box->text();
        box->button(button)->click();
    });
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    // A missing file and an empty one both give an empty result. Where the difference matters,
    // tests ask QFile::exists() or first make sure the content is not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the test that called it, so the path is added
    // to the message to show which file was meant.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray Pixels(neet::CImageView& image) {
    const QImage* q = image.Image();
    // Makes a deep copy of the image's bytes, so a result kept from before a run does not change
    // when the preview is drawn again.
    return q ? QByteArray(reinterpret_cast<const char*>(q->constBits()), int(q->sizeInBytes()))
             : QByteArray();
}

// Presses and releases the slider on its handle, as a user's click does.
void ClickHandle(QSlider* slider) {
    // The slider's own initStyleOption() is protected, so the option is filled by hand with the
    // values that decide where the style puts the handle. `upsideDown` false fits a horizontal
    // slider that runs from left to right.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.upsideDown = false;
    opt.subControls = QStyle::SC_All;
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    // A press and release in the middle of the handle, without a move, keeps the slider's value. A
    // click on the groove would page it, and the tests that expect exact values such as 200 would
    // fail.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
}

// The run time differs from run to run, so only its form is checked. The anchors make the whole
// status line count, for example "OK [12 ms]".
const QRegularExpression kOk("^OK \\[\\d+ ms\\]$");

class WindowBrushScript : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>();
        folder = window->brushScriptFolderPath();
        // The window is needed first because it names the folder. The file must be gone before the
        // dialog's first show, which is when it is read.
        QFile::remove(WorkFile());
    }
    void TearDown() override {
        // Disarmed before the window closes, so that neither its last writes nor the next test
        // meets a failure that a test left armed.
        neet::ArmAtomicWriteFailure(false);
        window.reset();
        QFile::remove(WorkFile());
    }
    QString WorkFile() const { return folder + "_bs_editor.tmp"; }
    QAction* Command() const { return window->form()->action_BrushBS; }
    // The command toggles, so this opens the dialog only while it is hidden. A null dialog merely
    // records a failure here, as the method has to return something; callers therefore assert on
    // the result before using it.
    DialogBS* Open() {
        Command()->trigger();
        DialogBS* dialog = DialogBS::instance();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    // Loads sample n with the question answered OK; returns the question's text.
    QString LoadSample(DialogBS* dialog, int n) {
        QString question;
        // The answer is queued before the trigger, because trigger() returns only after the
        // question is closed and the sample has run.
        AnswerNextQuestion(QMessageBox::Ok, &question);
        dialog->sampleAction(n)->trigger();
        return question;
    }
    void Type(DialogBS* dialog, const QString& text) {
        dialog->codeEditor()->setFocus();
        // Sends real key events to the editor, so the text counts as edited by the user and not
        // yet executed, which turns Save As off.
        QTest::keyClicks(dialog->codeEditor(), text);
    }
    void SetTextAndExecute(DialogBS* dialog, const QString& text) {
        // Replaces the whole text and runs it. The run is finished when the click returns, so
        // callers can read the status line, the parameters and the working file straight away.
        dialog->codeEditor()->setPlainText(text);
        QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);
    }
    void Drop(DialogBS* dialog, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        // A drop only follows a drag that was accepted on entering, so acceptance is checked
        // first. sendEvent() delivers both events before it returns, which lets the mime data live
        // on the stack.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(dialog, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog, &drop);
    }
    int VisibleCheckBoxes(DialogBS* dialog) {
        int n = 0;
        for (int i = 0; i < WidgetBSParam::kRows; ++i)
            n += dialog->parameters()->checkBox(i)->isVisibleTo(dialog->parameters());
        return n;
    }
    int ScriptBrushIndex() {
        WidgetBrushList* list = window->brushPanel()->list();
        const auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
        // Finds the first script brush by its kind instead of a fixed position, and gives -1 when
        // the list has none.
        for (size_t i = 0; i < brushes.size(); ++i)
            if (brushes[i].kind == neet::kBrushScript) return int(i);
        return -1;
    }

    std::unique_ptr<MainWindow> window;
    QString folder;
};

TEST_F(WindowBrushScript, FirstShowWithoutWorkingFileRunsTheDefaultScriptAndTheCommandToggles) {
    EXPECT_TRUE(Command()->isCheckable());
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(Command()->isChecked());
    EXPECT_EQ(dialog->windowTitle(), "Brush Script Editor");
    EXPECT_EQ(dialog->codeEditor()->toPlainText(), brushScriptSample(kDefaultBrushScript));
    EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch())
        << dialog->statusLabel()->text().toStdString();
    EXPECT_EQ(dialog->statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Running the script also stored it, so the file that was missing at the start now holds the
    // default text.
    EXPECT_EQ(Bytes(WorkFile()), brushScriptSample(kDefaultBrushScript).toUtf8());
    EXPECT_TRUE(dialog->saveAsButton()->isEnabled());
    EXPECT_EQ(dialog->editorBrush().kind, neet::kBrushScript);
    // The default script sets black pixels: the preview holds some over the checkerboard.
    const QImage* preview = dialog->preview()->image().Image();
    ASSERT_TRUE(preview);
    bool dark = false;
    // Stops at the first pixel with a gray value under 64. The default script paints in black, and
    // the squares of the checkerboard are expected to be lighter than that limit.
    for (int y = 0; y < preview->height() && !dark; ++y)
        for (int x = 0; x < preview->width() && !dark; ++x) dark = qGray(preview->pixel(x, y)) < 64;
    EXPECT_TRUE(dark);

    Command()->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(Command()->isChecked());
    Command()->trigger();
    // Hiding keeps the dialog object: the next show must bring back the same instance, not build
    // another.
    EXPECT_EQ(DialogBS::instance(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Command()->isChecked());
}

TEST_F(WindowBrushScript, EscapeHidesAndSavesAndTheNextShowKeepsThePlace) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    dialog->move(40, 30);
    dialog->resize(700, 650);
    const QRect placed = dialog->geometry();
    Type(dialog, "-- kept");
    const QByteArray text = dialog->codeEditor()->toPlainText().toUtf8();
    // Typing alone does not write the file. Without this check the comparison after Escape could
    // pass on a file that was already up to date.
    ASSERT_NE(Bytes(WorkFile()), text);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(Command()->isChecked());
    EXPECT_EQ(Bytes(WorkFile()), text);
    Command()->trigger();
    EXPECT_EQ(dialog->geometry(), placed);
    // Save As is back although nothing was executed, because hiding wrote the file and it again
    // matches the editor.
    EXPECT_TRUE(dialog->saveAsButton()->isEnabled());
}

TEST_F(WindowBrushScript, AbsurdSizesAndRangesComeInRange) {
    struct TCase {
        const char* declarations;
        int width;
    };
    // Pairs a size declaration with the width the slider must show. NaN, -3 and a string end at 1,
    // 1e308 ends at 200, and 12.7 loses its fraction and becomes 12.
    const TCase cases[] = {
        {"function default_size() return 0/0, 0/0 end", 1},
        {"function default_size() return 1e308, -5 end", 200},
        {"function default_size() return -3, 2 end", 1},
        {"function default_size() return 12.7, 0 end", 12},
        {"function default_size() return 'big' end", 1},
    };
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.declarations);
        // The parameters are as odd as the sizes. The first has its limits reversed, 10 to 0, and
        // a default of 99 outside them; the second spans the full range of a 32-bit int with NaN
        // as its default.
        SetTextAndExecute(dialog,
                          QString(c.declarations) +
                              "\nfunction param1() return 'R', 10, 0, 99 end\n"
                              "function param2() return 'H', -2147483648, 2147483647, 0/0 end\n"
                              "function main(x, y, p) return 1 end\n");
        WidgetBSParam* params = dialog->parameters();
        const double r = dialog->editorBrush().R;
        EXPECT_TRUE(r >= neet::CBrushInfo::kMinSize && r <= neet::CBrushInfo::kMaxSize) << r;
        EXPECT_EQ(params->widthSlider()->value(), c.width);
        // No exact values are expected here, only what has to hold for any input: the limits are
        // in order, the value lies between them, and the label shows the slider's number.
        for (int n = 0; n < 2; ++n) {
            QSlider* s = params->slider(n);
            EXPECT_LE(s->minimum(), s->maximum());
            EXPECT_GE(s->value(), s->minimum());
            EXPECT_LE(s->value(), s->maximum());
            EXPECT_EQ(params->valueLabel(n)->text(), QString::number(s->value()));
        }
    }
}

TEST_F(WindowBrushScript, FirstShowWithAWorkingFileRestoresItsTextWithoutRunning) {
    const QByteArray script =
        "function param1() return \"N\", 0, 5, 2 end\n"
        "function main(x, y, p) return 1 end\n";
    // Written before the first show, because that is when the dialog decides between restoring the
    // file and running the default script.
    Write(WorkFile(), script);
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->codeEditor()->toPlainText().toUtf8(), script);
    EXPECT_EQ(dialog->statusLabel()->text(), "---");
    EXPECT_FALSE(dialog->saveAsButton()->isEnabled());
    // The script declares param1, yet no row appears: the declarations are read by a run, and a
    // restored script has not run yet. For the same reason the status is "---" and the brush kind
    // still 0.
    EXPECT_FALSE(dialog->parameters()->nameLabel(0)->isVisibleTo(dialog->parameters()));
    EXPECT_EQ(dialog->editorBrush().kind, 0);
    // Hiding writes the working file, which then holds the editor's text: Save As comes back.
    Command()->trigger();
    Command()->trigger();
    EXPECT_TRUE(dialog->saveAsButton()->isEnabled());
    EXPECT_EQ(Bytes(WorkFile()), script);
}

TEST_F(WindowBrushScript, AnEmptyWorkingFileLeavesTheEditorEmptyAndRunsNothing) {
    // An empty file is not the same as a missing one. Only a missing file brings up the default
    // script.
    Write(WorkFile(), QByteArray());
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->codeEditor()->toPlainText().isEmpty());
    EXPECT_EQ(dialog->statusLabel()->text(), "---");
}

TEST_F(WindowBrushScript, TypingDisablesSaveAsAndParametersAndExecuteEnablesThem) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    LoadSample(dialog, 3);
    ASSERT_TRUE(dialog->saveAsButton()->isEnabled());
    ASSERT_TRUE(dialog->parameters()->checkBox(0)->isEnabled());
    // One space is enough, as what counts is that the text differs from what was executed and
    // stored. The log stays enabled, so its output can still be read while the script is being
    // edited.
    Type(dialog, " ");
    EXPECT_FALSE(dialog->saveAsButton()->isEnabled());
    EXPECT_FALSE(dialog->parameters()->checkBox(0)->isEnabled());
    EXPECT_FALSE(dialog->parameters()->widthSlider()->isEnabled());
    EXPECT_TRUE(dialog->parameters()->debugLog()->isEnabled());
    QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);
    EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch());
    EXPECT_TRUE(dialog->saveAsButton()->isEnabled());
    EXPECT_TRUE(dialog->parameters()->checkBox(0)->isEnabled());
    EXPECT_EQ(Bytes(WorkFile()), dialog->codeEditor()->toPlainText().toUtf8());
}

TEST_F(WindowBrushScript, ASyntaxErrorShowsRedWithItsLineAndKeepsTheLog) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    // Index 4 is the debug output sample, which fills the log. The assertion below confirms that
    // there is something to lose.
    LoadSample(dialog, 4);
    const QString log = dialog->parameters()->debugLog()->toPlainText();
    ASSERT_FALSE(log.isEmpty());
    // `return` has to end its block and the function is never closed, so the parser gives up at
    // `local`. That word is on the fourth line, counting the blank one, which is where ":4:" comes
    // from.
    SetTextAndExecute(dialog, "function main(x, y, p)\n  return 1\n\nlocal = 3\n");
    EXPECT_TRUE(dialog->statusIsError());
    EXPECT_EQ(dialog->statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(dialog->statusLabel()->text().contains(":4:"))
        << dialog->statusLabel()->text().toStdString();
    EXPECT_EQ(dialog->parameters()->debugLog()->toPlainText(), log);
    EXPECT_FALSE(dialog->parameters()->widthSlider()->isEnabled());
}

TEST_F(WindowBrushScript, AnEmptyEditorDeletesTheWorkingFileAndFailsInRed) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    SetTextAndExecute(dialog, "");
    // The file is deleted rather than left empty. An empty one would be restored as an empty
    // editor, while a missing one lets the default script run on a later first show.
    EXPECT_FALSE(QFile::exists(WorkFile()));
    EXPECT_FALSE(dialog->saveAsButton()->isEnabled());
    EXPECT_TRUE(dialog->statusIsError());
}

TEST_F(WindowBrushScript, EverySampleAsksWithItsNameAndRuns) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    // Large, so that the preview's stroke is as long as it gets and calls main most often.
    dialog->resize(1600, 1200);
    // Written out here rather than taken from the dialog, so a changed menu text or order is
    // noticed. The same names have to close the question that is asked before loading.
    const char* const names[] = {"Sample 1 (Simple main)",  "Sample 2 (Interval)",
                                 "Sample 3 (Triangle)",     "Sample 4 (Pen)",
                                 "Sample 5 (Debug Output)", "Sample 6 (last() function)",
                                 "Sample 7 (Interval)",     "Sample 8 (Others)"};
    for (int n = 0; n < kBrushScriptSampleCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(dialog->sampleAction(n)->text(), names[n]);
        const QString question = LoadSample(dialog, n);
        EXPECT_EQ(question, QString("Are you sure to import script?\n\n") + names[n]);
        EXPECT_EQ(dialog->codeEditor()->toPlainText(), brushScriptSample(n));
        EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch())
            << dialog->statusLabel()->text().toStdString();
        EXPECT_EQ(Bytes(WorkFile()), brushScriptSample(n).toUtf8());
        EXPECT_TRUE(dialog->saveAsButton()->isEnabled());
        // Only the pen sample at index 3 declares a parameter that is shown as a check box. Zero
        // for the samples after it proves that its row is hidden again.
        EXPECT_EQ(VisibleCheckBoxes(dialog), n == 3 ? 1 : 0);
        const QString log = dialog->parameters()->debugLog()->toPlainText();
        if (n == 4) {
            EXPECT_TRUE(log.startsWith("script loaded\nlanguage: en\n")) << log.toStdString();
            EXPECT_GT(log.count('\n'), 10);
            // Half the log's 1000 lines at most: a preview twice as long still fits.
            EXPECT_LT(log.count('\n'), 500);
        }
        if (n == 6) EXPECT_TRUE(log.contains("calls: ")) << log.toStdString();
        if (n == 7) EXPECT_TRUE(log.startsWith("name: ")) << log.toStdString();
    }
    // The loop ended on the last sample, which has no first parameter. Loading the pen sample once
    // more must bring the row back with its name and set the width to 12.
    EXPECT_FALSE(dialog->parameters()->nameLabel(0)->isVisibleTo(dialog->parameters()));
    LoadSample(dialog, 3);
    EXPECT_EQ(dialog->parameters()->nameLabel(0)->text(), "Opacity by Pressure");
    EXPECT_EQ(dialog->parameters()->languageLabel()->text(), "bs_lang() == \"en\"");
    EXPECT_EQ(dialog->parameters()->widthSlider()->value(), 12);
}

TEST_F(WindowBrushScript, CancellingASampleKeepsTheTextAndTheWorkingFile) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    const QString before = dialog->codeEditor()->toPlainText();
    // The default script and its stored copy are kept for comparison: Cancel must leave both
    // alone, not just the visible text.
    const QByteArray file = Bytes(WorkFile());
    AnswerNextQuestion(QMessageBox::Cancel, nullptr);
    dialog->sampleAction(7)->trigger();
    EXPECT_EQ(dialog->codeEditor()->toPlainText(), before);
    EXPECT_EQ(Bytes(WorkFile()), file);
}

TEST_F(WindowBrushScript, TheSampleButtonOffersTheEightSamples) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    QStringList shown;
    // The open menu blocks the click below, so it is read and closed from a timer. If no menu
    // appears the list stays empty, and the size assertion stops the test before front() is called
    // on it.
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) shown << a->text();
        menu->close();
    });
    QTest::mouseClick(dialog->sampleButton(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), kBrushScriptSampleCount);
    EXPECT_EQ(shown.front(), "Sample 1 (Simple main)");
    EXPECT_EQ(shown.back(), "Sample 8 (Others)");
}

TEST_F(WindowBrushScript, EverySamplePassesTheReferenceCompiler) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // kDefaultBrushScript is an index of its own besides 0 to 7, so the default script is compiled
    // as well.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, kDefaultBrushScript}) {
        const QString path = dir.filePath(QString("sample%1.lua").arg(n));
        Write(path, brushScriptSample(n).toUtf8());
        QProcess luac;
        // With -p the compiler only parses and writes no output file. Its exit code is then the
        // result: 0 for a script without syntax errors.
        luac.start("luac5.1", {"-p", path});
        ASSERT_TRUE(luac.waitForStarted(-1)) << "luac5.1 is missing (package lua5.1)";
        luac.waitForFinished(-1);
        EXPECT_EQ(luac.exitCode(), 0) << n << luac.readAllStandardError().toStdString();
    }
    // The check itself fails on a broken script.
    const QString broken = dir.filePath("broken.lua");
    Write(broken, "function main(\n");
    QProcess luac;
    luac.start("luac5.1", {"-p", broken});
    luac.waitForFinished(-1);
    EXPECT_NE(luac.exitCode(), 0);
}

TEST_F(WindowBrushScript, AParameterPressOrReleaseRerunsWithoutReload) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    // The ellipse is one larger than the parameter, so its value can be seen in the preview: 4
    // across for the default 3, and 6 once the parameter is 5.
    SetTextAndExecute(dialog,
                      "function default_size() return 500, 0 end\n"
                      "function param1() return \"Count\", 0, 10, 3 end\n"
                      "function main(x, y, p)\n"
                      "  bs_ellipse(x, y, bs_param1() + 1, bs_param1() + 1, 0, 0, 0, 0, 255)\n"
                      "  return 1\n"
                      "end\n");
    ASSERT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch());
    WidgetBSParam* params = dialog->parameters();
    // The slider stops at 200 while the brush keeps the declared 500. This gap is what later tells
    // a rerun from a reload.
    EXPECT_EQ(params->widthSlider()->value(), 200);
    EXPECT_EQ(dialog->editorBrush().curR, 500.0);
    EXPECT_EQ(params->slider(0)->value(), 3);
    // A keyboard change runs nothing and writes nothing.
    params->slider(0)->setFocus();
    // Two steps to the right move the slider from 3 to 5. The label and the brush still hold 3, as
    // only a mouse press or release on the sliders passes their values on.
    QTest::keyClick(params->slider(0), Qt::Key_Right);
    QTest::keyClick(params->slider(0), Qt::Key_Right);
    EXPECT_EQ(params->slider(0)->value(), 5);
    EXPECT_EQ(params->valueLabel(0)->text(), "3");
    EXPECT_EQ(dialog->editorBrush().options.values[0], 3);
    const QByteArray before = Pixels(dialog->preview()->image());

    // Replaces the OK of the first run, so that the one found after the click can only come from a
    // new run.
    dialog->statusLabel()->setText("pending");
    ClickHandle(params->widthSlider());
    EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch());
    // Written, not reloaded: a reload would put back the default 3 and the size 500.
    EXPECT_EQ(dialog->editorBrush().curR, 200.0);
    EXPECT_EQ(dialog->editorBrush().options.values[0], 5);
    EXPECT_EQ(params->valueLabel(0)->text(), "5");
    EXPECT_EQ(params->slider(0)->value(), 5);
    EXPECT_NE(Pixels(dialog->preview()->image()), before);
}

TEST_F(WindowBrushScript, ACheckBoxClickRerunsWithItsValue) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    LoadSample(dialog, 3);
    QCheckBox* box = dialog->parameters()->checkBox(0);
    ASSERT_TRUE(box->isVisibleTo(dialog->parameters()));
    EXPECT_EQ(dialog->parameters()->valueLabel(0)->text(), "0");
    const QByteArray before = Pixels(dialog->preview()->image());
    QStyleOptionButton opt;
    opt.initFrom(box);
    // Aims at the indicator, because the middle of a box that is wider than its text may lie
    // outside the part that reacts to a click.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    EXPECT_EQ(dialog->editorBrush().options.values[0], 1);
    EXPECT_EQ(dialog->parameters()->valueLabel(0)->text(), "1");
    EXPECT_NE(Pixels(dialog->preview()->image()), before);
}

TEST_F(WindowBrushScript, ImportCurrentBrushOnlyForScriptBrushesAndTheBrushStaysAsItWas) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    WidgetBrushList* list = window->brushPanel()->list();
    list->setCurrentIndex(0);
    list->activateCurrentBrush();
    // Makes sure entry 0 really is of another kind; otherwise the disabled button would prove
    // nothing.
    ASSERT_NE(list->currentBrushInfo()->kind, neet::kBrushScript);
    EXPECT_FALSE(dialog->importButton()->isEnabled());
    const int script = ScriptBrushIndex();
    ASSERT_GE(script, 0);
    // Hidden or shown, the button follows the list.
    Command()->trigger();
    list->setCurrentIndex(script);
    list->activateCurrentBrush();
    EXPECT_TRUE(dialog->importButton()->isEnabled());
    Command()->trigger();

    // A copy, not a reference: it holds the entry as it was before the import, and the comparisons
    // at the end would be meaningless if it followed the list.
    const neet::CBrushInfo kept = *list->currentBrushInfo();
    // The brush stores its script as a name relative to the script folder, and the question ends
    // with that same short name.
    const QString source = folder + QString::fromStdWString(kept.options.scriptFile);
    QString question;
    AnswerNextQuestion(QMessageBox::Ok, &question);
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    EXPECT_TRUE(question.endsWith("\n\n" + QString::fromStdWString(kept.options.scriptFile)));
    EXPECT_EQ(dialog->codeEditor()->toPlainText().toUtf8(), Bytes(source));
    EXPECT_EQ(Bytes(WorkFile()), Bytes(source));
    EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch());
    // Save As stays off after importing from a brush, although the script ran and was stored. A
    // dropped file, by contrast, turns it on.
    EXPECT_FALSE(dialog->saveAsButton()->isEnabled());
    // The editor works on its own brush: the list's entry is untouched, also by a parameter run.
    ClickHandle(dialog->parameters()->widthSlider());
    const neet::CBrushInfo& now = *list->currentBrushInfo();
    EXPECT_EQ(now.options.scriptFile, kept.options.scriptFile);
    EXPECT_EQ(now.curR, kept.curR);
    EXPECT_EQ(now.R, kept.R);
    // Goes through each parameter slot, since the click above wrote the column into the editor's
    // brush and none of it may reach the list.
    for (int n = 0; n < neet::CBrushScriptParam::kSlotCount; ++n)
        EXPECT_EQ(now.options.values[n], kept.options.values[n]);
}

TEST_F(WindowBrushScript, AUtf8ScriptSurvivesImportExecuteAndSaveAsByteForByte) {
    QTemporaryDir dir(window->dataFolderPath() + "bs_import_XXXXXX");
    ASSERT_TRUE(dir.isValid());
    // Mixes Japanese and accented letters in comments. A conversion through a local 8-bit encoding
    // anywhere on the way would change these bytes, so the test compares bytes instead of
    // displayed text.
    const QByteArray script =
        "-- 日本語のコメント: ペンの筆圧 é ü\n"
        "function main(x, y, p)\n"
        "  bs_pixel_set(x, y, 0, 0, 0, 255) -- 点\n"
        "  return 1\n"
        "end\n";
    const QString source = dir.filePath("mine.bs");
    Write(source, script);
    ScriptFileChooser chooser;
    chooser.openAnswer = source;
    chooser.saveAnswer = dir.filePath("saved.bs");
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->importFileButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->codeEditor()->toPlainText().toUtf8(), script);
    EXPECT_EQ(Bytes(WorkFile()), script);
    EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch());
    // Importing remembers the folder of the chosen file. Both paths are compared in absolute form,
    // so a different spelling of the same folder does not matter.
    EXPECT_EQ(window->bsEditorFolder(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(chooser.filters.last(), "Brush Script (*.bs)");

    // Runs the imported text unchanged, to show that a pass through the editor and back to the
    // working file adds or drops nothing, not even the final line break.
    QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);
    EXPECT_EQ(Bytes(WorkFile()), script);
    ASSERT_TRUE(dialog->saveAsButton()->isEnabled());
    QTest::mouseClick(dialog->saveAsButton(), Qt::LeftButton);
    EXPECT_EQ(Bytes(dir.filePath("saved.bs")), script);
    // Both dialogs start in the remembered folder.
    EXPECT_EQ(chooser.saveFolders.last(), QDir(dir.path()).absolutePath());
    QTest::mouseClick(dialog->importFileButton(), Qt::LeftButton);
    EXPECT_EQ(chooser.openFolders.last(), QDir(dir.path()).absolutePath());
}

TEST_F(WindowBrushScript, CancelledFileDialogsChangeNothing) {
    ScriptFileChooser chooser;
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    const QString text = dialog->codeEditor()->toPlainText();
    const QString before = window->bsEditorFolder();
    QTest::mouseClick(dialog->importFileButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->saveAsButton(), Qt::LeftButton);
    // Proves that both dialogs were really asked for. Without these counts, a button that did
    // nothing would pass the checks that follow.
    EXPECT_EQ(chooser.openFolders.size(), 1);
    EXPECT_EQ(chooser.saveFolders.size(), 1);
    EXPECT_EQ(dialog->codeEditor()->toPlainText(), text);
    EXPECT_EQ(window->bsEditorFolder(), before);
}

TEST_F(WindowBrushScript, DroppedScriptsLoadWhateverTheSuffixCaseAndOtherFilesAreIgnored) {
    QTemporaryDir dir(window->dataFolderPath() + "bs_drop_XXXXXX");
    ASSERT_TRUE(dir.isValid());
    // The two files hold different scripts, so the editor's text tells which of them was loaded.
    const QByteArray upper =
        "function main(x, y, p) bs_pixel_set(x, y, 9, 9, 9, 255) return 1 end\n";
    const QByteArray other = "function main(x, y, p) return 1 end\n";
    Write(dir.filePath("UPPER.BS"), upper);
    Write(dir.filePath("note.txt"), other);
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    // Turns Save As off, so that finding it on after the drop shows that the dropped script was
    // run and stored.
    Type(dialog, "x");
    ASSERT_FALSE(dialog->saveAsButton()->isEnabled());
    Drop(dialog, {dir.filePath("UPPER.BS"), dir.filePath("note.txt")});
    EXPECT_EQ(dialog->codeEditor()->toPlainText().toUtf8(), upper);
    EXPECT_EQ(Bytes(WorkFile()), upper);
    EXPECT_TRUE(kOk.match(dialog->statusLabel()->text()).hasMatch());
    EXPECT_TRUE(dialog->saveAsButton()->isEnabled());
    // The drag is still accepted, which Drop() checks, but with no script among the files the
    // editor keeps the text of the earlier drop.
    Drop(dialog, {dir.filePath("note.txt")});
    EXPECT_EQ(dialog->codeEditor()->toPlainText().toUtf8(), upper);
}

TEST_F(WindowBrushScript, AFailedWorkingFileWriteKeepsTheOldFileAndSaysSo) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    const QByteArray stored = Bytes(WorkFile());
    // Bytes() also gives an empty result for a missing file. Starting from real content, the
    // comparison below can tell an old file that was kept from one that was lost.
    ASSERT_FALSE(stored.isEmpty());
    Type(dialog, "-- more");
    neet::ArmAtomicWriteFailure(true);
    QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(Bytes(WorkFile()), stored);
    // The editor holds text that the file does not, so Save As has to stay off even though Execute
    // was pressed.
    EXPECT_FALSE(dialog->saveAsButton()->isEnabled());
    EXPECT_TRUE(dialog->statusIsError());
    EXPECT_EQ(dialog->statusLabel()->text(), "Could not write " + WorkFile());
}

TEST_F(WindowBrushScript, AFailedSaveAsKeepsTheChosenFileAndSaysSo) {
    QTemporaryDir dir(window->dataFolderPath() + "bs_save_XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("keep.bs");
    Write(target, "-- the user's older script\n");
    ScriptFileChooser chooser;
    chooser.saveAnswer = target;
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->saveAsButton()->isEnabled());
    // Covers the Save As click only, after the dialog has opened and stored its script, so the
    // message can only be about the chosen file.
    neet::ArmAtomicWriteFailure(true);
    QTest::mouseClick(dialog->saveAsButton(), Qt::LeftButton);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(Bytes(target), QByteArray("-- the user's older script\n"));
    EXPECT_TRUE(dialog->statusIsError());
    EXPECT_EQ(dialog->statusLabel()->text(), "Could not write " + target);
    // Without the failure the same command replaces it.
    QTest::mouseClick(dialog->saveAsButton(), Qt::LeftButton);
    // The target ends up with the same bytes as the working file, which shows that Save As stores
    // the executed script.
    EXPECT_EQ(Bytes(target), Bytes(WorkFile()));
}

TEST_F(WindowBrushScript, AScriptFileOverFourMegabytesIsRefused) {
    QTemporaryDir dir(window->dataFolderPath() + "bs_big_XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath("big.bs");
    // One byte over the limit, the smallest size that must be refused.
    QByteArray bytes(int(kMaxBrushScriptFileBytes + 1), '-');
    Write(big, bytes);
    ScriptFileChooser chooser;
    chooser.openAnswer = big;
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    const QString text = dialog->codeEditor()->toPlainText();
    const QByteArray stored = Bytes(WorkFile());
    // Takes the same file in twice, first as a drop and then through the import dialog, since the
    // limit has to hold whichever way a script arrives.
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        if (road == 0)
            Drop(dialog, {big});
        else
            QTest::mouseClick(dialog->importFileButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->codeEditor()->toPlainText(), text);
        EXPECT_EQ(Bytes(WorkFile()), stored);
        EXPECT_TRUE(dialog->statusIsError());
        EXPECT_EQ(dialog->statusLabel()->text(), "The script file is larger than 4 MB: " + big);
    }
}

// Needs no window: the reader is a free function that fills `bytes` and `error`.
TEST(BrushScriptFileReader, TheLimitIsFourMegabytesExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("edge.bs");
    QByteArray bytes;
    QString error;
    // The order counts. The size at the limit succeeds and fills `bytes`; the one a byte larger
    // then has to empty it again and leaves the message that is checked after the loop.
    for (qint64 size : {kMaxBrushScriptFileBytes, kMaxBrushScriptFileBytes + 1}) {
        Write(path, QByteArray(int(size), ' '));
        const bool read = readBrushScriptFile(path, bytes, &error);
        EXPECT_EQ(read, size == kMaxBrushScriptFileBytes) << size;
        EXPECT_EQ(bytes.size(), read ? int(size) : 0);
    }
    EXPECT_EQ(kMaxBrushScriptFileBytes, 4 * 1024 * 1024);
    EXPECT_EQ(error, "The script file is larger than 4 MB: " + path);
    EXPECT_FALSE(readBrushScriptFile(dir.filePath("missing.bs"), bytes, &error));
    EXPECT_EQ(error, "Could not read " + dir.filePath("missing.bs"));
    Write(path, QByteArray());
    // An empty file is an error of its own, with its own text, and not a successful read of zero
    // bytes.
    EXPECT_FALSE(readBrushScriptFile(path, bytes, &error));
    EXPECT_EQ(error, "The script file is empty: " + path);
}

// Each hostile script stops with a red error, keeps its text, and the whole run (reload and
// preview) stays within the load budget plus one call on the step-counting script clock.
TEST_F(WindowBrushScript, HostileScriptsStopWithAnErrorInsteadOfFreezing) {
    struct TCase {
        const char* name;
        const char* script;
        const char* limit;  // the limit that stops it, as the status line names it
    };
    const char* const timeLimit = "time limit";
    const char* const memoryLimit = "memory limit";
    // The cases put an endless loop or a growing table in each place where script code runs: while
    // loading, in main, in last and in a parameter declaration. The bomb at load doubles one
    // string, which passes a megabyte after 20 rounds, so it meets the memory limit long before
    // the time limit.
    const TCase cases[] = {
        {"endless load", "while true do end\nfunction main(x, y, p) return 1 end\n", timeLimit},
        {"endless main", "function main(x, y, p) while true do end end\n", timeLimit},
        {"endless last",
         "function main(x, y, p) return 1 end\nfunction last(x, y, p) while true do end end\n",
         timeLimit},
        // Strings of up to a kilobyte made by concatenation and kept alive one by one until the
        // cap refuses the next block. Their lengths vary, so the string table's hash (seeded by
        // the length, sampling every 33rd character) tells them apart: strings that differ
        // only in their last characters would share a few hash chains, and walking those, not
        // the memory, would be what the run spends its time on.
        {"memory bomb",
         "function main(x, y, p)\n  local t = {}\n  local s = string.rep('x', 1024)\n"
         "  for i = 1, 1e9 do t[i] = s:sub(i % 512) .. i end\nend\n",
         memoryLimit},
        {"memory bomb at load", "local s = 'x'\nwhile true do s = s .. s end\n", memoryLimit},
        {"endless param",
         "function param1() while true do end end\n"
         "function main(x, y, p) return 1 end\n",
         timeLimit},
    };
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs on, so each script's share is the difference between two readings. It
        // measures script steps and not real time, which keeps the result independent of how busy
        // the machine is.
        const int64_t before = neet::script_step_clock::ThreadScriptMs();
        int fired = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
        // A timer with interval 0 fires as soon as the event loop is free. It serves as the sign
        // that the window reacts again once the script was stopped.
        timer.start(0);
        SetTextAndExecute(dialog, c.script);
        const int64_t spent = neet::script_step_clock::ThreadScriptMs() - before;
        EXPECT_TRUE(dialog->statusIsError()) << dialog->statusLabel()->text().toStdString();
        EXPECT_TRUE(dialog->statusLabel()->text().contains(c.limit))
            << dialog->statusLabel()->text().toStdString();
        // Stopping a script must not cost the user the text, as it is needed to correct the
        // mistake.
        EXPECT_EQ(dialog->codeEditor()->toPlainText(), c.script);
        EXPECT_LE(spent, neet::kScriptLoadBudgetMs + neet::kScriptCallBudgetMs);
        // The window's timers still fire after the run.
        while (fired == 0) QApplication::processEvents();
    }
}

TEST_F(WindowBrushScript, EveryInterfaceFunctionWithWrongArgumentsEndsTheRun) {
    DialogBS* dialog = Open();
    ASSERT_TRUE(dialog);
    // In turn: no arguments; wrong types; huge values, NaN and infinity; and numbers one step
    // outside the 32-bit int range, below its minimum and above its maximum, followed by ones to
    // fill up longer parameter lists.
    const char* const calls[] = {"()", "('x', {}, nil)", "(1e308, -1e308, 0/0, 1/0)",
                                 "(-2147483649, 2147483648, 1, 1, 1, 1, 1, 1, 1, 1)"};
    // Takes the names from the interface's own table, so a function added to it is tested without
    // a change here.
    for (int f = 0; f < neet::kScriptFunctionCount; ++f) {
        for (const char* args : calls) {
            const QString name = neet::GetScriptFunctionName(f);
            SCOPED_TRACE(name.toStdString() + args);
            // Puts the call inside main, so the script itself loads without trouble and the bad
            // arguments first matter when the preview calls main.
            const QString script =
                QString("function main(x, y, p)\n  %1%2\n  return 1\nend\n").arg(name, args);
            const int64_t before = neet::script_step_clock::ThreadScriptMs();
            SetTextAndExecute(dialog, script);
            EXPECT_EQ(dialog->codeEditor()->toPlainText(), script);
            EXPECT_LE(neet::script_step_clock::ThreadScriptMs() - before,
                      neet::kScriptLoadBudgetMs + neet::kScriptCallBudgetMs);
            // Either it ran or it says why in red.
            EXPECT_TRUE(dialog->statusIsError() ||
                        kOk.match(dialog->statusLabel()->text()).hasMatch());
        }
    }
}

}  // namespace window_brush_script_test
