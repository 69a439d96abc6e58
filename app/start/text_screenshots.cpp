#include "app/start/text_screenshots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>

#include "app/window/main_window.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/dialogs/text/dialog_text_font.h"

// Both dialogs are drawn without being shown, so that the window's own pictures taken meanwhile
// stay clear of them.
void scheduleTextScreenshots(MainWindow& window, const QString& folder) {
    QTimer::singleShot(300, &window, [&window, folder] {
        DialogText dialog(&window);
        dialog.editor()->setPlainText(
            QString::fromWCharArray(L"\u65e5\u672c\u8a9e\u306e\u6587\u5b57\nLatin text"));
        const int face = dialog.fontBox()->findText(QStringLiteral("IPAGothic"));
        if (face >= 0) dialog.selectFont(face);
        dialog.edgeBox(0)->setValue(2);
        dialog.adjustSize();
        dialog.grab().save(folder + "/dialog_text.png");
        DialogTextFont chooser(&dialog);
        chooser.searchEdit()->setText(QStringLiteral("Gothic"));
        chooser.onEditSearch(QStringLiteral("Gothic"));
        chooser.resize(chooser.list()->sizeHint() + QSize(20, 60));
        chooser.grab().save(folder + "/dialog_text_font.png");
        DialogTextFont::rememberedSearch().clear();
    });
}
