// File > New's template tab and the standard tab's background swatch, through the real window:
// the pictures of the template folder, one opened as an untitled document, the folder shown, and
// the swatch's colour dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_bg_color.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/widget_bg.h"
#include "ui/dialogs/widget_new_file.h"
#include "ui/panels/widget_color.h"

namespace documents_test {
namespace new_template_window_test {

// Drives File > New in a real main window, with the pictures of the template folder on disk as
// input. Each test pushes its answers on the script before it triggers the action; the script then
// hands each modal dialog to the next answer in turn. The answers note what they see in local
// variables, and most of the checks follow once Trigger has returned. The template folder is
// emptied before and after each test, so a list holds only what that test wrote.
class NewTemplateTest : public DocumentWindowTest {
protected:
    // The folder is removed and made again, so pictures from elsewhere cannot enter a list. The
    // hook notes each folder the application asks to show, and it captures this fixture, so
    // TearDown has to take it away.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        templates = dataFolderLocation() + "/new_template";
        QDir(templates).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(templates));
        setOpenFolderHook([this](const QString& shown) { shownFolders << shown; });
    }
    void TearDown() override {
        setOpenFolderHook(nullptr);
        QDir(templates).removeRecursively();
        QDir().mkpath(templates);
        DocumentWindowTest::TearDown();
    }
    // A w x h picture of one colour in the template folder.
    void Picture(const QString& name, int w, int h, QRgb colour) {
        // The format is named in the save call and so does not depend on how the file's ending is
        // written.
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(templates + "/" + name, "PNG"));
    }
    // The dialog's OK button clicked.
    static void Ok(QDialog* dialog) {
        // Clicks the real button, so the dialog goes through its own OK handling. The dialog must
        // hold a button box with an OK button.
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }

    QString templates;
    QStringList shownFolders;
};

TEST_F(NewTemplateTest, TheChosenPictureOpensAsAnUntitledDocumentOfItsOwn) {
    Picture("b.png", 30, 20, 0xFF00FF00u);
    // Written after "b.png" but expected before it, so the list cannot simply follow the order of
    // creation.
    Picture("A.png", 40, 10, 0xFFFF0000u);
    Picture("c.PNG", 8, 8, 0xFF0000FFu);  // endings in any case
    // A folder with a picture's ending and a text file must both stay out of the list.
    ASSERT_TRUE(QDir().mkpath(templates + "/folder.png"));
    QFile text(templates + "/notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    QStringList listed;
    QString tabTitle;
    script->push([&](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_TRUE(dialog);
        WidgetNewFile* tab = dialog->templateTab();
        const int index = dialog->tabWidget()->indexOf(tab);
        EXPECT_EQ(index, dialog->tabWidget()->count() - 1);
        tabTitle = dialog->tabWidget()->tabText(index);
        dialog->tabWidget()->setCurrentWidget(tab);
        for (int i = 0; i < tab->fileBox()->count(); ++i) listed << tab->fileBox()->itemText(i);
        QTest::mouseClick(tab->folderButton(), Qt::LeftButton);
        // Picks "b.png", the second entry, so the result differs from the default. Its size of 30
        // x 20 belongs to no other template here.
        tab->fileBox()->setCurrentIndex(1);
        Ok(dialog);
    });
    const size_t before = window->canvasList().size();
    Trigger(window->form()->action_FileNew);
    EXPECT_EQ(tabTitle, "Template");
    EXPECT_EQ(listed, QStringList({"A.png", "b.png", "c.PNG"}));
    ASSERT_EQ(shownFolders.size(), 1);
    // Canonical paths are compared, so a different spelling or a link to the same folder does not
    // matter.
    EXPECT_EQ(QDir(shownFolders[0]).canonicalPath(), QDir(templates).canonicalPath());
    ASSERT_EQ(window->canvasList().size(), before + 1);
    WidgetCanvas* canvas = window->currentCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->engine()->GetWidth(), 30);
    EXPECT_EQ(canvas->engine()->GetHeight(), 20);
    EXPECT_EQ(canvas->engine()->GetLayer(0)->GetImage32().GetPixel(3, 3), 0xFF00FF00u);
    EXPECT_EQ(QString::fromStdWString(canvas->engine()->GetTitle()), "Untitled");
    // A template is only a source: the new document has no name from it, and the recent files stay
    // empty.
    EXPECT_TRUE(AppState::instance()->recentFiles().isEmpty());
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty());
    QSettings* config = window->config();
    EXPECT_EQ(config->value("newDialog/tabIndex").toInt(), DialogNew::kTemplateTab);
    EXPECT_EQ(config->value("newDialog/templateIndex").toInt(), 1);

    // The next File > New opens on the template tab, at its first picture; Cancel opens nothing.
    bool onTemplates = false;
    int shownIndex = -1;
    script->push([&](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_TRUE(dialog);
        onTemplates = dialog->tabWidget()->currentWidget() == dialog->templateTab();
        shownIndex = dialog->templateTab()->fileBox()->currentIndex();
        dialog->reject();
    });
    Trigger(window->form()->action_FileNew);
    EXPECT_TRUE(onTemplates);
    // The tab is restored but the picture is not: index 1 was stored above, and the box still
    // starts at 0.
    EXPECT_EQ(shownIndex, 0);
    EXPECT_EQ(window->canvasList().size(), before + 1);
}

