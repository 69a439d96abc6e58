#include "base/io/folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace neet {

QString ToQtPath(const std::wstring& path) {
    QString q = QString::fromStdWString(path);
    if (q.startsWith(QLatin1Char(':'))) q.prepend(QLatin1String("./"));
    return q;
}

namespace {

// The absolute path with links resolved as far as the folders exist, so a destination that is
// yet to be made compares with the source as it will be.
QString ResolvedPath(const QString& path) {
    QString rest;
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty()) return QDir::cleanPath(canonical + rest);
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) return QDir::cleanPath(head + rest);
        rest.prepend(head.mid(slash));
        head.truncate(slash);
    }
}

bool IsSameOrInside(const QString& path, const QString& folder) {
    if (path == folder) return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// active: the resolved folders being copied, outermost first; a linked folder that leads back to
// one of them (or into the destination) would never end.
void CopyTree(const QString& destination, const QString& source, QStringList& active,
              const QString& resolvedDestination) {
    const QDir dir(source);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                    QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString from = source + QLatin1Char('/') + entry.fileName();
        const QString to = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            const QString resolved = entry.canonicalFilePath();
            if (resolved.isEmpty() || active.contains(resolved) ||
                IsSameOrInside(resolved, resolvedDestination))
                continue;
            QDir().mkpath(to);
            active.append(resolved);
            CopyTree(to, from, active, resolvedDestination);
            active.removeLast();
        } else {
            if (QFile::exists(to)) QFile::remove(to);
            QFile::copy(from, to);
        }
    }
}

}  // namespace

bool CopyFolder(const std::wstring& destination, const std::wstring& source) {
    if (destination.empty() || source.empty()) return false;
    const QString dst = ToQtPath(destination);
    const QString src = ToQtPath(source);
    if (!QFileInfo(src).isDir()) return false;
    const QString resolvedSource = ResolvedPath(src);
    const QString resolvedDestination = ResolvedPath(dst);
    // Checked before anything is made, so a refused call leaves no empty folder behind.
    if (IsSameOrInside(resolvedDestination, resolvedSource)) return false;
    if (!QFileInfo(dst).exists()) QDir().mkpath(dst);
    if (!QFileInfo(dst).isDir()) return false;
    QStringList active{resolvedSource};
    CopyTree(dst, src, active, resolvedDestination);
    return true;
}

int DeleteFilesInFolder(const std::wstring& folder) {
    if (folder.empty()) return 0;
    const QDir dir(ToQtPath(folder));
    if (!dir.exists()) return 0;
    int removed = 0;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        if (QFile::remove(file.absoluteFilePath())) ++removed;
    }
    return removed;
}

std::wstring GetDesktopFolder() {
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    // Many Linux homes have no desktop folder: a dialog asked to start in a folder that is not
    // there starts in its parent with the folder's name as the file name.
    if (!locations.isEmpty() && QFileInfo(locations.first()).isDir())
        return locations.first().toStdWString();
    return QDir::homePath().toStdWString();
}

}  // namespace neet
