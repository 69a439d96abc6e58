// The Snap menu's named rulers through the real window: the name dialog opening on "Untitled"
// with the field focused, the ten newest kept, the entry texts, deletions undone by Cancel and
// kept by OK, both dialogs reopening where they closed, and the document marked modified with no
// history step, so that closing it asks.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/dialog_snap.h"

namespace documents_test {
namespace {

class SavedSnapsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogMemory().Reset();
    }
    void TearDown() override {
        neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapOff;
        DocumentWindowTest::TearDown();
    }
    static neet::CMangaSnapState& Live() { return *neet::CMangaManager::Instance().GetSnapState(); }
    // Snap > save with the name typed over the suggestion, then Return; a null name presses
    // Escape instead.
    void SaveSnap(const QString& name) {
        script->push([this, name](QWidget* modal) {
            auto* dialog = qobject_cast<DialogSnap*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the name dialog was expected";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            seen << dialog->nameField()->text();
            focused = dialog->focusWidget() == dialog->nameField();
            lastPosition = dialog->pos();
            QLineEdit* field = dialog->nameField();
            if (name.isNull()) {
                QTest::keyClick(field, Qt::Key_Escape);
                return;
            }
            // The suggestion is selected: typing replaces it, Backspace empties the field.
            if (name.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, name);
            QTest::keyClick(field, Qt::Key_Return);
        });
        Trigger(window->form()->action_SnapSave);
    }
    // Snap > edit: the items recorded, Delete clicked on the given rows in turn (each the row
    // shown after the deletions before it), then OK or Cancel.
    void EditSnaps(const std::vector<int>& rows, bool ok, QPoint moveTo = QPoint(-1, -1)) {
        script->push([this, rows, ok, moveTo](QWidget* modal) {
            auto* dialog = qobject_cast<DialogSnapEdit*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the delete dialog was expected";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            items.clear();
            for (int i = 0; i < dialog->snapList()->count(); ++i)
                items << dialog->snapList()->itemText(i);
            lastPosition = dialog->pos();
            if (moveTo.x() >= 0) dialog->move(moveTo);
            for (int row : rows) {
                dialog->snapList()->setCurrentIndex(row);
                QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
            }
            // Clicked: after Delete took the focus, Return would press Delete again.
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        Trigger(window->form()->action_SnapEdit);
    }
    std::vector<std::wstring> Names(WidgetCanvas* canvas) const {
        std::vector<std::wstring> names;
        for (const neet::CMangaSnap& s : canvas->engine()->snaps) names.push_back(s.name);
        return names;
    }

    QStringList seen;
    QStringList items;
    bool focused = false;
    QPoint lastPosition;
};

// The field opens with "Untitled" and has the focus, so typed keys go into it; the circle ruler
// is stored under the typed name, first in the list, with no history step and the document
// marked modified.
TEST_F(SavedSnapsTest, NameDialogOpensOnUntitledAndSavesTheLiveRuler) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_TRUE(canvas);
    ASSERT_FALSE(canvas->isModified());
    Live().kind = neet::kSnapCircle;
    Live().centreX = 21;
    const size_t steps = HistorySteps(canvas).size();
    script->push([this](QWidget* modal) {
        auto* dialog = qobject_cast<DialogSnap*>(modal);
        ASSERT_TRUE(dialog);
        seen << dialog->nameField()->text();
        focused = dialog->focusWidget() == dialog->nameField();
        QTest::keyClicks(dialog->nameField(), "R");
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    });
    Trigger(window->form()->action_SnapSave);
    EXPECT_EQ(seen, QStringList("Untitled"));
    EXPECT_TRUE(focused);
    ASSERT_EQ(canvas->engine()->snaps.size(), 1u);
    // The suggestion is selected: the typed name takes its place.
    EXPECT_EQ(canvas->engine()->snaps[0].name, L"R");
    EXPECT_EQ(canvas->engine()->snaps[0].type, 2);
    EXPECT_EQ(canvas->engine()->snaps[0].x, 21);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(canvas->isModified());
    // Cancel stores nothing.
    SaveSnap(QString());
    EXPECT_EQ(canvas->engine()->snaps.size(), 1u);
    EXPECT_EQ(script->unanswered, 0);
}

// Eleven saves keep the ten newest, newest first; an empty name reads as the kind's label alone.
TEST_F(SavedSnapsTest, EleventhSaveDropsTheOldestAndEmptyNamesShowTheLabel) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_TRUE(canvas);
    Live().kind = neet::kSnapParallel;
    for (int i = 0; i < 10; ++i) SaveSnap(QString::number(i));
    ASSERT_EQ(canvas->engine()->snaps.size(), 10u);
    EXPECT_EQ(canvas->engine()->snaps.back().name, L"0");
    SaveSnap("");
    const std::vector<std::wstring> names = Names(canvas);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), L"");
    EXPECT_EQ(names[1], L"9");
    EXPECT_EQ(names.back(), L"1");
    EditSnaps({}, false);
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0], QStringLiteral("Parallel: "));
    EXPECT_EQ(items[1], QStringLiteral("Parallel: 9"));
    EXPECT_EQ(script->unanswered, 0);
}

