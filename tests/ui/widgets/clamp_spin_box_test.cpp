#include <gtest/gtest.h>
#include <QTest>

#include "ui/widgets/clamp_spin_box.h"

namespace clamp_spin_box_test {

// Replaces the whole text by typing, as a user who selected it first.
int TypeInto(ClampSpinBox& box, const QString& keys) {
    box.selectAll();
    QTest::keyClicks(&box, keys);
    return box.value();
}

TEST(ClampSpinBoxTest, TypedNumbersAreHeldToTheRangeAndTheRestIsRefused) {
    struct TCase {
        const char* typed;
        int value;          // the value after typing, from a start of 50
        const char* shown;  // the text once the field is left
    };
    const TCase cases[] = {
        {"100", 100, "100"},
        {"101", 100, "100"},
        {"250", 100, "100"},
        {"1", 1, "1"},
        {"0", 1, "1"},
        {"-7", 1, "1"},
        {"abc", 50, "50"},
        {"", 50, "50"},
        {"2147483648", 100, "100"},
        {"99999999999999999999999", 100, "100"},
        {"1e999", 100, "100"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ClampSpinBox box;
        box.setRange(1, 100);
        box.setValue(50);
        box.show();
        EXPECT_EQ(TypeInto(box, c.typed), c.value);
        box.interpretText();
        EXPECT_EQ(box.text(), c.shown);
        EXPECT_EQ(box.value(), c.value);
    }
}

}  // namespace clamp_spin_box_test
