// The Text tool on the real window, its dialogs answered from timers: a click on a free place
// adds a text layer through the text dialog (Japanese and Latin typed, IPAGothic picked in the
// font chooser, 24 px, an edge of 2, 15 degrees), a double click edits it, Undo and Redo take the
// steps back and forth; Cancel and a blank text leave no layer, Cancel after previews leaves the
// layer and the history exactly as they were, a preview never reaches another layer, and the
// user's last move before OK (a face from a popup or the chooser, a style, a key) is on the canvas
// before the dialog closes and is what OK commits.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "engine/text/text_render.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "image/plain/image.h"
#include "image/qt/screen_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/dialogs/text/dialog_text_font.h"
#include "ui/dialogs/text/text_preview.h"

namespace text_tool_window_test {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;
using documents_test::NewestStepLabel;

int64_t g_now = 0;
int64_t TestClock() {
    return g_now;
}

const QString kJapanese = QString::fromWCharArray(L"\u65e5\u672c\u8a9e\u306e\u6587\u5b57");

// Types each character as a key event carrying its text, as an input method hands it over
// (QTest's key clicks take Latin-1 only).
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The 32-bit pixels of a layer's image, row by row, with its size in front.
std::vector<uint32_t> LayerPixels(neet::CMangaLayer* layer) {
    auto& image = layer->GetImage32();
    std::vector<uint32_t> out{uint32_t(image.width), uint32_t(image.height)};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out.push_back(image.GetPixel(x, y));
    return out;
}

std::vector<uint32_t> BlockPixels(const neet::CImage32& image) {
    std::vector<uint32_t> out{uint32_t(image.Width()), uint32_t(image.Height())};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(*image.PixelPtr(x, y));
    return out;
}

// The pixels with every fully transparent one as 0; the size in front stays.
std::vector<uint32_t> Visible(std::vector<uint32_t> pixels) {
    for (size_t i = 2; i < pixels.size(); ++i)
        if ((pixels[i] >> 24) == 0) pixels[i] = 0;
    return pixels;
}

bool HasInk(neet::CMangaLayer* layer) {
    const std::vector<uint32_t> pixels = LayerPixels(layer);
    for (size_t i = 2; i < pixels.size(); ++i)
        if (pixels[i] >> 24) return true;
    return false;
}

class TextToolWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        g_now = 100000;
        neet::SetTimeSource(&TestClock);
        DialogText::resetMemory();
        DialogTextFont::rememberedSearch().clear();
        neet::RefreshFontList();
    }
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        DocumentWindowTest::TearDown();
    }

    WidgetCanvas* TextDocument() {
        WidgetCanvas* canvas = NewDocument(320, 200, 72);
        if (!canvas) return nullptr;
        Trigger(window->form()->action_ToolText);
        return canvas;
    }
    void Click(WidgetCanvas* canvas, QPointF p) {
        SendMouse(canvas, QEvent::MouseButtonPress, p);
        SendMouse(canvas, QEvent::MouseButtonRelease, p);
    }
    void DoubleClick(WidgetCanvas* canvas, QPointF p) {
        Click(canvas, p);
        SendMouse(canvas, QEvent::MouseButtonDblClick, p);
        SendMouse(canvas, QEvent::MouseButtonRelease, p);
    }
    // Answers the next text dialog with edit, then OK or Cancel.
    void AnswerText(const std::function<void(DialogText*)>& edit, bool ok, bool* seen = nullptr) {
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogText*>(modal);
            if (seen) *seen = dialog != nullptr;
            if (dialog) edit(dialog);
            if (ok && dialog && dialog->okButton()->isEnabled())
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            else
                static_cast<QDialog*>(modal)->reject();
        });
    }
    // One preview as the timer would run it a quiet second after the last change.
    void PreviewNow(DialogText* dialog) {
        g_now += 1000;
        dialog->previewTick();
    }
    neet::CMangaLayer* Current(WidgetCanvas* canvas) {
        return canvas->engine()->layers.GetCurrentItem();
    }
};

