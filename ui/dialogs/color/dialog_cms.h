// The colour-management dialog: switches, the document's RGB and CMYK profiles chosen from the
// profiles found at start-up, the display profile, intent and black-point compensation. Each
// change applies at once through a callback; the saved state puts everything back on Cancel.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace neet {
class CColorProfileList;
class CMangaICCProfiles;
}  // namespace neet

// A document's colour settings and the bytes of its profiles, to be put back exactly: a slot
// that was empty is emptied again.
struct TSavedColorSettings {
    bool enabled = false;
    bool cmykView = false;
    int32_t intent = 0;
    bool blackPoint = true;
    bool useMonitorProfile = true;
    bool hasMonitor = false;
    bool hasRgb = false;
    bool hasCmyk = false;
    std::vector<uint8_t> monitor;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> cmyk;
};
TSavedColorSettings saveColorSettings(const neet::CMangaICCProfiles& s);
// Puts the saved state back and rebuilds the transforms.
void restoreColorSettings(neet::CMangaICCProfiles& s, const TSavedColorSettings& saved);

class DialogCMS : public DialogKeptPosition {
    Q_OBJECT

public:
    // settings: the active document's (may be null: every slot then does nothing); list: the
    // profiles offered; applied: runs after each change (relayout and refresh of the canvas).
    DialogCMS(neet::CMangaICCProfiles* settings, const neet::CColorProfileList& list,
              std::function<void()> applied, QWidget* parent = nullptr);

    // Every control from the settings; the two profile lists keep their current entries.
    void fillProfileCombos();

    QCheckBox* enableBox = nullptr;
    QCheckBox* proofBox = nullptr;
    QLabel* rgbLabel = nullptr;
    QComboBox* rgbCombo = nullptr;
    QLabel* cmykLabel = nullptr;
    QComboBox* cmykCombo = nullptr;
    QPushButton* folderButton = nullptr;
    QLabel* displayLabel = nullptr;
    QCheckBox* monitorBox = nullptr;
    QComboBox* intentCombo = nullptr;
    QCheckBox* blackPointBox = nullptr;
    // The folder the folder button opens.
    QString iccFolder;
    // Whether the missing-display warning was shown at the last show.
    bool warned = false;

    static void resetRemembered();

public slots:
    void onEnabled(bool b);
    void onProof(bool b);
    void onComboRGB(int index);
    void onComboCMYK(int index);
    void onCheckMonitor(bool b);
    void onComboIntent(int index);
    void onBlackPoint(bool b);
    void onICCFolder(bool b);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void updateDisplayLabel();
    void loadSlot(bool cmyk, int index);

    neet::CMangaICCProfiles* s = nullptr;
    const neet::CColorProfileList& profiles;
    std::function<void()> afterChange;
};
