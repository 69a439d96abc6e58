/*
 * Builds the two preferences dialogs, the general one with its three tab pages and the brush one,
 * and turns typed thumbnail settings into usable values. The dialogs hold controls and a few
 * starting values; nothing here loads or stores a setting, so the controls have to be filled
 * before the dialog is shown. On show, and after a slider drag or a click on the thumbnail check
 * box, DialogEnv::updateControls() brings the dependent controls into line. Both dialogs hand
 * their base class a position kept in PrefsDialogMemory(), which resetRemembered() clears.
 */
#include "ui/dialogs/prefs/dialog_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/env_text.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/number_box.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/panels/brush/edit/brush_gamma.h"

namespace {

// Limits in pixels for a thumbnail's longest side; both ends are allowed.
constexpr int kThumbSideMin = 16;
constexpr int kThumbSideMax = 8192;

// A heading (or, for a null text, a stretch in its place) and a control, 10 : 20.
void addRow(QVBoxLayout* box, QWidget* owner, const QString& heading, QWidget* control) {
    auto* row = new QHBoxLayout;
    // The test is for null, not for empty: QString() makes the stretch, while an empty but
    // non-null text still makes a label. Either way the place keeps its share of 10, so the
    // control lines up with those above it.
    if (heading.isNull())
        row->addStretch(10);
    else
        row->addWidget(new QLabel(heading, owner), 10);
    row->addWidget(control, 20);
    box->addLayout(row);
}

QComboBox* comboOf(QWidget* owner, const QStringList& items) {
    auto* combo = new QComboBox(owner);
    combo->addItems(items);
    return combo;
}

}  // namespace

QString primaryServiceHost() {
    // A bare host name, without scheme or slash; the server list shows it with a suffix.
    return QStringLiteral("service.brelvane.net");
}

QString secondaryServiceHost() {
    return QStringLiteral("service2.brelvane.net");
}

int thumbnailLongestSide(const QString& text) {
    bool ok = false;
    // Text that is no whole number, or too large for 64 bits, counts as 0 and so ends at the
    // minimum. " 300 " gives 300, "12" and "abc" give 16, and "99999" gives 8192. The clamp works
    // on the 64-bit value, so the cast to int cannot overflow.
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    return int(std::clamp<qlonglong>(ok ? v : 0, kThumbSideMin, kThumbSideMax));
}

QString thumbnailFolderName(const QString& text) {
    const QString fallback = QStringLiteral("_thumb_");
    // The result is always a single folder name. "." and ".." are refused because they would mean
    // the current or the parent folder.
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        return fallback;
    // One separator or control character rejects the whole name instead of being cut out: "a/b"
    // becomes "_thumb_", not "ab". Both slashes are refused on every platform. Other names come
    // back unchanged, spaces included.
    for (const QChar c : text)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return fallback;
    return text;
}

WidgetEnvUI::WidgetEnvUI(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    wheelInvert = new QCheckBox(text(1), this);
    addRow(box, this, text(0), wheelInvert);
    wheelSmooth = new QCheckBox(text(13), this);
    addRow(box, this, text(12), wheelSmooth);
    {
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        sensitivity = new QSlider(Qt::Horizontal, holder);
        // The slider works in percent. Its starting value and the label's text are set separately
        // and have to agree until updateControls() first runs.
        sensitivity->setRange(30, 200);
        sensitivity->setValue(100);
        sensitivity->setToolTip(text(15));
        sensitivityLabel = new QLabel(QStringLiteral("100 %"), holder);
        row->addWidget(sensitivity, 15);
        row->addWidget(sensitivityLabel, 5);
        addRow(box, this, text(14), holder);
    }
    {
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        rotation = comboOf(holder, {"90", "45", "30", "15"});
        // Index 2 is "30"; a change to the list above moves it.
        rotation->setCurrentIndex(2);
        row->addWidget(rotation, 5);
        row->addWidget(new QLabel(text(3), holder), 15);
        addRow(box, this, text(2), holder);
    }
    // The choice is the item's index, not its message number: texts 7, 8 and 11 are items 0, 1 and
    // 2.
    zoomType = comboOf(this, {text(7), text(8), text(11)});
    addRow(box, this, text(6), zoomType);
    zoomDir = comboOf(this, {text(9), text(10)});
    // The null heading places this list under the zoom type's heading, as a second control of the
    // same group.
    addRow(box, this, QString(), zoomDir);
    naviRotation = new QCheckBox(text(26), this);
    addRow(box, this, uiTextTool(43), naviRotation);
    fullPath = new QCheckBox(text(42), this);
    addRow(box, this, text(41), fullPath);
    memory = new QCheckBox(text(301), this);
    addRow(box, this, text(300), memory);
    keshelButton = new QCheckBox(text(53), this);
    addRow(box, this, text(52), keshelButton);
    skrawlButton = new QCheckBox(text(54), this);
    addRow(box, this, QStringLiteral(""), skrawlButton);
    touchRotate = new QCheckBox(text(81), this);
    addRow(box, this, text(80), touchRotate);
    fingerPaint = new QCheckBox(text(82), this);
    addRow(box, this, QString(), fingerPaint);
    rotateSnap = new QCheckBox(text(83), this);
    addRow(box, this, QString(), rotateSnap);
    twoFingerUndo = new QCheckBox(text(84), this);
    addRow(box, this, QString(), twoFingerUndo);
    threeFingerRedo = new QCheckBox(text(85), this);
    addRow(box, this, QString(), threeFingerRedo);
    box->addStretch();
}

