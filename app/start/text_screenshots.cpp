#include "app/start/text_screenshots.h"

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>

#include "app/window/main_window.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "engine/text/text_render.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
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

        // Vertical writing in an "@" face: kanji and kana stand upright down the columns, Latin
        // runs along them; the first line is the rightmost column.
        neet::CTextData text;
        text.SetFont(L"@IPAGothic", neet::kFontCharSetJapanese);
        text.column = true;
        text.unit = neet::kTextUnitPixel;
        text.cs = 40;
        text.antialias = true;
        text.color = 0xff202020u;
        text.edgePixel = 2;
        text.edgeColor = 0xffffffffu;
        text.SetLines(
            {L"\u7e26\u66f8\u304d\u306e\u6f22\u5b57", L"Latin \u3068 \u304b\u306a", L"2026\u5e74"});
        neet::CImage32 block;
        if (!neet::RenderTextToImage(text, block, 72)) return;
        QImage page(block.Width() + 40, block.Height() + 40, QImage::Format_ARGB32);
        page.fill(QColor(250, 247, 238));
        QPainter painter(&page);
        QImage glyphs(block.Width(), block.Height(), QImage::Format_ARGB32);
        neet::CopyToQImage(block, glyphs, 72);
        painter.drawImage(20, 20, glyphs);
        painter.end();
        page.save(folder + "/text_vertical.png");
    });
}
