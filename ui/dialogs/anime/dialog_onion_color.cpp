/*
 * Edits the two onion-skin colours directly in the application settings. Clicking a swatch opens a
 * colour chooser; an accepted colour is written to the settings, the swatch repaints and the
 * redraw callback runs, all while the dialog is still open. Cancelling therefore needs an undo:
 * editOnionSettings saves both colours before the dialog exists and writes them back unless it was
 * accepted.
 */
#include "ui/dialogs/anime/dialog_onion_color.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 2680;
constexpr int kTextPrevious = 2681;
constexpr int kTextNext = 2682;

// Returns a reference into the live settings, so an assignment to the result changes the setting
// itself. The settings must exist; 0 picks the previous-frame colour and any other value the
// next-frame one.
uint32_t& OnionColor(int which) {
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    return which == 0 ? settings->onionColorPrev : settings->onionColorNext;
}

}  // namespace

WidgetOnionColor::WidgetOnionColor(int kind, TOnionRedraw onChange, QWidget* parent)
    : QWidget(parent), which(kind), redraw(std::move(onChange)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize WidgetOnionColor::sizeHint() const {
    return QSize(neet::ScaleUI(24), neet::ScaleUI(24));
}

uint32_t WidgetOnionColor::color() const {
    return OnionColor(which);
}

void WidgetOnionColor::mousePressEvent(QMouseEvent*) {
    QColorDialog chooser(QColor::fromRgba(color()), this);
    // A cancelled chooser leaves the setting alone and triggers no redraw.
    if (chooser.exec() != QDialog::Accepted) return;
    OnionColor(which) = chooser.selectedColor().rgba();
    update();
    if (redraw) redraw();
}

void WidgetOnionColor::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    // The swatch has no alpha; an accent outline and a white one inside it.
    QPainter painter(this);
    // The OR forces the top byte to FF: a stored 0x40FF0000 is painted as 0xFFFF0000.
    painter.fillRect(rect(), QColor::fromRgb(0xFF000000u | color()));
    painter.setPen(QColor::fromRgba(neet::UIColorAccent()));
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size. For a 24-pixel
    // swatch this outline covers 0 to 23 and the inner one 1 to 22.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.setPen(Qt::white);
    painter.drawRect(1, 1, width() - 3, height() - 3);
}

DialogOnionColor::DialogOnionColor(TOnionRedraw redraw, QWidget* parent)
    : DialogKeptPosition(parent, AnimeExportMemory().onionColorPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    auto* box = new QVBoxLayout(this);
    // Both swatches get their own copy of the callback, so a change in either redraws the canvas.
    previousSwatch = new WidgetOnionColor(0, redraw, this);
    nextSwatch = new WidgetOnionColor(1, redraw, this);
    const std::pair<int, WidgetOnionColor*> rows[] = {{kTextPrevious, previousSwatch},
                                                      {kTextNext, nextSwatch}};
    for (const auto& [text, swatch] : rows) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(uiTextGeneral(text), this), 2);
        row->addWidget(swatch, 1);
        row->addStretch();
        box->addLayout(row);
    }
    box->addStretch();
    box->addWidget(okCancelButtons(this));
}

QSize DialogOnionColor::sizeHint() const {
    return QSize(neet::ScaleUI(220), neet::ScaleUI(130));
}

void DialogOnionColor::resetRemembered() {
    AnimeExportMemory().onionColorPosition.Forget();
}

void editOnionSettings(QWidget* parent, const TOnionRedraw& redraw) {
    // Copies are taken by value before the dialog runs, since the swatches overwrite the settings.
    const uint32_t previous = OnionColor(0);
    const uint32_t next = OnionColor(1);
    DialogOnionColor dialog(redraw, parent);
    // Esc and the window's close button count as rejection and lead to the restore as well.
    if (dialog.exec() == QDialog::Accepted) return;
    OnionColor(0) = previous;
    OnionColor(1) = next;
    // The canvas may already show the rejected colours, so it is drawn once more; an empty
    // callback is skipped.
    if (redraw) redraw();
}