TEST_F(TextToolWindowTest, AddEditUndoRedoThroughTheWindow) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    const int layersBefore = canvas->engine()->layers.GetCount();
    const size_t stepsBefore = HistorySteps(canvas).size();
    bool chooserSeen = false;
    AnswerText(
        [&](DialogText* d) {
            EXPECT_FALSE(d->okButton()->isEnabled());
            TypeText(d->editor(), kJapanese);
            QTest::keyClick(d->editor(), Qt::Key_Return);
            QTest::keyClicks(d->editor(), "Latin text");
            // Search: type the face's name and click its row. The chooser runs inside this
            // answer, so its own answer comes from a timer of its own.
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* chooser = qobject_cast<DialogTextFont*>(QApplication::activeModalWidget());
                if (!chooser) return;
                poll.stop();
                chooserSeen = true;
                QTest::keyClicks(chooser->searchEdit(), "IPAGothic");
                const auto& shown = chooser->list()->shownNames();
                EXPECT_FALSE(shown.empty());
                if (!shown.empty()) EXPECT_EQ(shown.front(), L"IPAGothic");
                QTest::mouseClick(chooser->list(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(40, chooser->list()->rowHeight() / 2));
                if (chooser->isVisible()) chooser->reject();
            });
            poll.start();
            QTest::mouseClick(d->searchButton(), Qt::LeftButton);
            EXPECT_EQ(d->fontBox()->currentText(), "IPAGothic");
            d->unitBox()->setCurrentIndex(1);
            d->sizeBox()->setEditText("24");
            d->edgeBox(0)->setValue(2);
            d->rotationBox()->setEditText("15");
            // The preview draws the new layer while the dialog is open.
            PreviewNow(d);
            EXPECT_GE(d->previewCount(), 1);
            EXPECT_TRUE(HasInk(Current(canvas)));
        },
        true);
    Click(canvas, QPointF(60, 50));
    Settle();
    EXPECT_TRUE(chooserSeen);
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(canvas->engine()->layers.GetCount(), layersBefore + 1);
    neet::CMangaLayer* layer = Current(canvas);
    ASSERT_TRUE(layer->IsText());
    EXPECT_EQ(QString::fromStdWString(layer->GetName()), kJapanese);
    const neet::CTextData& text = textpreview::TextOf(*layer);
    EXPECT_EQ(text.font, L"IPAGothic");
    EXPECT_EQ(text.unit, 1);
    EXPECT_EQ(text.cs, 24);
    EXPECT_EQ(text.edgePixel, 2);
    EXPECT_NEAR(text.rotRad, 15 * M_PI / 180, 1e-12);
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[1], L"Latin text");
    EXPECT_EQ(layer->GetText().GetOffsetX(), 60);
    EXPECT_EQ(layer->GetText().GetOffsetY(), 50);
    EXPECT_TRUE(HasInk(layer));
    EXPECT_EQ(HistorySteps(canvas).size(), stepsBefore + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer (Add Text)");
    const std::vector<uint32_t> at24 = LayerPixels(layer);
    const neet::TDocumentDigest added = DocDigest(canvas);

    // A double click on the text edits it: size 36 is one "Text" step.
    AnswerText([&](DialogText* d) { d->sizeBox()->setEditText("36"); }, true);
    DoubleClick(canvas, QPointF(64, 54));
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    layer = Current(canvas);
    EXPECT_EQ(textpreview::TextOf(*layer).cs, 36);
    EXPECT_EQ(HistorySteps(canvas).size(), stepsBefore + 2);
    EXPECT_EQ(NewestStepLabel(canvas), "Text");
    EXPECT_NE(LayerPixels(layer), at24);
    const neet::TDocumentDigest edited = DocDigest(canvas);

    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(DocDigest(canvas), added);
    EXPECT_EQ(textpreview::TextOf(*Current(canvas)).cs, 24);
    EXPECT_EQ(LayerPixels(Current(canvas)), at24);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(DocDigest(canvas), edited);
    EXPECT_EQ(textpreview::TextOf(*Current(canvas)).cs, 36);
    Trigger(window->form()->action_EditUndo);
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(canvas->engine()->layers.GetCount(), layersBefore);
    Trigger(window->form()->action_EditRedo);
    ASSERT_EQ(canvas->engine()->layers.GetCount(), layersBefore + 1);
    EXPECT_EQ(LayerPixels(Current(canvas)), at24);
}

TEST_F(TextToolWindowTest, CancelAndBlankTextAddNothing) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    const int current = canvas->engine()->layers.GetCurrent();
    const struct {
        const char* typed;
        int lineBreaks;
        bool ok;
    } cases[] = {{"abc", 0, false}, {"   ", 0, true}, {"", 2, true}, {" ", 1, true}};
    for (const auto& c : cases) {
        bool seen = false;
        AnswerText(
            [&](DialogText* d) {
                QTest::keyClicks(d->editor(), QString::fromLatin1(c.typed));
                for (int i = 0; i < c.lineBreaks; ++i) QTest::keyClick(d->editor(), Qt::Key_Return);
                PreviewNow(d);
            },
            c.ok, &seen);
        Click(canvas, QPointF(30, 30));
        Settle();
        EXPECT_TRUE(seen) << c.typed;
        EXPECT_EQ(DocDigest(canvas), before) << c.typed;
        EXPECT_EQ(HistorySteps(canvas).size(), steps) << c.typed;
        EXPECT_EQ(canvas->engine()->layers.GetCurrent(), current) << c.typed;
    }
}

