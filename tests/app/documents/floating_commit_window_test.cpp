// Work left floating on a canvas (a layer move, selected pixels nudged after a paste, a free or a
// mesh transform, liquify strokes) meets the window's commands: File > Save, a filter, Layer >
// Add, Edit > Undo and File > Close reached through their menus. The commands that commit first
// see the committed document, the commit is the history step before the command's own, and Undo
// takes them back newest first; the Move bar's "Determine Position" and "Determine by Each Drag"
// commit a pending move.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"
#include "image/transform/transform.h"
#include "tests/app/documents/documents_support.h"
#include "ui/central/widget_central.h"
#include "ui/dialogs/dialog_clip_select.h"
#include "ui/panels/transform/widget_transform.h"

namespace floating_commit_window_test {

using documents_test::CopyDocument;
using documents_test::DocumentWindowTest;
using documents_test::TDocumentCopy;

// The left edge of a layer's content: the first column holding a pixel at least half opaque;
// -1 when there is none.
int LeftEdge(const TDocumentCopy& copy, int layer) {
    if (layer < 0 || size_t(layer) >= copy.pixels.size()) return -1;
    const std::vector<uint32_t>& pixels = copy.pixels[size_t(layer)];
    int left = -1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = int(i % size_t(copy.width));
        if ((pixels[i] >> 24) >= 0x80 && (left < 0 || x < left)) left = x;
    }
    return left;
}

// The labels of the steps Undo can take back, oldest first.
std::vector<std::string> Labels(WidgetCanvas* canvas) {
    std::vector<std::string> out;
    neet::CMangaUndo* undo = canvas->canvas()->GetUndo();
    for (int slot : undo->GetUndoableSlots()) out.push_back(undo->GetUndoItem(slot)->label);
    return out;
}

std::string FromEnd(const std::vector<std::string>& labels, size_t back) {
    return labels.size() > back ? labels[labels.size() - 1 - back] : std::string();
}

bool Transforming(WidgetCanvas* canvas) {
    return canvas->canvas()->IsTransforming();
}

enum class EWork { kMove, kFloating, kFree, kMesh, kLiquify };
enum class ECommand { kSave, kFilter, kLayerAdd, kUndo, kClose };

const char* Name(EWork w) {
    switch (w) {
        case EWork::kMove:
            return "layer move";
        case EWork::kFloating:
            return "floating selection after paste";
        case EWork::kFree:
            return "free transform";
        case EWork::kMesh:
            return "mesh transform";
        case EWork::kLiquify:
            return "liquify";
    }
    return "";
}

const char* Name(ECommand c) {
    switch (c) {
        case ECommand::kSave:
            return "File > Save";
        case ECommand::kFilter:
            return "Filter > Negative-Positive";
        case ECommand::kLayerAdd:
            return "Layer > Add";
        case ECommand::kUndo:
            return "Edit > Undo";
        case ECommand::kClose:
            return "File > Close";
    }
    return "";
}

// What one kind of floating work left behind.
struct TWork {
    int layer = 0;            // the layer it acts on
    int dx = 0;               // how far it moves that layer's content to the right
    std::string commitLabel;  // the step that commits it
    std::string lastLabel;    // the newest step before the commit
    std::string priorLabel;   // the newest step before the work began
    TDocumentCopy before;     // the document before the work began
    TDocumentCopy shown;      // the document as the work left it, for work that floats in place
    int left = -1;            // the layer's left edge before the work
};

class FloatingCommitWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QApplication::clipboard()->clear();
        neet::ClearOwnClipboard(neet::CMangaManager::Instance());
        DialogClipSelect::resetRemembered();
    }
    void TearDown() override {
        QApplication::clipboard()->clear();
        neet::ClearOwnClipboard(neet::CMangaManager::Instance());
        DialogClipSelect::resetRemembered();
        DocumentWindowTest::TearDown();
    }

    // A 200 x 150 document with a block of strokes in its middle. The strokes are placed in the
    // document: a late layout of the new window may still move the view after it was placed, and
    // a block drawn at view positions could then touch an edge and make a transform grow the layer.
    WidgetCanvas* BlockDocument() {
        WidgetCanvas* canvas = NewDocument(200, 150, 72);
        if (!canvas) return nullptr;
        window->setBrushTool();
        for (int y = 50; y <= 90; y += 4)
            Stroke(canvas, ToView(canvas, 60, y), ToView(canvas, 120, y), 12);
        EXPECT_TRUE(Drain(canvas));
        return canvas;
    }

    MainWindowForm& Form() { return *window->form(); }
    const OptionMoveBar& MoveBar() { return window->optionBars().move; }

    void Click(QMenu* menu, QAction* entry) {
        ASSERT_TRUE(ClickMenuEntry(menu, entry)) << entry->text().toStdString();
    }

    // The Move tool with "Determine by Each Drag" off and the arrows stepping 6 pixels.
    void MoveToolStepping6() {
        window->setMoveTool();
        const OptionMoveBar& bar = MoveBar();
        if (bar.eachDrag->isChecked()) bar.eachDrag->click();
        if (!bar.amount->isChecked()) bar.amount->click();
        bar.step->setText("6");
        Settle();
    }
    void ClickArrow(QAction* arrow) {
        auto* button = qobject_cast<QToolButton*>(MoveBar().bar->widgetForAction(arrow));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    QPointF ToView(WidgetCanvas* canvas, double x, double y) {
        double vx = 0.0, vy = 0.0;
        canvas->view()->DocumentToScreen(x, y, vx, vy);
        return QPointF(vx, vy);
    }
    void DragDoc(WidgetCanvas* canvas, QPointF from, QPointF to) {
        Stroke(canvas, ToView(canvas, from.x(), from.y()), ToView(canvas, to.x(), to.y()), 4);
        Settle();
    }

    // Leaves the work floating on the block document; false when it could not be set up.
    bool Float(WidgetCanvas* canvas, EWork kind, TWork& w) {
        w.before = CopyDocument(canvas);
        w.priorLabel = FromEnd(Labels(canvas), 0);
        size_t steps = Labels(canvas).size();
        switch (kind) {
            case EWork::kMove: {
                w.layer = canvas->engine()->GetLayers()->GetCurrent();
                w.dx = 6;
                w.commitLabel = "Move Layer";
                MoveToolStepping6();
                ClickArrow(MoveBar().right);
                break;
            }
            case EWork::kFloating: {
                QImage square(20, 20, QImage::Format_ARGB32);
                square.fill(qRgba(200, 30, 40, 255));
                QApplication::clipboard()->setImage(square);
                Click(Form().menu_Edit, Form().action_EditPaste);
                if (Labels(canvas).size() != steps + 1) return Refused("no paste step");
                w.layer = canvas->engine()->GetLayers()->GetCurrent();
                Click(Form().menu_Select, Form().action_SelectAll);
                w.before = CopyDocument(canvas);
                w.priorLabel = FromEnd(Labels(canvas), 0);
                steps = Labels(canvas).size();
                w.dx = 6;
                w.commitLabel = "Transform";
                MoveToolStepping6();
                ClickArrow(MoveBar().right);
                if (!Transforming(canvas)) return Refused("the nudge floats nothing");
                break;
            }
            case EWork::kFree:
            case EWork::kMesh: {
                w.layer = canvas->engine()->GetLayers()->GetCurrent();
                w.dx = 6;
                w.commitLabel = "Transform";
                if (kind == EWork::kFree) {
                    Click(Form().menu_Select, Form().action_SelectTransform);
                } else {
                    Click(Form().menu_Select, Form().action_SelectMesh);
                    // Two columns and three rows: the first cell's middle lies far from its
                    // points, so a press there takes the whole mesh.
                    WidgetTransformMesh* strip = window->central()->meshStrip();
                    strip->columnBox()->setCurrentIndex(0);
                    strip->rowBox()->setCurrentIndex(0);
                }
                if (!Transforming(canvas)) return Refused("no transform started");
                const neet::CTransform* t = canvas->view()->GetTransform();
                const neet::TRect& r = t->GetSourceRect();
                const QPointF grab(r.x + r.w * 0.5,
                                   r.y + r.h * (kind == EWork::kFree ? 0.5 : 0.25));
                DragDoc(canvas, grab, grab + QPointF(6, 0));
                if (!Transforming(canvas)) return Refused("the drag ended the transform");
                break;
            }
            case EWork::kLiquify: {
                w.layer = canvas->engine()->GetLayers()->GetCurrent();
                w.commitLabel = "Liquify Done";
                window->setLiquifyTool();
                Stroke(canvas, QPointF(50, 70), QPointF(130, 74), 16);
                if (!Drain(canvas)) return Refused("the liquify stroke did not end");
                Settle();
                break;
            }
        }
        w.left = LeftEdge(w.before, w.layer);
        w.shown = CopyDocument(canvas);
        // Nothing committed yet: the work is only shown (liquify records its strokes).
        const std::vector<std::string> labels = Labels(canvas);
        if (kind == EWork::kLiquify ? labels.size() <= steps || labels.back() != "Liquify"
                                    : labels.size() != steps) {
            // What the pointer met, to tell a stroke that never reached the tool from one that
            // moved nothing.
            const neet::KeshelCanvas* k = canvas->canvas();
            const neet::CMangaToolState* tool = neet::CMangaManager::Instance().GetToolState();
            return Refused(("steps " + std::to_string(steps) + " -> " +
                            std::to_string(labels.size()) + ", newest " + FromEnd(labels, 0) +
                            "; liquify tool " + std::to_string(tool && tool->IsLiquify()) +
                            ", ignored mouse " + std::to_string(k->GetIgnoredMouse()) +
                            ", cancelled strokes " + std::to_string(k->GetCancelledStrokes()) +
                            ", tool contacts " + std::to_string(k->GetToolContacts()) +
                            ", contacts " + std::to_string(k->GetContactCount()))
                               .c_str());
        }
        w.lastLabel = FromEnd(labels, 0);
        return w.left >= 0 || Refused("nothing painted");
    }

    static bool Refused(const char* why) {
        ADD_FAILURE() << why;
        return false;
    }

    // The document's content as committed work leaves it.
    void ExpectCommitted(const TDocumentCopy& doc, EWork kind, const TWork& w, const char* what) {
        if (kind == EWork::kLiquify)
            EXPECT_EQ(doc.pixels[size_t(w.layer)], w.shown.pixels[size_t(w.layer)]) << what;
        else
            EXPECT_EQ(LeftEdge(doc, w.layer), w.left + w.dx) << what;
    }

    // A transform ended unapplied by the command's first guard: the layers as before it began.
    static bool DroppedByTheCommand(EWork kind, ECommand command) {
        return (kind == EWork::kFree || kind == EWork::kMesh) &&
               (command == ECommand::kFilter || command == ECommand::kLayerAdd);
    }

    void RunCase(EWork kind, ECommand command) {
        WidgetCanvas* canvas = BlockDocument();
        ASSERT_NE(canvas, nullptr);
        TWork w;
        ASSERT_TRUE(Float(canvas, kind, w));
        const QString path = TempPath(QStringLiteral("floating.mdp"));
        QFile::remove(path);
        // Whether the command records a step of its own.
        bool ownStep = false;
        const size_t layers = canvas->engine()->GetLayers()->GetCount();
        switch (command) {
            case ECommand::kSave:
                script->file(path);
                Click(Form().menu_File, Form().action_FileSave);
                break;
            case ECommand::kFilter:
                Click(Form().menu_Filter, Form().action_FilterNegaPosi);
                ownStep = true;
                break;
            case ECommand::kLayerAdd:
                Click(Form().menu_Layer, Form().action_LayerAddARGB);
                ownStep = true;
                break;
            case ECommand::kUndo:
                Click(Form().menu_Edit, Form().action_EditUndo);
                break;
            case ECommand::kClose:
                script->button(QMessageBox::Yes);
                script->file(path);
                Click(Form().menu_File, Form().action_FileClose);
                break;
        }
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(script->unanswered, 0);

        if (command == ECommand::kUndo) {
            // The canvas's own undo: what floats outside a transform is committed and taken
            // back; a transform steps back through its own states until it is cancelled.
            for (int i = 0; i < 4 && Transforming(canvas); ++i)
                Click(Form().menu_Edit, Form().action_EditUndo);
            EXPECT_FALSE(Transforming(canvas));
            const TDocumentCopy now = CopyDocument(canvas);
            if (kind == EWork::kLiquify) {
                EXPECT_EQ(now.pixels[size_t(w.layer)], w.before.pixels[size_t(w.layer)]);
            } else {
                EXPECT_EQ(now.pixels, w.before.pixels);
            }
            EXPECT_EQ(FromEnd(Labels(canvas), 0), w.priorLabel);
            if (kind == EWork::kMove) {
                // The move was a step of its own before the undo took it: Redo brings it back.
                Click(Form().menu_Edit, Form().action_EditRedo);
                EXPECT_EQ(FromEnd(Labels(canvas), 0), w.commitLabel);
                ExpectCommitted(CopyDocument(canvas), kind, w, "after Redo");
            }
            return;
        }

        if (command == ECommand::kClose) {
            EXPECT_TRUE(window->canvasList().empty());
            ASSERT_TRUE(QFileInfo::exists(path));
            WidgetCanvas* reopened = window->openFileInNewCanvas(path, false, false);
            ASSERT_NE(reopened, nullptr);
            ExpectCommitted(CopyDocument(reopened), kind, w, "the file written on closing");
            return;
        }

        // The command's own step follows the commit; Undo takes the command back first.
        const std::vector<std::string> labels = Labels(canvas);
        EXPECT_FALSE(Transforming(canvas));
        if (DroppedByTheCommand(kind, command)) {
            EXPECT_EQ(FromEnd(labels, 1), w.lastLabel);
            EXPECT_EQ(LeftEdge(CopyDocument(canvas), w.layer), w.left);
        } else {
            const size_t back = ownStep ? 1 : 0;
            EXPECT_EQ(FromEnd(labels, back), w.commitLabel);
            EXPECT_EQ(FromEnd(labels, back + 1), w.lastLabel);
            if (command == ECommand::kLayerAdd) ExpectCommitted(CopyDocument(canvas), kind, w, "");
            if (command == ECommand::kFilter)
                EXPECT_EQ(LeftEdge(CopyDocument(canvas), w.layer), w.left + w.dx);
        }
        if (command == ECommand::kSave) {
            ExpectCommitted(CopyDocument(canvas), kind, w, "the document after saving");
            ASSERT_TRUE(QFileInfo::exists(path));
        }
        if (command == ECommand::kLayerAdd)
            EXPECT_EQ(size_t(canvas->engine()->GetLayers()->GetCount()), layers + 1);
        if (ownStep) {
            Click(Form().menu_Edit, Form().action_EditUndo);
            EXPECT_EQ(FromEnd(Labels(canvas), 0),
                      DroppedByTheCommand(kind, command) ? w.lastLabel : w.commitLabel);
            if (DroppedByTheCommand(kind, command)) {
                EXPECT_EQ(CopyDocument(canvas).pixels, w.before.pixels);
            } else {
                ExpectCommitted(CopyDocument(canvas), kind, w, "the command undone");
            }
        }
        if (!DroppedByTheCommand(kind, command)) {
            Click(Form().menu_Edit, Form().action_EditUndo);
            EXPECT_EQ(FromEnd(Labels(canvas), 0), w.lastLabel);
            if (kind != EWork::kLiquify) EXPECT_EQ(CopyDocument(canvas).pixels, w.before.pixels);
        }
        if (command == ECommand::kSave) {
            CloseAll();
            WidgetCanvas* reopened = window->openFileInNewCanvas(path, false, false);
            ASSERT_NE(reopened, nullptr);
            ExpectCommitted(CopyDocument(reopened), kind, w, "the file saved");
        }
    }
};

