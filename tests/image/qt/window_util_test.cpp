/*
 * Runs the window helpers on a small fake with just the widget members they call, so no real
 * window or application is needed. The tests pass fakes in, let a helper change them through those
 * members, then check the plain fields it left behind. The validator test needs a real QObject
 * instead, because ownership is what it checks.
 */
#include "image/qt/window_util.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

namespace window_util_test {

// The members of QWidget that the helpers use; frame is where move() puts the window, which
// lies above and left of its geometry by the title bar and border.
struct FakeWidget {
    QRect rect;
    QPoint frameOffset{-4, -30};
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowContextHelpButtonHint | Qt::WindowTitleHint;
    const QValidator* validator = nullptr;

    QRect geometry() const { return rect; }
    QPoint pos() const { return rect.topLeft() + frameOffset; }
    // Inverse of pos(): a rect at (10, 20) reports (6, -10), and moving to that point leaves the
    // rect where it was.
    void move(const QPoint& p) { rect.moveTopLeft(p - frameOffset); }
    Qt::WindowFlags windowFlags() const { return flags; }
    void setWindowFlags(Qt::WindowFlags f) { flags = f; }
    void setValidator(const QValidator* v) { validator = v; }
};

TEST(WindowUtilTest, CentresWithIntegerHalvesOfLeftPlusRight) {
    const struct {
        QRect dialog;
        QRect main;
        QPoint topLeft;  // where the dialog's geometry ends up
    } cases[] = {
        // Centres (60, 45) and (399, 299): an odd-sized rectangle rounds down.
        {QRect(10, 20, 101, 51), QRect(0, 0, 800, 600), QPoint(349, 274)},
        {QRect(0, 0, 100, 50), QRect(0, 0, 800, 600), QPoint(350, 275)},
        // Negative sums truncate toward zero: (-1000 + -998) / 2 = -999, (1 + 0) / 2 = 0.
        {QRect(0, 0, 2, 1), QRect(-1000, -500, 3, 3), QPoint(-999, -499)},
        {QRect(500, 500, 900, 700), QRect(0, 0, 300, 200), QPoint(-300, -250)},
    };
    for (const auto& c : cases) {
        FakeWidget dialog;
        dialog.rect = c.dialog;
        FakeWidget main;
        main.rect = c.main;
        neet::CenterOnMainWindow(dialog, main);
        // Geometry is compared, not the frame: a helper that passed (349, 274) straight to move()
        // would leave the first dialog at (353, 304).
        EXPECT_EQ(dialog.rect.topLeft(), c.topLeft) << c.dialog.x() << "," << c.main.x();
        EXPECT_EQ(dialog.rect.size(), c.dialog.size());
    }
}

TEST(WindowUtilTest, RemoveHelpButtonClearsOnlyThatFlag) {
    FakeWidget w;
    neet::RemoveHelpButton(w);
    EXPECT_EQ(w.flags, Qt::Dialog | Qt::WindowTitleHint);
    EXPECT_EQ(int(Qt::WindowContextHelpButtonHint), 0x10000);
    // The second call must change nothing; toggling the bit would bring the button back here.
    neet::RemoveHelpButton(w);
    EXPECT_EQ(w.flags, Qt::Dialog | Qt::WindowTitleHint);
}

TEST(WindowUtilTest, SizeValidatorRangeAndOwner) {
    // Declared outside the block to outlive the parent; QPointer turns null when its object is
    // destroyed.
    QPointer<QDoubleValidator> kept;
    {
        QObject parent;
        FakeWidget edit;
        kept = neet::SetSizeValidator(edit, &parent);
        ASSERT_TRUE(kept);
        EXPECT_EQ(edit.validator, kept.data());
        EXPECT_EQ(kept->parent(), &parent);
        EXPECT_DOUBLE_EQ(kept->bottom(), 0.01);
        EXPECT_DOUBLE_EQ(kept->top(), 30000);
        EXPECT_EQ(kept->decimals(), 2);
        // 30000.01 is above the top but further editing could mend it, so it is Intermediate; a
        // third decimal makes 1.234 Invalid.
        const struct {
            const char* text;
            QValidator::State state;
        } cases[] = {{"0.01", QValidator::Acceptable}, {"30000", QValidator::Acceptable},
                     {"12.5", QValidator::Acceptable}, {"30000.01", QValidator::Intermediate},
                     {"1.234", QValidator::Invalid},   {"abc", QValidator::Invalid}};
        for (const auto& c : cases) {
            QString text = QString::fromLatin1(c.text);
            int pos = 0;
            EXPECT_EQ(kept->validate(text, pos), c.state) << c.text;
        }
    }
    EXPECT_TRUE(kept.isNull());  // deleted with its parent
}

TEST(WindowUtilTest, DarkWindowFrameLeavesTheWidgetAlone) {
    FakeWidget w;
    w.rect = QRect(1, 2, 3, 4);
    // The fake has no native handle, so only its fields can show a side effect.
    const FakeWidget before = w;
    neet::SetDarkWindowFrame(w, true);
    neet::SetDarkWindowFrame(w, false);
    EXPECT_EQ(w.rect, before.rect);
    EXPECT_EQ(w.flags, before.flags);
}

}  // namespace window_util_test
