/*
 * Shows what a script run has drawn and lets the user change the brush width and the options the
 * script declares. Values come in from a brush through setFromBrush, which also decides whether
 * each row is a slider or a check box; writeToBrush relies on that choice when it takes them back.
 * The column never writes to a brush by itself: a press, release or click calls the registered
 * handler, and its owner does the writing and the rerun. Dragging refreshes only the numbers.
 */
#include "ui/panels/brush/script/widget_bs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "brush/model/brush_info.h"
#include "brush/script/script_api.h"
#include "text/messages/general_text.h"

WidgetBS::WidgetBS(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // The width stays at the hint, while the hint's height is a lower limit that the layout may
    // exceed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    setContentsMargins(0, 0, 0, 0);
}

QSize WidgetBS::sizeHint() const {
    return QSize(neet::ScaleUI(400), neet::ScaleUI(120));
}

// The image follows the widget's size one to one, so paintEvent can draw it at 0, 0 without
// scaling.
void WidgetBS::resizeEvent(QResizeEvent*) {
    preview.Resize(width(), height());
    repaint();
}

void WidgetBS::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    preview.Draw(&painter, 0, 0);
}

namespace {

// Makes a new item on each call, because the layout that receives it owns and deletes it.
QSpacerItem* gap() {
    return new QSpacerItem(1, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

}  // namespace

WidgetBSParam::WidgetBSParam(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(this);
    language = new QLabel("---", this);
    column->addWidget(language);
    column->addItem(gap());

    auto* widthRow = new QHBoxLayout;
    widthLabel = new QLabel(uiTextGeneral(2022), this);
    width = new QSlider(Qt::Horizontal, this);
    width->setRange(1, 200);
    widthValue = new QLabel("10", this);
    widthRow->addWidget(widthLabel, 3);
    widthRow->addWidget(width, 6);
    widthRow->addWidget(widthValue, 1);
    column->addLayout(widthRow);
    column->addItem(gap());

    // Each row holds both a slider and a check box with the same stretch, so setFromBrush can swap
    // them by hiding one and the columns keep their proportions.
    for (int n = 0; n < kRows; ++n) {
        auto* row = new QHBoxLayout;
        names[n] = new QLabel(this);
        sliders[n] = new QSlider(Qt::Horizontal, this);
        checks[n] = new QCheckBox(this);
        checks[n]->hide();
        values[n] = new QLabel(this);
        row->addWidget(names[n], 50);
        row->addWidget(sliders[n], 45);
        row->addWidget(checks[n], 45);
        row->addWidget(values[n], 5);
        column->addLayout(row);
    }
    column->addItem(gap());
    logLabel = new QLabel("Debug Log (See Sample 5)", this);
    log = new QPlainTextEdit(this);
    column->addWidget(logLabel, 0);
    column->addWidget(log, 0);

    // No connection listens to valueChanged or toggled. That is why setFromBrush can set sliders
    // and check boxes without calling the handler and starting another run.
    for (QSlider* s : {width}) {
        connect(s, &QSlider::sliderPressed, this, &WidgetBSParam::onControlChanged);
        connect(s, &QSlider::sliderReleased, this, &WidgetBSParam::onControlChanged);
        connect(s, &QSlider::sliderMoved, this, &WidgetBSParam::onControlChanging);
    }
    for (int n = 0; n < kRows; ++n) {
        connect(sliders[n], &QSlider::sliderPressed, this, &WidgetBSParam::onControlChanged);
        connect(sliders[n], &QSlider::sliderReleased, this, &WidgetBSParam::onControlChanged);
        connect(sliders[n], &QSlider::sliderMoved, this, &WidgetBSParam::onControlChanging);
        connect(checks[n], &QCheckBox::clicked, this, &WidgetBSParam::onControlChanged);
    }
}

// Keeps one handler, and a later call replaces it. The owner pointer is handed back as it is and
// not owned, so it must stay valid as long as the controls can be used.
void WidgetBSParam::setChangeHandler(void (*handler)(void*), void* owner) {
    changeHandler = handler;
    changeOwner = owner;
}

void WidgetBSParam::setFromBrush(const neet::CBrushInfo& brush) {
    language->setText(QStringLiteral("bs_lang() == \"%1\"").arg(neet::GetScriptLanguageCode()));
    // The slider clamps to its range; sizes are truncated, not rounded.
    const double r = brush.R;
    // The limits are tested before the cast, so int() sees only values between 1 and 200: 12.9
    // gives 12, 0.3 gives 1 and 350 gives 200.
    width->setValue(r >= 200.0 ? 200 : r <= 1.0 ? 1 : int(r));
    const neet::CBrushScriptParam& options = brush.options;
    // Rows past the script's option count are hidden, and options past kRows get no row.
    for (int n = 0; n < kRows; ++n) {
        if (n < options.count) {
            names[n]->setText(QString::fromStdWString(options.names[n]));
            names[n]->show();
            isCheck[n] = options.IsCheckbox(n);
            if (isCheck[n]) {
                sliders[n]->hide();
                checks[n]->show();
                // Only the value 1 ticks the box; 0 or 2 leaves it clear.
                checks[n]->setChecked(options.values[n] == 1);
            } else {
                sliders[n]->show();
                checks[n]->hide();
                sliders[n]->setValue(options.values[n]);
                sliders[n]->setRange(options.mins[n], options.maxs[n]);
                // Has to follow setRange, since a slider clamps to the range it has at the time.
                // With an old range of 0 to 99, the value 150 first becomes 99 and reaches 150
                // only here, once the range is 0 to 200.
                sliders[n]->setValue(options.values[n]);
            }
            values[n]->show();
        } else {
            // Cleared so that writeToBrush does not treat the row as a check box left over from an
            // earlier script.
            isCheck[n] = false;
            names[n]->hide();
            sliders[n]->hide();
            checks[n]->hide();
            values[n]->hide();
        }
    }
    updateValueLabels();
}

// Writes all kRows values, also those of hidden rows, which give whatever their slider last held.
// Call it after setFromBrush, which sets isCheck.
void WidgetBSParam::writeToBrush(neet::CBrushInfo& brush) const {
    brush.curR = double(width->value());
    for (int n = 0; n < kRows; ++n)
        brush.options.values[n] =
            isCheck[n] ? (checks[n]->isChecked() ? 1 : 0) : sliders[n]->value();
}

// Asks isHidden rather than isVisible: a control in a window not yet shown is not visible, but its
// label must still be filled.
void WidgetBSParam::updateValueLabels() {
    widthValue->setText(QString::number(width->value()));
    for (int n = 0; n < kRows; ++n) {
        if (!sliders[n]->isHidden())
            values[n]->setText(QString::number(sliders[n]->value()));
        else if (!checks[n]->isHidden())
            values[n]->setText(checks[n]->isChecked() ? "1" : "0");
    }
}

// Changes neither values nor which rows are shown; the language line and the debug log stay as
// they are.
void WidgetBSParam::setControlsEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(widthLabel), static_cast<QWidget*>(width),
                       static_cast<QWidget*>(widthValue)})
        w->setEnabled(enabled);
    for (int n = 0; n < kRows; ++n) {
        names[n]->setEnabled(enabled);
        sliders[n]->setEnabled(enabled);
        checks[n]->setEnabled(enabled);
        values[n]->setEnabled(enabled);
    }
}

// Runs at each step of a drag, so it leaves the handler alone; the rerun waits for the release.
void WidgetBSParam::onControlChanging() {
    updateValueLabels();
}

void WidgetBSParam::onControlChanged() {
    updateValueLabels();
    if (changeHandler) changeHandler(changeOwner);
}