TEST_F(TextToolWindowTest, CancelAfterPreviewsLeavesTheLayerAndHistoryAsTheyWere) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    AnswerText([&](DialogText* d) { QTest::keyClicks(d->editor(), "Hello"); }, true);
    Click(canvas, QPointF(40, 40));
    Settle();
    neet::CMangaLayer* layer = Current(canvas);
    ASSERT_TRUE(layer && layer->IsText());
    const std::vector<uint32_t> pixels = LayerPixels(layer);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    std::vector<uint32_t> during;
    AnswerText(
        [&](DialogText* d) {
            d->sizeBox()->setEditText("48");
            d->edgeBox(0)->setValue(3);
            PreviewNow(d);
            d->rotationBox()->setEditText("45");
            PreviewNow(d);
            during = LayerPixels(layer);
        },
        false);
    DoubleClick(canvas, QPointF(42, 42));
    Settle();
    EXPECT_NE(during, pixels) << "the previews drew on the layer";
    EXPECT_EQ(LayerPixels(Current(canvas)), pixels);
    const neet::TDocumentDigest after = DocDigest(canvas);
    for (size_t i = 0; i < after.lines.size() && i < before.lines.size(); ++i)
        EXPECT_EQ(after.lines[i], before.lines[i]);
    EXPECT_EQ(after, before);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
}

// The preview writes only into the text being edited, even when another text layer becomes
// current while the dialog is open.
TEST_F(TextToolWindowTest, APreviewNeverReachesAnotherLayer) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    AnswerText([&](DialogText* d) { QTest::keyClicks(d->editor(), "first"); }, true);
    Click(canvas, QPointF(20, 20));
    Settle();
    neet::CMangaLayer* first = Current(canvas);
    ASSERT_TRUE(first && first->IsText());
    const int firstIndex = canvas->engine()->layers.GetCurrent();
    const std::vector<uint32_t> firstPixels = LayerPixels(first);
    const std::wstring firstFace = textpreview::TextOf(*first).font;

    AnswerText(
        [&](DialogText* d) {
            QTest::keyClicks(d->editor(), "second");
            canvas->engine()->layers.SetCurrent(firstIndex);
            PreviewNow(d);
        },
        true);
    Click(canvas, QPointF(200, 150));
    Settle();
    EXPECT_EQ(LayerPixels(first), firstPixels);
    ASSERT_EQ(textpreview::TextOf(*first).lines.size(), 1u);
    EXPECT_EQ(textpreview::TextOf(*first).lines[0], L"first");
    EXPECT_EQ(textpreview::TextOf(*first).font, firstFace);
}

TEST_F(TextToolWindowTest, AClickOnATextAddsNothingAndAnotherToolAddsNoText) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    AnswerText([&](DialogText* d) { QTest::keyClicks(d->editor(), "Block"); }, true);
    Click(canvas, QPointF(50, 50));
    Settle();
    const int count = canvas->engine()->layers.GetCount();
    // On the text: no dialog opens.
    Click(canvas, QPointF(52, 52));
    Settle();
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(canvas->engine()->layers.GetCount(), count);
    // With the brush tool a click paints and opens nothing.
    Trigger(window->form()->action_ToolBrush);
    Click(canvas, QPointF(250, 150));
    Settle();
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(canvas->engine()->layers.GetCount(), count);
}

