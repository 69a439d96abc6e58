// The display's colour profile: the bytes a desktop colour manager publishes on the X server's
// root window as "_ICC_PROFILE", kept as a file whose path every canvas loads its monitor
// profile from.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

using TMonitorProfileReader = std::function<QByteArray()>;

// The root window's "_ICC_PROFILE" bytes on an X11 display; empty without one, on other
// platforms, and for a property larger than the profile limit.
QByteArray readRootWindowIccProfile();
// Replaces the X server as the source of the bytes (tests); an empty reader goes back to it.
void setMonitorProfileReader(TMonitorProfileReader reader);
// Reads the display's profile and, when it is an RGB profile, writes it as "monitor.icc" into
// folder and publishes that path (neet::SetSharedPath); otherwise publishes no path. Returns the
// published path.
QString publishMonitorProfile(const QString& folder);
