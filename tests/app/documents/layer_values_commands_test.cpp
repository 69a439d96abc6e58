// The Layer commands that take a dialog's values, through the real window: turning the current
// layer by a typed angle, aligning the selected layers, where comic panel materials go, the
// layer id editor of the list's menu, and File > Rasterize, whose failure opens no window.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/layer_command_values.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/document/layer_alignment.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_parts.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/dialogs/dialog_layer_id.h"
#include "ui/dialogs/dialog_raster.h"
#include "ui/dialogs/dialog_rotate.h"
#include "ui/panels/layers/layer_context_menu.h"

namespace documents_test {
namespace {

// Answers modal dialogs from a queue of callbacks while the commands run, then compares the
// document before and after. An answer has to be queued before the command is triggered, because
// the dialog opens and closes inside that call. The tests on an open canvas share a pattern: take
// a digest and the history length, run the command, then check the number of new steps and the
// state. Where a step was made, undo has to give back the first digest. A queue left empty shows
// that the expected dialogs did open. The panel rectangles are checked as plain numbers on a
// document without a window.
class LayerValuesTest : public DocumentWindowTest {
protected:
    // The raster dialog's remembered choices belong to the class and outlast a single dialog, so
    // they are cleared here. Otherwise the depth or area picked in one test would be the starting
    // choice of the next.
    void TearDown() override {
        DialogRaster::resetRemembered();
        DocumentWindowTest::TearDown();
    }

    // The angle dialog answered with degrees typed into its edit, or cancelled.
    void AnswerAngle(double degrees, bool ok = true) {
        // The callback runs after this function has returned, when the dialog opens, so it holds
        // copies of both arguments and not references.
        script->push([degrees, ok](QWidget* modal) {
            auto* dialog = qobject_cast<DialogLayerRotate*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_NE(dialog->angleEdit(), nullptr);
            // The typed keys replace the selected text. Without the selection, the digits would be
            // added to whatever the edit already shows.
            dialog->angleEdit()->selectAll();
            QTest::keyClicks(dialog->angleEdit(), QString::number(degrees));
            ok ? dialog->accept() : dialog->reject();
        });
    }
    // The angle dialog answered by a drag on its dial through the points (dial pixels).
    void AnswerDial(std::vector<QPoint> points, double* seen) {
        // The points are copied, but seen is written through the pointer when the dialog runs. The
        // caller's variable has to live until the command has been triggered.
        script->push([points, seen](QWidget* modal) {
            auto* dialog = qobject_cast<DialogLayerRotate*>(modal);
            ASSERT_NE(dialog, nullptr);
            WidgetLayerRotate* dial = dialog->dialWidget();
            // Qt reports the button that changed apart from the buttons still held. A press
            // carries the left button in both, a move carries it only as held, and a release only
            // as changed.
            const auto send = [dial](QEvent::Type type, QPoint p, Qt::MouseButton button,
                                     Qt::MouseButtons held) {
                QMouseEvent event(type, p, button, held, Qt::NoModifier);
                QApplication::sendEvent(dial, &event);
            };
            // The first point is where the drag starts, so the list must not be empty. The release
            // repeats the last point and adds no movement of its own.
            send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
            for (size_t i = 1; i < points.size(); ++i)
                send(QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
            *seen = dialog->angle();
            // The edit shows the rounding; the exact angle is what OK hands on.
            EXPECT_EQ(dialog->angleEdit()->text(), QString::number(std::lround(*seen)));
            dialog->accept();
        });
    }
    // The id dialog answered with the two texts, or cancelled.
    void AnswerIds(const QString& id, const QString& parent, bool ok = true) {
        // Both fields are overwritten whole, so a case has to give the layer's present id and
        // parent for the value it means to leave alone.
        script->push([id, parent, ok](QWidget* modal) {
            auto* dialog = qobject_cast<DialogLayerID*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->idField()->setText(id);
            dialog->parentField()->setText(parent);
            ok ? dialog->accept() : dialog->reject();
        });
    }
    // The list's menu for the layer, with the debug layer view on, and its "Edit Layer ID..."
    // entry chosen.
    void EditIds(int layer) {
        neet::SetDebugLayerView(true);
        std::unique_ptr<QMenu> menu(window->layerContextMenu()->build(layer));
        // Switched off before the assertions, which leave the function on failure and would
        // otherwise keep the debug view on for later tests. The entry already built goes on
        // working.
        neet::SetDebugLayerView(false);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Edit Layer ID...")) entry = action;
        // A missing entry stops here, before the null pointer is used. The enabled check matters
        // too, since triggering a disabled action does nothing and the queued answer would stay
        // unused.
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        // The id dialog opens inside this call, so AnswerIds has to come first. The menu is still
        // owned by this function and is deleted when it ends.
        entry->trigger();
        Settle();
    }

    // Puts a new layer the size of the document on top, with an id one above the highest in use so
    // that it cannot clash. A parentId of -1 leaves it outside any folder.
    neet::CMangaLayer* Append(neet::CMangaEngine& doc, int32_t kind, int32_t parentId) {
        int32_t index = -1;
        neet::CMangaLayer* l = doc.layers.Append(&index);
        EXPECT_TRUE(l->Init(kind, doc.GetWidth(), doc.GetHeight(), &doc));
        l->SetId(doc.GetMaxLayerId() + 1);
        l->SetParentId(parentId);
        // Parent indices are worked out from ids and parent ids, so the rebuild follows both
        // setters. Whoever changes a parent afterwards has to rebuild again, as the id test does
        // for G.
        doc.RebuildParentIndices();
        return l;
    }
};

// A case that makes a step is checked by two routes. The menu's result is kept as a digest and
// undone, then the same turn is made directly on the controller and must end in the same state.
TEST_F(LayerValuesTest, RotateByTypedDegreesIsOneStepTurningTheOtherWay) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(8, 10), QPointF(40, 14), 10);
    ASSERT_TRUE(Drain(canvas));
    QAction* entry = window->form()->action_LayerRotateDeg;