// A text object of a vector layer: a click on it adds no text layer, a double click edits it.
// Cancel after a preview leaves the object and the document as they were; OK is one "Text" step
// that Undo and Redo take back and forth.
TEST_F(TextToolWindowTest, ADoubleClickEditsATextObjectOfAVectorLayer) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* engine = canvas->engine();
    int index = -1;
    neet::CMangaLayer* layer = engine->AddVectorLayer(&index, false, false);
    ASSERT_NE(layer, nullptr);
    engine->SetActiveLayer(index);
    neet::CShapeObject* shape = layer->GetVectorList().AddObject(nullptr);
    shape->SetOwner(engine);
    shape->SetText(L"");
    neet::CTextData& record = shape->GetTextData();
    record.SetFont(L"DejaVu Sans", 0);
    record.unit = neet::kTextUnitPixel;
    record.cs = 20;
    record.AddLine(L"Object");
    shape->style.aa = true;
    shape->style.colour = 0xff2040a0u;
    shape->SetPosition(100, 60);
    ASSERT_TRUE(shape->RenderText());
    ASSERT_TRUE(layer->RasterizeVector());
    const neet::TRect box = shape->GetBounds();
    const QPointF inside(box.x + 4, box.y + box.h / 2);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    const int layers = engine->layers.GetCount();

    // A click on the object opens nothing.
    Click(canvas, inside);
    Settle();
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(engine->layers.GetCount(), layers);

    neet::TRect during;
    AnswerText(
        [&](DialogText* d) {
            EXPECT_EQ(d->editor()->toPlainText(), "Object\n");
            d->sizeBox()->setEditText("40");
            PreviewNow(d);
            during = shape->GetBounds();
        },
        false);
    DoubleClick(canvas, inside);
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_GT(during.h, box.h) << "the preview drew the object";
    EXPECT_EQ(shape->GetBounds(), box);
    EXPECT_EQ(shape->GetTextData().cs, 20);
    EXPECT_EQ(DocDigest(canvas), before);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);

    AnswerText(
        [&](DialogText* d) {
            d->sizeBox()->setEditText("32");
            d->edgeBox(0)->setValue(2);
        },
        true);
    DoubleClick(canvas, inside);
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(engine->layers.GetCount(), layers);
    shape = layer->GetVectorList().GetItem(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetTextData().cs, 32);
    EXPECT_EQ(shape->GetTextData().edgePixel, 2);
    EXPECT_EQ(shape->GetTextData().font, L"DejaVu Sans");
    EXPECT_EQ(shape->GetBounds().x, box.x);
    EXPECT_GT(shape->GetBounds().h, box.h);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Text");
    const neet::TDocumentDigest edited = DocDigest(canvas);
    EXPECT_NE(edited, before);

    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(DocDigest(canvas), before);
    EXPECT_EQ(layer->GetVectorList().GetItem(0)->GetTextData().cs, 20);
    EXPECT_EQ(layer->GetVectorList().GetItem(0)->GetBounds(), box);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(DocDigest(canvas), edited);
    EXPECT_EQ(layer->GetVectorList().GetItem(0)->GetTextData().cs, 32);
}

// What the canvas's view shows, without the scroll bars around it.
std::vector<uint32_t> CanvasPicture(WidgetCanvas* canvas) {
    return BlockPixels(*canvas->view()->GetScreenImage());
}

// A new text through the dialog in a horizontal and in a vertical ("@") face: the text layer, its
// place and the canvas after OK are what the last preview showed, and the vertical face writes a
// column.
TEST_F(TextToolWindowTest, OkCommitsWhatTheLastPreviewShowed) {
    WidgetCanvas* canvas = NewDocument(320, 200, 72);
    ASSERT_NE(canvas, nullptr);
    QToolBar* tools = window->findChild<QToolBar*>("ToolBar");
    ASSERT_NE(tools, nullptr);
    QWidget* textButton = tools->widgetForAction(window->toolActionText);
    ASSERT_NE(textButton, nullptr);
    QTest::mouseClick(textButton, Qt::LeftButton);
    Settle();
    const std::vector<std::wstring>& faces = DialogText::fontNames();
    const struct {
        const wchar_t* face;
        bool column;
    } cases[] = {{L"IPAGothic", false}, {L"@IPAGothic", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.face).toStdString());
        const auto found = std::find(faces.begin(), faces.end(), std::wstring(c.face));
        ASSERT_NE(found, faces.end());
        const int face = int(found - faces.begin());
        std::vector<uint32_t> previewed;
        int previewX = 0, previewY = 0;
        std::vector<uint32_t> previewCanvas;
        AnswerText(
            [&](DialogText* d) {
                TypeText(d->editor(), kJapanese);
                QTest::keyClick(d->editor(), Qt::Key_Return);
                TypeText(d->editor(), kJapanese.left(3));
                d->unitBox()->setCurrentIndex(1);
                d->sizeBox()->setEditText("24");
                d->selectFont(face);
                PreviewNow(d);
                neet::CMangaLayer* layer = Current(canvas);
                ASSERT_TRUE(layer && layer->IsText());
                EXPECT_EQ(textpreview::TextOf(*layer).column, c.column);
                previewed = LayerPixels(layer);
                previewX = layer->GetOffsetX() + layer->GetText().GetOffsetX();
                previewY = layer->GetOffsetY() + layer->GetText().GetOffsetY();
                previewCanvas = CanvasPicture(canvas);
            },
            true);
        Click(canvas, QPointF(40, 30));
        Settle();
        EXPECT_EQ(script->remaining(), 0);
        neet::CMangaLayer* layer = Current(canvas);
        ASSERT_TRUE(layer && layer->IsText());
        EXPECT_EQ(textpreview::TextOf(*layer).column, c.column);
        const std::vector<uint32_t> committed = LayerPixels(layer);
        ASSERT_GE(committed.size(), 2u);
        EXPECT_EQ(committed, previewed);
        EXPECT_EQ(layer->GetOffsetX() + layer->GetText().GetOffsetX(), previewX);
        EXPECT_EQ(layer->GetOffsetY() + layer->GetText().GetOffsetY(), previewY);
        // Two lines of six and three characters: a column stands taller than it is wide.
        if (c.column)
            EXPECT_GT(committed[1], committed[0]);
        else
            EXPECT_GT(committed[0], committed[1]);
        EXPECT_TRUE(HasInk(layer));
        EXPECT_EQ(CanvasPicture(canvas), previewCanvas);
        Trigger(window->form()->action_EditUndo);
    }
}

