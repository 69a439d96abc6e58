/*
 * Finds installed ICC profiles and sorts them by colour space. IccProfileFolders turns the XDG
 * variables and the home folder into a list of folders, Build walks such a list, and AddFolder
 * reads each matching file whole and lets GetProfileInfo judge it. Only the path and the name are
 * kept: the bytes are dropped after the probe, so a profile chosen later is read again by its
 * path. The program's shared list starts empty, and nothing here locks it.
 */
#include "engine/color/profile_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include "engine/color/icc_profiles.h"

namespace neet {

namespace {

QString FromWide(const std::wstring& s) {
    return QString::fromStdWString(s);
}

// QDir's listing folds "a/../b"; an empty entry of a colon list means nothing.
void AddSplit(std::vector<std::wstring>& out, const QByteArray& list, const char* fallback,
              const QString& below) {
    // With the list "/opt/share::/usr/share" and "color/icc" below, this adds /opt/share/color/icc
    // and /usr/share/color/icc. A blank list falls back to the given text, and an empty fallback
    // adds nothing.
    QString text = QString::fromLocal8Bit(list);
    if (text.trimmed().isEmpty()) text = QString::fromLatin1(fallback);
    for (const QString& part : text.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out.push_back(QDir::cleanPath(part + QLatin1Char('/') + below).toStdWString());
}

}  // namespace

int ProbeIccProfile(const void* bytes, int64_t length, std::wstring* name) {
    // The length is checked before Little CMS sees the bytes. On kIccProbeNone the caller's name
    // keeps its old value.
    if (bytes == nullptr || length <= 0 || length > kIccMaxProfileBytes) return kIccProbeNone;
    bool isCmyk = false;
    std::wstring description;
    if (!GetProfileInfo(bytes, length, isCmyk, description)) return kIccProbeNone;
    if (name) *name = description;
    return isCmyk ? kIccProbeCmyk : kIccProbeRgb;
}

bool ReadIccProfileFile(const std::wstring& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const QByteArray local = QFile::encodeName(FromWide(path));
    // Non-blocking open: a FIFO with no writer would otherwise hold start-up forever.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The size is taken from the open descriptor, not from the path, so it belongs to the very
    // file that is read below.
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              info.st_size <= kIccMaxProfileBytes;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        // A read may return fewer bytes than asked, hence the loop. An error or an early end, as
        // when the file shrank after fstat, leaves done short and fails the whole read.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ok = done == bytes.size();
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

int ProbeIccProfileFile(const std::wstring& path, std::wstring* name) {
    std::vector<uint8_t> bytes;
    if (!ReadIccProfileFile(path, bytes)) return kIccProbeNone;
    return ProbeIccProfile(bytes.data(), int64_t(bytes.size()), name);
}

void CColorProfileList::Clear() {
    rgbPaths.clear();
    rgbNames.clear();
    cmykPaths.clear();
    cmykNames.clear();
}

void CColorProfileList::AddFolder(const std::wstring& folder) {
    QDir dir(FromWide(folder));
    // An empty path must be refused by itself, since QDir takes it as the current directory, which
    // exists.
    if (folder.empty() || !dir.exists()) return;
    const QStringList files =
        dir.entryList({QStringLiteral("*.icc"), QStringLiteral("*.icm")},
                      QDir::Files | QDir::System | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        const std::wstring path = dir.filePath(file).toStdWString();
        std::wstring name;
        const int space = ProbeIccProfileFile(path, &name);
        if (space == kIccProbeNone) continue;
        if (name.empty()) name = file.toStdWString();
        if (space == kIccProbeCmyk) {
            cmykPaths.push_back(path);
            cmykNames.push_back(name);
        } else {
            rgbPaths.push_back(path);
            rgbNames.push_back(name);
        }
    }
}

void CColorProfileList::Build(const std::vector<std::wstring>& folders) {
    // Folders are listed in the order given, so their order decides the order of the entries.
    Clear();
    for (const std::wstring& folder : folders) AddFolder(folder);
}

std::vector<std::wstring> IccProfileFolders(const std::wstring& ownFolder) {
    std::vector<std::wstring> folders;
    AddSplit(folders, qgetenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share",
             QStringLiteral("color/icc"));
    const QString home = QDir::homePath();
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // A blank XDG_DATA_HOME counts as unset, as the specification of these variables asks for an
    // empty one.
    if (dataHome.trimmed().isEmpty())
        folders.push_back(
            QDir::cleanPath(home + QStringLiteral("/.local/share/icc")).toStdWString());
    else
        AddSplit(folders, dataHome, "", QStringLiteral("icc"));
    folders.push_back(QDir::cleanPath(home + QStringLiteral("/.color/icc")).toStdWString());
    if (!ownFolder.empty()) folders.push_back(ownFolder);
    return folders;
}

CColorProfileList& AppColorProfileList() {
    static CColorProfileList list;
    return list;
}

}  // namespace neet
