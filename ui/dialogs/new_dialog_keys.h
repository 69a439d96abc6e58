// The "newDialog" keys of Config.ini, under which every tab of File > New keeps its values.
#pragma once

#include <QString>
#include <QVariant>

class QSettings;

// A remembered value: false, leaving out alone, without settings, for an absent key, or for
// text that is no integer, so that the control keeps its default.
bool ReadNewDialogInt(const QSettings* settings, const char* name, int& out);
bool ReadNewDialogText(const QSettings* settings, const char* name, QString& out);
// Nothing is written without settings.
void WriteNewDialogKey(QSettings* settings, const char* name, const QVariant& value);