// Picks an entry of a combo box as a user does: a click opens the popup, the pointer travels to
// the row and a click there chooses it.
void ChooseFromPopup(QComboBox* box, int row) {
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view && view->isVisible()) << "the popup opened";
    const QModelIndex index = box->model()->index(row, box->modelColumn());
    QWidget* viewport = view->viewport();
    const auto moveTo = [&](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    // The row's middle inside the view, which may be narrower than the row's text.
    const auto middle = [&] {
        view->scrollTo(index);
        return QPoint(viewport->width() / 2, view->visualRect(index).center().y());
    };
    // The pointer comes from afar: the popup takes a release only once the pointer has travelled
    // from the press that opened it. The row under it becomes current, which may scroll the list.
    const int h = viewport->height();
    moveTo(QPoint(viewport->width() / 2, middle().y() > h / 2 ? 2 : h - 3));
    const QPoint at = middle();
    moveTo(at);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(view->isVisible()) << "the popup closed";
    EXPECT_EQ(box->currentIndex(), row);
}

// The font chooser behind "Search": the search typed, the list scrolled to the face and its row
// clicked. The chooser runs its own loop, so its answer comes from a timer.
void ChooseInChooser(DialogText* d, const QString& search, const std::wstring& face) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<DialogTextFont*>(QApplication::activeModalWidget());
        if (!chooser) return;
        poll.stop();
        seen = true;
        QTest::mouseClick(chooser->clearButton(), Qt::LeftButton);
        QTest::keyClicks(chooser->searchEdit(), search);
        WidgetTextFont* list = chooser->list();
        const auto& shown = list->shownNames();
        const auto found = std::find(shown.begin(), shown.end(), face);
        EXPECT_NE(found, shown.end());
        const int row = int(found - shown.begin());
        list->scrollBar()->setValue(row * list->rowHeight());
        QTest::mouseClick(
            list, Qt::LeftButton, Qt::NoModifier,
            QPoint(40, row * list->rowHeight() - list->scrollValue() + list->rowHeight() / 2));
        if (chooser->isVisible()) chooser->reject();
    });
    poll.start();
    QTest::mouseClick(d->searchButton(), Qt::LeftButton);
    EXPECT_TRUE(seen);
}

// Calls back when the watched widget hides.
class HideWatch : public QObject {
public:
    explicit HideWatch(std::function<void()> hidden) : hidden(std::move(hidden)) {}

protected:
    bool eventFilter(QObject* /*object*/, QEvent* event) override {
        if (event->type() == QEvent::Hide) hidden();
        return false;
    }

private:
    std::function<void()> hidden;
};

// What the canvas shows: the current layer's pixels and place, and the view's picture.
struct TShown {
    std::vector<uint32_t> pixels;
    int x = 0, y = 0;
    std::vector<uint32_t> canvas;
};

TShown Shown(WidgetCanvas* canvas) {
    TShown shown;
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    if (!layer || !layer->IsText()) return shown;
    shown.pixels = LayerPixels(layer);
    shown.x = layer->GetOffsetX() + layer->GetText().GetOffsetX();
    shown.y = layer->GetOffsetY() + layer->GetText().GetOffsetY();
    shown.canvas = CanvasPicture(canvas);
    return shown;
}

