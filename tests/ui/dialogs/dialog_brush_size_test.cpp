// The brush-size dialog: it opens with the list one size a line, "Initialize Brush Size" puts the
// built-in sizes in the text only, and OK's list keeps the lines that are sizes in (0, 2000].
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "ui/dialogs/dialog_brush_size.h"
#include "ui/panels/brush/brush_size_file.h"

namespace {

using Sizes = std::vector<double>;

TEST(DialogBrushSize, OpensWithTheListOneSizeALine) {
    DialogBrushSize dialog({0.5, 1, 2.5, 1000});
    dialog.show();
    EXPECT_EQ(dialog.textEdit()->toPlainText(), "0.5\n1\n2.5\n1000\n");
    EXPECT_EQ(dialog.windowTitle(), "Edit Brush Size");
    EXPECT_EQ(dialog.initButton()->text(), "Initialize Brush Size");
    EXPECT_EQ(dialog.apply(), (Sizes{0.5, 1, 2.5, 1000}));
}

TEST(DialogBrushSize, AppliesTheLinesThatAreSizes) {
    const struct {
        const char* text;
        Sizes sizes;
    } cases[] = {
        {"5\n\n 12.5 \nabc\n0\n2000\n2001\n-3\n5", {5, 12.5, 2000, 5}},
        {"", {}},
        {"\n\n\n", {}},
        {"0.0001\n1999.99\n2000.01\n", {0.0001, 1999.99}},
        {"3\n2\n1", {3, 2, 1}},
        {"nan\n-nan\ninf\n1e999\n1e-999", {}},
    };
    for (const auto& c : cases) {
        DialogBrushSize dialog(defaultBrushSizes());
        dialog.show();
        dialog.textEdit()->setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.apply(), c.sizes) << c.text;
    }
}

TEST(DialogBrushSize, InitializePutsTheBuiltInSizesInTheText) {
    DialogBrushSize dialog({7});
    dialog.show();
    dialog.initButton()->click();
    EXPECT_EQ(dialog.apply(), defaultBrushSizes());
    // Each opening starts again from the list it was given.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.apply(), Sizes{7});
}

TEST(DialogBrushSize, CancelAndOkReturnFromExec) {
    DialogBrushSize dialog({7});
    QTimer::singleShot(0, [&dialog] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    QTimer::singleShot(0, [&dialog] { dialog.accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

}  // namespace
