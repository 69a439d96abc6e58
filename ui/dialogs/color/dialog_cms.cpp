/*
 * Lets the user change a document's colour management while the dialog is open, and can copy that
 * state out and put it back. The handlers that change a setting share one path: leave when there
 * are no settings, write the new value into them, reset the transforms for a profile, intent,
 * black-point or monitor change, then run the caller's callback. Picks from both profile lists
 * meet in loadSlot, which ends by refilling the controls from the settings. Changes go straight
 * into the document, so undoing them on Cancel takes a saveColorSettings before the dialog opens
 * and a restoreColorSettings after it.
 */
#include "ui/dialogs/color/dialog_cms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 800;
constexpr int kTextEnable = 801;
constexpr int kTextProof = 802;
constexpr int kTextRgb = 803;
constexpr int kTextCmyk = 804;
constexpr int kTextSelectRgb = 805;
constexpr int kTextSelectCmyk = 806;
constexpr int kTextDisplay = 807;
constexpr int kTextIntent = 808;
// The four intent names are consecutive, 809 to 812, so entry i of the intent list takes text 809
// + i.
constexpr int kTextIntentFirst = 809;
constexpr int kTextBlackPoint = 813;
constexpr int kTextFolder = 814;
constexpr int kTextNoDisplay = 815;
constexpr int kTextMonitor = 816;
constexpr int kWidest = 370;
constexpr int kVisibleItems = 30;

// Serves both as the label of an empty slot and as the list entry that empties one.
const QString kNone = QStringLiteral("-----");

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // 75 is QFont::Bold on the 0 to 99 weight scale.
    font.setWeight(75);
    label->setFont(font);
    label->setMaximumWidth(kWidest);
    return label;
}

// Entry 0 is the bracketed prompt, entry 1 is "-----" and the names follow from entry 2 in the
// given order. loadSlot subtracts that 2 to find the path, so names and paths must run in
// parallel.
QComboBox* profileCombo(int selectText, const std::vector<std::wstring>& names, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setMaxVisibleItems(kVisibleItems);
    combo->setMaximumWidth(kWidest);
    combo->addItem(QStringLiteral("[ ") + uiTextGeneral(selectText) + QStringLiteral(" ]"));
    combo->addItem(kNone);
    for (const std::wstring& name : names) combo->addItem(QString::fromStdWString(name));
    return combo;
}

// A profile with an empty name shows as "-----", just like an empty slot.
QString nameOr(const std::wstring& name) {
    return name.empty() ? kNone : QString::fromStdWString(name);
}

}  // namespace

// Copies the flags and the profile bytes by value, so later changes to the document do not reach
// the saved state.
TSavedColorSettings saveColorSettings(const neet::CMangaICCProfiles& s) {
    TSavedColorSettings saved;
    saved.enabled = s.enabled;
    saved.cmykView = s.cmykView;
    saved.intent = s.intent;
    saved.blackPoint = s.blackPoint;
    saved.useMonitorProfile = s.useMonitorProfile;
    // Whether a slot was filled is kept apart from its bytes, so that restoreColorSettings knows
    // which slots to empty again.
    saved.hasMonitor = s.profiles[neet::kIccSlotMonitor] != nullptr;
    saved.hasRgb = s.HasRgbProfile();
    saved.hasCmyk = s.HasCmykProfile();
    saved.monitor = s.GetMonitorData();
    saved.rgb = s.GetRgbData();
    saved.cmyk = s.GetCmykData();
    return saved;
}

// Works in three steps: the profiles, then the flags, then the transforms that depend on both.
void restoreColorSettings(neet::CMangaICCProfiles& s, const TSavedColorSettings& saved) {
    struct Slot {
        int slot;
        bool had;
        // Refers to the vector inside saved, so building the table copies no profile bytes.
        const std::vector<uint8_t>& bytes;
    } const kept[] = {{neet::kIccSlotMonitor, saved.hasMonitor, saved.monitor},
                      {neet::kIccSlotRgb, saved.hasRgb, saved.rgb},
                      {neet::kIccSlotCmyk, saved.hasCmyk, saved.cmyk}};
    // A slot is loaded only if it was filled and its bytes were kept; otherwise it is cleared, so
    // a profile picked in the meantime does not stay behind.
    for (const Slot& k : kept) {
        if (k.had && !k.bytes.empty())
            s.LoadProfile(k.slot, k.bytes.data(), int64_t(k.bytes.size()));
        else
            s.ClearProfile(k.slot);
    }
    if (s.profiles[neet::kIccSlotSrgb] == nullptr) s.ResetDefaultProfile();
    // The flags are assigned directly and after the profile calls, so the saved values stand
    // whatever those calls did to them.
    s.enabled = saved.enabled;
    s.cmykView = saved.cmykView;
    s.intent = saved.intent;
    s.blackPoint = saved.blackPoint;
    s.useMonitorProfile = saved.useMonitorProfile;
    s.ResetTransforms();
}