// The user's last move before OK, on a new text and again on the same text opened by a double
// click: a choice (a face from the font box's popup or from the font chooser, Bold, Italic, "+",
// an alignment from its popup) is on the canvas at the preview timer's next tick, well inside the
// quiet second, and OK commits exactly that; a keystroke (a letter, a size typed) followed by OK
// at once is drawn as OK closes the dialog, and the committed text is that last preview.
TEST_F(TextToolWindowTest, TheLastMoveBeforeOkIsWhatThePreviewShowsAndWhatOkCommits) {
    WidgetCanvas* canvas = NewDocument(320, 200, 72);
    ASSERT_NE(canvas, nullptr);
    QToolBar* tools = window->findChild<QToolBar*>("ToolBar");
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(tools->widgetForAction(window->toolActionText), Qt::LeftButton);
    Settle();
    const int upright = neet::LookupFontIndex(L"IPAGothic");
    const int column = neet::LookupFontIndex(L"@IPAGothic");
    ASSERT_GE(upright, 0);
    ASSERT_GE(column, 0);
    // Another face than the box shows: the vertical one from the upright one and back.
    const auto otherFace = [&](DialogText* d) {
        return d->fontBox()->currentIndex() == column ? upright : column;
    };
    const struct {
        const char* name;
        bool typed;  // a keystroke: previewed as OK closes the dialog
        std::function<void(DialogText*)> move;
    } cases[] = {
        {"face from the popup", false,
         [&](DialogText* d) { ChooseFromPopup(d->fontBox(), otherFace(d)); }},
        {"face from the chooser", false,
         [&](DialogText* d) {
             const int other = otherFace(d);
             ChooseInChooser(d, "IPAGothic", neet::FontNameTable()[size_t(other)]);
             EXPECT_EQ(d->fontBox()->currentIndex(), other);
         }},
        {"Bold", false, [&](DialogText* d) { QTest::mouseClick(d->boldBox(), Qt::LeftButton); }},
        {"Italic", false,
         [&](DialogText* d) { QTest::mouseClick(d->italicBox(), Qt::LeftButton); }},
        {"+", false, [&](DialogText* d) { QTest::mouseClick(d->plusButton(), Qt::LeftButton); }},
        {"alignment", false,
         [&](DialogText* d) {
             ChooseFromPopup(d->alignBox(), (d->alignBox()->currentIndex() + 1) % 3);
         }},
        {"a letter", true, [&](DialogText* d) { QTest::keyClick(d->editor(), Qt::Key_X); }},
        {"a size typed", true,
         [&](DialogText* d) {
             d->sizeBox()->lineEdit()->selectAll();
             QTest::keyClicks(d->sizeBox()->lineEdit(),
                              d->sizeBox()->currentText() == "30" ? "20" : "30");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t steps = HistorySteps(canvas).size();
        for (const bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "opened again by a double click" : "new text");
            TShown seen, closing;
            std::vector<uint32_t> before;
            HideWatch watch([&] { closing = Shown(canvas); });
            AnswerText(
                [&](DialogText* d) {
                    if (!reopened) {
                        TypeText(d->editor(), kJapanese);
                        QTest::keyClick(d->editor(), Qt::Key_Return);
                        TypeText(d->editor(), kJapanese.left(3));
                        ChooseFromPopup(d->unitBox(), 1);
                        d->sizeBox()->lineEdit()->selectAll();
                        QTest::keyClicks(d->sizeBox()->lineEdit(), "24");
                        ChooseFromPopup(d->fontBox(), upright);
                        // The user waits the quiet second and sees the text.
                        PreviewNow(d);
                    }
                    before = LayerPixels(Current(canvas));
                    c.move(d);
                    if (!c.typed) {
                        // The timer's next tick, a tenth of a second on.
                        d->previewTick();
                        seen = Shown(canvas);
                        EXPECT_NE(seen.pixels, before) << "the canvas shows the choice";
                    }
                    d->installEventFilter(&watch);
                },
                true);
            if (reopened)
                DoubleClick(canvas, QPointF(46, 38));
            else
                Click(canvas, QPointF(40, 30));
            Settle();
            EXPECT_EQ(script->remaining(), 0);
            ASSERT_EQ(HistorySteps(canvas).size(), steps + (reopened ? 2 : 1));
            const TShown committed = Shown(canvas);
            ASSERT_GE(committed.pixels.size(), 2u);
            EXPECT_NE(committed.pixels, before);
            EXPECT_EQ(committed.pixels, closing.pixels) << "the last preview is what OK committed";
            EXPECT_EQ(committed.x, closing.x);
            EXPECT_EQ(committed.y, closing.y);
            EXPECT_EQ(committed.canvas, closing.canvas);
            if (!c.typed) {
                EXPECT_EQ(committed.pixels, seen.pixels);
                EXPECT_EQ(committed.x, seen.x);
                EXPECT_EQ(committed.y, seen.y);
                EXPECT_EQ(committed.canvas, seen.canvas);
            }
        }
        Trigger(window->form()->action_EditUndo);
        Trigger(window->form()->action_EditUndo);
        ASSERT_EQ(HistorySteps(canvas).size(), steps);
    }
}

// A face that was there when the document was saved and is gone when it is opened again: the
// face is a name the font matcher resolves to IPAGothic while the document is made and to
// nothing once the substitution is dropped, as if the font had been uninstalled.
TEST_F(TextToolWindowTest, ANewTextStartsFromTheLastStyleUntilTheDialogMemoryIsReset) {
    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    // A new text goes onto a bitmap layer: the added text layer is not one.
    const int base = canvas->engine()->layers.GetCurrent();
    // Each opening reports the style it starts from.
    bool bold = true;
    int align = -1;
    const auto seeStyle = [&](DialogText* d) {
        bold = d->boldBox()->isChecked();
        align = d->alignBox()->currentIndex();
    };
    AnswerText(
        [&](DialogText* d) {
            seeStyle(d);
            QTest::keyClicks(d->editor(), "A");
            QTest::mouseClick(d->boldBox(), Qt::LeftButton);
            d->alignBox()->setCurrentIndex(2);
        },
        true);
    Click(canvas, QPointF(40, 40));
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_FALSE(bold);
    EXPECT_EQ(align, 0);
    ASSERT_TRUE(Current(canvas)->IsText());
    canvas->engine()->SetActiveLayer(base);
    // The next new text starts bold and right-aligned.
    AnswerText(seeStyle, false);
    Click(canvas, QPointF(200, 150));
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_TRUE(bold);
    EXPECT_EQ(align, 2);
    // One reset of the dialog memory and a new text starts as on a fresh start.
    DialogMemory().Reset();
    AnswerText(seeStyle, false);
    Click(canvas, QPointF(200, 150));
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_FALSE(bold);
    EXPECT_EQ(align, 0);
}

TEST_F(TextToolWindowTest, AFaceGoneAtReopenKeepsItsNameAndItsStoredGlyphs) {
    const QString gone = QStringLiteral("Brelvane Vanished Face");
    QFont::insertSubstitution(gone, QStringLiteral("IPAGothic"));
    const neet::CFontList installed = neet::GlobalFontList();
    struct TRestore {
        QString face;
        const neet::CFontList& list;
        ~TRestore() {
            QFont::removeSubstitutions(face);
            neet::SetFontTables(list);
        }
    } restore{gone, installed};
    neet::CFontList withFace = installed;
    ASSERT_TRUE(withFace.Add(gone.toStdWString(), neet::kFontCharSetJapanese));
    neet::SetFontTables(withFace);

    WidgetCanvas* canvas = TextDocument();
    ASSERT_NE(canvas, nullptr);
    DialogText::memory().textColor = 0xff206020u;
    AnswerText(
        [&](DialogText* d) {
            const int row = d->fontBox()->findText(gone);
            ASSERT_GE(row, 0);
            d->fontBox()->setCurrentIndex(row);
            TypeText(d->editor(), kJapanese);
            QTest::keyClick(d->editor(), Qt::Key_Return);
            QTest::keyClicks(d->editor(), "Latin text");
            d->unitBox()->setCurrentIndex(1);
            d->sizeBox()->setEditText("24");
        },
        true);
    Click(canvas, QPointF(60, 50));
    Settle();
    neet::CMangaLayer* layer = Current(canvas);
    ASSERT_TRUE(layer && layer->IsText());
    ASSERT_EQ(textpreview::TextOf(*layer).font, gone.toStdWString());
    const std::vector<uint32_t> saved = LayerPixels(layer);
    ASSERT_TRUE(HasInk(layer));
    const neet::CTextData record = textpreview::TextOf(*layer);
    neet::CImage32 withGlyphs;
    ASSERT_TRUE(neet::RenderTextToImage(record, withGlyphs, 72));

    const QString path = TempPath("vanished.mdp");
    script->file(path);
    Trigger(window->form()->action_FileSaveAs);
    ASSERT_TRUE(QFileInfo::exists(path));
    CloseAll();

    // The face goes: from the font matcher and from the program's tables.
    QFont::removeSubstitutions(gone);
    neet::CFontList without = withFace;
    ASSERT_TRUE(without.Remove(gone.toStdWString()));
    neet::SetFontTables(without);
    ASSERT_LT(neet::LookupFontIndex(gone.toStdWString()), 0);
    neet::CImage32 fallback;
    ASSERT_TRUE(neet::RenderTextToImage(record, fallback, 72));
    EXPECT_NE(BlockPixels(fallback), BlockPixels(withGlyphs))
        << "drawing the text again would change its glyphs";

    script->file(path);
    Trigger(window->form()->action_FileOpen);
    Settle();
    ASSERT_EQ(window->canvasList().size(), 1u);
    WidgetCanvas* reopened = window->currentCanvas();
    ASSERT_NE(reopened, nullptr);
    PlaceAtOrigin(reopened);
    layer = nullptr;
    for (int i = 0; i < reopened->engine()->layers.GetCount(); ++i) {
        neet::CMangaLayer* l = reopened->engine()->GetLayer(i);
        if (l && l->IsText()) {
            layer = l;
            reopened->engine()->layers.SetCurrent(i);
        }
    }
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(textpreview::TextOf(*layer).font, gone.toStdWString());
    EXPECT_EQ(textpreview::TextOf(*layer).lines, record.lines);
    // The file keeps what is seen: a transparent pixel's colour is not kept.
    EXPECT_EQ(Visible(LayerPixels(layer)), Visible(saved));

    // An edit while the face is missing keeps the face's name; the box offers no face for it.
    bool unlisted = false;
    AnswerText(
        [&](DialogText* d) {
            unlisted = d->fontBox()->currentIndex() == -1;
            d->sizeBox()->setEditText("30");
        },
        true);
    DoubleClick(reopened, QPointF(64, 54));
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_TRUE(unlisted);
    layer = Current(reopened);
    ASSERT_TRUE(layer && layer->IsText());
    EXPECT_EQ(textpreview::TextOf(*layer).font, gone.toStdWString());
    EXPECT_EQ(textpreview::TextOf(*layer).cs, 30);
    EXPECT_EQ(NewestStepLabel(reopened), "Text");
    CloseAll();
}

// The window's one-shot start-up step builds the font tables, before any document it opens, and
// puts the dialog's edge colours back to white and black.
// Holds back the window's one-shot start-up tick until the test sends it: the fixture's own waits
// run the event loop, and on a busy machine the 500 ms timer could fire before the test begins.
class HoldStartUpTick : public QObject {
public:
    bool passing = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (passing || event->type() != QEvent::Timer) return false;
        auto* main = qobject_cast<MainWindow*>(object);
        const int id = main ? main->startupTimer() : 0;
        return id != 0 && static_cast<QTimerEvent*>(event)->timerId() == id;
    }
};

