/*
 * Puts each name behind one prefix, so that the readers and the writer cannot differ on a key.
 */
#include "ui/dialogs/new_dialog_keys.h"

#include <QSettings>

namespace {

QString NewDialogKey(const char* name) {
    return QStringLiteral("newDialog/") + QLatin1String(name);
}

}  // namespace

bool ReadNewDialogInt(const QSettings* settings, const char* name, int& out) {
    if (!settings || !settings->contains(NewDialogKey(name))) return false;
    // toInt gives 0 for text it cannot convert, so the result waits in a local: a stored "12a"
    // leaves out as it was.
    bool ok = false;
    const int value = settings->value(NewDialogKey(name)).toInt(&ok);
    if (ok) out = value;
    return ok;
}

bool ReadNewDialogText(const QSettings* settings, const char* name, QString& out) {
    if (!settings || !settings->contains(NewDialogKey(name))) return false;
    out = settings->value(NewDialogKey(name)).toString();
    return true;
}

void WriteNewDialogKey(QSettings* settings, const char* name, const QVariant& value) {
    if (settings) settings->setValue(NewDialogKey(name), value);
}
