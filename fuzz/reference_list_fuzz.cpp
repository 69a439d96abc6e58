// The reference panel's list file of any content: at most eight paths come back, none empty, in
// key order; writing them gives a file that reads back the same; and no listed path, whatever
// it says, counts as a deletable copy unless it names a file directly in the reference folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

#include "base/io/settings_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "ui/panels/reference/reference_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring path = fuzz_files::Path("ReferenceNew.ini");
    if (!fuzz_files::Write(path, data, size)) return 0;
    QStringList paths;
    {
        std::unique_ptr<QSettings> settings = neet::NewIniSettings(path);
        paths = readReferenceList(*settings);
    }
    FUZZ_CHECK(paths.size() <= kReferenceMaxPictures);
    for (const QString& p : paths) FUZZ_CHECK(!p.isEmpty());

    const QString folder = QString::fromStdWString(fuzz_files::Path("ref")) + "/";
    QDir().mkpath(folder);
    for (const QString& p : paths) {
        if (!isReferenceCopy(p, folder)) continue;
        FUZZ_CHECK(!QDir::fromNativeSeparators(p).split('/').contains(QStringLiteral("..")));
        const QFileInfo file(p);
        FUZZ_CHECK(file.isFile() && !file.isSymLink());
        FUZZ_CHECK(QFileInfo(file.canonicalFilePath()).canonicalPath() ==
                   QFileInfo(folder).canonicalFilePath());
    }

    const QString copy = folder + "ReferenceNew.ini";
    if (!writeReferenceList(copy, paths)) return 0;
    if (paths.isEmpty()) {
        FUZZ_CHECK(!QFile::exists(copy));
        return 0;
    }
    std::unique_ptr<QSettings> again = neet::NewIniSettings(copy.toStdWString());
    FUZZ_CHECK(readReferenceList(*again) == paths);
    return 0;
}
