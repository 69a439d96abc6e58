// The editable boxes of numbers in the dialogs: a number typed key by key into the focused box is
// the number the box holds, never a longer list entry it begins.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/ui/window_active.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/anime/widget_new_anime.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/prefs/dialog_env.h"
#include "ui/dialogs/text/dialog_text.h"

namespace number_boxes_test {

TEST(NumberBoxes, TypedNumbersStayAsTyped) {
    struct TCase {
        const char* name;
        // Builds the dialog or tab into owner and gives its box.
        std::function<QComboBox*(std::unique_ptr<QWidget>& owner)> box;
        // Each begins one of the box's entries.
        std::vector<const char*> typed;
    };
    auto make = [](auto* widget, std::unique_ptr<QWidget>& owner) {
        owner.reset(widget);
        return widget;
    };
    const TCase cases[] = {
        {"animation frames",
         [&](std::unique_ptr<QWidget>& o) { return make(new WidgetNewAnime, o)->frameBox; },
         {"3", "1", "6", "2", "4"}},
        {"animation resolution",
         [&](std::unique_ptr<QWidget>& o) { return make(new WidgetNewAnime, o)->resolutionBox; },
         {"3", "6", "60"}},
        {"new image resolution",
         [&](std::unique_ptr<QWidget>& o) { return make(new WidgetNewStandard, o)->dpiBox(); },
         {"3", "6", "60"}},
        {"comic resolution",
         [&](std::unique_ptr<QWidget>& o) { return make(new WidgetNewComic, o)->dpiBox(); },
         {"3", "30", "6"}},
        {"export frame rate",
         [&](std::unique_ptr<QWidget>& o) { return make(new DialogAGIF, o)->rateCombo; },
         {"1", "2", "6"}},
        {"conversion seconds",
         [&](std::unique_ptr<QWidget>& o) { return make(new DialogConvertGif, o)->secondsCombo; },
         {"1", "3", "6"}},
        {"thumbnail side",
         [&](std::unique_ptr<QWidget>& o) { return make(new WidgetEnvEtc, o)->thumbSide; },
         {"2", "5", "10"}},
        {"text rotation",
         [&](std::unique_ptr<QWidget>& o) { return make(new DialogText, o)->rotationBox(); },
         {"-1", "4", "9", "13"}},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<QWidget> owner;
        QComboBox* box = c.box(owner);
        ASSERT_NE(box, nullptr) << c.name;
        QLineEdit* edit = box->lineEdit();
        ASSERT_NE(edit, nullptr) << c.name;
        // The box completes only while it has the keyboard focus, which a click gives it.
        ASSERT_TRUE(test_window::Activate(owner.get()));
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus()) << c.name;
        for (const char* typed : c.typed) {
            bool begins = false;
            for (int i = 0; i < box->count(); ++i)
                begins |= box->itemText(i).startsWith(typed) && box->itemText(i) != typed;
            ASSERT_TRUE(begins) << c.name << ": " << typed << " begins no longer entry";
            edit->clear();
            QTest::keyClicks(edit, typed);
            EXPECT_EQ(box->currentText().toStdString(), typed) << c.name;
            EXPECT_TRUE(edit->selectedText().isEmpty()) << c.name << ": " << typed;
        }
        // Closed before it goes, as a dialog is: the focus leaves the box while its owner lives.
        owner->hide();
    }
}

}  // namespace number_boxes_test
