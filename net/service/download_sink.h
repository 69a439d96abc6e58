// Where a reply's body goes while it arrives: counted against its cap, kept in memory or
// streamed into a new unique file of the data folder, and dropped whole on the first fault.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QTemporaryFile;

namespace neet {

struct TTransferOptions {
    qint64 maxBytes = 1 << 20;  // body bytes kept at most; more fails the transfer
    // Not empty: the body streams into a new unique file of this folder, named "__", six random
    // characters, "_" and the safe form of the server's name; otherwise it is kept in memory.
    QString fileFolder;
};

class CDownloadSink {
public:
    explicit CDownloadSink(const TTransferOptions& options);
    ~CDownloadSink();

    // The reply's headers: a declared length past the cap, or a body encoding other than plain,
    // fails at once. The disposition names the file.
    void Headers(bool lengthKnown, qint64 length, const QByteArray& encoding,
                 const QByteArray& disposition);
    void Data(const char* bytes, qint64 n);
    // Stops the transfer with why; what arrived so far is dropped.
    void Fail(const QString& why);
    // The end of the body: flushes the file (made empty when nothing came). False with the
    // reason in failure() otherwise.
    bool Finish();

    const QString& failure() const { return m_failure; }
    bool failed() const { return !m_failure.isEmpty(); }
    qint64 count() const { return m_count; }
    QByteArray takeBody() { return std::move(m_body); }
    std::unique_ptr<QTemporaryFile> takeFile();

private:
    bool openFile();

    TTransferOptions m_options;
    QByteArray m_disposition;
    qint64 m_count = 0;
    QByteArray m_body;
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_failure;
};

}  // namespace neet