class TextToolStartUpTest : public TextToolWindowTest {
protected:
    void SetUp() override {
        qApp->installEventFilter(&hold);
        TextToolWindowTest::SetUp();
    }
    void TearDown() override {
        qApp->removeEventFilter(&hold);
        TextToolWindowTest::TearDown();
    }
    HoldStartUpTick hold;
};

TEST_F(TextToolStartUpTest, TheStartUpStepBuildsTheFontTables) {
    neet::ResetFontTablesForTesting();
    ASSERT_FALSE(neet::FontTablesBuilt());
    DialogText::memory().edgeColor = 0xff123456u;
    DialogText::memory().edgeColor2 = 0xff654321u;
    const int id = window->startupTimer();
    ASSERT_NE(id, 0);
    QTimerEvent tick(id);
    hold.passing = true;
    QApplication::sendEvent(window.get(), &tick);
    EXPECT_EQ(window->startupTimer(), 0);
    EXPECT_TRUE(neet::FontTablesBuilt());
    EXPECT_GE(neet::LookupFontIndex(L"IPAGothic"), 0);
    EXPECT_GE(neet::LookupFontIndex(L"@IPAGothic"), 0);
    EXPECT_EQ(DialogText::memory().edgeColor, 0xffffffffu);
    EXPECT_EQ(DialogText::memory().edgeColor2, 0xff000000u);
}

}  // namespace text_tool_window_test
