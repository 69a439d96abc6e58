// PSD files that bend the usual layout, through File > Open and Save As on the real window: a
// merged image past the layer section opens, a folder keeps its mask, a float file opens no
// window and says why, and a 16-bit layer is saved with its pixels.
#include <QFile>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "formats/psd/psd_reader.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/psd/psd_test_util.h"
#include "ui/dialogs/file_dialogs.h"

namespace psd_odd_files_window_test {

using documents_test::DocumentWindowTest;

// Answers the file dialogs from two queues: a test puts a path into opens or saves, triggers the
// menu action, and the application takes that path from the front. An empty queue gives a null
// string, which is what Qt's own file dialogs return when they are cancelled.
class Chooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return opens.isEmpty() ? QString() : opens.takeFirst();
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&,
                     QString* selectedFilter) override {
        // The caller may pass no place for the filter, so the pointer is tested first. The PSD
        // filter is reported even when the path that follows is empty.
        if (selectedFilter) *selectedFilter = "PSD (*.psd)";
        return saves.isEmpty() ? QString() : saves.takeFirst();
    }
    QStringList opens;
    QStringList saves;
};

// Drives File > Open and Save As with paths chosen beforehand. The chooser is a member registered
// by address, so TearDown has to unregister it before the fixture is destroyed.
class PsdOddFilesWindow : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }
    // A copy of a file of the checkout, opened by File > Open.
    void OpenCopy(const char* relative, const QString& name) {
        // The bytes go into a temporary copy, so the application works on that and not on the file
        // in the checkout.
        const psd_test_util::TBytes bytes =
            psd_test_util::LoadFile(psd_test_util::TestDataPath(relative));
        // An ASSERT ends just this helper, not the calling test, which is why the tests check the
        // canvas list again after OpenCopy.
        ASSERT_FALSE(bytes.empty());
        const QString path = TempPath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        // Closing flushes the bytes to disk before the application opens the same path.
        file.close();
        // The path must be queued before the action runs, or the chooser answers with a null
        // string.
        chooser.opens << path;
        Trigger(window->form()->action_FileOpen);
        Settle();
    }
    Chooser chooser;
};

TEST_F(PsdOddFilesWindow, AMergedImagePastTheLayerSectionOpens) {
    OpenCopy("psd/psd-tools/blend-modes/group-divider-blend-mode.psd", "divider.psd");
    ASSERT_EQ(window->canvasList().size(), 1u);
    neet::CMangaEngine* e = window->canvasList().front()->engine();
    ASSERT_EQ(e->GetLayers()->GetCount(), 1);
    EXPECT_TRUE(e->GetLayer(0)->IsFolder());
    EXPECT_EQ(e->GetLayer(0)->GetName(), L"Folder1");
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

TEST_F(PsdOddFilesWindow, AFolderKeepsItsMask) {
    OpenCopy("psd/psd-tools/masks3.psd", "masks3.psd");
    ASSERT_EQ(window->canvasList().size(), 1u);
    neet::CMangaEngine* e = window->canvasList().front()->engine();
    // Stops the test if the count differs, since index 2 below is valid just for three layers.
    ASSERT_EQ(e->GetLayers()->GetCount(), 3);
    EXPECT_TRUE(e->GetLayer(2)->IsFolder());
    EXPECT_TRUE(e->GetLayer(2)->HasMask());
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

TEST_F(PsdOddFilesWindow, AFloatFileOpensNoWindowAndSaysWhy) {
    // The box blocks inside the open, so its answer has to be waiting before OpenCopy is called.
    script->button(QMessageBox::Ok);
    OpenCopy("psd/psd-tools/32bit5x5.psd", "float.psd");
    EXPECT_TRUE(window->canvasList().empty());
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("This color depth is not supported."))
        << script->texts[0].toStdString();
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PsdOddFilesWindow, ASixteenBitLayerIsSavedWithItsPixels) {
    WidgetCanvas* canvas = NewDocument(20, 10, 300);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* deep = canvas->engine()->Add16bppLayer(0, nullptr, false, false);
    ASSERT_NE(deep, nullptr);
    deep->SetName(L"deep");
    // The 16-bit image holds one value per pixel and the layer supplies the colour. Full value
    // 0xFFFF at (7, 3) with this opaque blue must come back from the file as 0xFF0000FF.
    deep->SetColor(0xFF0000FFu);
    deep->GetImage16().Clear(0);
    deep->GetImage16().SetPixel(7, 3, 0xFFFF);
    const QString path = TempPath("deep.psd");
    chooser.saves << path;
    Trigger(window->form()->action_FileSaveAs);
    Settle();
    ASSERT_TRUE(QFile::exists(path));

    // A fresh engine reads the file back, so the checks below see what was written and not the
    // live document.
    neet::CMangaEngine back;
    neet::CPSDReader reader;
    ASSERT_TRUE(reader.OpenPSD(path.toStdWString(), &back, nullptr));
    // Found by name, so the test doesn't depend on the layer's index in the file. It stays null if
    // no name matches, which the ASSERT catches before the pixels are read.
    const neet::CMangaLayer* layer = nullptr;
    for (int i = 0; i < back.GetLayers()->GetCount(); ++i)
        if (back.GetLayer(i)->GetName() == L"deep") layer = back.GetLayer(i);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(psd_test_util::LayerPixel(*layer, 7, 3), 0xFF0000FFu);
    // The shift leaves just the alpha byte: the neighbour must be fully clear, whatever colour it
    // carries.
    EXPECT_EQ(psd_test_util::LayerPixel(*layer, 8, 3) >> 24, 0u);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

}  // namespace psd_odd_files_window_test
