// No dialog clips its texts in any interface language: the preferences (each of its three
// tabs), the pen preferences and the colour management, opened through the window's menus with
// each language's texts. Every label, check box, radio button, button, group title and tab gets
// at least the width its text asks for, and each dialog fits a 1366 x 768 screen.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include "app/form/main_window_form.h"
#include "tests/app/documents/documents_support.h"
#include "text/language/ui_language.h"
#include "ui/dialogs/color/dialog_cms.h"
#include "ui/dialogs/prefs/dialog_env.h"

namespace documents_test {
namespace {

const int kLanguages[] = {kLangEnglish,    kLangJapanese, kLangZhHans, kLangZhHant, kLangKorean,
                          kLangPortuguese, kLangSpanish,  kLangGerman, kLangFrench, kLangRussian};

// What of the dialog's visible controls is narrower than its text, one line each.
QStringList Clipped(QDialog* dialog) {
    QStringList out;
    auto name = [](const QWidget* w, const QString& text) {
        return QString("%1 \"%2\"").arg(w->metaObject()->className(), text);
    };
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            // A wrapping label may be narrow; it must then be tall enough for its lines.
            if (label->wordWrap()) {
                if (label->height() < label->heightForWidth(label->width()))
                    out << name(w, label->text()) + " too low";
            } else if (label->width() < label->sizeHint().width()) {
                out << name(w, label->text());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                out << name(w, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->title().isEmpty() && group->width() < group->minimumSizeHint().width())
                out << name(w, group->title());
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            // The bar's size hint is its tabs' widths together: narrower, they are squeezed or
            // scrolled out of sight.
            if (bar->width() < bar->sizeHint().width()) {
                QStringList tabs;
                for (int i = 0; i < bar->count(); ++i) tabs << bar->tabText(i);
                out << name(w, tabs.join(" | "));
            }
        }
    }
    const QSize size = dialog->size().expandedTo(dialog->sizeHint());
    if (size.width() > 1366 || size.height() > 768)
        out << QString("the dialog, %1 x %2").arg(size.width()).arg(size.height());
    return out;
}

class LanguageLayoutTest : public DocumentWindowTest {
protected:
    void TearDown() override {
        UILanguage::instance()->setLanguageId(savedId);
        UILanguage::instance()->setTranslate(savedTranslate);
        DocumentWindowTest::TearDown();
    }
    void Use(int language) {
        UILanguage::instance()->setLanguageId(language);
        UILanguage::instance()->setTranslate(language != kLangEnglish);
    }
    // Opens the entry of the menu, checks the dialog of type D that it brings up (every page of
    // its tab widget in turn) and closes it.
    template <typename D>
    void Check(QMenu* menu, QAction* entry, int language, int* pages) {
        bool seen = false;
        script->push([&](QWidget* modal) {
            auto* dialog = qobject_cast<D*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "another window opened";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            seen = true;
            auto* tabs = dialog->template findChild<QTabWidget*>();
            const int count = tabs ? tabs->count() : 1;
            for (int page = 0; page < count; ++page) {
                if (tabs) tabs->setCurrentIndex(page);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                for (const QString& c : Clipped(dialog))
                    ADD_FAILURE() << D::staticMetaObject.className() << " page " << page
                                  << " in language " << language << ": " << c.toStdString();
                ++*pages;
            }
            dialog->reject();
        });
        EXPECT_TRUE(ClickMenuEntry(menu, entry));
        EXPECT_TRUE(seen) << D::staticMetaObject.className();
        EXPECT_EQ(script->remaining(), 0);
    }

