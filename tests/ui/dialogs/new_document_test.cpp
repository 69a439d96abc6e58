// File > New as a command: the remembered "newDialog" keys into the dialog, the document made on
// OK and the keys and history written back, nothing written on Cancel, and damaged keys.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/new_document.h"
#include "ui/dialogs/size_fields.h"
#include "ui/dialogs/widget_bg.h"

namespace {

// Each test gets its own settings file and history path in a temporary directory. Most tests take
// the command apart: restored() builds and fills a dialog, typeInto() and activate() act on it as
// a user would, and accept() makes the canvas and writes the keys that key() reads back. Two tests
// run onFileNew() itself, whose modal dialog is answered by a timer queued beforehand. The last
// test makes allocations fail one point at a time to check that the keys are written just when a
// document exists.
class NewDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath("Config.ini"), QSettings::IniFormat);
        historyPath = dir.filePath("NewHistory.ini");
    }

    // A fresh dialog filled from the settings and the history, as the command fills it.
    std::unique_ptr<DialogNew> restored() {
        auto dialog = std::make_unique<DialogNew>();
        restoreNewDialog(*dialog, settings.get(), historyPath);
        return dialog;
    }

    // Takes ownership of the raw pointer the command returns; it is null when no document was
    // made.
    std::unique_ptr<WidgetCanvas> accept(DialogNew& dialog) {
        return std::unique_ptr<WidgetCanvas>(
            createFromNewDialog(dialog, nullptr, settings.get(), historyPath));
    }

    QVariant key(const char* name) const {
        return settings->value(QStringLiteral("newDialog/") + QLatin1String(name));
    }
    void setKey(const char* name, const QVariant& value) {
        settings->setValue(QStringLiteral("newDialog/") + QLatin1String(name), value);
    }

    QTemporaryDir dir;
    // Declared after the directory and so destroyed before it: QSettings writes pending changes in
    // its destructor, while the directory still exists.
    std::unique_ptr<QSettings> settings;
    QString historyPath;
};

void typeInto(QLineEdit* field, const QString& text) {
    field->clear();
    for (const QChar c : text) {
        // The key code is 0 because the line edit inserts the event's text. Going through key
        // events makes the field report an edit by the user, which setText() would not.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

void activate(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // it is emitted by hand for slots that listen to it.
    emit box->activated(index);
}

// Answers the modal dialog once it runs.
void answerDialog(bool ok) {
    // Must be called before the code that opens the dialog, since that call blocks. The timer then
    // fires inside the dialog's own event loop.
    QTimer::singleShot(0, [ok] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // If no modal dialog is up yet, the answer is queued again for the next turn of the loop.
        if (!dialog) return answerDialog(ok);
        ok ? dialog->accept() : dialog->reject();
    });
}

}  // namespace