// One test per kind of floating work, so the table's rows spread over the program's shards.
class FloatingWorkKind : public FloatingCommitWindowTest,
                         public ::testing::WithParamInterface<EWork> {};

TEST_P(FloatingWorkKind, GuardedCommandsCommitFloatingWorkAsTheStepBeforeTheirOwn) {
    const EWork kind = GetParam();
    const ECommand commands[] = {ECommand::kSave, ECommand::kFilter, ECommand::kLayerAdd,
                                 ECommand::kUndo, ECommand::kClose};
    for (ECommand command : commands) {
        SCOPED_TRACE(std::string(Name(kind)) + " x " + Name(command));
        RunCase(kind, command);
        CloseAll();
        script = std::make_unique<documents_test::ModalScript>();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FloatingWorkKind,
                         ::testing::Values(EWork::kMove, EWork::kFloating, EWork::kFree,
                                           EWork::kMesh, EWork::kLiquify),
                         [](const ::testing::TestParamInfo<EWork>& info) {
                             std::string name;
                             for (const char* c = Name(info.param); *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// A box still held by the pointer keeps the layer's pixels aside and cannot be committed under
// the gesture: File > Save writes nothing then, rather than a file without them. Once the
// pointer lets go, the same command commits the move and writes it.
TEST_F(FloatingCommitWindowTest, SavingWhileTheBoxIsHeldWritesNothingUntilThePointerLetsGo) {
    WidgetCanvas* canvas = BlockDocument();
    ASSERT_NE(canvas, nullptr);
    const int layer = canvas->engine()->GetLayers()->GetCurrent();
    const int left = LeftEdge(CopyDocument(canvas), layer);
    ASSERT_GE(left, 0);
    Click(Form().menu_Select, Form().action_SelectTransform);
    ASSERT_TRUE(Transforming(canvas));
    const neet::TRect r = canvas->view()->GetTransform()->GetSourceRect();
    const QPointF grab(r.x + r.w * 0.5, r.y + r.h * 0.5);
    SendMouse(canvas, QEvent::MouseButtonPress, ToView(canvas, grab.x(), grab.y()));
    SendMouse(canvas, QEvent::MouseMove, ToView(canvas, grab.x() + 6, grab.y()));
    Settle();
    const QString path = TempPath(QStringLiteral("held.mdp"));
    QFile::remove(path);
    script->file(path);
    Click(Form().menu_File, Form().action_FileSave);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(Transforming(canvas));

    SendMouse(canvas, QEvent::MouseButtonRelease, ToView(canvas, grab.x() + 6, grab.y()));
    Settle();
    Click(Form().menu_File, Form().action_FileSave);
    EXPECT_FALSE(Transforming(canvas));
    EXPECT_EQ(FromEnd(Labels(canvas), 0), "Transform");
    ASSERT_TRUE(QFileInfo::exists(path));
    CloseAll();
    WidgetCanvas* reopened = window->openFileInNewCanvas(path, false, false);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(LeftEdge(CopyDocument(reopened), layer), left + 6);
}

// An untouched transform box holds the layer's pixels aside all the same: saving ends it and
// writes the layer whole, recording nothing.
TEST_F(FloatingCommitWindowTest, SavingEndsAnUntouchedTransformWithTheLayerWhole) {
    WidgetCanvas* canvas = BlockDocument();
    ASSERT_NE(canvas, nullptr);
    const TDocumentCopy before = CopyDocument(canvas);
    const std::vector<std::string> labels = Labels(canvas);
    Click(Form().menu_Select, Form().action_SelectTransform);
    ASSERT_TRUE(Transforming(canvas));
    const QString path = TempPath(QStringLiteral("untouched.mdp"));
    script->file(path);
    Click(Form().menu_File, Form().action_FileSave);
    EXPECT_FALSE(Transforming(canvas));
    EXPECT_EQ(Labels(canvas), labels);
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);
    CloseAll();
    WidgetCanvas* reopened = window->openFileInNewCanvas(path, false, false);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(CopyDocument(reopened).pixels, before.pixels);
}

// Escape still drops selected pixels that the arrows floated, the layer as it was and nothing
// recorded; only the commands' guards leave them floating for the commit.
TEST_F(FloatingCommitWindowTest, EscapeDropsSelectedPixelsFloatedByTheArrows) {
    WidgetCanvas* canvas = BlockDocument();
    ASSERT_NE(canvas, nullptr);
    Click(Form().menu_Select, Form().action_SelectAll);
    const TDocumentCopy before = CopyDocument(canvas);
    const std::vector<std::string> labels = Labels(canvas);
    MoveToolStepping6();
    ClickArrow(MoveBar().right);
    ASSERT_TRUE(Transforming(canvas));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(Transforming(canvas));
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);
    EXPECT_EQ(Labels(canvas), labels);
}

// "Determine Position" is there to click while a move waits, from the arrows or from a drag,
// and fixes it as one step; with nothing pending it is not offered.
TEST_F(FloatingCommitWindowTest, DeterminePositionFixesTheMoveThatWaits) {
    WidgetCanvas* canvas = BlockDocument();
    ASSERT_NE(canvas, nullptr);
    MoveToolStepping6();
    QPushButton* determine = MoveBar().determine;
    EXPECT_FALSE(determine->isEnabled());
    const TDocumentCopy before = CopyDocument(canvas);
    const int left = LeftEdge(before, 0);
    ASSERT_GE(left, 0);
    const size_t steps = Labels(canvas).size();

    ClickArrow(MoveBar().right);
    ClickArrow(MoveBar().right);
    EXPECT_EQ(Labels(canvas).size(), steps);
    ASSERT_TRUE(determine->isEnabled());
    QTest::mouseClick(determine, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Labels(canvas).size(), steps + 1);
    EXPECT_EQ(FromEnd(Labels(canvas), 0), "Move Layer");
    EXPECT_EQ(LeftEdge(CopyDocument(canvas), 0), left + 12);
    EXPECT_FALSE(determine->isEnabled());
    Click(Form().menu_Edit, Form().action_EditUndo);
    EXPECT_EQ(CopyDocument(canvas).pixels, before.pixels);

    // A drag with "Each" off leaves its move waiting the same way.
    Stroke(canvas, QPointF(90, 70), QPointF(100, 70), 5);
    Settle();
    EXPECT_EQ(Labels(canvas).size(), steps);
    ASSERT_TRUE(determine->isEnabled());
    QTest::mouseClick(determine, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Labels(canvas).size(), steps + 1);
    EXPECT_EQ(FromEnd(Labels(canvas), 0), "Move Layer");
    EXPECT_EQ(LeftEdge(CopyDocument(canvas), 0), left + 10);
    EXPECT_FALSE(determine->isEnabled());
}

// Turning "Determine by Each Drag" on fixes the move that waits; from then on every drag is a
// step of its own at its release.
TEST_F(FloatingCommitWindowTest, EachDragFixesTheWaitingMoveAndThenEveryDrag) {
    WidgetCanvas* canvas = BlockDocument();
    ASSERT_NE(canvas, nullptr);
    MoveToolStepping6();
    const int left = LeftEdge(CopyDocument(canvas), 0);
    ASSERT_GE(left, 0);
    const size_t steps = Labels(canvas).size();
    ClickArrow(MoveBar().right);
    EXPECT_EQ(Labels(canvas).size(), steps);

    QTest::mouseClick(MoveBar().eachDrag, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(MoveBar().eachDrag->isChecked());
    EXPECT_EQ(Labels(canvas).size(), steps + 1);
    EXPECT_EQ(FromEnd(Labels(canvas), 0), "Move Layer");
    EXPECT_EQ(LeftEdge(CopyDocument(canvas), 0), left + 6);

    Stroke(canvas, QPointF(90, 70), QPointF(100, 70), 5);
    Settle();
    EXPECT_EQ(Labels(canvas).size(), steps + 2);
    EXPECT_EQ(FromEnd(Labels(canvas), 0), "Move Layer");
    EXPECT_EQ(LeftEdge(CopyDocument(canvas), 0), left + 16);
    EXPECT_FALSE(MoveBar().determine->isEnabled());

    // Off again: the next drag waits for its commit.
    QTest::mouseClick(MoveBar().eachDrag, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Labels(canvas).size(), steps + 2);
    Stroke(canvas, QPointF(90, 70), QPointF(94, 70), 4);
    Settle();
    EXPECT_EQ(Labels(canvas).size(), steps + 2);
    EXPECT_TRUE(MoveBar().determine->isEnabled());
}

}  // namespace floating_commit_window_test
