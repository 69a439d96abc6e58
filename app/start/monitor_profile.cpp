/*
 * Fetches the display's profile, checks it and stores it as a file whose path is shared through
 * neet::SetSharedPath. The bytes come from gReader when one is set, otherwise from an xcb
 * connection opened for this one read. publishMonitorProfile clears the shared path before
 * anything else, so every early return leaves no path published, not an outdated one.
 */
#include "app/start/monitor_profile.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdlib>
#include <cstring>

#include "base/io/file.h"
#include "engine/color/icc_profiles.h"
#include "engine/color/profile_list.h"

namespace {

TMonitorProfileReader gReader;

constexpr char kAtomName[] = "_ICC_PROFILE";

// The property of the root window, when it exists and fits the profile limit.
QByteArray ReadProperty(xcb_connection_t* connection, xcb_window_t root) {
    // The 1 asks for the atom only if it already exists; otherwise the reply holds XCB_ATOM_NONE
    // and no new name is created on the server.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(kAtomName)), kAtomName),
        nullptr);
    if (!atom) return QByteArray();
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE) return QByteArray();
    // One 32-bit unit past the limit, so that a larger property shows as bytes left over.
    const uint32_t units = uint32_t(neet::kIccMaxProfileBytes / 4 + 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, name, XCB_ATOM_ANY, 0, units), nullptr);
    if (!reply) return QByteArray();
    QByteArray bytes;
    const int length = xcb_get_property_value_length(reply);
    // A missing property comes back with format 0. The length needs its own check beside
    // bytes_after: with a limit of 1000 bytes, 251 units would be requested, so a property of 1004
    // bytes would arrive whole with nothing left over.
    if (reply->format == 8 && reply->bytes_after == 0 && length > 0 &&
        length <= neet::kIccMaxProfileBytes)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    std::free(reply);
    return bytes;
}

}  // namespace

QByteArray readRootWindowIccProfile() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return QByteArray();
    int screenIndex = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenIndex);
    if (!connection) return QByteArray();
    QByteArray bytes;
    // xcb_connect reports a failure through the connection object itself, which has to be
    // disconnected even then.
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // The connection gives the default screen only as a number, so the list is walked up to
        // it; rem at 0 means the list ended first.
        for (int i = 0; i < screenIndex && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) bytes = ReadProperty(connection, it.data->root);
    }
    xcb_disconnect(connection);
    return bytes;
}

void setMonitorProfileReader(TMonitorProfileReader reader) {
    gReader = std::move(reader);
}

QString publishMonitorProfile(const QString& folder) {
    neet::SetSharedPath(std::wstring());
    const QByteArray bytes = gReader ? gReader() : readRootWindowIccProfile();
    if (bytes.isEmpty() || bytes.size() > neet::kIccMaxProfileBytes || folder.isEmpty())
        return QString();
    // The display side of a transform must be an RGB profile.
    if (neet::ProbeIccProfile(bytes.constData(), bytes.size(), nullptr) != neet::kIccProbeRgb)
        return QString();
    const QString path = QDir(folder).filePath(QStringLiteral("monitor.icc"));
    // QSaveFile writes to a temporary and replaces the target at commit, so a failed write leaves
    // an earlier monitor.icc as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QString();
    neet::SetSharedPath(path.toStdWString());
    return path;
}