TEST_F(NewDocumentTest, FirstOpeningShowsTheDefaults) {
    auto dialog = restored();
    WidgetNewStandard* tab = dialog->standardTab();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create New Image"));
    EXPECT_EQ(dialog->tabWidget()->tabText(0), QStringLiteral("Standard"));
    EXPECT_EQ(dialog->rememberedTab(), 0);
    EXPECT_EQ(tab->widthText(), QStringLiteral("1600"));
    EXPECT_EQ(tab->heightText(), QStringLiteral("1200"));
    EXPECT_EQ(tab->widthUnit(), kUnitPixel);
    EXPECT_EQ(tab->dpi(), 350);
    EXPECT_EQ(tab->layerIndex(), 0);
    EXPECT_EQ(tab->bgIndex(), 0);
    // The colour is packed as alpha, red, green, blue; this is opaque white.
    EXPECT_EQ(tab->bgColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(tab->history().isEmpty());
}

TEST_F(NewDocumentTest, RememberedKeysFillTheStandardTab) {
    struct Case {
        const char* name;
        QVariant value;
    };
    const Case keys[] = {
        {"tabIndex", 0},
        {"width", 800},
        {"height", 600},
        {"dpi", 600},
        {"layer", 1},
        {"widthUnit", 2},
        {"heightUnit", 1},
        {"heightStr", "2.5"},
        {"bgIndex", 1},
        {"bgColorR", 255},
        {"bgColorG", 0},
        {"bgColorB", 16},
        {"profileRGB", "/p/rgb.icc"},
    };
    // No "widthStr" is stored, so the width text has to be worked out from pixels, unit and dpi:
    // 800 / 600 = 1.33 inch.
    for (const Case& k : keys) setKey(k.name, k.value);
    auto dialog = restored();
    WidgetNewStandard* tab = dialog->standardTab();
    EXPECT_EQ(tab->widthPixels(), 800);
    // The stored pixel count stands although the text says 2.5 cm, which at 600 dpi would be about
    // 590 pixels. Restoring does not recompute pixels from the text.
    EXPECT_EQ(tab->heightPixels(), 600);
    EXPECT_EQ(tab->widthText(), QStringLiteral("1.33"));  // 800 px in inch at 600 dpi
    EXPECT_EQ(tab->heightText(), QStringLiteral("2.5"));  // the remembered text wins
    EXPECT_EQ(tab->widthUnit(), kUnitInch);
    EXPECT_EQ(tab->heightUnit(), kUnitCm);
    EXPECT_EQ(tab->dpi(), 600);
    EXPECT_EQ(tab->layerIndex(), 1);
    EXPECT_EQ(tab->bgIndex(), 1);
    EXPECT_EQ(tab->bgColor(), 0xFFFF0010u);
    EXPECT_EQ(tab->swatch()->backgroundIndex(), 1);
    EXPECT_EQ(dialog->profileRGB(), QStringLiteral("/p/rgb.icc"));
    EXPECT_EQ(dialog->profileCMYK(), QString());
}

TEST_F(NewDocumentTest, DamagedKeysLeaveTheDefaults) {
    struct Case {
        const char* name;
        QVariant value;
    };
    const Case keys[] = {
        {"tabIndex", 9},   {"width", "abc"},  {"height", ""},       {"dpi", 99999},
        {"layer", 5},      {"widthUnit", 7},  {"heightUnit", -1},   {"bgIndex", -1},
        {"bgColorR", 999}, {"bgColorG", -40}, {"bgColorB", "blue"},
    };
    // Damage is treated by kind: a size that is no number keeps the default, a list index or unit
    // out of range falls back to 0, and a number with limits is held to them, so dpi 99999 becomes
    // 2400.
    for (const Case& k : keys) setKey(k.name, k.value);
    auto dialog = restored();
    WidgetNewStandard* tab = dialog->standardTab();
    EXPECT_EQ(tab->widthPixels(), 1600);
    EXPECT_EQ(tab->heightPixels(), 1200);
    EXPECT_EQ(tab->widthUnit(), kUnitPixel);
    EXPECT_EQ(tab->heightUnit(), kUnitPixel);
    EXPECT_EQ(tab->widthUnitState(), kUnitPixel);
    EXPECT_EQ(tab->dpi(), 2400);
    EXPECT_EQ(tab->layerIndex(), 0);
    EXPECT_EQ(tab->bgIndex(), 0);
    EXPECT_EQ(tab->bgColor(), 0xFFFF00FFu);  // channels held to a byte; no number keeps 255
    dialog->show();
    EXPECT_EQ(dialog->tabWidget()->currentIndex(), 0);  // no tab 9
    dialog->hide();
}

TEST_F(NewDocumentTest, OkMakesTheDocumentAndRemembersIt) {
    setKey("bgColorR", 10);  // remembered colour of an earlier run
    {
        auto dialog = restored();
        WidgetNewStandard* tab = dialog->standardTab();
        // The units are chosen before typing, so the numbers typed next are read as centimetres.
        activate(tab->widthUnitBox(), kUnitCm);
        activate(tab->heightUnitBox(), kUnitCm);
        typeInto(tab->widthField(), QStringLiteral("21"));
        typeInto(tab->heightField(), QStringLiteral("29.7"));
        auto canvas = accept(*dialog);
        ASSERT_TRUE(canvas);
        neet::CMangaEngine* doc = canvas->engine();
        // 21 cm / 2.54 * 350 dpi = 2893.7 and 29.7 cm gives 4092.5; the fraction is dropped in
        // both.
        EXPECT_EQ(doc->GetWidth(), 2893);
        EXPECT_EQ(doc->GetHeight(), 4092);
        EXPECT_EQ(doc->GetDpi(), 350);
        ASSERT_EQ(doc->GetLayers()->GetCount(), 1);
        EXPECT_EQ(doc->GetLayer(0)->GetKind(), neet::kLayer32bpp);
        // Background index 0 gives the checkerboard, index 1 a plain colour.
        EXPECT_TRUE(doc->checkerBG);
    }
    struct Expected {
        const char* name;
        QVariant value;
    };
    const Expected written[] = {
        {"tabIndex", 0},     {"width", 2893},    {"height", 4092},      {"widthUnit", 1},
        {"heightUnit", 1},   {"widthStr", "21"}, {"heightStr", "29.7"}, {"dpi", 350},
        {"layer", 0},        {"bgIndex", 0},     {"bgColorR", 10},      {"profileRGB", ""},
        {"profileCMYK", ""},
    };
    // Compared as strings, because the expected values mix numbers and text.
    for (const Expected& e : written)
        EXPECT_EQ(key(e.name).toString(), e.value.toString()) << e.name;
    // With the checkerboard background the colour is not written: the green key stays absent, and
    // the red key above still holds the 10 from before.
    EXPECT_FALSE(settings->contains("newDialog/bgColorG"));

    // A second dialog reads back what the first one wrote. Both the typed text and the pixel
    // counts must return, since the text alone has lost nothing and the pixels were cut to whole
    // numbers.
    auto again = restored();
    WidgetNewStandard* tab = again->standardTab();
    EXPECT_EQ(tab->widthText(), QStringLiteral("21"));
    EXPECT_EQ(tab->heightText(), QStringLiteral("29.7"));
    EXPECT_EQ(tab->widthUnit(), kUnitCm);
    EXPECT_EQ(tab->heightUnitState(), kUnitCm);
    EXPECT_EQ(tab->widthPixels(), 2893);
    EXPECT_EQ(tab->heightPixels(), 4092);
    ASSERT_EQ(tab->history().size(), 1);
    // The history keeps the size as typed together with its units, not the pixel counts.
    EXPECT_EQ(tab->history()[0], (NewHistoryItem{21, 29.7, 1, 1, 350}));
}

TEST_F(NewDocumentTest, ColourBackgroundAndGreyLayer) {
    // Channels 0x12, 0x34 and 0x56 come out as the opaque colour 0xFF123456 in the document.
    setKey("bgColorR", 0x12);
    setKey("bgColorG", 0x34);
    setKey("bgColorB", 0x56);
    auto dialog = restored();
    WidgetNewStandard* tab = dialog->standardTab();
    activate(tab->backgroundBox(), 1);
    activate(tab->layerBox(), 1);
    // No unit was chosen, so the default applies and the numbers are pixels.
    typeInto(tab->widthField(), QStringLiteral("64"));
    typeInto(tab->heightField(), QStringLiteral("48"));
    auto canvas = accept(*dialog);
    ASSERT_TRUE(canvas);
    neet::CMangaEngine* doc = canvas->engine();
    EXPECT_EQ(doc->GetWidth(), 64);
    EXPECT_FALSE(doc->checkerBG);
    EXPECT_EQ(doc->bgColor, 0xFF123456u);
    // Layer choice 1 gives an 8 bpp first layer, where choice 0 gave 32 bpp in the test before.
    EXPECT_EQ(doc->GetLayer(0)->GetKind(), neet::kLayer8bpp);
    EXPECT_EQ(key("bgIndex").toInt(), 1);
    EXPECT_EQ(key("layer").toInt(), 1);
    EXPECT_EQ(key("bgColorR").toInt(), 0x12);
    EXPECT_EQ(key("bgColorG").toInt(), 0x34);
    EXPECT_EQ(key("bgColorB").toInt(), 0x56);
}

TEST_F(NewDocumentTest, SidesAreHeldTo1Through20000) {
    struct Case {
        QVariant width;     // remembered pixel count
        const char* typed;  // then typed into the height field (null: nothing)
        int docWidth;
        int docHeight;
    };
    const Case cases[] = {
        {100000, "8", 20000, 8},
        {20000, "8", 20000, 8},
        {-5, "8", 1, 8},
        {8, "0", 8, 1},
    };
    for (const Case& c : cases) {
        // The settings carry over from row to row, because accept() writes the keys. So each row
        // stores its width anew and types its own height.
        setKey("width", c.width);
        auto dialog = restored();
        // The width tests the limits on a remembered value and the height those on a typed one:
        // "0" becomes 1.
        typeInto(dialog->standardTab()->heightField(), QString::fromLatin1(c.typed));
        auto canvas = accept(*dialog);
        ASSERT_TRUE(canvas) << c.width.toInt();
        EXPECT_EQ(canvas->engine()->GetWidth(), c.docWidth) << c.width.toInt();
        EXPECT_EQ(canvas->engine()->GetHeight(), c.docHeight) << c.width.toInt();
        // The key takes the size of the document made, so 100000 is stored as 20000.
        EXPECT_EQ(key("width").toInt(), c.docWidth);
    }
}

TEST_F(NewDocumentTest, CancelWritesNothing) {
    setKey("width", 640);
    setKey("bgIndex", 1);
    // QSettings may hold changes back, so they are forced to disk before the file is copied for
    // comparison.
    settings->sync();
    QFile::copy(dir.filePath("Config.ini"), dir.filePath("before.ini"));
    answerDialog(false);
    WidgetCanvas* canvas = onFileNew(nullptr, settings.get(), historyPath);
    EXPECT_EQ(canvas, nullptr);
    // Flushes again, so that a key written despite the cancel would reach the file and show in the
    // byte comparison.
    settings->sync();
    QFile before(dir.filePath("before.ini"));
    QFile after(dir.filePath("Config.ini"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before.readAll());
    EXPECT_FALSE(QFile::exists(historyPath));
}

TEST_F(NewDocumentTest, OkFromTheRunningDialog) {
    // The size is given through the keys, as the test has no dialog to type into before
    // onFileNew() runs it.
    setKey("width", 320);
    setKey("height", 240);
    answerDialog(true);
    std::unique_ptr<WidgetCanvas> canvas(onFileNew(nullptr, settings.get(), historyPath));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->engine()->GetWidth(), 320);
    EXPECT_EQ(canvas->engine()->GetHeight(), 240);
    EXPECT_EQ(key("tabIndex").toInt(), 0);
    EXPECT_TRUE(QFile::exists(historyPath));

    // A settings object and a history path are optional.
    answerDialog(true);
    // Without settings the width is the default 1600 and not the 320 stored above.
    std::unique_ptr<WidgetCanvas> plain(onFileNew(nullptr, nullptr, QString()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->engine()->GetWidth(), 1600);
}

// Allocations of making the document fail in turn: either no canvas and no key written, or a
// whole document of the chosen size.
TEST_F(NewDocumentTest, OutOfMemoryMakesNoDocumentAndWritesNothing) {
    // How many allocation points one New passes; a failure is tried at the first ones and then
    // at points spread over the rest.
    neet::ArmAllocationFailure(int64_t(1) << 60);
    {
        auto dialog = restored();
        typeInto(dialog->standardTab()->widthField(), QStringLiteral("300"));
        auto canvas = accept(*dialog);
        ASSERT_TRUE(canvas);
    }
    // Read while still armed. The count also covers building the dialog and typing, which the loop
    // below leaves out, so the highest values of n may lie past the last allocation that accept()
    // makes.
    const int64_t points = neet::AllocationPointsPassed();
    neet::DisarmAllocationFailure();
    ASSERT_GT(points, 0);
    int failures = 0;
    // Points 1 to 16 are tried one by one, then in strides of points / 16 + 1. With 160 points
    // that is 16, 27, 38 and so on up to 161, which keeps the number of rounds small however many
    // allocations there are.
    for (int64_t n = 1; n <= points + 1; n = n < 16 ? n + 1 : n + points / 16 + 1) {
        // Keys and history from an earlier successful round would make the checks for nothing
        // written fail, so both are cleared first.
        settings->clear();
        QFile::remove(historyPath);
        auto dialog = restored();
        typeInto(dialog->standardTab()->widthField(), QStringLiteral("300"));
        // Armed after the dialog is built and filled, so a failure can strike just in making the
        // document and remembering it.
        neet::ArmAllocationFailure(n);
        auto canvas = accept(*dialog);
        // Read before disarming, so the answer does not depend on what disarming resets.
        const bool fired = neet::AllocationFailureFired();
        neet::DisarmAllocationFailure();
        if (!canvas) {
            ++failures;
            // A null canvas must come from the injected failure and from nothing else.
            EXPECT_TRUE(fired) << n;
            EXPECT_TRUE(settings->allKeys().isEmpty()) << n;
            EXPECT_FALSE(QFile::exists(historyPath)) << n;
        } else {
            // Here the failure was not reached or was survived, and the document must then be
            // complete, with its keys written.
            EXPECT_EQ(canvas->engine()->GetWidth(), 300) << n;
            EXPECT_EQ(key("width").toInt(), 300) << n;
        }
    }
    // Without a single failed round the checks for nothing written would not have run at all.
    EXPECT_GT(failures, 0);
}
