// Copying the settings items between the data folder and a backup folder.
#include "app/start/settings_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/start/settings_names.h"
#include "base/io/file.h"

const char* const kSettingsVersionText = "2.16.3";
const char* const kSettingsVersionFile = "_version.txt";

namespace {

// Beside the item while its new copy is made, and while the old folder makes way.
const char* const kCopyingSuffix = ".copying";
const char* const kOldSuffix = ".old";

QString withSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

std::wstring wide(const QString& path) {
    return path.toStdWString();
}

void removeAny(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

// Closes the descriptor when it goes out of scope.
struct TFd {
    int fd = -1;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int out, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(out, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// A new file with the bytes of a regular one: the kernel copies where it can, else large reads
// and writes (brush images make up most of a backup, and a copy through small blocks and a
// temporary file costs many times what `cp` does). The target must not exist.
bool copyNewFile(const QString& from, const QString& to) {
    // Non-blocking: a pipe put where a file was must not stall the copy; it is refused below.
    TFd in{::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info;
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    TFd out{::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   info.st_mode & 0777)};
    if (out.fd < 0) return false;
    off_t left = info.st_size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t(left), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left -= n;
    }
    if (left > 0) {
        // Not for this pair of file systems: the rest by reading and writing.
        if (::lseek(in.fd, info.st_size - left, SEEK_SET) < 0) return false;
        std::vector<char> buffer(size_t(1) << 20);
        for (;;) {
            const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            if (!writeAll(out.fd, buffer.data(), n)) return false;
        }
    }
    const int closed = ::close(out.fd);
    out.fd = -1;
    return closed == 0;
}

// The new copy goes beside the target first; the rename then replaces the target in one step.
bool copyFileItem(const QString& from, const QString& to) {
    const QString copying = to + kCopyingSuffix;
    removeAny(copying);
    if (!copyNewFile(from, copying)) {
        removeAny(copying);
        return false;
    }
    if (QFileInfo(to).isDir() || std::rename(QFile::encodeName(copying).constData(),
                                             QFile::encodeName(to).constData()) != 0) {
        removeAny(copying);
        return false;
    }
    return true;
}

// Regular files and real folders only: a link is neither read nor recreated, so a link cycle ends
// and nothing outside the source tree reaches the target. False when any copy failed.
bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    bool complete = true;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) continue;
        const QString source = from + '/' + entry.fileName();
        const QString target = to + '/' + entry.fileName();
        if (entry.isDir())
            complete = copyTree(source, target) && complete;
        else if (entry.isFile())
            complete = copyNewFile(source, target) && complete;
    }
    return complete;
}

// The whole folder is copied beside the target, then the old folder steps aside and the copy
// takes its name; the old one goes only when the copy is in place.
bool copyFolderItem(const QString& from, const QString& to) {
    const QString copying = to + kCopyingSuffix;
    const QString old = to + kOldSuffix;
    removeAny(copying);
    if (!copyTree(from, copying)) {
        removeAny(copying);
        return false;
    }
    const QFileInfo present(to);
    const bool hadOld = present.exists() || present.isSymLink();
    if (hadOld) {
        removeAny(old);
        if (!QDir().rename(to, old)) {
            removeAny(copying);
            return false;
        }
    }
    if (!QDir().rename(copying, to)) {
        if (hadOld) QDir().rename(old, to);
        removeAny(copying);
        return false;
    }
    if (hadOld) removeAny(old);
    return true;
}

bool writeVersionFile(const QString& target) {
    neet::CBinaryFile file;
    if (!file.OpenWrite(wide(target + kSettingsVersionFile))) return false;
    const bool written =
        file.Write(kSettingsVersionText, int64_t(std::strlen(kSettingsVersionText)));
    return file.Close() && written;
}

}  // namespace

const std::vector<TSettingsItem>& settingsCopyItems() {
    static const std::vector<TSettingsItem> items = [] {
        using namespace SettingsNames;
        std::vector<TSettingsItem> list = {
            {brushNew(), false},   {eraserNew(), false},  {brushSize(), false},
            {brushBitmap(), true}, {brushScript(), true}, {brushTexture(), true},
            {brushPath(), true},   {grad(), false},
        };
        for (int slot = 0; slot < neet::kPaletteGroupCount; ++slot)
            list.push_back({paletteFileName(slot)});
        list.push_back({shortcut(), false});
        list.push_back({newHistory(), false});
        list.push_back({iccProfile(), true});
        list.push_back({newTemplate(), true});
        return list;
    }();
    return items;
}

TSettingsCopyResult copySettingsItems(const QString& targetFolder, const QString& sourceFolder,
                                      bool writeVersion,
                                      const std::function<void(const QString& item)>& afterItem) {
    TSettingsCopyResult result;
    // An empty name would turn into the file system's root once the "/" is added.
    if (targetFolder.isEmpty() || sourceFolder.isEmpty()) return result;
    const QString target = withSlash(targetFolder);
    const QString source = withSlash(sourceFolder);
    if (!QFileInfo(target).isDir()) QDir().mkpath(target);
    result.targetReady = QFileInfo(target).isDir();
    if (!result.targetReady) return result;

    for (const TSettingsItem& item : settingsCopyItems()) {
        const QString from = source + item.name;
        const QFileInfo found(from);
        if (found.isSymLink() || (item.folder ? !found.isDir() : !found.isFile())) {
            result.missing << item.name;
        } else if (item.folder ? copyFolderItem(from, target + item.name)
                               : copyFileItem(from, target + item.name)) {
            result.copied << item.name;
        } else {
            result.failed << item.name;
        }
        if (afterItem) afterItem(item.name);
    }
    if (writeVersion) result.versionWritten = writeVersionFile(target);
    return result;
}
