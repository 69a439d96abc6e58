// Embedded resources copied out to files.
#include "base/io/resource_copy.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include "base/io/file.h"

namespace neet {

bool CopyResourceIfMissing(const std::string& resource, const std::wstring& target) {
    if (FileExists(target)) return true;
    QFile source(QString::fromStdString(resource));
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    CBinaryFile out;
    if (!out.OpenWrite(target) || !out.Write(bytes.constData(), bytes.size()) || !out.Close()) {
        // A partial file left here would pass the FileExists test on the next call and be taken
        // for the finished copy, so a failed open, write or close removes the target.
        RemoveFile(target);
        return false;
    }
    return true;
}

}  // namespace neet
