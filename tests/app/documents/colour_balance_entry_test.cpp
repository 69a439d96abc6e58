// The Filter menu's Color Balance entry: shown and enabled with a picture, clicked as a user does
// it opens the colour balance dialog, in English with the form's wording and in Japanese with the
// menu table's; it carries no key, as its command is not one of the shortcut table's.
#include <QAction>
#include <QMenu>

#include "app/form/main_window_form.h"
#include "tests/app/documents/documents_support.h"
#include "text/language/ui_language.h"
#include "text/messages/menu_text.h"
#include "text/messages/transform_text.h"
#include "ui/dialogs/filter/dialog_filter_colour.h"
#include "ui/hub/ui_hub.h"

namespace documents_test {
namespace {

class ColourBalanceEntryTest : public DocumentWindowTest {
protected:
    void TearDown() override {
        UILanguage::instance()->setLanguageId(savedId);
        UILanguage::instance()->setTranslate(savedTranslate);
        DocumentWindowTest::TearDown();
    }
    // Clicks the entry; the dialog's title, or "" when none opened.
    QString OpenAndCancel() {
        QString title;
        script->push([&title](QWidget* modal) {
            auto* dialog = qobject_cast<DialogFilterColorBalance*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another window opened";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            title = dialog->windowTitle();
            dialog->reject();
        });
        const MainWindowForm& f = *window->form();
        EXPECT_TRUE(ClickMenuEntry(f.menu_Filter, f.action_FilterColorBalance));
        EXPECT_EQ(script->remaining(), 0);
        return title;
    }

    int savedId = UILanguage::instance()->languageId();
    bool savedTranslate = UILanguage::instance()->translate();
};

TEST_F(ColourBalanceEntryTest, TheEntryOpensTheDialogInEnglishAndJapanese) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    QAction* entry = window->form()->action_FilterColorBalance;
    EXPECT_EQ(entry->text(), "&Color Balance...");
    EXPECT_EQ(OpenAndCancel(), "Color Balance");
    // No key: the shortcut table holds no such command, so nothing binds one.
    EXPECT_TRUE(entry->shortcut().isEmpty());
    EXPECT_LT(UIHub::instance()->commandTable.indexOf("FilterColorBalance"), 0);
    EXPECT_EQ(UIHub::instance()->commandTable.commands().size(), 152);

    UILanguage::instance()->setLanguageId(kLangJapanese);
    UILanguage::instance()->setTranslate(true);
    window->InitMenuTexts();
    EXPECT_EQ(entry->text(), uiTextMenuLayer(45));
    EXPECT_EQ(entry->text(), QString::fromUtf8("カラーバランス(&C)..."));
    EXPECT_EQ(OpenAndCancel(), QString::fromUtf8("カラーバランス"));
    EXPECT_EQ(OpenAndCancel(), uiTextColorBalance(200));
    // Cancelled each time: nothing recorded.
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_EQ(script->unanswered, 0);
}

// Without a picture the entry is there but off, and clicking it opens nothing.
TEST_F(ColourBalanceEntryTest, WithoutAPictureTheEntryIsOff) {
    const MainWindowForm& f = *window->form();
    EXPECT_FALSE(ClickMenuEntry(f.menu_Filter, f.action_FilterColorBalance));
    EXPECT_TRUE(f.action_FilterColorBalance->isVisible());
    EXPECT_FALSE(f.action_FilterColorBalance->isEnabled());
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace
}  // namespace documents_test
