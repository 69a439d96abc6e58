// Names of the data folder's settings files and folders.
#include "app/start/settings_names.h"

namespace SettingsNames {

QString brushNew() {
    return QStringLiteral("BrushNew.xml");
}
QString eraserNew() {
    return QStringLiteral("EraserNew.xml");
}
QString brushSize() {
    return QStringLiteral("BrushSize.ini");
}
QString grad() {
    return QStringLiteral("grad.xml");
}
QString newHistory() {
    return QStringLiteral("NewHistory.ini");
}
QString shortcut() {
    return QStringLiteral("Shortcut.ini");
}
QString brushBitmap() {
    return QStringLiteral("brush_bitmap");
}
QString brushPath() {
    return QStringLiteral("brush_path");
}
QString brushScript() {
    return QStringLiteral("brush_script");
}
QString brushTexture() {
    return QStringLiteral("brush_texture");
}
QString newTemplate() {
    return QStringLiteral("new_template");
}
QString timelapse() {
    return QStringLiteral("timelapse");
}
QString backupSettings() {
    return QStringLiteral("_backup_settings");
}
QString iccProfile() {
    return QStringLiteral("icc_profile");
}

}  // namespace SettingsNames

QString paletteFileName(int slot) {
    return QString::fromStdWString(neet::PaletteFileName(slot));
}

void defaultPalette(neet::TPalette& palette) {
    neet::AppendDefaultPalette(palette);
}

QString settingsBackupName(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyyMMdd_hhmm"));
}
