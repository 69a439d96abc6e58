/*
 * Holds the window for choosing the pen interface, the window for the last stroke, and the
 * function that writes samples as text. DialogTabletAPI maps its three radio buttons to a number
 * and back through setChoice and choice. lastStrokeText does not touch any window:
 * DialogLastStroke creates an empty text view and hands it out through textView().
 */
#include "ui/dialogs/prefs/dialog_pen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "brush/model/stroke_input.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/widgets/widget_picture.h"

namespace {

constexpr int kTextTitle = 3200;
constexpr int kTextNote = 3201;

QString number(double v) {
    // Six significant digits: 0.123456789 gives "0.123457", and 1234567 gives "1.23457e+06".
    return QString::number(v, 'g', 6);
}

}  // namespace

DialogTabletAPI::DialogTabletAPI(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    const int m = neet::ScaleUI(6);
    box->setContentsMargins(m, m, m, m);
    auto* columns = new QHBoxLayout;
    auto column = [&](const char* picture, const char* label) {
        auto* col = new QVBoxLayout;
        col->addWidget(new WidgetResource(QString::fromLatin1(picture), this), 0, Qt::AlignCenter);
        // Every button has the dialog as its parent although each sits in its own layout. Radio
        // buttons exclude one another by parent, so giving each column a widget of its own would
        // let several be checked at once.
        auto* button = new QRadioButton(QString::fromLatin1(label), this);
        col->addWidget(button, 0, Qt::AlignCenter);
        columns->addLayout(col);
        return button;
    };
    wintabButton = column(":/images/api_wintab.png", "PC + Pen Tablet");
    tabletPcButton = column(":/images/api_tabletpc.png", "Tablet PC");
    bothButton = column(":/images/api_touch_wintab.png", "Touch PC + Pen Tablet");
    box->addLayout(columns);
    // An empty label serves as a blank line between the pictures and the note.
    box->addWidget(new QLabel(QString(), this));
    box->addWidget(new QLabel(uiTextGeneral(kTextNote), this));
    box->addWidget(okCancelButtons(this));
}

void DialogTabletAPI::setChoice(int value) {
    QRadioButton* button = value == 1   ? wintabButton
                           : value == 2 ? tabletPcButton
                           : value == 0 ? bothButton
                                        : nullptr;
    // For an unknown value nothing changes: a button checked earlier stays checked.
    if (button) button->setChecked(true);
}

int DialogTabletAPI::choice() const {
    if (wintabButton->isChecked()) return 1;
    if (tabletPcButton->isChecked()) return 2;
    if (bothButton->isChecked()) return 0;
    return -1;
}

QSize DialogTabletAPI::sizeHint() const {
    return QSize(neet::ScaleUI(300), neet::ScaleUI(200));
}

QString lastStrokeText(const std::vector<neet::TPenEvent>& samples) {
    QStringList lines;
    // The index counts from 0. Two samples give ten entries joined by nine line breaks, the last
    // entry being empty; no samples give an empty string.
    for (size_t i = 0; i < samples.size(); ++i) {
        const neet::TPenEvent& s = samples[i];
        // The cast picks one overload of QString::number, as size_t is a different type from
        // platform to platform.
        lines << QStringLiteral("[index] ") + QString::number(qulonglong(i))
              << QStringLiteral("[x] ") + number(s.x) << QStringLiteral("[y] ") + number(s.y)
              << QStringLiteral("[p] ") + number(s.pen.pressure) << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

DialogLastStroke::DialogLastStroke(QWidget* parent)
    : DialogKeptPosition(parent, PrefsDialogMemory().strokePosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(QStringLiteral("Show Last Raw Wintab Input"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    view = new QTextEdit(this);
    box->addWidget(view);
    box->addWidget(okCancelButtons(this));
}

QSize DialogLastStroke::sizeHint() const {
    return QSize(neet::ScaleUI(500), neet::ScaleUI(800));
}

void DialogLastStroke::resetRemembered() {
    PrefsDialogMemory().strokePosition.Forget();
}
