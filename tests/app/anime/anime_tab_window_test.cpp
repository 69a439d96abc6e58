// The animation tab of File > New: its frame-count, unit and rate readings, and in the real
// window the document it makes (N frame layers, in folders when checked, animation mode on at the
// chosen rate, the background) and the values remembered for the next opening.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/form/main_window_form.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/anime/widget_new_anime.h"
#include "ui/dialogs/dialog_new_image.h"

namespace anime_tab_window_test {

using documents_test::DocumentWindowTest;

// The first tests drive a bare tab, setting its fields and calling its handlers directly, to pin
// down how text becomes frames, pixels and rates. The window tests go through File > New: a
// handler queued beforehand fills in the modal dialog and accepts it, then the new document's
// engine is checked. One of them sets values straight on the widgets, the other uses real clicks
// and keys, since completion in the editable box can only show itself there.
TEST(AnimeTab, FrameCountsAreHeldToOneTo180) {
    WidgetNewAnime tab;
    EXPECT_EQ(tab.frameCount(), 8);
    struct TCase {
        const char* text;
        int frames;
    };
    // Text that is no whole number, "2.5" included, counts as 1. The eleven-digit entry is too big
    // for a 32-bit int and must still end at 180, not fall back to 1 like unreadable text.
    const TCase cases[] = {{"0", 1},     {"-5", 1},  {"abc", 1},          {"", 1},
                           {"1", 1},     {"12", 12}, {"180", 180},        {"181", 180},
                           {"500", 180}, {"2.5", 1}, {"99999999999", 180}};
    for (const TCase& c : cases) {
        tab.frameBox->setEditText(c.text);
        EXPECT_EQ(tab.frameCount(), c.frames) << c.text;
    }
}

TEST(AnimeTab, RateEntriesAndRestoredRates) {
    const int rates[] = {60, 30, 24, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(frameRateOfEntry(i), rates[i]) << i;
    // An index outside the list falls back to 8 fps, which is not the rate a new tab starts with:
    // that is 10, entry 5.
    EXPECT_EQ(frameRateOfEntry(-1), 8);
    EXPECT_EQ(frameRateOfEntry(13), 8);
    WidgetNewAnime tab;
    EXPECT_EQ(tab.rateBox->count(), 13);
    // The milliseconds are cut, not rounded: 1000 / 60 is 16.67 and shows as 16. One-digit rates
    // carry a leading space, so these comparisons depend on it.
    EXPECT_EQ(tab.rateBox->itemText(0), "60 fps (16 ms)");
    EXPECT_EQ(tab.rateBox->itemText(6), " 8 fps (125 ms)");
    EXPECT_EQ(tab.rateBox->itemText(12), " 1 fps (1000 ms)");
    EXPECT_EQ(tab.fps(), 10);
    tab.setFps(7);  // not in the list
    EXPECT_EQ(tab.fps(), 10);
    tab.setFps(24);
    EXPECT_EQ(tab.rateBox->currentIndex(), 2);
}

TEST(AnimeTab, CentimetresAtTheResolutionAndUnitChanges) {
    WidgetNewAnime tab;
    tab.unitXBox->setCurrentIndex(1);
    tab.onUnitXChanged(1);
    tab.widthEdit->setText("10");
    tab.onWidthKeyUp();
    // 10 cm is 3.937 inch, which at 350 dpi is 1377.95 pixels, cut to 1377.
    EXPECT_EQ(tab.widthPixels(), 1377);
    tab.unitXBox->setCurrentIndex(2);
    tab.onUnitXChanged(2);
    EXPECT_EQ(tab.widthEdit->text(), "3.93");
    // The pixel count survives the change of unit. Reading the shortened text back would give 3.93
    // * 350 = 1375, so switching units must not recompute the size from the field.
    EXPECT_EQ(tab.widthPixels(), 1377);
    tab.onExchange();
    EXPECT_EQ(tab.heightPixels(), 1377);
    // The exchange swaps the units along with the sizes: the height takes over inches, and the
    // width gets the unit index 0 the height had.
    EXPECT_EQ(tab.heightUnit(), 2);
    EXPECT_EQ(tab.widthUnit(), 0);
    // A new resolution reads the fields again: 3.93 inch at 700 dpi.
    tab.resolutionBox->setEditText("700");
    EXPECT_EQ(tab.heightPixels(), 2751);
    tab.resolutionBox->setEditText("0");
    EXPECT_EQ(tab.dpi(), 1);
    tab.resolutionBox->setEditText("9999");
    EXPECT_EQ(tab.dpi(), 2400);
}

class AnimeTabWindowTest : public DocumentWindowTest {
protected:
    // File > New answered on the animation tab.
    WidgetCanvas* NewAnimation(const QString& frames, bool folders, int rateEntry, int bg) {
        const size_t before = window->canvasList().size();
        // Queued before the trigger, because the modal dialog holds up the call that opens it and
        // the script must already have its answer. The arguments are captured by value, while the
        // shown members are written through the fixture.
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogNew*>(modal);
            ASSERT_NE(dialog, nullptr);
            // These three are read before anything is changed, so they record what the dialog
            // restored on opening rather than what this helper enters.
            shownTab = dialog->tabWidget()->currentWidget() == dialog->animeTab();
            shownFrames = dialog->animeTab()->frameBox->currentText();
            shownRate = dialog->animeTab()->fps();
            dialog->tabWidget()->setCurrentWidget(dialog->animeTab());
            WidgetNewAnime* tab = dialog->animeTab();
            tab->widthEdit->setText("64");
            // setText sends no key event, so the handler that reads the field is called by hand.
            tab->onWidthKeyUp();
            tab->heightEdit->setText("48");
            tab->onHeightKeyUp();
            tab->frameBox->setEditText(frames);
            tab->folderBox->setChecked(folders);
            tab->rateBox->setCurrentIndex(rateEntry);
            tab->bgBox->setCurrentIndex(bg);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        Trigger(window->form()->action_FileNew);
        // An ASSERT inside the handler only leaves the handler, so a failed dialog shows up here
        // as a missing document. Callers must check for null before using the canvas.
        if (window->canvasList().size() != before + 1) return nullptr;
        return window->currentCanvas();
    }
    bool shownTab = false;
    QString shownFrames;
    int shownRate = 0;
};

TEST_F(AnimeTabWindowTest, FramesInFoldersOrAloneAtTheChosenRate) {
    struct TCase {
        const char* frames;
        bool folders;
        int rateEntry, bg;
        int count;
    };
    // The last row matters beyond its own check: its clamped count of 1 and its rate entry 5, 10
    // fps, are the remembered values tested after the loop. Adding or moving rows at the end
    // changes those expectations.
    const TCase cases[] = {
        {"3", true, 4, 1, 3},   {"1", true, 0, 0, 1},   {"4", false, 2, 0, 4},
        {"1", false, 12, 1, 1}, {"-5", false, 5, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " " << c.folders);
        WidgetCanvas* canvas = NewAnimation(c.frames, c.folders, c.rateEntry, c.bg);
        ASSERT_NE(canvas, nullptr);
        neet::CMangaEngine* e = canvas->engine();
        EXPECT_EQ(e->GetWidth(), 64);
        EXPECT_EQ(e->GetHeight(), 48);
        EXPECT_TRUE(e->GetAnime()->enabled);
        EXPECT_EQ(e->GetAnime()->GetFps(), frameRateOfEntry(c.rateEntry));
        EXPECT_EQ(e->checkerBG, c.bg == 0);
        if (c.bg == 1) EXPECT_EQ(e->bgColor, 0xFFFFFFFFu);
        std::vector<int32_t> list;
        int32_t base = 0;
        e->GetAnime()->GetFrameList(list, base);
        EXPECT_EQ(int(list.size()), c.count);
        // A folder is a layer too, so 3 frames in folders make 6 layers, while the frame list
        // still counts 3.
        EXPECT_EQ(e->GetLayers()->GetCount(), c.folders ? 2 * c.count : c.count);
        if (c.folders) {
            for (int k = 0; k < c.count; ++k) {
                // In folder mode the frame list holds the indices of the folders, not of the
                // drawing layers inside them. The children are found by comparing parent ids over
                // all layers.
                const neet::CMangaLayer* folder = e->GetLayer(list[k]);
                EXPECT_EQ(folder->GetName(), L"Frame " + std::to_wstring(k + 1));
                int children = 0;
                for (int i = 0; i < e->GetLayers()->GetCount(); ++i)
                    if (e->GetLayer(i)->GetParentId() == folder->GetId()) {
                        ++children;
                        EXPECT_EQ(e->GetLayer(i)->GetName(), L"Layer");
                    }
                EXPECT_EQ(children, 1) << k;
            }
        }
        CloseAll();
    }
    // The next opening shows the animation tab with the last values.
    QSettings* config = window->config();
    EXPECT_EQ(config->value("newDialog/tabIndex").toInt(), WidgetNewAnime::kTabNumber);
    EXPECT_EQ(config->value("newDialog/animeFrame").toInt(), 1);
    EXPECT_EQ(config->value("newDialog/animeFps").toInt(), 10);
    // This opening enters other values, 2 frames and entry 3, so the shown members can only match
    // if they were read from the previous answers.
    ASSERT_NE(NewAnimation("2", true, 3, 0), nullptr);
    EXPECT_TRUE(shownTab);
    EXPECT_EQ(shownFrames, "1");
    EXPECT_EQ(shownRate, 10);
}

// File > New, the animation tab clicked, a frame count typed into the box and OK clicked, as a
// user does: the number typed is the number of frames, never a list entry it begins ("3" is not
// "30", "1" not "12"), and 180 is the most.
TEST_F(AnimeTabWindowTest, ATypedFrameCountIsTheNumberOfFrames) {
    struct TCase {
        const char* typed;
        int frames;
    };
    const TCase cases[] = {{"3", 3},     {"1", 1},     {"12", 12},  {"6", 6},
                           {"180", 180}, {"181", 180}, {"200", 180}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        QString shown;
        // Capturing by reference works because the handler runs during the menu click below, while
        // this pass's locals still exist.
        script->push([&](QWidget* modal) {
            auto* dialog = qobject_cast<DialogNew*>(modal);
            ASSERT_NE(dialog, nullptr);
            QTabBar* tabs = dialog->tabWidget()->tabBar();
            const int index = dialog->tabWidget()->indexOf(dialog->animeTab());
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
            ASSERT_EQ(dialog->tabWidget()->currentWidget(), dialog->animeTab());
            WidgetNewAnime* tab = dialog->animeTab();
            tab->widthEdit->setText("32");
            tab->onWidthKeyUp();
            tab->heightEdit->setText("24");
            tab->onHeightKeyUp();
            QLineEdit* edit = tab->frameBox->lineEdit();
            ASSERT_NE(edit, nullptr);
            // A click into the box gives it the keyboard focus (the offscreen platform leaves
            // the dialog inactive until asked); the box completes only while focused.
            ASSERT_TRUE(test_window::Activate(dialog));
            QTest::mouseClick(edit, Qt::LeftButton);
            ASSERT_TRUE(edit->hasFocus());
            // Selects the text already in the box, so the typed digits replace it instead of being
            // added to it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, c.typed);
            // Taken before OK, so it shows the raw entry: "181" stays "181" in the box, and only
            // the document made from it is held to 180.
            shown = tab->frameBox->currentText();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        const size_t before = window->canvasList().size();
        ASSERT_TRUE(ClickMenuEntry(window->form()->menu_File, window->form()->action_FileNew));
        // An empty queue proves the dialog opened and the handler was used up.
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(shown.toStdString(), c.typed) << "the box shows what was typed";
        ASSERT_EQ(window->canvasList().size(), before + 1);
        neet::CMangaEngine* e = window->currentCanvas()->engine();
        ASSERT_TRUE(e->GetAnime()->enabled);
        std::vector<int32_t> list;
        int32_t base = 0;
        e->GetAnime()->GetFrameList(list, base);
        EXPECT_EQ(int(list.size()), c.frames);
        CloseAll();
    }
}

}  // namespace anime_tab_window_test