QString WidgetEnvUI::text(int id) {
    return uiTextEnv(id);
}

WidgetEnvLayer::WidgetEnvLayer(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    folderType = comboOf(this, {text(101), text(102)});
    addRow(box, this, text(100), folderType);
    thumbMin = new QCheckBox(text(151), this);
    addRow(box, this, text(150), thumbMin);
    removeWarning = new QCheckBox(text(211), this);
    addRow(box, this, text(210), removeWarning);
    box->addStretch();
}

QString WidgetEnvLayer::text(int id) {
    return uiTextEnv(id);
}

WidgetEnvEtc::WidgetEnvEtc(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    antiAlias = new QCheckBox(text(19), this);
    addRow(box, this, uiTextTool(20), antiAlias);
    undoLayerVisible = new QCheckBox(text(91), this);
    addRow(box, this, text(90), undoLayerVisible);
    referenceSync = new QCheckBox(text(121), this);
    addRow(box, this, text(120), referenceSync);
    hand = comboOf(this, {text(131), text(132)});
    addRow(box, this, text(130), hand);
    selection = comboOf(this, {text(291), text(292)});
    addRow(box, this, text(290), selection);

    // The check box sits inside the group it controls, so updateControls() disables the two fields
    // one by one; disabling the whole group would lock the check box as well.
    thumbGroup = new QGroupBox(text(190), this);
    auto* group = new QVBoxLayout(thumbGroup);
    thumbEnable = new QCheckBox(text(191), thumbGroup);
    group->addWidget(thumbEnable);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text(192), thumbGroup), 1);
        // The same name that thumbnailFolderName() falls back to; keep the two equal.
        thumbFolder = new QLineEdit(QStringLiteral("_thumb_"), thumbGroup);
        row->addWidget(thumbFolder, 2);
        group->addLayout(row);
    }
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text(193), thumbGroup), 1);
        thumbSide = comboOf(thumbGroup, {"256", "512", "1024"});
        makeNumberBox(thumbSide);
        // Set after makeNumberBox() has prepared the box. "512" is also one of the list's items.
        thumbSide->setCurrentText(QStringLiteral("512"));
        row->addWidget(thumbSide, 1);
        row->addWidget(new QLabel(QStringLiteral("pixel"), thumbGroup), 1);
        group->addLayout(row);
    }
    box->addWidget(thumbGroup);

    autoSave = new QCheckBox(text(51), this);
    addRow(box, this, text(50), autoSave);
    autoSaveHistory = new QCheckBox(text(56), this);
    addRow(box, this, QString(), autoSaveHistory);
    // Item 0 is the primary host and item 1 the secondary. The item texts carry a suffix, so they
    // cannot serve as host names.
    server = comboOf(this, {primaryServiceHost() + QStringLiteral(" (primary)"),
                            secondaryServiceHost() + QStringLiteral(" (secondary)")});
    addRow(box, this, text(240), server);
    box->addStretch();
}

QString WidgetEnvEtc::text(int id) {
    return uiTextEnv(id);
}

