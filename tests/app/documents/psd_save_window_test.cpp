// Save As PSD in the real window: the options dialog for a document of one plain layer (answered
// from a timer), the question before text layers are rasterised, cancels that write nothing,
// failed writes that keep the previous file and say so, and documents and histories that stay
// as they were.
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "base/io/atomic_file.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_save_options.h"
#include "ui/dialogs/file_dialogs.h"

namespace psd_save_window_test {

using documents_test::DocumentWindowTest;
using documents_test::ReadBytes;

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

uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
uint32_t Be16(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 8 | uint32_t(uint8_t(b[at + 1]));
}

class PsdSaveWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        neet::ArmAtomicWriteFailure(false);
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // The PSD dialog as it opens: its box enabled and checked; then the box set and OK, or
    // Cancel.
    void AnswerPsdDialog(bool accept, bool noAlpha) {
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

    void SaveAs(const QString& path) {
        chooser.answers << path;
        Trigger(window->form()->action_FileSaveAs);
    }

    PsdChooser chooser;
};

TEST_F(PsdSaveWindowTest, OnePlainLayerAsksForTheAlphaChannelThenWritesFlat) {
    WidgetCanvas* canvas = NewDocument(20, 10, 300);
    ASSERT_NE(canvas, nullptr);
    canvas->engine()->GetLayer(0)->GetImage32().Clear(0xFF3366CCu);
    canvas->engine()->GetLayer(0)->GetImage32().SetPixel(4, 5, 0xFF000000u);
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
    for (const TCase& c : {TCase{true, 3}, TCase{false, 4}}) {
        SCOPED_TRACE(c.noAlpha);
        AnswerPsdDialog(true, c.noAlpha);
        SaveAs(TempPath("flat.psd"));
        const std::string psd = ReadBytes(TempPath("flat.psd"));
        ASSERT_GT(psd.size(), 26u);
        EXPECT_EQ(psd.substr(0, 4), "8BPS");
        EXPECT_EQ(Be16(psd, 12), uint32_t(c.channels));
        EXPECT_EQ(Be16(psd, 24), 3u);
        // Flat: no layer and mask section after the resources.
        const size_t resources = 26 + 4;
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

TEST_F(PsdSaveWindowTest, TextLayersAreRasterisedOnlyWhenTheUserAgrees) {
    WidgetCanvas* canvas = NewDocument(24, 16, 300);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas->engine()->AddTextLayer(nullptr, false, false), nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);

    script->button(QMessageBox::Cancel);
    SaveAs(TempPath("text.psd"));
    EXPECT_FALSE(QFile::exists(TempPath("text.psd")));
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("The text layer will be rasterized, is that correct?"));

    script->button(QMessageBox::Ok);
    SaveAs(TempPath("text.psd"));
    const std::string psd = ReadBytes(TempPath("text.psd"));
    ASSERT_GT(psd.size(), 26u);
    EXPECT_EQ(Be16(psd, 12), 4u);
    EXPECT_EQ(script->texts.size(), 2);
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PsdSaveWindowTest, AFailedSaveKeepsThePreviousFileAndTheDocument) {
    WidgetCanvas* canvas = NewDocument(24, 16, 300);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(2, 2), QPointF(20, 12), 4);
    ASSERT_NE(canvas->engine()->AddLayer(nullptr, false, false), nullptr);
    canvas->engine()->checkerBG = false;
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> history = documents_test::HistorySteps(canvas);
    const bool modified = canvas->isModified();
    const QString path = TempPath("kept.psd");
    QFile previous(path);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("previous bytes");
    previous.close();

    neet::ArmAtomicWriteFailure(true);
    script->button(QMessageBox::Ok);
    SaveAs(path);
    neet::ArmAtomicWriteFailure(false);
    EXPECT_EQ(ReadBytes(path), "previous bytes");
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Failed to save"));
    EXPECT_TRUE(script->texts[0].contains(path));
    EXPECT_EQ(canvas->isModified(), modified);
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);

    // Written after all: layered, the paper under the two layers, the document still the same.
    SaveAs(path);
    const std::string psd = ReadBytes(path);
    ASSERT_GT(psd.size(), 26u);
    EXPECT_EQ(psd.substr(0, 4), "8BPS");
    EXPECT_EQ(Be16(psd, 12), 4u);
    EXPECT_TRUE(DocDigest(canvas) == before);
    EXPECT_EQ(documents_test::HistorySteps(canvas), history);
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 2);
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace psd_save_window_test