    struct TCase {
        double degrees;
        bool ok;
        bool steps;
    };
    // Zero confirmed with OK leaves no step, while 360 is recorded although it is a full turn. 45
    // is a real angle, but the dialog is cancelled, so it must leave no trace.
    const TCase cases[] = {{90, true, true},
                           {-30, true, true},
                           {0, true, false},
                           {45, false, false},
                           {360, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " ok " << c.ok);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        AnswerAngle(c.degrees, c.ok);
        // The entry is triggered without its menu being opened, so its enabled state is brought up
        // to date by hand first.
        window->updateLayerMenu();
        ASSERT_TRUE(entry->isEnabled());
        Trigger(entry);
        ASSERT_TRUE(Drain(canvas));
        // Zero remaining means the answer was used, so the dialog did open. Without this check, a
        // command that did nothing at all would pass the cases that expect no step.
        EXPECT_EQ(script->remaining(), 0);
        if (!c.steps) {
            EXPECT_EQ(HistorySteps(canvas).size(), steps);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
            continue;
        }
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), "Rotate Layer");
        const neet::TDocumentDigest after = DocDigest(canvas);
        // The menu's turn has to be gone before the controller makes its own, or the second turn
        // would be added to the first.
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        // The typed angle turns clockwise: the controller's own sense, negated.
        canvas->controller()->Frame().RotateLayer(-c.degrees, true, nullptr);
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
            << neet::DescribeDigestDifference(after, DocDigest(canvas));
        // Takes back the controller's turn, so the next case starts again from the stroke as it
        // was drawn.
        Trigger(window->form()->action_EditUndo);
    }

    // Angles no dialog gives change nothing.
    const neet::TDocumentDigest before = DocDigest(canvas);
    // These go straight to the window and pass no dialog, so the command itself has to turn them
    // away. NaN needs its own check there, since it compares unequal to everything, zero included.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0})
        window->rotateLayerByDegrees(bad);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    // No message box was shown in the whole test, neither for the cancelled dialog nor for the
    // unusable angles.
    EXPECT_EQ(script->texts, QStringList());
}

