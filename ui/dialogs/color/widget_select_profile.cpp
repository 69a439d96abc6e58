/*
 * Lets the user choose an RGB and a CMYK profile and keeps each choice as a file path until it is
 * applied to a document. A pick in a list changes the path, then the label, and then emits the
 * signal for that colour space. The labels are worked out from the paths by probing the files, not
 * from the selected entries, so after setProfileRGB or setProfileCMYK a call of updateLabels is
 * needed to show the new path. The files are read in full only in applyToDocument.
 */
#include "ui/dialogs/color/widget_select_profile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"
#include "text/messages/new_image_text.h"

namespace {

constexpr int kTextRgb = 54;
constexpr int kTextCmyk = 55;
constexpr int kTextSelectRgb = 56;
constexpr int kTextSelectCmyk = 57;
constexpr int kElideAt = 30;
constexpr int kVisibleItems = 30;
constexpr int kListWidth = 480;

const QString kNone = QStringLiteral("-----");

// The probe returns the colour space of the file and fills in its name; a profile of the other
// space counts as none. The label gets the shortened name and the tooltip the full one.
void ShowProfile(QLabel* label, const QString& path, int space) {
    std::wstring name;
    const bool ok =
        !path.isEmpty() && neet::ProbeIccProfileFile(path.toStdWString(), &name) == space;
    const QString full = ok ? QString::fromStdWString(name) : kNone;
    label->setText(ok ? elideProfileName(full) : kNone);
    label->setToolTip(full);
}

// True only when there is a path, the file could be read and it held at least one byte.
bool LoadFile(const QString& path, std::vector<uint8_t>& bytes) {
    return !path.isEmpty() && neet::ReadIccProfileFile(path.toStdWString(), bytes) &&
           !bytes.empty();
}

}  // namespace

// The result is never longer than 33 characters: 40 become 30 plus the dots, while 29 stay as they
// are.
QString elideProfileName(const QString& text) {
    return text.size() >= kElideAt ? text.left(kElideAt) + QStringLiteral("...") : text;
}

WidgetSelectColorProfile::WidgetSelectColorProfile(const neet::CColorProfileList& list,
                                                   QWidget* parent)
    : QWidget(parent), profiles(list) {
    auto* box = new QVBoxLayout(this);
    // Adding the two widgets to the layout makes holder their parent. The stretches 1 and 2 give
    // the right column twice the share of the left.
    auto row = [this, box](QWidget* left, QWidget* right) {
        auto* holder = new QWidget(this);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(left, 1);
        line->addWidget(right, 2);
        box->addWidget(holder);
    };
    auto bold = [this]() {
        auto* label = new QLabel(kNone, this);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    auto combo = [this]() {
        auto* c = new QComboBox(this);
        c->setMaxVisibleItems(kVisibleItems);
        // Sets the width of the drop-down list only; the closed box is still sized by the layout.
        c->view()->setFixedWidth(kListWidth);
        return c;
    };
    rgbLabel = bold();
    rgbBox = combo();
    cmykLabel = bold();
    cmykBox = combo();
    row(new QLabel(uiTextNewImage(kTextRgb), this), rgbLabel);
    row(new QLabel(QString(), this), rgbBox);
    row(new QLabel(uiTextNewImage(kTextCmyk), this), cmykLabel);
    row(new QLabel(QString(), this), cmykBox);
    connect(rgbBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetSelectColorProfile::onComboProfileRGB);
    connect(cmykBox, QOverload<int>::of(&QComboBox::activated), this,
            &WidgetSelectColorProfile::onComboProfileCMYK);
    fillLists();
}

// Clearing first lets this run again without doubling the entries. The chosen paths are not
// touched, so the labels still show them afterwards.
void WidgetSelectColorProfile::fillLists() {
    rgbBox->clear();
    cmykBox->clear();
    rgbBox->addItem(QStringLiteral("[ ") + uiTextNewImage(kTextSelectRgb) + QStringLiteral(" ]"),
                    QString());
    rgbBox->addItem(kNone, QString());
    for (const std::wstring& name : profiles.rgbNames) {
        const QString full = QString::fromStdWString(name);
        // The list shows the shortened name, while the full one is kept as the item's data.
        rgbBox->addItem(elideProfileName(full), full);
    }
    cmykBox->addItem(QStringLiteral("[ ") + uiTextNewImage(kTextSelectCmyk) + QStringLiteral(" ]"));
    cmykBox->addItem(kNone);
    for (const std::wstring& name : profiles.cmykNames) {
        const QString full = QString::fromStdWString(name);
        cmykBox->addItem(elideProfileName(full), full);
    }
    updateLabels();
}

void WidgetSelectColorProfile::updateLabels() {
    ShowProfile(rgbLabel, rgbPath, neet::kIccProbeRgb);
    ShowProfile(cmykLabel, cmykPath, neet::kIccProbeCmyk);
}

// Entry 1 clears the path and entry 4 takes rgbPaths[2]. The prompt at entry 0 changes nothing,
// yet the signal is still emitted, so a receiver cannot take it as proof of a new path.
void WidgetSelectColorProfile::onComboProfileRGB(int index) {
    if (index == 1) {
        rgbPath.clear();
    } else if (index >= 2 && size_t(index - 2) < profiles.rgbPaths.size()) {
        rgbPath = QString::fromStdWString(profiles.rgbPaths[size_t(index - 2)]);
    }
    // Comes before the signal, so that receivers find the path and the label already in step.
    if (index >= 1) updateLabels();
    emit selectionChangedRGB();
}

void WidgetSelectColorProfile::onComboProfileCMYK(int index) {
    if (index == 1) {
        cmykPath.clear();
    } else if (index >= 2 && size_t(index - 2) < profiles.cmykPaths.size()) {
        cmykPath = QString::fromStdWString(profiles.cmykPaths[size_t(index - 2)]);
    }
    if (index >= 1) updateLabels();
    emit selectionChangedCMYK();
}

void WidgetSelectColorProfile::applyToDocument(neet::CMangaICCProfiles& icc) const {
    std::vector<uint8_t> bytes;
    if (LoadFile(rgbPath, bytes)) icc.LoadRgbProfile(bytes.data(), int64_t(bytes.size()));
    if (LoadFile(cmykPath, bytes)) icc.LoadCmykProfile(bytes.data(), int64_t(bytes.size()));
    // Runs even when neither file was loaded.
    icc.ResetTransforms();
}
