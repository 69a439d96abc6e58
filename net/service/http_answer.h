// Reading one HTTP/1.1 answer from its bytes as they arrive: the status line and header lines,
// counted against a cap before anything is handed on, then the body by its length, by its chunks
// or up to the end of the stream.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace neet {

// Bytes of the status line and header lines, the blank line that ends them included; a longer
// header block fails before its metadata are handed on. Chunk trailers count against the same
// cap, and so do interim (1xx) answers before the real one.
constexpr qint64 kMaxReplyHeaderBytes = 64 * 1024;

// What a failed header block reports.
QString ReplyHeaderTooLargeText();

class CHttpAnswerReader {
public:
    enum class EEvent {
        kMore,    // all added bytes are used; more are needed
        kHead,    // the header block is complete: status(), reason(), fields()
        kBody,    // body bytes are ready: TakeBody()
        kDone,    // the body is complete
        kFailed,  // the answer is broken: failure(), closedEarly()
    };

    explicit CHttpAnswerReader(qint64 headCap = kMaxReplyHeaderBytes) : m_cap(headCap) {}

    // Bytes of the stream, in order. Take them a step at a time: Next before the next step keeps
    // what is held to about one step past the cap.
    void Add(const char* data, qint64 n) { m_in.append(data, int(n)); }
    // The stream has ended.
    void Close() { m_closed = true; }
    // Works through the bytes added so far up to the next event. After kDone and kFailed it
    // returns them again.
    EEvent Next();

    int status() const { return m_status; }
    const QByteArray& reason() const { return m_reason; }
    // Header lines in order, names as sent, values trimmed, folded lines joined.
    const QList<QPair<QByteArray, QByteArray>>& fields() const { return m_fields; }
    QByteArray TakeBody() { return std::move(m_body); }
    const QString& failure() const { return m_failure; }
    // The stream ended before the answer did.
    bool closedEarly() const { return m_closedEarly; }
    qint64 headBytes() const { return m_headBytes; }

private:
    enum class EState {
        kStatus,
        kFields,
        kBody,
        kChunkSize,
        kChunkData,
        kChunkEnd,
        kTrailer,
        kEnd
    };

    bool TakeLine(QByteArray& line, bool counted);
    EEvent Fail(const QString& why);
    EEvent HeadDone();

    qint64 m_cap;
    EState m_state = EState::kStatus;
    QByteArray m_in;
    QByteArray m_body;
    bool m_closed = false;
    bool m_failed = false;
    bool m_closedEarly = false;
    qint64 m_headBytes = 0;
    qint64 m_remaining = -1;  // body or chunk bytes still to come; -1: up to the end of the stream
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_fields;
    QString m_failure;
};

}  // namespace neet