TEST_F(LayerValuesTest, RotateByTheDialUsesTheExactAngleOfTheDrag) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(8, 10), QPointF(40, 14), 10);
    ASSERT_TRUE(Drain(canvas));
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // A quarter of an arc about the dial's centre (64 x 48 fits 260 x 195; the dial is 280 x
    // 215), from the right round to below: about 33 degrees, not a whole number.
    double seen = 0.0;
    // seen is still 0 after this line. It gets its value while the command below is running, so it
    // can be read only after the trigger.
    AnswerDial({QPoint(200, 107), QPoint(196, 120), QPoint(190, 133), QPoint(181, 145)}, &seen);
    window->updateLayerMenu();
    Trigger(window->form()->action_LayerRotateDeg);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_GT(seen, 20.0);
    // The angle must not be whole, or the comparison at the end could not tell the exact angle
    // from the rounded one in the edit. With 20.4, for example, a command that used the edit's
    // text would turn by 20 and be caught.
    ASSERT_NE(seen, std::round(seen));
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Rotate Layer");
    const neet::TDocumentDigest after = DocDigest(canvas);
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    canvas->controller()->Frame().RotateLayer(-seen, true, nullptr);
    EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
        << neet::DescribeDigestDifference(after, DocDigest(canvas));
}

// A case gets a document of its own with two short strokes of equal height on two layers. Their
// bounds are measured before the command, so the expected edges do not depend on how wide the
// brush really paints.
TEST_F(LayerValuesTest, AlignLayersByTheDialogsValues) {
    struct TCase {
        TAlignValues values;
        // Where the strokes' left edges go: 0 the canvas edge, -1 the lower stroke's, -2 the
        // right edges meet the upper stroke's, -3 nowhere.
        int lowerX;
        int upperX;
        bool steps;
    };
    // The same left alignment appears with two references: against the canvas both strokes go to x
    // = 0, against the union they meet at the lower stroke's edge. Mode 99 stands for a value
    // outside the known ones and has to change nothing.
    const TCase cases[] = {
        {{neet::kAlignLeft, 0, neet::kAlignToSelectionOrCanvas}, 0, 0, true},
        {{neet::kAlignLeft, 0, 0}, -1, -1, true},   // to the union's left edge
        {{neet::kAlignRight, 0, 0}, -2, -2, true},  // to the union's right edge
        {{neet::kAlignTop, 0, 0}, -3, -3, false},   // both already at the same height
        {{99, 0, neet::kAlignToSelectionOrCanvas}, -3, -3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.values.mode << " ref " << c.values.reference);
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        ASSERT_NE(canvas, nullptr);
        neet::CMangaEngine& doc = *canvas->engine();
        Stroke(canvas, QPointF(10, 20), QPointF(14, 20), 4);
        // The new layer becomes the current one, so the next stroke lands on it and not beside the
        // first stroke on layer 0.
        canvas->controller()->Frame().AddLayer(neet::kAddColour, false);
        Stroke(canvas, QPointF(46, 20), QPointF(50, 20), 4);
        ASSERT_TRUE(Drain(canvas));
        // Both layers are selected explicitly, because the alignment works on the selection and
        // adding a layer leaves the new one current.
        doc.layers.SetSelected(0, true);
        doc.layers.SetSelected(1, true);
        const neet::TRect lower = doc.GetLayer(0)->GetPixelBoundsInDocument();
        const neet::TRect upper = doc.GetLayer(1)->GetPixelBoundsInDocument();
        // The strokes must lie apart, lower on the left and upper on the right. Then the union's
        // left edge is the lower stroke's and its right edge the upper one's, which the checks
        // below rely on.
        ASSERT_LT(lower.x + lower.w, upper.x);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();

        window->alignLayers(c.values);
        ASSERT_TRUE(Drain(canvas));
        ASSERT_EQ(HistorySteps(canvas).size(), steps + (c.steps ? 1 : 0));
        const int lowerX = doc.GetLayer(0)->GetPixelBoundsInDocument().x;
        const int upperX = doc.GetLayer(1)->GetPixelBoundsInDocument().x;
        if (c.lowerX == 0) {
            EXPECT_EQ(lowerX, 0);
            EXPECT_EQ(upperX, 0);
        } else if (c.lowerX == -1) {
            EXPECT_EQ(lowerX, lower.x);
            EXPECT_EQ(upperX, lower.x);
        } else if (c.lowerX == -2) {
            // Only the left edge was read again, so the right edge is that plus the width measured
            // before: a move keeps the width. The upper stroke already ends at the union's right
            // edge and stays in place.
            EXPECT_EQ(lowerX + lower.w, upper.x + upper.w);
            EXPECT_EQ(upperX, upper.x);
        } else {
            EXPECT_EQ(lowerX, lower.x);
            EXPECT_EQ(upperX, upper.x);
        }
        if (c.steps) {
            EXPECT_EQ(NewestStepLabel(canvas), "Layer Move Each");
            Trigger(window->form()->action_EditUndo);
        }
        // Reached by both kinds of case: after the undo where a step was made, and directly where
        // nothing should have happened.
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        CloseAll();
    }
}

