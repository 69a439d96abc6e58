// The colour-profile chooser below the tabs of File > New: the RGB and CMYK profiles found at
// start-up, shown by their descriptions, to embed into the new document.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;

namespace neet {
class CColorProfileList;
class CMangaICCProfiles;
}  // namespace neet

// A description of 30 characters or more: its first 30 and "..."; a shorter one unchanged.
QString elideProfileName(const QString& text);

class WidgetSelectColorProfile : public QWidget {
    Q_OBJECT

public:
    explicit WidgetSelectColorProfile(const neet::CColorProfileList& list,
                                      QWidget* parent = nullptr);

    // Both lists: the bracketed choice, "-----", then one entry a profile.
    void fillLists();
    // Each label shows the elided description of its path when the file is a readable profile
    // of its colour space, else "-----"; the lists' entries stay as they are.
    void updateLabels();
    // Loads the files of both paths into the document's RGB and CMYK slots; an empty path, or a
    // file that is missing, empty or no regular file of profile size, loads nothing.
    void applyToDocument(neet::CMangaICCProfiles& icc) const;

    QString profileRGB() const { return rgbPath; }
    QString profileCMYK() const { return cmykPath; }
    void setProfileRGB(const QString& path) { rgbPath = path; }
    void setProfileCMYK(const QString& path) { cmykPath = path; }

    QComboBox* rgbBox = nullptr;
    QComboBox* cmykBox = nullptr;
    QLabel* rgbLabel = nullptr;
    QLabel* cmykLabel = nullptr;

signals:
    void selectionChangedRGB();
    void selectionChangedCMYK();

public slots:
    void onComboProfileRGB(int index);
    void onComboProfileCMYK(int index);

private:
    const neet::CColorProfileList& profiles;
    QString rgbPath;
    QString cmykPath;
};