TEST_F(NewTemplateTest, AnEmptyFolderListsNothingAndOkOpensNothing) {
    window->config()->setValue("newDialog/tabIndex", DialogNew::kTemplateTab);
    // An index beyond the empty list. It must neither select anything nor be overwritten when OK
    // finds no picture, so 5 is still stored at the end.
    window->config()->setValue("newDialog/templateIndex", 5);
    int count = -1;
    script->push([&](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->tabWidget()->currentWidget(), dialog->templateTab());
        count = dialog->templateTab()->fileBox()->count();
        Ok(dialog);
    });
    const size_t before = window->canvasList().size();
    Trigger(window->form()->action_FileNew);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(window->canvasList().size(), before);
    EXPECT_TRUE(script->texts.isEmpty());
    EXPECT_EQ(window->config()->value("newDialog/templateIndex").toInt(), 5);
}

TEST_F(NewTemplateTest, AnUnreadableTemplateIsReportedAndMakesNoWindow) {
    // Listed because of its name alone; that it is no picture shows only when it is opened. It is
    // the only entry, so the box needs no selection.
    QFile broken(templates + "/broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closed before the dialog opens, so that the text is on disk by then.
    broken.close();
    script->push([&](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_TRUE(dialog);
        dialog->tabWidget()->setCurrentWidget(dialog->templateTab());
        Ok(dialog);
    });
    // Answers come in the order of pushing: first the New dialog, then the message that follows
    // its OK.
    script->accept();  // the opener's message
    const size_t before = window->canvasList().size();
    Trigger(window->form()->action_FileNew);
    EXPECT_EQ(window->canvasList().size(), before);
    // One failure gives exactly one message, and the count of canvases stays as it was.
    EXPECT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->unanswered, 0);
}

