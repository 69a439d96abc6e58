// The gradient editor and the brush-size editor, opened through the window's menus in each
// interface language, show the general table's texts at their own numbers: the editor's title,
// panel, buttons and tool tips, the size editor's title and button, the size panel's entry.
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/form/main_window_form.h"
#include "tests/app/documents/documents_support.h"
#include "text/language/ui_language.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_brush_size.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/dialogs/gradient/widget_grad_prop.h"
#include "ui/panels/brush/widget_brush_size.h"

namespace documents_test {
namespace {

class TextWrappersWindowTest : public DocumentWindowTest {
protected:
    void TearDown() override {
        delete DialogGradEdit::instance();
        UILanguage::instance()->setLanguageId(savedId);
        UILanguage::instance()->setTranslate(savedTranslate);
        DocumentWindowTest::TearDown();
    }
    static void Use(int language) {
        UILanguage::instance()->setLanguageId(language);
        UILanguage::instance()->setTranslate(true);
    }
    static QStringList ButtonTexts(QWidget* w) {
        QStringList out;
        for (QPushButton* b : w->findChildren<QPushButton*>()) out << b->text();
        return out;
    }

    int savedId = UILanguage::instance()->languageId();
    bool savedTranslate = UILanguage::instance()->translate();
};

// Own wording for the nine languages that have it; Hindi, Bengali and Polish read English.
bool HasOwnTexts(int language) {
    return language >= kLangJapanese && language <= kLangRussian;
}

TEST_F(TextWrappersWindowTest, TheGradientEditorReadsItsNumbersInEveryLanguage) {
    const MainWindowForm& f = *window->form();
    Use(kLangEnglish);
    const QString englishTitle = DialogGradEdit::text(0);
    ASSERT_EQ(englishTitle, "Gradient Edit");
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        // The editor builds its texts once: each language gets a new one.
        delete DialogGradEdit::instance();
        Use(language);
        ASSERT_TRUE(ClickMenuEntry(f.menu_Color, f.action_ColorGradEdit));
        DialogGradEdit* editor = DialogGradEdit::instance();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->windowTitle(), uiTextGeneral(3000));
        EXPECT_EQ(editor->windowTitle(), DialogGradEdit::text(0));
        EXPECT_EQ(editor->windowTitle() != englishTitle, HasOwnTexts(language));
        if (language == kLangJapanese)
            EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("グラデーション編集"));
        EXPECT_EQ(editor->addAction()->toolTip(), uiTextGeneral(3055));
        EXPECT_EQ(editor->importAction()->toolTip(), uiTextGeneral(3059));
        const QStringList buttons = ButtonTexts(editor->properties());
        for (int id : {3015, 3016, 3034, 3036, 3050, 3051, 3053})
            EXPECT_TRUE(buttons.contains(uiTextGeneral(id))) << id;
        auto* anchors = editor->properties()->findChild<QGroupBox*>();
        ASSERT_NE(anchors, nullptr);
        EXPECT_EQ(anchors->title(), uiTextGeneral(3020));
        editor->hide();
    }
}

TEST_F(TextWrappersWindowTest, TheBrushSizeEditorReadsItsNumbersInEveryLanguage) {
    const MainWindowForm& f = *window->form();
    // The panel's entry was made with the window, in English.
    Use(kLangEnglish);
    EXPECT_EQ(window->brushSizePanel()->editAction()->text(), WidgetBrushSize::text(0) + "...");
    EXPECT_EQ(window->brushSizePanel()->editAction()->text(), "Edit Brush Size...");
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        Use(language);
        QString title;
        QString button;
        script->push([&](QWidget* modal) {
            auto* dialog = qobject_cast<DialogBrushSize*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another window opened";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            title = dialog->windowTitle();
            button = dialog->initButton()->text();
            dialog->reject();
        });
        // Each refresh may relabel the Brush menu: open it as a user does.
        ASSERT_TRUE(ClickMenuEntry(f.menu_Brush, f.action_BrushSizeEdit));
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(title, uiTextGeneral(900));
        EXPECT_EQ(title, WidgetBrushSize::text(0));
        EXPECT_EQ(button, uiTextGeneral(901));
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(title != "Edit Brush Size", HasOwnTexts(language));
        if (language == kLangJapanese) EXPECT_EQ(title, QString::fromUtf8("ブラシサイズの編集"));
    }
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace
}  // namespace documents_test
