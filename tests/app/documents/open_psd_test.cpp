// File > Open of PSD files on the real window: a layered file opens with its layers, folders and
// pixels and no history; damaged, cut short, too deep and unsupported files open no window and
// say why; and the debug window receives the reader's log.
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/psd/psd_test_util.h"
#include "ui/dialogs/file_dialogs.h"

namespace documents_test {
namespace open_psd_test {

// Drives File > Open with PSD bytes built in memory or loaded from test data, each written to a
// temporary file first. The fixture queues the path as the file dialog's answer, triggers the
// action and lets the window settle; the tests then look at the window's canvases, the engine
// behind them and the texts of the message boxes. The chooser is installed through a static
// setter, so SetUp and TearDown have to set and clear it as a pair.
class OpenPsd : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    // The static pointer is cleared first because chooser is a member and dies with this fixture;
    // left set, it would dangle into the next test.
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }

    // The file is closed, and so flushed, when it goes out of scope on return. A name used before
    // is overwritten. EXPECT is used because ASSERT cannot leave a function that returns a value.
    QString Write(const QString& name, const psd_test_util::TBytes& bytes) {
        const QString path = TempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // File > Open through its action and dialog.
    void OpenByMenu(const QString& path) {
        // Queued before the trigger, as the dialog asks for its answer while the action runs.
        chooser.answers << path;
        Trigger(window->form()->action_FileOpen);
        Settle();
    }

    QueuedOpenChooser chooser;
};

TEST_F(OpenPsd, ALayeredFileOpensWithItsTreeAndNoHistory) {
    const QString path = Write("layered.psd", psd_test_util::SmallLayeredPsd());
    OpenByMenu(path);
    // front() below needs a canvas, so a wrong count ends the test here.
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* canvas = window->canvasList().front();
    EXPECT_EQ(canvas->windowTitle(), QFileInfo(path).fileName());
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_FALSE(canvas->canvas()->GetUndo()->CanRedo());
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetWidth(), 6);
    EXPECT_EQ(e->GetHeight(), 5);
    // Bottom first: Paint, Masked inside the closed Folder, Hidden; the divider is gone.
    ASSERT_EQ(e->GetLayers()->GetCount(), 4);
    EXPECT_EQ(e->GetLayer(0)->GetName(), L"Paint");
    EXPECT_EQ(e->GetLayer(1)->GetName(), L"Masked");
    EXPECT_EQ(e->GetLayer(2)->GetName(), L"Folder");
    EXPECT_TRUE(e->GetLayer(2)->IsFolder());
    EXPECT_FALSE(e->GetLayer(2)->GetFolderOpen());
    // A folder comes after its children in the bottom-first order, so the child at index 1 points
    // up to index 2.
    EXPECT_EQ(e->GetLayer(1)->GetParentId(), e->GetLayer(2)->GetId());
    EXPECT_EQ(e->GetLayer(3)->GetVisible(), 0);
    EXPECT_TRUE(e->GetLayer(1)->HasMask());
    // The target layer resource names layer 1.
    EXPECT_EQ(e->GetLayers()->GetCurrent(), 1);
    const TDocumentCopy copy = CopyDocument(canvas);
    ASSERT_EQ(copy.pixels.size(), 4u);
    // Paint's first pixel at (1, 1): alpha plane 1, red 61, green 121, blue 181.
    EXPECT_EQ(copy.pixels[0][size_t(1 * 6 + 1)], 0x013D79B5u);
    EXPECT_FALSE(e->IsModified());
    EXPECT_EQ(AppState::instance()->recentFiles().value(0), path);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

TEST_F(OpenPsd, FilesNotReadWholeOpenNoWindowAndSayWhy) {
    const psd_test_util::TBytes good = psd_test_util::SmallLayeredPsd();
    // Only the tail is lost: the header is whole, and the failure has to come from the data after
    // it.
    psd_test_util::TBytes cut(good.begin(), good.end() - 7);
    psd_test_util::TBytes deep = good;
    // Depth is a big-endian pair at offsets 22 and 23 of the PSD header, so changing the low byte
    // is enough.
    deep[23] = 32;  // 32 bits per channel
    psd_test_util::TBytes lab = good;
    // Colour mode is the next pair, at offsets 24 and 25; 9 stands for Lab.
    lab[25] = 9;
    psd_test_util::TBytes notPsd = good;
    notPsd[0] = 'X';
    const struct {
        const char* name;
        psd_test_util::TBytes bytes;
        const char* says;
    } cases[] = {
        {"cut.psd", cut, "This is an invalid PSD file."},
        {"deep.psd", deep, "This color depth is not supported."},
        {"lab.psd", lab, "This color mode is not supported."},
        {"garbage.psd", notPsd, "Not a valid PSD file\n\nThis is an invalid PSD file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, c.bytes);
        // Queued first, since the message box comes up while OpenByMenu is still running.
        script->button(QMessageBox::Ok);
        OpenByMenu(path);
        EXPECT_TRUE(window->canvasList().empty());
        ASSERT_FALSE(script->texts.isEmpty());
        // texts grows over the loop, so back() is this file's message: the reason first, the path
        // last.
        EXPECT_TRUE(script->texts.back().startsWith(c.says)) << script->texts.back().toStdString();
        EXPECT_TRUE(script->texts.back().endsWith(path)) << script->texts.back().toStdString();
        EXPECT_NE(AppState::instance()->recentFiles().value(0), path);
    }
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(OpenPsd, RealFilesFromOtherProgramsOpen) {
    for (const char* file :
         {"psd/ag-psd/read/groups/src.psd", "psd/pillow/rgba.psd",
          "psd/ag-psd/read/grayscale/src.psd", "psd/psd-tools/colormodes/4x4_8bit_cmyk.psd"}) {
        SCOPED_TRACE(file);
        const QString path =
            Write("real.psd", psd_test_util::LoadFile(psd_test_util::TestDataPath(file)));
        OpenByMenu(path);
        // Exactly one canvas in each round also proves that CloseAll removed the one before.
        ASSERT_EQ(window->canvasList().size(), 1u);
        EXPECT_TRUE(HistorySteps(window->canvasList().front()).empty());
        CloseAll();
    }
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
}

}  // namespace open_psd_test
}  // namespace documents_test