TEST_F(LayerValuesTest, PanelMaterialRectanglesFromTheGuideAndArea) {
    neet::CMangaEngine doc;
    ASSERT_TRUE(doc.Initialize(3000, 2000, neet::kLayer32bpp));
    doc.SetDpi(254);  // 100 pixels to the centimetre
    neet::CMangaComicGuide& guide = doc.comicGuide;
    // Unit 1 takes the sizes as centimetres. At 100 pixels each, the inner frame is 1000 x 1500,
    // the outer one 1200 x 1700 and the spine 100 wide.
    guide.innerWidthUnit = guide.innerHeightUnit = 1;
    guide.outerWidthUnit = guide.outerHeightUnit = 1;
    guide.innerWidth = 10.0;
    guide.innerHeight = 15.0;
    guide.outerWidth = 12.0;
    guide.outerHeight = 17.0;
    guide.spineWidth = 1.0;

    struct TCase {
        const char* what;
        bool visible;
        bool spread;
        int area;
        std::vector<neet::TRect> rects;
    };
    // The margin is 3000 / 30 = 100, and the same 100 is used above and below, though a thirtieth
    // of the height would be about 66. That leaves 3000 - 200 by 2000 - 200.
    const neet::TRect inset(100, 100, 2800, 1800);  // a thirtieth of the width on every side
    // A single page is centred: the safe frame starts at (3000 - 1000) / 2 = 1000 and (2000 -
    // 1500) / 2 = 250. In a spread the left finish page starts at 1500 - 50 - 1200 = 250 and the
    // right one at 250 + 1200 + 100 = 1550.
    const TCase cases[] = {
        {"no area", true, false, kKomaUnspecified, {inset}},
        {"hidden guide", false, false, kKomaSafeLine, {inset}},
        {"safe", true, false, kKomaSafeLine, {neet::TRect(1000, 250, 1000, 1500)}},
        {"finish", true, false, kKomaFinishLine, {neet::TRect(900, 150, 1200, 1700)}},
        // x = 1500 - 600 - 50 - 500; the right page a spine and a page width further.
        {"safe spread",
         true,
         true,
         kKomaSafeLine,
         {neet::TRect(350, 250, 1000, 1500), neet::TRect(1650, 250, 1000, 1500)}},
        {"finish spread",
         true,
         true,
         kKomaFinishLine,
         {neet::TRect(250, 150, 1200, 1700), neet::TRect(1550, 150, 1200, 1700)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        guide.visible = c.visible;
        guide.spread = c.spread;
        TKomaValues values;
        values.area = c.area;
        EXPECT_EQ(KomaPanelRects(doc, values), c.rects);
    }
    // A guide without an inner size gives no areas.
    guide.visible = true;
    guide.spread = false;
    // The outer size is still set, yet a zero inner width alone makes the guide unusable, and a
    // request for the safe area falls back to the inset.
    guide.innerWidth = 0.0;
    TKomaValues safe;
    safe.area = kKomaSafeLine;
    EXPECT_FALSE(KomaGuideUsable(doc));
    EXPECT_EQ(KomaPanelRects(doc, safe), std::vector<neet::TRect>{inset});
}

// The page is 90 x 60, so the margin is 90 / 30 = 3: the frame starts at x = 3 and ends at y = 60
// - 3 = 57.
TEST_F(LayerValuesTest, PanelMaterialsAddOneStepEachAndKeepTheWidth) {
    WidgetCanvas* canvas = NewDocument(90, 60, 72);
    ASSERT_NE(canvas, nullptr);
    TKomaValues values;
    values.lineWidth = 7;
    EXPECT_TRUE(window->addPanelMaterials(values));
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "Add Material (Koma)");
    const neet::CMangaLayerOverlay& overlay = canvas->engine()->GetLayer(0)->GetOverlay();
    ASSERT_EQ(overlay.GetCount(), 1);
    // A thirtieth of the width inside the page on every side.
    EXPECT_EQ(overlay.GetItem(0)->geometry.x0, 3);
    EXPECT_EQ(overlay.GetItem(0)->geometry.y1, 57);
    EXPECT_EQ(overlay.GetItem(0)->geometry.frameWidth, 7);
    EXPECT_EQ(window->lastKomaLineWidth(), 7);
    // With no document open, the command has to report false and not reach for a canvas. The
    // overlay reference above belongs to the closed document and must not be used from here on.
    CloseAll();
    EXPECT_FALSE(window->addPanelMaterials(values));
}

TEST_F(LayerValuesTest, EditLayerIdIsOneStepAndRefusesDuplicatesAndCycles) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine& doc = *canvas->engine();
    // Bottom to top: L0 (id 0), the folder G inside the folder F, F, and T.
    neet::CMangaLayer* g = Append(doc, neet::kLayerFolder, -1);
    neet::CMangaLayer* f = Append(doc, neet::kLayerFolder, -1);
    // G was added first, because a folder's contents lie below it in the order from bottom to top.
    // F's id did not exist then, so the parent is filled in now and the indices are rebuilt.
    g->SetParentId(f->GetId());
    doc.RebuildParentIndices();
    ASSERT_TRUE(doc.IsTreeConsistent());
    neet::CMangaLayer* t = Append(doc, neet::kLayer32bpp, -1);
    doc.SetActiveLayer(0);
    // The edits change ids and parents but not the order of the layers, so these positions stay
    // right for the whole table, even once T has a new id.
    const int fIndex = doc.GetLayerIndexById(f->GetId());
    const int tIndex = doc.GetLayerIndexById(t->GetId());

    struct TCase {
        const char* what;
        int layer;
        QString id;
        QString parent;
        bool ok;       // OK pressed
        bool changes;  // one step, else nothing at all
        bool refused;  // the refusal's message shown
    };
    // The text of T's first id, taken before the loop. After the first case T holds 40, so this
    // number is free again and the case that uses it is refused for its parent's position alone.
    const QString tId = QString::number(t->GetId());
    // The cases build on one another. A change is redone at the end of its round and stays, so
    // from the third case on T has the id 40 and L0 lies inside F.
    const TCase cases[] = {
        {"a free id at the top", tIndex, "40", "-1", true, true, false},
        {"the bottom layer into the folder above it", 0, "0", QString::number(f->GetId()), true,
         true, false},
        {"the top layer into a folder below it", tIndex, tId, QString::number(f->GetId()), true,
         false, true},
        {"an id another layer holds", tIndex, QString::number(g->GetId()), "-1", true, false, true},
        {"a folder inside its own child", fIndex, QString::number(f->GetId()),
         QString::number(g->GetId()), true, false, true},
        {"the layer its own parent", fIndex, QString::number(f->GetId()),
         QString::number(f->GetId()), true, false, true},
        {"a parent that is no folder", fIndex, QString::number(f->GetId()), "0", true, false, true},
        {"cancelled", tIndex, "41", "-1", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        const int messages = script->texts.size();
        AnswerIds(c.id, c.parent, c.ok);
        // A refusal opens a message box after the dialog, so a second answer is queued behind the
        // first. In the other cases it would be left over and fail the check on what remains.
        if (c.refused) script->button(QMessageBox::Ok);
        EditIds(c.layer);
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(script->texts.size(), messages + (c.refused ? 1 : 0));
        if (c.refused) EXPECT_EQ(script->texts.back(), DialogLayerID::refusedText());
        if (!c.changes) {
            EXPECT_EQ(HistorySteps(canvas).size(), steps);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
            continue;
        }
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        const neet::CMangaLayer* edited = doc.GetLayer(c.layer);
        EXPECT_EQ(edited->GetId(), c.id.toInt());
        EXPECT_EQ(edited->GetParentId(), c.parent.toInt());
        const neet::TDocumentDigest after = DocDigest(canvas);
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        // The redo has to restore the edited id and parent, and it leaves them in place for the
        // cases that follow.
        Trigger(window->form()->action_EditRedo);
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)));
    }
}