    int savedId = UILanguage::instance()->languageId();
    bool savedTranslate = UILanguage::instance()->translate();
};

TEST_F(LanguageLayoutTest, PreferencesPenPreferencesAndColourManagementClipNothing) {
    ASSERT_NE(NewDocument(64, 48, 72), nullptr);
    const MainWindowForm& f = *window->form();
    int preferences = 0;
    int pen = 0;
    int colour = 0;
    for (int language : kLanguages) {
        Use(language);
        Check<DialogEnv>(f.menu_File, f.action_FileEnv, language, &preferences);
        Check<DialogEnvBrush>(f.menu_File, f.action_FileEnvBrush, language, &pen);
        Check<DialogCMS>(f.menu_View, f.action_ViewCMSSettings, language, &colour);
    }
    // Three tabs of the preferences and one page each of the others, in every language.
    EXPECT_EQ(preferences, 3 * int(std::size(kLanguages)));
    EXPECT_EQ(pen, int(std::size(kLanguages)));
    EXPECT_EQ(colour, int(std::size(kLanguages)));
}

// Half as long again as English, as German and Russian wording often is, through the same
// translation pass every table text takes: layouts must grow with their texts.
class LengtheningTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QByteArray(context) != "QObject" || !*source) return QString();
        const QString text = QString::fromUtf8(source);
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) return QString();
        // The extra letters go inside the text's own edge blanks.
        const int lead = text.indexOf(trimmed);
        return text.left(lead) + trimmed + QString(trimmed.size() / 2, QChar(0x00C4)) +
               text.mid(lead + trimmed.size());
    }
    bool isEmpty() const override { return false; }
};

TEST_F(LanguageLayoutTest, TextsHalfAsLongAgainStillFit) {
    ASSERT_NE(NewDocument(64, 48, 72), nullptr);
    LengtheningTranslator longer;
    ASSERT_TRUE(QCoreApplication::installTranslator(&longer));
    const MainWindowForm& f = *window->form();
    int pages = 0;
    Use(kLangGerman);
    ASSERT_TRUE(DialogEnv::text(2).endsWith(QString(DialogEnv::text(2).size() / 3, QChar(0xC4))))
        << DialogEnv::text(2).toStdString();
    Check<DialogEnv>(f.menu_File, f.action_FileEnv, kLangGerman, &pages);
    Check<DialogEnvBrush>(f.menu_File, f.action_FileEnvBrush, kLangGerman, &pages);
    Check<DialogCMS>(f.menu_View, f.action_ViewCMSSettings, kLangGerman, &pages);
    QCoreApplication::removeTranslator(&longer);
    EXPECT_EQ(pages, 5);
}

// The check itself finds a squeezed check box, label, group title and tab bar, and a dialog
// larger than the screen.
TEST(LanguageLayoutCheck, FindsWhatIsSqueezed) {
    QDialog dialog;
    auto* box = new QCheckBox("A check box with a long text", &dialog);
    auto* label = new QLabel("A label with a long text", &dialog);
    auto* group = new QGroupBox("A group with a long title", &dialog);
    auto* tabs = new QTabWidget(&dialog);
    tabs->addTab(new QWidget, "First long tab");
    tabs->addTab(new QWidget, "Second long tab");
    box->setGeometry(0, 0, 20, 20);
    label->setGeometry(0, 20, 20, 20);
    group->setGeometry(0, 40, 20, 40);
    tabs->setGeometry(0, 80, 40, 40);
    dialog.resize(1400, 200);
    dialog.show();
    QCoreApplication::processEvents();
    const QStringList clipped = Clipped(&dialog);
    EXPECT_EQ(clipped.size(), 5) << clipped.join("; ").toStdString();
    box->setGeometry(0, 0, box->sizeHint().width(), 20);
    label->setGeometry(0, 20, label->sizeHint().width(), 20);
    group->setGeometry(0, 40, group->minimumSizeHint().width(), 40);
    tabs->setGeometry(0, 80, tabs->sizeHint().width() + 100, 60);
    dialog.resize(600, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Clipped(&dialog).isEmpty()) << Clipped(&dialog).join("; ").toStdString();
}

}  // namespace
}  // namespace documents_test