// Keeps a reference to the profile list and a plain pointer to the settings, so both must outlive
// the dialog.
DialogCMS::DialogCMS(neet::CMangaICCProfiles* settings, const neet::CColorProfileList& list,
                     std::function<void()> applied, QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().cmsPosition),
      s(settings),
      profiles(list),
      afterChange(std::move(applied)) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(8, 8, 8, 8);
    enableBox = new QCheckBox(uiTextGeneral(kTextEnable), this);
    proofBox = new QCheckBox(uiTextGeneral(kTextProof), this);
    box->addWidget(enableBox);
    box->addWidget(proofBox);

    auto* rgbGroup = new QGroupBox(uiTextGeneral(kTextRgb), this);
    auto* rgbBox = new QVBoxLayout(rgbGroup);
    rgbLabel = boldLabel(kNone, rgbGroup);
    rgbCombo = profileCombo(kTextSelectRgb, profiles.rgbNames, rgbGroup);
    rgbBox->addWidget(rgbLabel);
    rgbBox->addWidget(rgbCombo);
    box->addWidget(rgbGroup);

    auto* cmykGroup = new QGroupBox(uiTextGeneral(kTextCmyk), this);
    auto* cmykBox = new QVBoxLayout(cmykGroup);
    cmykLabel = boldLabel(QString(), cmykGroup);
    cmykCombo = profileCombo(kTextSelectCmyk, profiles.cmykNames, cmykGroup);
    cmykBox->addWidget(cmykLabel);
    cmykBox->addWidget(cmykCombo);
    box->addWidget(cmykGroup);

    folderButton = new QPushButton(uiTextGeneral(kTextFolder), this);
    folderButton->setFocusPolicy(Qt::NoFocus);
    box->addWidget(folderButton);

    auto* displayGroup = new QGroupBox(uiTextGeneral(kTextDisplay), this);
    auto* displayBox = new QVBoxLayout(displayGroup);
    displayLabel = boldLabel(QString(), displayGroup);
    monitorBox = new QCheckBox(uiTextGeneral(kTextMonitor), displayGroup);
    displayBox->addWidget(displayLabel);
    displayBox->addWidget(monitorBox);
    box->addWidget(displayGroup);

    auto* intentRow = new QHBoxLayout;
    intentRow->addWidget(new QLabel(uiTextGeneral(kTextIntent), this));
    intentCombo = new QComboBox(this);
    for (int i = 0; i < 4; ++i) intentCombo->addItem(uiTextGeneral(kTextIntentFirst + i));
    intentRow->addWidget(intentCombo);
    box->addLayout(intentRow);
    blackPointBox = new QCheckBox(uiTextGeneral(kTextBlackPoint), this);
    box->addWidget(blackPointBox);

    box->addWidget(okCancelButtons(this));

    // clicked and activated fire for the user's actions only, not for setChecked or
    // setCurrentIndex, so fillProfileCombos can set the controls without running these handlers.
    connect(enableBox, &QCheckBox::clicked, this, &DialogCMS::onEnabled);
    connect(proofBox, &QCheckBox::clicked, this, &DialogCMS::onProof);
    connect(rgbCombo, QOverload<int>::of(&QComboBox::activated), this, &DialogCMS::onComboRGB);
    connect(cmykCombo, QOverload<int>::of(&QComboBox::activated), this, &DialogCMS::onComboCMYK);
    connect(monitorBox, &QCheckBox::clicked, this, &DialogCMS::onCheckMonitor);
    connect(intentCombo, QOverload<int>::of(&QComboBox::activated), this,
            &DialogCMS::onComboIntent);
    connect(blackPointBox, &QCheckBox::clicked, this, &DialogCMS::onBlackPoint);
    connect(folderButton, &QPushButton::clicked, this, &DialogCMS::onICCFolder);
    // Must follow the creation of the controls, since it writes to nearly all of them.
    fillProfileCombos();
}