TEST_F(LayerValuesTest, RasterizeMakesOneNewWindowOfTheChosenDepth) {
    WidgetCanvas* source = NewDocument(40, 30, 72);
    ASSERT_NE(source, nullptr);
    Stroke(source, QPointF(5, 5), QPointF(30, 20), 8);
    // An empty second layer, so the source has two. The single layer expected in the result then
    // shows that the layers were merged and not copied.
    source->controller()->Frame().AddLayer(neet::kAddColour, false);
    ASSERT_TRUE(Drain(source));

    struct TCase {
        int output;
        int kind;
    };
    // The output value is used as the row of the dialog's combo box, so the order of its entries
    // has to match these constants.
    const TCase cases[] = {{kRasterColor, neet::kLayer32bpp},
                           {kRasterGray, neet::kLayer8bpp},
                           {kRasterMono, neet::kLayer1bpp}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.output);
        QMdiArea* area = window->documentArea();
        // The window made in the previous round is the current one by now. Subwindows are listed
        // in order of creation, so the first is the source, and without this the result would be
        // rasterized again.
        area->setActiveSubWindow(area->subWindowList().front());
        ASSERT_EQ(window->currentCanvas(), source);
        const neet::TDocumentDigest before = DocDigest(source);
        const size_t steps = HistorySteps(source).size();
        const size_t windows = window->canvasList().size();
        // Holding the case by reference works because the dialog runs inside the trigger below,
        // within the same round of the loop.
        script->push([&c](QWidget* modal) {
            auto* dialog = qobject_cast<DialogRaster*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->options()->outputBox()->setCurrentIndex(c.output);
            dialog->accept();
        });
        Trigger(window->form()->action_FileRasterize);
        Settle();
        EXPECT_EQ(script->remaining(), 0);
        ASSERT_EQ(window->canvasList().size(), windows + 1);
        WidgetCanvas* made = window->currentCanvas();
        ASSERT_NE(made, source);
        const neet::CMangaEngine& e = *made->engine();
        EXPECT_EQ(e.GetWidth(), 40);
        EXPECT_EQ(e.GetHeight(), 30);
        ASSERT_EQ(e.layers.GetCount(), 1);
        EXPECT_EQ(e.GetLayer(0)->GetKind(), c.kind);
        // A layer of the right kind and size could still be blank, so the stroke has to have
        // reached it.
        EXPECT_TRUE(e.GetLayer(0)->HasContent());
        EXPECT_FALSE(e.comicGuide.visible);
        EXPECT_TRUE(HistorySteps(made).empty());
        // The source is read only.
        EXPECT_EQ(HistorySteps(source).size(), steps);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(source)));
    }
    EXPECT_EQ(script->texts, QStringList());
}