// The swatch opens the colour dialog: Cancel keeps everything, OK turns the background box to
// "Color" and the swatch to the colour, and the new document gets it.
TEST_F(NewTemplateTest, TheSwatchPicksTheBackgroundColour) {
    // The New dialog reads its start values from the config, so they are stored before it opens.
    // Tab 0 is the standard tab with the swatch.
    window->config()->setValue("newDialog/widthStr", "40");
    window->config()->setValue("newDialog/heightStr", "30");
    window->config()->setValue("newDialog/widthUnit", 0);
    window->config()->setValue("newDialog/heightUnit", 0);
    window->config()->setValue("newDialog/tabIndex", 0);
    // Set by the first answer and used by the later ones. It stays valid because the New dialog
    // remains open until the last answer clicks OK.
    DialogNew* dialog = nullptr;
    // The swatch's dialog runs inside the New dialog's answer; it is clicked from a later timer
    // event so that the script can answer it.
    auto clickSwatch = [&](QWidget* modal) {
        dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_TRUE(dialog);
        WidgetBG* swatch = dialog->standardTab()->swatch();
        EXPECT_EQ(swatch->cursor().shape(), Qt::PointingHandCursor);
        // The swatch is also the timer's context object, so the click is dropped if the swatch is
        // destroyed first.
        QTimer::singleShot(0, swatch, [swatch] { QTest::mouseClick(swatch, Qt::LeftButton); });
    };
    int boxBefore = -1;
    // Five answers follow the dialogs in turn: New, colour with Cancel, New again, colour with OK,
    // and New for the last time.
    script->push(clickSwatch);
    script->push([&](QWidget* modal) {
        auto* colour = qobject_cast<DialogBgColor*>(modal);
        ASSERT_TRUE(colour);
        boxBefore = dialog->standardTab()->backgroundBox()->currentIndex();
        colour->code()->edit(1)->setText("0");
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
        // is sent by hand to make the dialog take the value.
        emit colour->code()->edit(1)->textEdited("0");
        colour->reject();
    });
    int boxAfterCancel = -1;
    uint32_t colourAfterCancel = 0;
    script->push([&](QWidget*) {
        boxAfterCancel = dialog->standardTab()->backgroundBox()->currentIndex();
        colourAfterCancel = dialog->standardTab()->swatch()->color();
        WidgetBG* swatch = dialog->standardTab()->swatch();
        QTimer::singleShot(0, swatch, [swatch] { QTest::mouseClick(swatch, Qt::LeftButton); });
    });
    script->push([&](QWidget* modal) {
        auto* colour = qobject_cast<DialogBgColor*>(modal);
        ASSERT_TRUE(colour);
        // Fields 1 and 2 are green and blue. From white, 0xFFFFFFFF, setting both to 0 leaves
        // opaque red, 0xFFFF0000.
        for (int channel : {1, 2}) {
            colour->code()->edit(channel)->setText("0");
            emit colour->code()->edit(channel)->textEdited("0");
        }
        Ok(colour);
    });
    int boxAfterOk = -1;
    uint32_t swatchAfterOk = 0;
    uint32_t pixelAfterOk = 0;
    script->push([&](QWidget*) {
        WidgetBG* swatch = dialog->standardTab()->swatch();
        boxAfterOk = dialog->standardTab()->backgroundBox()->currentIndex();
        swatchAfterOk = swatch->color();
        // Draws the swatch's image anew, so the pixel read next shows the chosen colour and not an
        // earlier picture.
        swatch->updateImage();
        pixelAfterOk = swatch->image().pixel(swatch->image().width() / 2, swatch->height() / 2);
        Ok(dialog);
    });
    Trigger(window->form()->action_FileNew);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(boxBefore, 0);
    EXPECT_EQ(boxAfterCancel, 0);
    // Green had been set to 0 before the Cancel, so plain white here shows that the edit was
    // thrown away.
    EXPECT_EQ(colourAfterCancel, 0xFFFFFFFFu);
    EXPECT_EQ(boxAfterOk, 1);
    EXPECT_EQ(swatchAfterOk, 0xFFFF0000u);
    EXPECT_EQ(pixelAfterOk, 0xFFFF0000u);
    WidgetCanvas* canvas = window->currentCanvas();
    ASSERT_TRUE(canvas);
    // Choosing a colour moved the box from 0 to 1, so the document gets a flat background in place
    // of the checkerboard.
    EXPECT_FALSE(canvas->engine()->checkerBG);
    EXPECT_EQ(canvas->engine()->bgColor, 0xFFFF0000u);
    // The config keeps the colour by channel. Green is 0 for the chosen red, while white would
    // have left 255.
    EXPECT_EQ(window->config()->value("newDialog/bgColorG").toInt(), 0);
    EXPECT_EQ(window->config()->value("newDialog/bgIndex").toInt(), 1);
}

}  // namespace new_template_window_test
}  // namespace documents_test
