/*
 * Keeps a text log under a caption, with buttons that clear it or copy it to the clipboard as
 * plain text. Clearing goes through writeHeader, so a cleared log starts again with its header.
 * The header lines pass through appendLine like the other lines, so a header written while the
 * widget is hidden leaves the log empty.
 */
#include "ui/central/widget_stroke_debug.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"

WidgetStrokeDebug::WidgetStrokeDebug(QWidget* parent) : QWidget(parent), text(new QTextEdit) {
    auto* clear = new QPushButton("Clear Log");
    auto* copy = new QPushButton("Copy Log (Clipboard)");
    connect(clear, &QPushButton::clicked, this, &WidgetStrokeDebug::onClear);
    connect(copy, &QPushButton::clicked, this, &WidgetStrokeDebug::onCopy);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(copy);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    // The stretch factors 1, 99 and 1 give the text nearly all the spare height.
    layout->addWidget(new QLabel("Stroke Debug Log (Stylus Event)"), 1);
    layout->addWidget(text, 99);
    layout->addLayout(buttons, 1);
    layout->addStretch();
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QSize WidgetStrokeDebug::sizeHint() const {
    return QSize(neet::ScaleUI(1), neet::ScaleUI(250));
}

void WidgetStrokeDebug::writeHeader() {
    const neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    // Without settings, -1 falls outside 0..2, so the header shrinks to its blank line.
    writeHeader(settings ? settings->GetTabletMode() : -1);
}

void WidgetStrokeDebug::writeHeader(int tabletApi) {
    text->clear();
    static const char* const kInterfaces[] = {"TabletAPI: 0 (Both)", "TabletAPI: 1 (Wintab)",
                                              "TabletAPI: 2 (TabletPC)"};
    // The range check also keeps the index inside the table of three texts.
    if (tabletApi >= 0 && tabletApi <= 2) appendLine(kInterfaces[tabletApi]);
    appendLine(QString());
}

void WidgetStrokeDebug::appendLine(const QString& line) {
    // Shown as the main window left it, whether or not the window is on screen.
    if (isHidden()) return;
    text->append(line);
}

void WidgetStrokeDebug::onClear(bool b) {
    writeHeader();
}

void WidgetStrokeDebug::onCopy(bool b) {
    if (QClipboard* clipboard = QApplication::clipboard()) {
        clipboard->setText(text->toPlainText());
    }
}
