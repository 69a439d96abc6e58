// Save As PSD in the real window: the options dialog for a document of one plain layer (answered
// from a timer), the question before text layers are rasterised, cancels that write nothing,
// failed writes that keep the previous file and say so, and documents and histories that stay
// as they were.
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "app/form/main_window_form.h"
#include "base/io/atomic_file.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_save_options.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/text/dialog_text.h"

namespace psd_save_window_test {

using documents_test::DocumentWindowTest;
using documents_test::ReadBytes;

// Answers the save dialog from a queue of paths, one per call and in the order given. With the
// queue empty it returns a null string, as a cancelled dialog would.
class PsdChooser : public DialogFileChooser {
public:
    QString saveFile(QWidget*, const QString&, const QString&, const QString& filter,
                     QString* selectedFilter) override {
        if (selectedFilter) *selectedFilter = "PSD (*.psd)";
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    int asked = 0;
};

// Reads four bytes as a big-endian number, the order PSD uses: 00 00 01 2C gives 300. The cast to
// uint8_t comes before the widening because char may be signed, and a byte such as 0x80 would
// otherwise fill the higher bytes with ones. The caller must make sure that at + 3 lies inside the
// string.
uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
// Same byte order for two bytes, so 00 04 gives 4. The result is widened to uint32_t, and the
// tests compare it with unsigned values.
uint32_t Be16(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 8 | uint32_t(uint8_t(b[at + 1]));
}

// Runs Save As with scripted answers. A modal dialog blocks inside SaveAs, so a test queues its
// answers with AnswerPsdDialog or script->button first, calls SaveAs, and then looks at the file,
// the document and the recorded messages.
class PsdSaveWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        // The failure switch is a free function's state and outlives the fixture. Turning it off
        // here covers a test that an ASSERT ended while it was armed.
        neet::ArmAtomicWriteFailure(false);
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // The PSD dialog as it opens: its box enabled and checked; then the box set and OK, or
    // Cancel.
    void AnswerPsdDialog(bool accept, bool noAlpha) {
        // The lambda runs later, once the dialog is up and this method has returned, so it
        // captures accept and noAlpha by value.
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogPsd*>(modal);
            ASSERT_NE(dialog, nullptr) << "the PSD dialog was expected";
            EXPECT_TRUE(dialog->noAlphaBox()->isEnabled());
            EXPECT_TRUE(dialog->noAlphaBox()->isChecked());
            dialog->noAlphaBox()->setChecked(noAlpha);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }

    // Queues one path for one save. A path left unused would be handed to the next save instead.
    void SaveAs(const QString& path) {
        chooser.answers << path;
        Trigger(window->form()->action_FileSaveAs);
    }

    PsdChooser chooser;
};

TEST_F(PsdSaveWindowTest, OnePlainLayerAsksForTheAlphaChannelThenWritesFlat) {
    WidgetCanvas* canvas = NewDocument(20, 10, 300);
    ASSERT_NE(canvas, nullptr);
    // All pixels are opaque, so the channel count in the file follows from the dialog's box and
    // not from transparency in the picture.
    canvas->engine()->GetLayer(0)->GetImage32().Clear(0xFF3366CCu);
    canvas->engine()->GetLayer(0)->GetImage32().SetPixel(4, 5, 0xFF000000u);
    // Taken after the drawing and compared at the end: neither the cancelled save nor the two
    // written ones may change the document or its history.
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);

    // Cancelled: nothing written, nothing said.
    AnswerPsdDialog(false, true);
    SaveAs(TempPath("flat.psd"));
    EXPECT_FALSE(QFile::exists(TempPath("flat.psd")));
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");

    struct TCase {
        bool noAlpha;
        int channels;
    };
    // Box checked leaves out alpha and gives three channels; unchecked gives four. Both passes
    // write the same path, so the second also replaces an existing file.
    for (const TCase& c : {TCase{true, 3}, TCase{false, 4}}) {
        SCOPED_TRACE(c.noAlpha);
        AnswerPsdDialog(true, c.noAlpha);
        SaveAs(TempPath("flat.psd"));
        const std::string psd = ReadBytes(TempPath("flat.psd"));
        // The PSD header is 26 bytes long; this guards the reads at 12 and 24 below.
        ASSERT_GT(psd.size(), 26u);
        EXPECT_EQ(psd.substr(0, 4), "8BPS");
        // The header keeps the channel count at byte 12 and the colour mode at byte 24, where 3
        // means RGB.
        EXPECT_EQ(Be16(psd, 12), uint32_t(c.channels));
        EXPECT_EQ(Be16(psd, 24), 3u);
        // Flat: no layer and mask section after the resources.
        const size_t resources = 26 + 4;
        // After the header come 4 length bytes of an empty colour mode section, so the length of
        // the resources stands at 30. With 100 bytes of resources the next section's length is at
        // 30 + 4 + 100 = 134, and zero there means that section is empty.
        const size_t layers = resources + 4 + Be32(psd, resources);
        EXPECT_EQ(Be32(psd, layers), 0u);
        EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), TempPath("flat.psd"));
        EXPECT_FALSE(canvas->isModified());
    }
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join('|').toStdString();
}

