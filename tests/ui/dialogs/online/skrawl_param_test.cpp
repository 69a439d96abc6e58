// The sketch-service options: the first opening, the enable rules, what the run remembers, and
// the box stored only from an accepted dialog with two valid sizes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/dialogs/online/dialog_post_skrawl_param.h"

namespace skrawl_param_test {
namespace {

// Gives each test its own settings file and a run that remembers nothing, so the order of the
// tests doesn't matter.
class SkrawlParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath("Config.ini"), QSettings::IniFormat);
        // What the dialog remembers is static and outlives every dialog object, so a choice made
        // in one test would otherwise show up in the next.
        DialogPostSkrawlParam::resetRemembered();
    }

    // Declared before settings, so it is destroyed after it: QSettings writes pending values on
    // destruction and needs the directory to be there still.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

// Enabled state of: transparent box, limit box, width, height.
std::vector<bool> Enabled(const DialogPostSkrawlParam& d) {
    return {d.transparentBox()->isEnabled(), d.limitBox()->isEnabled(), d.widthField()->isEnabled(),
            d.heightField()->isEnabled()};
}

}  // namespace

// With an empty settings file both sizes start at 800, and they are disabled because the limit box
// starts unchecked.
TEST_F(SkrawlParamTest, FirstOpening) {
    DialogPostSkrawlParam dialog(nullptr, settings.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("skrawl Sketch Post Settings"));
    ASSERT_EQ(dialog.typeBox()->count(), 2);
    EXPECT_EQ(dialog.typeBox()->itemText(0), QStringLiteral("Post a Canvas Image"));
    EXPECT_EQ(dialog.typeBox()->itemText(1), QStringLiteral("Post a Workspace Image"));
    EXPECT_EQ(dialog.postType(), 0);
    EXPECT_EQ(dialog.transparentBox()->text(), QStringLiteral("Transparent Background"));
    EXPECT_EQ(dialog.limitBox()->text(), QStringLiteral("Fits in the following size"));
    EXPECT_FALSE(dialog.isTransparent());
    EXPECT_FALSE(dialog.limitBox()->isChecked());
    EXPECT_EQ(dialog.widthField()->text(), QStringLiteral("800"));
    EXPECT_EQ(dialog.heightField()->text(), QStringLiteral("800"));
    EXPECT_EQ(Enabled(dialog), std::vector<bool>({true, true, false, false}));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.sizeHint(), QSize(1, 1));
}

TEST_F(SkrawlParamTest, FieldsShowTheStoredBoxAndZeroForText) {
    settings->setValue("skrawlSketchDialog/width", 1200);
    // A stored text that is no number shows as 0, not as the 800 used when the key is missing.
    settings->setValue("skrawlSketchDialog/height", "wide");
    DialogPostSkrawlParam dialog(nullptr, settings.get());
    EXPECT_EQ(dialog.widthField()->text(), QStringLiteral("1200"));
    EXPECT_EQ(dialog.heightField()->text(), QStringLiteral("0"));
}

// The limit box keeps its check mark while the workspace kind disables it. That is why returning
// to kind 0 enables the sizes again without another click.
TEST_F(SkrawlParamTest, WorkspaceDisablesEverythingAndCanvasFollowsTheLimitBox) {
    DialogPostSkrawlParam dialog(nullptr, settings.get());
    dialog.show();
    QTest::mouseClick(dialog.limitBox(), Qt::LeftButton);
    EXPECT_EQ(Enabled(dialog), std::vector<bool>({true, true, true, true}));
    dialog.typeBox()->setCurrentIndex(1);
    EXPECT_EQ(Enabled(dialog), std::vector<bool>({false, false, false, false}));
    dialog.typeBox()->setCurrentIndex(0);
    EXPECT_EQ(Enabled(dialog), std::vector<bool>({true, true, true, true}));
    QTest::mouseClick(dialog.limitBox(), Qt::LeftButton);
    EXPECT_EQ(Enabled(dialog), std::vector<bool>({true, true, false, false}));
}

