#include "ui/dialogs/dialog_border.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "text/messages/select_border_text.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/kept_position.h"

namespace {

constexpr int kTextTitle = 0;
constexpr int kTextFirstPosition = 1;
constexpr int kPositionCount = 3;
constexpr int kTextRoundCorners = 150;
constexpr int kDefaultPosition = 2;
constexpr int kDefaultWidth = 2;
constexpr bool kDefaultRound = true;

// Kept for the life of the process, never written to the settings.
int g_position = kDefaultPosition;
int g_width = kDefaultWidth;
bool g_round = kDefaultRound;
KeptPosition g_place;

}  // namespace

DialogBorder::DialogBorder(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(text(kTextTitle));
    auto* box = new QVBoxLayout(this);

    positions = new QComboBox(this);
    for (int i = 0; i < kPositionCount; ++i) positions->addItem(text(kTextFirstPosition + i));
    positions->setCurrentIndex(g_position);
    box->addWidget(positions);

    auto* row = new QHBoxLayout;
    width = new QSpinBox(this);
    width->setRange(kBorderWidthMin, kBorderWidthMax);
    width->setValue(g_width);
    row->addWidget(width);
    row->addWidget(new QLabel(QStringLiteral("pixel"), this));
    box->addLayout(row);

    round = new QCheckBox(uiTextTool(kTextRoundCorners), this);
    round->setChecked(g_round);
    box->addWidget(round);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

int DialogBorder::position() const {
    return positions->currentIndex();
}

int DialogBorder::borderWidth() const {
    return width->value();
}

bool DialogBorder::roundCorners() const {
    return round->isChecked();
}

void DialogBorder::storeSettings(int position, int width, bool round) {
    if (position >= 0 && position < kPositionCount) g_position = position;
    if (width >= kBorderWidthMin && width <= kBorderWidthMax) g_width = width;
    g_round = round;
}

int DialogBorder::storedPosition() {
    return g_position;
}

int DialogBorder::storedWidth() {
    return g_width;
}

bool DialogBorder::storedRound() {
    return g_round;
}

void DialogBorder::resetStored() {
    g_position = kDefaultPosition;
    g_width = kDefaultWidth;
    g_round = kDefaultRound;
    g_place.Forget();
}

QString DialogBorder::text(int id) {
    return uiTextSelectBorder(id);
}

void DialogBorder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    g_place.Restore(*this);
}

void DialogBorder::hideEvent(QHideEvent* event) {
    g_place.Keep(*this);
    QDialog::hideEvent(event);
}