// A text written with the text tool and saved as PSD from the File menu: psd-tools finds every
// layer under the name the document gives it, and the text's pixels where the canvas shows them.
TEST_F(PsdSaveWindowTest, TextFromTheToolIsSavedWhereItStandsUnderItsName) {
    neet::RefreshFontList();
    WidgetCanvas* canvas = NewDocument(240, 160, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_Tool, window->form()->action_ToolText));
    // Queued before the mouse events because the text dialog opens in answer to them and holds up
    // the code until it is closed.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogText*>(modal);
        ASSERT_NE(dialog, nullptr) << "the text dialog was expected";
        QTest::keyClicks(dialog->editor(), "Hello");
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(120, 90));
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(120, 90));
    Settle();
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_EQ(e->GetLayers()->GetCount(), 2);
    const neet::CMangaLayer* text = e->GetLayer(1);
    ASSERT_TRUE(text->IsText());
    // These bounds are relative to the text's own image. Adding the text's offset gives document
    // coordinates: offset 118 and ink.x 3 would put the left edge at 121.
    const neet::TRect ink = text->GetImage32().GetContentBounds();
    ASSERT_GT(ink.w, 0);
    const int left = text->GetText().GetOffsetX() + ink.x;
    const int top = text->GetText().GetOffsetY() + ink.y;
    // The limits lie 20 pixels left of and above the click at (120, 90), which leaves room for
    // differences between fonts.
    EXPECT_GE(left, 100);
    EXPECT_GE(top, 70);

    script->button(QMessageBox::Ok);  // the text is rasterised
    const QString path = TempPath("hello.psd");
    chooser.answers << path;
    ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileSaveAs));
    ASSERT_TRUE(QFile::exists(path));
    QProcess python;
    // Python's error output is merged in, so a failed run shows its traceback in the assertion
    // message.
    python.setProcessChannelMode(QProcess::MergedChannels);
    // Prints one line per layer as name|left,top,right,bottom. The path travels as an argument and
    // so needs no quoting inside the script.
    python.start("/usr/bin/python3", {"-c",
                                      "import sys\nfrom psd_tools import PSDImage\n"
                                      "for l in PSDImage.open(sys.argv[1]).descendants():\n"
                                      "    print('%s|%d,%d,%d,%d' % ((l.name,) + tuple(l.bbox)))\n",
                                      path});
    // Waits without a time limit, and returns false if Python could not be started.
    ASSERT_TRUE(python.waitForFinished(-1));
    const QStringList lines = QString::fromUtf8(python.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(python.exitCode(), 0) << lines.join('\n').toStdString();
    // One line for each of the document's two layers, in the engine's order, which the indexes
    // below rely on.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString::fromStdWString(e->GetLayer(0)->GetName()) + "|"));
    EXPECT_FALSE(text->GetName().empty());
    // The right and bottom edges are exclusive, hence left + w and top + h: left 121 with a width
    // of 40 ends at 161.
    EXPECT_EQ(lines[1],
              QString::fromStdWString(text->GetName()) +
                  QString("|%1,%2,%3,%4").arg(left).arg(top).arg(left + ink.w).arg(top + ink.h));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PsdSaveWindowTest, TextLayersAreRasterisedOnlyWhenTheUserAgrees) {
    WidgetCanvas* canvas = NewDocument(24, 16, 300);
    ASSERT_NE(canvas, nullptr);
    // No text is set on this layer; being a text layer is enough to bring up the question.
    ASSERT_NE(canvas->engine()->AddTextLayer(nullptr, false, false), nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);

    script->button(QMessageBox::Cancel);
    SaveAs(TempPath("text.psd"));
    EXPECT_FALSE(QFile::exists(TempPath("text.psd")));
    // An ASSERT, because texts[0] on the next line needs an entry.
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("The text layer will be rasterized, is that correct?"));

    script->button(QMessageBox::Ok);
    SaveAs(TempPath("text.psd"));
    const std::string psd = ReadBytes(TempPath("text.psd"));
    ASSERT_GT(psd.size(), 26u);
    // With two layers the alpha dialog doesn't appear, so no answer to it is queued, and the file
    // has four channels.
    EXPECT_EQ(Be16(psd, 12), 4u);
    // The messages add up over both saves: one question each and nothing more.
    EXPECT_EQ(script->texts.size(), 2);
    // Rasterising is done for the file alone; the document still holds its text layer.
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PsdSaveWindowTest, AFailedSaveKeepsThePreviousFileAndTheDocument) {
    WidgetCanvas* canvas = NewDocument(24, 16, 300);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(2, 2), QPointF(20, 12), 4);
    ASSERT_NE(canvas->engine()->AddLayer(nullptr, false, false), nullptr);
    // Turns on the paper before the digest is taken, so the setting belongs to the state that is
    // compared.
    canvas->engine()->checkerBG = false;
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);
    // Remembered rather than assumed: the failed save must leave the flag exactly as the stroke
    // and the new layer left it.
    const bool modified = canvas->isModified();
    const QString path = TempPath("kept.psd");
    QFile previous(path);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("previous bytes");
    previous.close();

    // Armed around a single save, with the Ok for the error box queued before that save begins.
    neet::ArmAtomicWriteFailure(true);
    script->button(QMessageBox::Ok);
    SaveAs(path);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(ReadBytes(path), "previous bytes");
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Failed to save"));
    EXPECT_TRUE(script->texts[0].contains(path));
    EXPECT_EQ(canvas->isModified(), modified);
    // A failed save must not give the document the new path as its title.
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);

    // Written after all: layered, the paper under the two layers, the document still the same.
    SaveAs(path);
    // No further Ok was queued for this second save, so an unexpected box would show up in the
    // unanswered count at the end.
    const std::string psd = ReadBytes(path);
    ASSERT_GT(psd.size(), 26u);
    EXPECT_EQ(psd.substr(0, 4), "8BPS");
    EXPECT_EQ(Be16(psd, 12), 4u);
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
    // The paper written to the file must not have become a third layer of the document.
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 2);
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace psd_save_window_test