// Two deletions then Cancel bring both back; then two deletions and OK keep them deleted and mark
// the document modified, with no history step.
TEST_F(SavedSnapsTest, DeletionsUndoneByCancelAndKeptByOk) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_TRUE(canvas);
    Live().kind = neet::kSnapParallel;
    for (const char* name : {"a", "b", "c", "d"}) SaveSnap(name);
    canvas->setModified(false);
    const size_t steps = HistorySteps(canvas).size();
    EditSnaps({0, 1}, false);
    EXPECT_EQ(items, QStringList({"Parallel: d", "Parallel: c", "Parallel: b", "Parallel: a"}));
    EXPECT_EQ(Names(canvas), (std::vector<std::wstring>{L"d", L"c", L"b", L"a"}));
    EXPECT_FALSE(canvas->isModified());
    EditSnaps({0, 1}, true);
    EXPECT_EQ(Names(canvas), (std::vector<std::wstring>{L"c", L"a"}));
    EXPECT_TRUE(canvas->isModified());
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    // The Snap menu lists what is left.
    window->updateSnapMenu();
    EXPECT_EQ(window->form()->action_Snap0->text(), QStringLiteral("c"));
    EXPECT_TRUE(window->form()->action_Snap1->isVisible());
    EXPECT_FALSE(window->form()->action_Snap2->isVisible());
    EXPECT_EQ(script->unanswered, 0);
}

// Each dialog opens where it was last closed, independently of the other.
TEST_F(SavedSnapsTest, BothDialogsReopenWhereTheyClosed) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_TRUE(canvas);
    Live().kind = neet::kSnapParallel;
    script->push([](QWidget* modal) {
        modal->move(131, 97);
        QTest::keyClick(modal, Qt::Key_Return);
    });
    Trigger(window->form()->action_SnapSave);
    SaveSnap("second");
    EXPECT_EQ(lastPosition, QPoint(131, 97));
    EditSnaps({}, false, QPoint(173, 59));
    EditSnaps({}, true);
    EXPECT_EQ(lastPosition, QPoint(173, 59));
    SaveSnap("third");
    EXPECT_EQ(lastPosition, QPoint(131, 97));
    EXPECT_EQ(script->unanswered, 0);
}

// A saved ruler alone makes closing the document ask.
TEST_F(SavedSnapsTest, SavingMarksTheDocumentSoClosingAsks) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_TRUE(canvas);
    Live().kind = neet::kSnapParallel;
    SaveSnap("kept");
    script->button(QMessageBox::Cancel);
    Trigger(window->form()->action_FileClose);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_TRUE(script->texts[0].startsWith("Save data before closing?"));
    EXPECT_EQ(window->canvasList().size(), 1u);
}

// Without a document window neither command opens anything.
TEST_F(SavedSnapsTest, NothingWithoutADocument) {
    window->onSnapSave();
    window->onSnapEdit();
    Settle();
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty());
}

}  // namespace
}  // namespace documents_test