TEST_F(SkrawlParamTest, TheRunRemembersKindAndLimitButNotTransparencyEvenAfterCancel) {
    {
        DialogPostSkrawlParam dialog(nullptr, settings.get());
        dialog.show();
        dialog.typeBox()->setCurrentIndex(1);
        // The clicks below need kind 0, because kind 1 disables both boxes and a disabled box
        // ignores the mouse. The kind goes to 1 again afterwards, as that is the value expected to
        // be remembered.
        dialog.typeBox()->setCurrentIndex(0);
        QTest::mouseClick(dialog.transparentBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.limitBox(), Qt::LeftButton);
        dialog.typeBox()->setCurrentIndex(1);
        // Rejecting shows that remembering does not depend on accepting the dialog.
        dialog.reject();
    }
    DialogPostSkrawlParam again(nullptr, settings.get());
    EXPECT_EQ(again.postType(), 1);
    EXPECT_TRUE(again.limitBox()->isChecked());
    EXPECT_FALSE(again.isTransparent());
    // The limit box comes back checked, yet the sizes stay disabled: the remembered workspace kind
    // outranks it from the start.
    EXPECT_EQ(Enabled(again), std::vector<bool>({false, false, false, false}));
    // A fresh start of the program forgets them.
    DialogPostSkrawlParam::resetRemembered();
    DialogPostSkrawlParam fresh(nullptr, settings.get());
    EXPECT_EQ(fresh.postType(), 0);
    EXPECT_FALSE(fresh.limitBox()->isChecked());
    // Nothing reached the settings.
    EXPECT_FALSE(settings->contains("skrawlSketchDialog/width"));
}

// What sizeLimit gives and stores for the box as typed; 1 is the smallest box.
TEST_F(SkrawlParamTest, OnlyTwoWholeSizesOfAtLeastOneMakeABoxAndAreStored) {
    // Here checked is the state of the limit box and box is whether sizeLimit should report a
    // limit. The last case has two good sizes but an unchecked box, so it gives none. "2.5" and
    // the empty text fail as whole numbers, and one bad side rejects both.
    struct TCase {
        const char* width;
        const char* height;
        bool checked;
        bool box;
    } const cases[] = {
        {"300", "200", true, true}, {"1", "1", true, true},      {"0", "200", true, false},
        {"300", "0", true, false},  {"-5", "200", true, false},  {"abc", "200", true, false},
        {"300", "", true, false},   {"300", "2.5", true, false}, {"300", "200", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // Without this, a box stored by an earlier case would still be there and the check that
        // nothing was stored would fail.
        settings->clear();
        DialogPostSkrawlParam dialog(nullptr, settings.get());
        dialog.limitBox()->setChecked(c.checked);
        dialog.widthField()->setText(c.width);
        dialog.heightField()->setText(c.height);
        int w = -1;
        int h = -1;
        // sizeLimit both answers and stores, so the settings can be checked only after this call.
        EXPECT_EQ(dialog.sizeLimit(w, h), c.box);
        EXPECT_EQ(settings->contains("skrawlSketchDialog/width"), c.box);
        // The outputs are compared only when there is a box; for the other cases the test says
        // nothing about w and h.
        if (c.box) {
            EXPECT_EQ(w, QString(c.width).toInt());
            EXPECT_EQ(h, QString(c.height).toInt());
            EXPECT_EQ(settings->value("skrawlSketchDialog/width").toInt(), w);
            EXPECT_EQ(settings->value("skrawlSketchDialog/height").toInt(), h);
        }
    }
}

// The first dialog is destroyed before the second is built, so the position has to be kept outside
// the dialog object.
TEST_F(SkrawlParamTest, OpensCentredFirstThenWhereItWasLastHidden) {
    QMainWindow main;
    main.setGeometry(100, 100, 900, 700);
    main.show();
    QPoint firstCentre;
    {
        DialogPostSkrawlParam dialog(nullptr, settings.get(), &main);
        dialog.show();
        // Has to be read before the move below changes the geometry.
        firstCentre = dialog.geometry().center();
        dialog.move(40, 50);
        dialog.hide();
    }
    // Halving whole pixel sizes can shift a centre by one. The main window's own centre is x =
    // (100 + 999) / 2 = 549 after the fraction is dropped, hence the tolerance of 1.
    EXPECT_LE(std::abs(firstCentre.x() - main.geometry().center().x()), 1);
    EXPECT_LE(std::abs(firstCentre.y() - main.geometry().center().y()), 1);
    DialogPostSkrawlParam again(nullptr, settings.get(), &main);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(40, 50));
}

}  // namespace skrawl_param_test
