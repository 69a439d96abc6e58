// The palette colour and group dialogs: the hex and channel validators on and around their
// limits, the fields following each other as the user types, the swatches, OK only for valid
// text, the run functions after OK and Cancel, and the stand-ins the panels' tests use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/dialogs/dialog_palette.h"

namespace dialog_palette_test {

QValidator::State Validate(const QValidator& validator, QString text) {
    // validate takes the text and the cursor by non-const reference, so both have to be local
    // variables; whatever a validator changes in them is dropped here.
    int pos = 0;
    return validator.validate(text, pos);
}

// Replaces the field's text by typing over its selection, as a user would.
void Retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    // The first accepted character replaces the whole selection, while a refused one leaves the
    // old text selected. Typing -1 over 30 therefore ends as 1: the minus is refused and the 1
    // then replaces the 30.
    field->selectAll();
    // keyClicks with an empty text sends no key, which would leave the old text standing, so
    // clearing needs a Backspace on the selection.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

TEST(ValidatorDigits, HexCodeAcceptsDigitsWithinItsBoundsAndNothingElse) {
    // The arguments are the number base, the lowest and the highest value allowed.
    const ValidatorDigits code(16, 0, 0xFFFFFF);
    struct TCase {
        const char* text;
        QValidator::State state;
    };
    // No row expects Intermediate: text is either in range or refused at once. 01ABCDEF is
    // 28036591, above the limit of 16777215, while 0FFFFFF is exactly the limit. Parsers such as
    // strtol take signs, leading spaces and 0x, so those rows pin that only plain digits count.
    // The full-width 1 is a digit to Unicode and must still be refused, and the sixteen-digit row
    // holds a number that 32 bits cannot.
    const TCase cases[] = {
        {"", QValidator::Acceptable},
        {"0", QValidator::Acceptable},
        {"FFFFF", QValidator::Acceptable},
        {"FFFFFF", QValidator::Acceptable},
        {"ffffff", QValidator::Acceptable},
        {"aBcDeF", QValidator::Acceptable},
        {"FFFFFF0", QValidator::Invalid},
        {"1000000", QValidator::Invalid},
        // Seven or eight digits are refused by value, not by count.
        {"0FFFFFF", QValidator::Acceptable},
        {"01ABCDEF", QValidator::Invalid},
        {"00ABCDEF", QValidator::Acceptable},
        {"FFFFFFFF", QValidator::Invalid},
        {"FFFFFFFFFFFFFFFF", QValidator::Invalid},
        {"G", QValidator::Invalid},
        {"12G4", QValidator::Invalid},
        {"#FFFFFF", QValidator::Invalid},
        {"-1", QValidator::Invalid},
        {"+1", QValidator::Invalid},
        {"0x10", QValidator::Invalid},
        {" 10", QValidator::Invalid},
        {"10 ", QValidator::Invalid},
        {"\xEF\xBC\x91", QValidator::Invalid},  // a full-width 1
    };
    // The texts are read as UTF-8 for the sake of the full-width row; as Latin-1 its three bytes
    // would become three other characters and the row would test something else.
    for (const TCase& c : cases)
        EXPECT_EQ(Validate(code, QString::fromUtf8(c.text)), c.state) << c.text;

    // A lower bound above zero applies to unfinished text too: F is 15 and is refused, 10 is 16
    // and passes. By the same rule a first digit 1 is refused, so such a range cannot be typed
    // digit by digit into an empty field.
    const ValidatorDigits byte(16, 16, 255);
    EXPECT_EQ(Validate(byte, QStringLiteral("F")), QValidator::Invalid);
    EXPECT_EQ(Validate(byte, QStringLiteral("10")), QValidator::Acceptable);
    EXPECT_EQ(Validate(byte, QStringLiteral("FF")), QValidator::Acceptable);
    EXPECT_EQ(Validate(byte, QStringLiteral("100")), QValidator::Invalid);
    // Empty text is exempt from the bounds, even where zero would lie below them, so a field can
    // be cleared.
    EXPECT_EQ(Validate(byte, QString()), QValidator::Acceptable);
}

TEST(ValidatorDigits, ChannelAcceptsDecimalsZeroTo255AndNothingElse) {
    const ValidatorDigits channel(10, 0, 255);
    struct TCase {
        const char* text;
        QValidator::State state;
    };
    // Values decide here as well: 0255 is 255 and passes. The row -0 has a value in range and
    // fails for its sign alone, FF fails because the base is ten, and the last row does not fit in
    // 32 bits.
    const TCase cases[] = {
        {"", QValidator::Acceptable},         {"0", QValidator::Acceptable},
        {"255", QValidator::Acceptable},      {"0255", QValidator::Acceptable},
        {"256", QValidator::Invalid},         {"300", QValidator::Invalid},
        {"-1", QValidator::Invalid},          {"-0", QValidator::Invalid},
        {"+1", QValidator::Invalid},          {"1a", QValidator::Invalid},
        {"FF", QValidator::Invalid},          {" 1", QValidator::Invalid},
        {"99999999999", QValidator::Invalid},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Validate(channel, QString::fromLatin1(c.text)), c.state) << c.text;
}

TEST(PaletteColorCode, ChannelsAndHexFormsConvert) {
    // The channels are decimal text in the order red, green, blue, and each becomes two upper-case
    // hex digits: 10 gives 0A and 188 gives BC, as 11 * 16 + 12 is 188.
    EXPECT_EQ(PaletteHexOfChannels("0", "10", "188"), QStringLiteral("000ABC"));
    EXPECT_EQ(PaletteHexOfChannels("255", "255", "255"), QStringLiteral("FFFFFF"));
    // Empty channels count as 0, which matches the validator letting them through. Further down,
    // 300 is cut to 255, while -1 and the non-number x both become 0.
    EXPECT_EQ(PaletteHexOfChannels("", "", ""), QStringLiteral("000000"));
    EXPECT_EQ(PaletteHexOfChannels("1", "2", "3"), QStringLiteral("010203"));
    // Text no validator let through stays within a channel.
    EXPECT_EQ(PaletteHexOfChannels("300", "-1", "x"), QStringLiteral("FF0000"));

    struct TCase {
        const char* hex;
        int r, g, b;
    };
    // The text is read as one number and not as digit pairs from the left: ABC is 0x000ABC, hence
    // 0, 10, 188, and it is not a short form of AABBCC. Text that is no hex number gives black.
    const TCase cases[] = {
        {"ABC", 0, 10, 188},    {"abc", 0, 10, 188}, {"FFFFFF", 255, 255, 255},
        {"", 0, 0, 0},          {"G", 0, 0, 0},      {"123456", 0x12, 0x34, 0x56},
        {"0FF0000", 255, 0, 0}, {"1", 0, 0, 1},
    };
    for (const TCase& c : cases) {
        // Starting from -1, which no row expects, shows up an output that was never written; with
        // 0 as the start the empty and the G rows would pass without any work done.
        int r = -1, g = -1, b = -1;
        PaletteChannelsOfHex(QString::fromLatin1(c.hex), r, g, b);
        EXPECT_EQ(r, c.r) << c.hex;
        EXPECT_EQ(g, c.g) << c.hex;
        EXPECT_EQ(b, c.b) << c.hex;
    }
}

TEST(DialogPaletteName, TextsLayoutAndStartingFields) {
    DialogPaletteName::resetRemembered();
    DialogPaletteName dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Color"));
    // Qt 5 gives dialogs the context help button by default, so the dialog has to take this flag
    // away itself.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("---"));
    // Without an entry the channels are empty and not 0.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(dialog.channelField(i)->text().isEmpty()) << i;
    // The captions are looked up among the texts of the child labels, and with contains rather
    // than an exact list, so further labels in the dialog do not disturb the check.
    QStringList captions;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) captions << label->text();
    for (const char* caption : {"Name", "R", "G", "B", "#", "Previous Color", "Current Color"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(caption))) << caption;
    EXPECT_EQ(dialog.sizeHint().height(), 1);
    // The size hint asks for a height of one pixel, so the swatch needs a minimum height of its
    // own to stay visible.
    EXPECT_GE(dialog.currentSwatch()->minimumHeight(), 24);
    EXPECT_EQ(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
}

TEST(DialogPaletteName, ShowingFillsTheHexFieldSwatchesAndSelectsTheName) {
    DialogPaletteName::resetRemembered();
    DialogPaletteName dialog;
    // The tests keep the order setEntry, show, then reading or typing; the hex field and the
    // swatch labels are only read once the dialog is shown. The blue value 0x0F checks that a
    // leading zero is kept.
    dialog.setEntry(QStringLiteral("Sky"), qRgb(0x12, 0xAB, 0x0F));
    dialog.show();
    EXPECT_EQ(dialog.hexField()->text(), QStringLiteral("12AB0F"));
    EXPECT_EQ(dialog.previousLabel()->text(), QStringLiteral("#12AB0F"));
    EXPECT_EQ(dialog.currentLabel()->text(), QStringLiteral("#12AB0F"));
    // The whole style sheet is compared, spaces included, so rewording it in the dialog breaks
    // this line even if the swatch looks the same.
    EXPECT_EQ(dialog.previousSwatch()->styleSheet(),
              QStringLiteral("background-color: #12AB0F;border-style: solid; border-width: 1px; "
                             "border-color: #BCBCBC;"));
    // With the name selected, the first key typed replaces it, which also gets rid of the
    // placeholder name.
    EXPECT_EQ(dialog.nameField()->selectedText(), QStringLiteral("Sky"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST(DialogPaletteName, ChannelFieldsAcceptZeroTo255Only) {
    DialogPaletteName::resetRemembered();
    DialogPaletteName dialog;
    dialog.setEntry(QStringLiteral("x"), qRgb(1, 2, 3));
    dialog.show();
    struct TCase {
        const char* typed;
        const char* kept;
    };
    // The validator judges the text after every key, so a refused key is dropped and the next one
    // still counts. For 256 the field holds 2, then 25, and the 6 is refused; 1000 stops at 100;
    // a7 loses its letter and keeps the 7.
    const TCase cases[] = {
        {"0", "0"},   {"255", "255"},  {"256", "25"}, {"300", "30"}, {"-1", "1"},
        {"25", "25"}, {"1000", "100"}, {"a7", "7"},   {"", ""},
    };
    for (const TCase& c : cases) {
        Retype(dialog.channelField(0), QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.channelField(0)->text(), QString::fromLatin1(c.kept)) << c.typed;
        // Refused text cannot get in by typing, so OK stays on throughout, also for the cleared
        // field.
        EXPECT_TRUE(dialog.okButton()->isEnabled()) << c.typed;
    }
}

TEST(DialogPaletteName, TypedChannelMovesTheHexFieldAndCurrentSwatchOnly) {
    DialogPaletteName::resetRemembered();
    DialogPaletteName dialog;
    dialog.setEntry(QStringLiteral("x"), qRgb(0, 0x80, 0xFF));
    dialog.show();
    // 25 is 0x19, so only the first pair of 0080FF changes and the code becomes 1980FF.
    Retype(dialog.channelField(0), QStringLiteral("25"));
    EXPECT_EQ(dialog.hexField()->text(), QStringLiteral("1980FF"));
    EXPECT_EQ(dialog.currentLabel()->text(), QStringLiteral("#1980FF"));
    // The semicolon makes the match cover the end of the colour value, so a longer code would not
    // pass.
    EXPECT_TRUE(dialog.currentSwatch()->styleSheet().contains(QStringLiteral("#1980FF;")));
    // The previous side keeps the colour the dialog was opened with, so the user can compare the
    // two.
    EXPECT_EQ(dialog.previousLabel()->text(), QStringLiteral("#0080FF"));
    EXPECT_TRUE(dialog.previousSwatch()->styleSheet().contains(QStringLiteral("#0080FF;")));
    // Editing the name moves nothing.
    Retype(dialog.nameField(), QStringLiteral("Sea"));
    EXPECT_EQ(dialog.hexField()->text(), QStringLiteral("1980FF"));
    EXPECT_EQ(dialog.color(), qRgb(25, 0x80, 0xFF));
}

TEST(DialogPaletteName, TypedHexMovesTheChannelsAndStaysAsTypedUntilOk) {
    DialogPaletteName::resetRemembered();
    DialogPaletteName dialog;
    dialog.setEntry(QStringLiteral("x"), qRgb(9, 9, 9));
    dialog.show();
    Retype(dialog.hexField(), QStringLiteral("ABC"));
    // The field keeps the three digits as typed while the label below shows the padded 000ABC.
    // Padding the field during typing would change the text under the cursor, and the next digit
    // would no longer follow the C.
    EXPECT_EQ(dialog.hexField()->text(), QStringLiteral("ABC"));
    EXPECT_EQ(dialog.channelField(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.channelField(1)->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog.channelField(2)->text(), QStringLiteral("188"));
    EXPECT_EQ(dialog.currentLabel()->text(), QStringLiteral("#000ABC"));
    EXPECT_EQ(dialog.previousLabel()->text(), QStringLiteral("#090909"));

    // A letter beyond F and a seventh digit are refused; mixed case is taken.
    Retype(dialog.hexField(), QStringLiteral("12G"));
    EXPECT_EQ(dialog.hexField()->text(), QStringLiteral("12"));
    Retype(dialog.hexField(), QStringLiteral("aBcDeF1"));
    EXPECT_EQ(dialog.hexField()->text(), QStringLiteral("aBcDeF"));
    EXPECT_EQ(dialog.color(), qRgb(0xAB, 0xCD, 0xEF));
    // Five digits are padded on the left, so FFFFF is 0FFFFF: red is 0x0F and not 0xFF.
    Retype(dialog.hexField(), QStringLiteral("FFFFF"));
    EXPECT_EQ(dialog.color(), qRgb(0x0F, 0xFF, 0xFF));
    // Clearing is allowed and gives black.
    Retype(dialog.hexField(), QString());
    EXPECT_TRUE(dialog.hexField()->text().isEmpty());
    EXPECT_EQ(dialog.color(), qRgb(0, 0, 0));
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    Retype(dialog.hexField(), QStringLiteral("ABC"));
    // A channel written past the field's signal leaves the hex text to win at OK.
    dialog.channelField(0)->setText(QStringLiteral("77"));
    // On OK the channels are worked out from the hex text once more: ABC gives 0, 10, 188, and the
    // stray 77 is overwritten before color is read.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.channelField(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.color(), qRgb(0, 10, 188));
}

TEST(DialogPaletteName, OkIsOffWhileAFieldHoldsTextTheValidatorsRefuse) {
    DialogPaletteName::resetRemembered();
    DialogPaletteName dialog;
    dialog.setEntry(QStringLiteral("x"), qRgb(1, 2, 3));
    dialog.show();
    struct TCase {
        int field;  // 0..2 a channel, 3 the hex field
        const char* text;
        bool ok;
    };
    const TCase cases[] = {
        {0, "255", true},    {0, "256", false},     {1, "-1", false}, {2, "0", true}, {2, "", true},
        {3, "FFFFFF", true}, {3, "1000000", false}, {3, "G", false},  {3, "", true},
    };
    for (const TCase& c : cases) {
        QLineEdit* field = c.field < 3 ? dialog.channelField(c.field) : dialog.hexField();
        // setText skips the validator, so it can place text that typing could not. It also raises
        // textChanged but not textEdited, so the state of OK must not hang on textEdited alone.
        field->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok) << c.field << " " << c.text;
        if (!c.ok) {
            // Enter does not close it either.
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_TRUE(dialog.isVisible()) << c.text;
            // The rows share one dialog and move from field to field. Without a valid text put
            // back, the -1 left in green would keep OK off in the blue rows after it, which expect
            // it on.
            field->setText(QStringLiteral("1"));
        }
    }
}

// Answers the next modal palette dialog from the event loop.
template <class Dialog, class Answer>
void AnswerNext(Answer answer) {
    // Must be called before the function that opens the dialog, since that call blocks and the
    // timer only fires inside its event loop. It fires once, so each dialog needs its own call,
    // and if no matching dialog is visible at that moment nothing answers it. What the answer
    // captures by reference stays valid because the caller is still waiting.
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog*>(w);
            // Dialogs of the same type that exist but are not shown are passed over.
            if (dialog && dialog->isVisible()) answer(*dialog);
        }
    });
}

TEST(AskPaletteColor, OkGivesTheEditedEntryAndCancelLeavesIt) {
    DialogPaletteName::resetRemembered();
    TPaletteEntryEdit entry{PaletteDefaultName(), qRgb(10, 20, 30)};
    QString title;
    AnswerNext<DialogPaletteName>([&title](DialogPaletteName& d) {
        // The title is copied while the dialog is open, because the test has no access to the
        // dialog after AskPaletteColor returns.
        title = d.windowTitle();
        Retype(d.hexField(), QStringLiteral("ff8000"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(AskPaletteColor(nullptr, QStringLiteral("Add Color"), entry));
    EXPECT_EQ(title, QStringLiteral("Add Color"));
    // The name nobody touched stays the placeholder.
    EXPECT_EQ(entry.name, QStringLiteral("---"));
    // The lower-case ff8000 is taken as 255, 128, 0, and the alpha comes back as 255.
    EXPECT_EQ(entry.color, qRgba(255, 128, 0, 255));

    AnswerNext<DialogPaletteName>([&title](DialogPaletteName& d) {
        title = d.windowTitle();
        // Name and colour are both edited before the reject, so the checks below would notice
        // either one leaking into the entry.
        Retype(d.nameField(), QStringLiteral("Sky"));
        Retype(d.channelField(2), QStringLiteral("255"));
        d.reject();
    });
    EXPECT_FALSE(AskPaletteColor(nullptr, QStringLiteral("Edit Color"), entry));
    EXPECT_EQ(title, QStringLiteral("Edit Color"));
    EXPECT_EQ(entry.name, QStringLiteral("---"));
    EXPECT_EQ(entry.color, qRgba(255, 128, 0, 255));

    // An entry with a transparent colour comes back opaque.
    entry.color = qRgba(1, 2, 3, 0);
    AnswerNext<DialogPaletteName>([](DialogPaletteName& d) {
        Retype(d.nameField(), QStringLiteral("Sky"));
        // Enter in the name field has the effect of OK while the fields are valid.
        QTest::keyClick(d.nameField(), Qt::Key_Return);
    });
    ASSERT_TRUE(AskPaletteColor(nullptr, QStringLiteral("Edit Color"), entry));
    EXPECT_EQ(entry.name, QStringLiteral("Sky"));
    EXPECT_EQ(entry.color, qRgba(1, 2, 3, 255));
}

TEST(DialogPaletteGroup, SixteenNumberedRowsAndItsTitle) {
    DialogPaletteGroup::resetRemembered();
    DialogPaletteGroup dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Editing Palette Group Names"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QStringList captions;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) captions << label->text();
    // The count equals the number of rows, so each label is a row number and the dialog has no
    // other label. Numbering starts at 1, although the field index starts at 0.
    EXPECT_EQ(captions.size(), kPaletteGroupCount);
    EXPECT_TRUE(captions.contains(QStringLiteral("#1")));
    EXPECT_TRUE(captions.contains(QStringLiteral("#16")));
    EXPECT_FALSE(captions.contains(QStringLiteral("#0")));
    EXPECT_FALSE(captions.contains(QStringLiteral("#17")));
    EXPECT_EQ(dialog.sizeHint(), QSize(300, 1));
    // Short lists leave the rest empty, long ones are cut at sixteen.
    dialog.setNames({QStringLiteral("a"), QStringLiteral("b")});
    // names gives one text per row whatever was set, so callers can index it up to the row count
    // without looking at the length they passed in.
    EXPECT_EQ(dialog.names().size(), kPaletteGroupCount);
    EXPECT_EQ(dialog.names()[1], QStringLiteral("b"));
    EXPECT_TRUE(dialog.names()[2].isEmpty());
    QStringList many;
    for (int i = 0; i < 20; ++i) many << QString::number(i);
    dialog.setNames(many);
    // Of the texts 0 to 19 the first sixteen remain, 0 to 15.
    EXPECT_EQ(dialog.names(), many.mid(0, kPaletteGroupCount));
}

TEST(AskPaletteGroupNames, OkGivesTheEditedNamesAndCancelLeavesThem) {
    DialogPaletteGroup::resetRemembered();
    QStringList names;
    for (int i = 0; i < kPaletteGroupCount; ++i) names << QStringLiteral("Group %1").arg(i + 1);
    const QStringList before = names;
    AnswerNext<DialogPaletteGroup>([](DialogPaletteGroup& d) {
        Retype(d.nameField(2), QStringLiteral("Skin"));
        d.reject();
    });
    EXPECT_FALSE(AskPaletteGroupNames(nullptr, names));
    EXPECT_EQ(names, before);

    AnswerNext<DialogPaletteGroup>([](DialogPaletteGroup& d) {
        // Field 2 belongs to the third group, as the index starts at 0. Finding the old text here
        // shows that the edit rejected above was not carried into the next dialog.
        EXPECT_EQ(d.nameField(2)->text(), QStringLiteral("Group 3"));
        Retype(d.nameField(2), QStringLiteral("Skin"));
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(AskPaletteGroupNames(nullptr, names));
    QStringList expected = before;
    expected[2] = QStringLiteral("Skin");
    EXPECT_EQ(names, expected);
}

TEST(PaletteAskers, StandInsAnswerInsteadOfTheDialogsUntilCleared) {
    QString askedTitle;
    // The asker keeps references to this test's locals, so it has to be replaced or cleared before
    // they go out of scope.
    SetPaletteColorAsker([&](const QString& title, TPaletteEntryEdit& entry) {
        askedTitle = title;
        entry.name = QStringLiteral("Leaf");
        entry.color = qRgba(0, 200, 0, 7);
        return true;
    });
    TPaletteEntryEdit entry{PaletteDefaultName(), qRgb(1, 1, 1)};
    ASSERT_TRUE(AskPaletteColor(nullptr, QStringLiteral("Edit Color"), entry));
    EXPECT_EQ(askedTitle, QStringLiteral("Edit Color"));
    EXPECT_EQ(entry.name, QStringLiteral("Leaf"));
    EXPECT_EQ(entry.color, qRgba(0, 200, 0, 255));
    // A refusing stand-in leaves the entry as it was, whatever it wrote.
    SetPaletteColorAsker([](const QString&, TPaletteEntryEdit& e) {
        e.name = QStringLiteral("lost");
        return false;
    });
    EXPECT_FALSE(AskPaletteColor(nullptr, QString(), entry));
    EXPECT_EQ(entry.name, QStringLiteral("Leaf"));
    SetPaletteColorAsker(nullptr);

    QStringList names{QStringLiteral("a")};
    // The group asker follows the same rule: what it wrote reaches the caller's list only if it
    // returns true.
    SetPaletteGroupAsker([](QStringList& n) {
        n[0] = QStringLiteral("b");
        return false;
    });
    EXPECT_FALSE(AskPaletteGroupNames(nullptr, names));
    EXPECT_EQ(names[0], QStringLiteral("a"));
    SetPaletteGroupAsker([](QStringList& n) {
        n[0] = QStringLiteral("c");
        return true;
    });
    EXPECT_TRUE(AskPaletteGroupNames(nullptr, names));
    EXPECT_EQ(names[0], QStringLiteral("c"));
    SetPaletteGroupAsker(nullptr);

    // Cleared, the real dialog asks again.
    bool shown = false;
    AnswerNext<DialogPaletteGroup>([&shown](DialogPaletteGroup& d) {
        shown = true;
        d.reject();
    });
    EXPECT_FALSE(AskPaletteGroupNames(nullptr, names));
    EXPECT_TRUE(shown);
}

TEST(DialogPaletteName, CentresOnItsMainWindowFirstThenKeepsItsPosition) {
    // A position left by an earlier dialog would be used in place of centring, so it has to be
    // dropped first.
    DialogPaletteName::resetRemembered();
    QWidget main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    QPoint kept;
    {
        DialogPaletteName dialog(&main);
        dialog.show();
        const QRect g = dialog.geometry();
        // QRect's right edge is left + width - 1, so the window spans 100 to 1099 and its centre
        // is 599 in whole numbers. Only the horizontal centre is checked.
        EXPECT_EQ((g.left() + g.right()) / 2, (100 + 1099) / 2);
        // The shift takes the dialog off centre, so the second dialog cannot pass by simply
        // centring again.
        dialog.move(dialog.pos() + QPoint(37, 21));
        kept = dialog.pos();
        // The position is kept on a cancel as well. The block then destroys this dialog, so the
        // next one can only know the position from state held outside the object.
        dialog.reject();
    }
    DialogPaletteName again(&main);
    again.show();
    EXPECT_EQ(again.pos(), kept);
    again.reject();
}

}  // namespace dialog_palette_test
