// Room for MagickCore peers: Debian's ImageMagick policy caps the pixel cache at 256 MiB in
// memory and 1 GiB on disk, and a program cannot raise a policy limit through the API. A policy
// file of our own, found through MAGICK_CONFIGURE_PATH before MagickCoreGenesis, can.
#pragma once

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace bench_magick {

// Writes the policy into a folder under the system's temporary folder and points MagickCore at
// it; call before MagickCoreGenesis. False when the file cannot be written (the peer then runs
// with the system's limits and may stop early, which its benchmark reports).
inline bool UseRoomyPolicy() {
    const QString folder = QDir::temp().filePath("brelvane-bench-magick");
    if (!QDir().mkpath(folder)) return false;
    QFile file(QDir(folder).filePath("policy.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
        "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
        "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
        "</policymap>\n");
    if (!file.flush()) return false;
    file.close();
    return setenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(folder).constData(), 1) == 0;
}

}  // namespace bench_magick
