// The clipboard question: when it is asked and what each answer reads, its texts, the choice it
// offers first (the last one shown, kept through Cancel), and the position it keeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "ui/dialogs/dialog_clip_select.h"

namespace dialog_clip_select_test {

// Runs the decision as a table, with the question replaced by a lambda that counts its calls and
// returns the row's answer.
TEST(PickClipboard, AsksOnlyWhenBothHoldSomethingRicherThanOnePlainLayer) {
    struct TCase {
        // own and system tell what each clipboard holds; plain tells that the own content is no
        // more than one plain layer. With all three true, the system clipboard is taken without
        // asking.
        bool own, plain, system;
        int answer;  // what the question returns, if asked
        bool asks;
        EClipSource source;
    };
    // In the rows that don't ask, the answer given is one that would lead to another source. An
    // answer consulted by mistake would therefore show up in the result as well as in the count.
    const TCase cases[] = {
        {false, true, false, kClipChoiceOwn, false, EClipSource::kNone},
        {true, true, false, kClipChoiceSystem, false, EClipSource::kOwn},
        {true, false, false, kClipChoiceSystem, false, EClipSource::kOwn},
        {false, true, true, kClipChoiceOwn, false, EClipSource::kSystem},
        {true, true, true, kClipChoiceOwn, false, EClipSource::kSystem},
        {true, false, true, kClipChoiceOwn, true, EClipSource::kOwn},
        {true, false, true, kClipChoiceSystem, true, EClipSource::kSystem},
        {true, false, true, kClipChoiceCancelled, true, EClipSource::kNone},
        // An answer no button gives reads nothing.
        {true, false, true, 2, true, EClipSource::kNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << c.plain << c.system << " " << c.answer);
        int asked = 0;
        const EClipSource source = PickClipboard(c.own, c.plain, c.system, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        EXPECT_EQ(source, c.source);
    }
    // Without a way to ask, the question counts as cancelled.
    EXPECT_EQ(PickClipboard(true, false, true, nullptr), EClipSource::kNone);
}

TEST(DialogClipSelect, TextsAndButtons) {
    // The choice and position outlive a single dialog, so each test here begins by clearing what
    // an earlier one left.
    DialogClipSelect::resetRemembered();
    DialogClipSelect dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Clipboard Selection"));
    EXPECT_EQ(dialog.layersChoice()->text(), QStringLiteral("Clipboard with Multiple Layers"));
    EXPECT_EQ(dialog.systemChoice()->text(), QStringLiteral("OS Standard Clipboard"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    // An ASSERT, not an EXPECT, because the next lines use the pointer and must not run on null.
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel));
    EXPECT_EQ(dialog.sizeHint().height(), 1);
}

TEST(DialogClipSelect, OffersTheChoiceShownAtTheLastCloseEvenAfterCancel) {
    DialogClipSelect::resetRemembered();
    {
        // First use: the layers.
        DialogClipSelect dialog;
        EXPECT_TRUE(dialog.layersChoice()->isChecked());
        EXPECT_EQ(dialog.choice(), kClipChoiceOwn);
        dialog.show();
        dialog.systemChoice()->click();
        EXPECT_EQ(dialog.choice(), kClipChoiceSystem);
        // Cancel rejects the dialog, yet the system choice ticked before it is what the next
        // dialog opens with.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        DialogClipSelect dialog;
        EXPECT_TRUE(dialog.systemChoice()->isChecked());
        dialog.show();
        dialog.layersChoice()->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    DialogClipSelect dialog;
    EXPECT_TRUE(dialog.layersChoice()->isChecked());
    // Built but never shown, it changes nothing.
    dialog.systemChoice()->click();
    // The dialog above still exists with the system choice ticked. This one shows the layers, so
    // it reads the remembered choice and not the state of another open dialog.
    DialogClipSelect next;
    EXPECT_TRUE(next.layersChoice()->isChecked());
}

TEST(DialogClipSelect, AskingReturnsTheChoiceAfterOkAndCancelledAfterCancel) {
    DialogClipSelect::resetRemembered();
    // Prepares the reply before the question is put: AskClipboardChoice blocks until its dialog
    // closes, and the timer fires in that dialog's event loop. The inner lambda copies both flags,
    // as it runs after this call has returned.
    const auto answer = [](bool system, bool ok) {
        QTimer::singleShot(0, [system, ok] {
            // The dialog is made inside AskClipboardChoice and no pointer to it comes out, so it
            // is looked up among the top-level windows, passing over other types and hidden ones.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<DialogClipSelect*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                (system ? dialog->systemChoice() : dialog->layersChoice())->click();
                if (ok)
                    dialog->accept();
                else
                    dialog->reject();
            }
        });
    };
    answer(true, true);
    EXPECT_EQ(AskClipboardChoice(nullptr), kClipChoiceSystem);
    answer(false, true);
    EXPECT_EQ(AskClipboardChoice(nullptr), kClipChoiceOwn);
    // Ticks the system choice and then cancels: the result must be Cancelled, whatever is ticked.
    answer(true, false);
    EXPECT_EQ(AskClipboardChoice(nullptr), kClipChoiceCancelled);
}

TEST(DialogClipSelect, CentresOnItsMainWindowFirstThenKeepsItsPosition) {
    DialogClipSelect::resetRemembered();
    // Declared before the dialogs that take it as parent. They are destroyed first and leave its
    // list of children, so it doesn't try to delete objects on the stack.
    QWidget main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    QPoint kept;
    {
        DialogClipSelect dialog(&main);
        dialog.resize(300, 120);
        dialog.show();
        const QPoint centre = dialog.geometry().center();
        // Centres are whole pixels, here (100 + 1099) / 2 = 599 across, so halving the sizes may
        // put the dialog off by one.
        EXPECT_NEAR(centre.x(), main.geometry().center().x(), 1);
        EXPECT_NEAR(centre.y(), main.geometry().center().y(), 1);
        dialog.move(123, 77);
        // Keeps what pos() reports after the move, so the comparison below doesn't depend on the
        // window landing exactly at 123, 77.
        kept = dialog.pos();
        dialog.hide();
    }
    DialogClipSelect dialog(&main);
    dialog.show();
    // The main window hasn't moved, so centring would give the first place again. The kept
    // position has to win over it.
    EXPECT_EQ(dialog.pos(), kept);
    dialog.hide();
    // Clears the position too, so that dialogs opened by later tests don't start from it.
    DialogClipSelect::resetRemembered();
}

}  // namespace dialog_clip_select_test
