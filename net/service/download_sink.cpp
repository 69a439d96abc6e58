/*
 * Collects one reply body under a byte cap, in memory or in a temporary file. Headers comes first,
 * because it can refuse the reply early and supplies the name openFile uses; then Data for each
 * piece, Finish, and takeBody or takeFile. A failure is remembered in m_failure, after which Data
 * ignores its input and Finish returns false.
 */
#include "net/service/download_sink.h"

#include <QTemporaryFile>

#include "net/service/download_name.h"

namespace neet {

CDownloadSink::CDownloadSink(const TTransferOptions& options) : m_options(options) {}

CDownloadSink::~CDownloadSink() = default;

void CDownloadSink::Headers(bool lengthKnown, qint64 length, const QByteArray& encoding,
                            const QByteArray& disposition) {
    m_disposition = disposition;
    if (lengthKnown && (length > m_options.maxBytes || length < 0))
        Fail(QStringLiteral("Reply too large"));
    // Only plain bodies were asked for; a compressed one could inflate past any cap later.
    const QByteArray coding = encoding.trimmed().toLower();
    if (!coding.isEmpty() && coding != "identity")
        Fail(QStringLiteral("Unexpected content encoding"));
}

// The reason must not be empty, as failed() tests its text. Resetting m_file also removes the
// partial file from disk, QTemporaryFile's default.
void CDownloadSink::Fail(const QString& why) {
    if (failed()) return;
    m_failure = why;
    m_body.clear();
    m_body.squeeze();
    m_file.reset();
}

bool CDownloadSink::openFile() {
    const QString name = SafeFileName(NameFromContentDisposition(m_disposition, false));
    QString folder = m_options.fileFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // QTemporaryFile creates it exclusively: an existing file is never opened or replaced.
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("__XXXXXX_") + name);
    if (!file->open()) return false;
    m_file = std::move(file);
    return true;
}

void CDownloadSink::Data(const char* bytes, qint64 n) {
    if (failed() || n <= 0) return;
    m_count += n;
    // Exactly maxBytes passes: with the default, byte 1048576 is kept and one more fails.
    if (m_count > m_options.maxBytes) {
        Fail(QStringLiteral("Reply too large"));
        return;
    }
    if (m_options.fileFolder.isEmpty()) {
        m_body.append(bytes, int(n));
    } else if ((!m_file && !openFile()) || m_file->write(bytes, n) != n) {
        Fail(QStringLiteral("Could not write the download"));
    }
}

bool CDownloadSink::Finish() {
    if (failed()) return false;
    // An empty body never reached Data, so its file is created here.
    if (!m_options.fileFolder.isEmpty() && ((!m_file && !openFile()) || !m_file->flush())) {
        Fail(QStringLiteral("Could not write the download"));
        return false;
    }
    return true;
}

// The caller now owns the file, which is deleted with the object unless auto-removal is turned
// off.
std::unique_ptr<QTemporaryFile> CDownloadSink::takeFile() {
    return std::move(m_file);
}

}  // namespace neet