DialogEnv::DialogEnv(QWidget* parent)
    : DialogKeptPosition(parent, PrefsDialogMemory().envPosition) {
    neet::RemoveHelpButton(*this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(this);
    pageUI = new WidgetEnvUI(tabs);
    pageLayer = new WidgetEnvLayer(tabs);
    pageEtc = new WidgetEnvEtc(tabs);
    tabs->addTab(pageUI, text(1000));
    tabs->addTab(pageLayer, text(1001));
    tabs->addTab(pageEtc, text(1002));
    outer->addWidget(tabs);
    outer->addStretch();
    outer->addWidget(okCancelButtons(this));
    // sliderMoved reports drags and clicked reports the user's clicks. Neither fires when code
    // calls setValue() or setChecked(), so values set by code while the dialog is open need a call
    // of updateControls().
    connect(pageUI->sensitivity, &QSlider::sliderMoved, this, &DialogEnv::onSliderMoved);
    connect(pageUI->sensitivity, &QSlider::sliderReleased, this, &DialogEnv::onSliderReleased);
    connect(pageEtc->thumbEnable, &QCheckBox::clicked, this, &DialogEnv::onCheckThumb);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    setWindowTitle(text(4));
}

QString DialogEnv::text(int id) {
    return uiTextEnv(id);
}

QSize DialogEnv::sizeHint() const {
    // Height 1 leaves the height to the layout's minimum, which the tallest page decides.
    return QSize(neet::ScaleUI(500), 1);
}

// Works everything out from the controls' present state and keeps nothing of its own, so it can be
// called at any time and more than once.
void DialogEnv::updateControls() {
    pageUI->sensitivityLabel->setText(QString::number(pageUI->sensitivity->value()) +
                                      QStringLiteral(" %"));
    const bool thumbs = pageEtc->thumbEnable->isChecked();
    pageEtc->thumbFolder->setEnabled(thumbs);
    pageEtc->thumbSide->setEnabled(thumbs);
}

void DialogEnv::onSliderMoved(int value) {
    // The slider's value follows the move only after this signal.
    pageUI->sensitivity->setValue(value);
    // The label is made from the slider's value(), not from the argument: without the line above,
    // a drag from 100 to 120 would still show "100 %".
    updateControls();
}

void DialogEnv::onSliderReleased() {
    updateControls();
}

void DialogEnv::onCheckThumb(bool) {
    updateControls();
}

void DialogEnv::resetRemembered() {
    // Clears the same record that the constructor passes to DialogKeptPosition.
    PrefsDialogMemory().envPosition.Forget();
}

void DialogEnv::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    // Runs on each show, so values filled in between construction and show reach the label and the
    // thumbnail fields.
    updateControls();
}

DialogEnvBrush::DialogEnvBrush(QWidget* parent)
    : DialogKeptPosition(parent, PrefsDialogMemory().envBrushPosition) {
    neet::RemoveHelpButton(*this);
    auto* box = new QVBoxLayout(this);
    // Returns the line so that the caller can add to it, as the gamma row does. It captures local
    // variables by reference, so it must not be kept beyond this constructor.
    auto row = [&](const QString& heading, QWidget* control, Qt::Alignment align) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(heading, this);
        label->setAlignment(align);
        line->addWidget(label, 7);
        line->addWidget(control, 20);
        box->addLayout(line);
        return line;
    };
    penApi = comboOf(this, {text(71), text(72), text(73)});
    row(text(70), penApi, Qt::AlignLeft | Qt::AlignVCenter);
    wintabPressure = new QCheckBox(text(46), this);
    row(text(45), wintabPressure, Qt::AlignLeft | Qt::AlignVCenter);
    coordinates = comboOf(this, {text(17), text(18)});
    row(text(16), coordinates, Qt::AlignLeft | Qt::AlignVCenter);
    rightButton = comboOf(this, {text(21), text(22)});
    row(text(20), rightButton, Qt::AlignLeft | Qt::AlignVCenter);
    huion = new QCheckBox(text(44), this);
    row(text(43), huion, Qt::AlignLeft | Qt::AlignVCenter);
    gamma = new WidgetBrushGamma(this);
    // The curve is taller than one line of text, so its heading is aligned to the top instead of
    // the middle.
    QHBoxLayout* curve =
        row(text(61) + QLatin1Char(' ') + uiTextGeneral(2200), gamma, Qt::AlignLeft | Qt::AlignTop);
    // The extra stretch changes the shares from 7 : 20 to 7 : 20 : 10, so the curve gets 20 of 37
    // parts of the width instead of 20 of 27.
    curve->addStretch(10);
    box->addStretch();
    box->addWidget(okCancelButtons(this));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    setWindowTitle(text(60));
}

QString DialogEnvBrush::text(int id) {
    return uiTextEnv(id);
}

QSize DialogEnvBrush::sizeHint() const {
    return QSize(neet::ScaleUI(600), 1);
}

void DialogEnvBrush::resetRemembered() {
    // Forgets the brush dialog's position only; the general dialog keeps its own record.
    PrefsDialogMemory().envBrushPosition.Forget();
}