// A render that cannot be had (here a finish line no picture can hold) is reported and adds no
// window; the source and the remembered choices stay as they were.
TEST_F(LayerValuesTest, AFailedRasterizeOpensNoWindow) {
    WidgetCanvas* source = NewDocument(40, 30, 72);
    ASSERT_NE(source, nullptr);
    neet::CMangaComicGuide& guide = source->engine()->comicGuide;
    // The guide is shown before the dialog opens, and the callback checks that the area box can be
    // used before it chooses the finish line.
    guide.visible = true;
    guide.spread = false;
    guide.outerWidthUnit = 0;
    guide.outerWidth = 1e9;
    // Taken after the guide has been changed by hand, so the comparison covers the command alone.
    const neet::TDocumentDigest before = DocDigest(source);
    const size_t windows = window->canvasList().size();
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogRaster*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->options()->areaBox()->isEnabled());
        dialog->options()->areaBox()->setCurrentIndex(kAreaFinish);
        dialog->accept();
    });
    // The second answer closes the error message, which comes after the dialog has been accepted.
    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_FileRasterize);
    Settle();
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Memory Error")) << script->texts[0].toStdString();
    EXPECT_EQ(window->canvasList().size(), windows);
    EXPECT_EQ(window->currentCanvas(), source);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(source)));

    // Cancelled: nothing at all.
    script->push([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    Trigger(window->form()->action_FileRasterize);
    Settle();
    EXPECT_EQ(window->canvasList().size(), windows);
    // Still the one message from the failure above: cancelling reports nothing.
    EXPECT_EQ(script->texts.size(), 1);
}

}  // namespace
}  // namespace documents_test