void DialogCMS::fillProfileCombos() {
    if (!s) return;
    enableBox->setChecked(s->enabled);
    enableBox->setEnabled(s->HasDisplayTransform());
    proofBox->setChecked(s->cmykView);
    // CreateTransforms stands first in the condition, so it is called even when colour management
    // is off.
    proofBox->setEnabled(s->CreateTransforms() && s->enabled);
    rgbLabel->setText(s->HasRgbProfile() ? nameOr(s->GetRgbName()) : kNone);
    cmykLabel->setText(s->HasCmykProfile() ? nameOr(s->GetCmykName()) : kNone);
    updateDisplayLabel();
    monitorBox->setEnabled(s->profiles[neet::kIccSlotMonitor] != nullptr);
    monitorBox->setChecked(s->useMonitorProfile);
    // An intent outside 0..3 is shown as entry 0, but the stored value is left alone: 7 stays 7
    // until the user picks an entry.
    intentCombo->setCurrentIndex(s->intent >= 0 && s->intent <= 3 ? s->intent : 0);
    blackPointBox->setChecked(s->blackPoint);
}

// Does not test s itself; its callers have done so.
void DialogCMS::updateDisplayLabel() {
    displayLabel->setText(s->HasDisplayProfile() ? nameOr(s->GetDisplayName()) : kNone);
}

void DialogCMS::changed() {
    if (afterChange) afterChange();
}

void DialogCMS::onEnabled(bool b) {
    if (!s) return;
    s->SetEnabled(b);
    changed();
    // Proofing can be chosen only while management is on and the transforms could be made, so its
    // box follows the switch at once.
    proofBox->setEnabled(s->CreateTransforms() && b);
}

void DialogCMS::onProof(bool b) {
    if (!s) return;
    s->SetCmykView(b);
    changed();
}

void DialogCMS::onComboIntent(int index) {
    if (!s) return;
    s->SetIntent(index);
    s->ResetTransforms();
    changed();
}

void DialogCMS::onBlackPoint(bool b) {
    if (!s) return;
    s->SetBlackPoint(b);
    s->ResetTransforms();
    changed();
}

void DialogCMS::onCheckMonitor(bool b) {
    if (!s) return;
    s->SetUseMonitorProfile(b);
    s->ResetTransforms();
    // The display name is read again after the switch, since the choice of monitor profile may
    // change it.
    updateDisplayLabel();
    changed();
}

// Entry 0, the prompt, does nothing and entry 1 empties the slot. From entry 2 on, the profile at
// index - 2 is loaded, so entry 5 takes paths[3].
void DialogCMS::loadSlot(bool cmyk, int index) {
    if (!s || index <= 0) return;
    if (index == 1) {
        if (cmyk)
            s->ClearCmykProfile();
        else
            s->ClearRgbProfile();
    } else {
        const std::vector<std::wstring>& paths = cmyk ? profiles.cmykPaths : profiles.rgbPaths;
        const size_t entry = size_t(index - 2);
        // An entry without a path leaves the slot, the transforms and the canvas as they were.
        if (entry >= paths.size()) return;
        std::vector<uint8_t> bytes;
        // A profile that vanished, or became a FIFO or a huge file since start-up, is passed over.
        if (!neet::ReadIccProfileFile(paths[entry], bytes)) return;
        const int64_t n = int64_t(bytes.size());
        if (cmyk) {
            // Bytes that could be read but are refused as a CMYK profile empty the slot, whereas a
            // file that could not be read leaves the slot unchanged.
            if (!s->LoadCmykProfile(bytes.data(), n)) s->ClearCmykProfile();
        } else {
            if (!s->LoadRgbProfile(bytes.data(), n)) s->ClearRgbProfile();
        }
    }
    s->ResetTransforms();
    changed();
    // Shows the name now in the slot and updates which boxes are enabled, since the transforms
    // available may differ with the new profile.
    fillProfileCombos();
}

void DialogCMS::onComboRGB(int index) {
    loadSlot(false, index);
}

void DialogCMS::onComboCMYK(int index) {
    loadSlot(true, index);
}

// Does nothing until the owner of the dialog has set iccFolder.
void DialogCMS::onICCFolder(bool) {
    if (!iccFolder.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(iccFolder));
}

void DialogCMS::resetRemembered() {
    OtherDialogMemory().cmsPosition.Forget();
}

void DialogCMS::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    // Worked out anew at each show event. It is set before the message box opens, because that
    // call returns only when the box is closed.
    warned = s && !s->HasDisplayProfile();
    if (warned) QMessageBox::warning(this, QString(), uiTextGeneral(kTextNoDisplay));
}
