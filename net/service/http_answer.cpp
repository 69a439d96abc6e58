/*
 * Parses an HTTP answer incrementally as a state machine. Add appends to m_in, and Next consumes
 * it state by state until there is an event to report or too few bytes to go on. TakeLine serves
 * the line-based states and enforces their limits, while HeadDone picks the body framing from the
 * collected fields. Failure is final: Fail sets m_failed, and each later Next reports kFailed.
 */
#include "net/service/http_answer.h"

#include <algorithm>

namespace neet {

namespace {

// A chunk-size line or the line break after a chunk is short; anything longer is not HTTP.
constexpr qint64 kMaxChunkLineBytes = 1024;

// Stricter than toLongLong, which would also take a sign or surrounding blanks; empty text is
// refused too.
bool AllDigits(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

QString ReplyHeaderTooLargeText() {
    return QStringLiteral("The answer's header block is longer than %1 bytes")
        .arg(kMaxReplyHeaderBytes);
}

// Keeps the first reason and drops all buffered bytes. It returns kFailed so that a caller can
// fail and return in one statement.
CHttpAnswerReader::EEvent CHttpAnswerReader::Fail(const QString& why) {
    if (!m_failed) m_failure = why;
    m_failed = true;
    m_in.clear();
    m_body.clear();
    return EEvent::kFailed;
}

// Takes one line off m_in without its line break; a bare "\n" is accepted as well as "\r\n". False
// means either that the line is incomplete or that the answer failed, so callers look at m_failed
// to tell them apart.
bool CHttpAnswerReader::TakeLine(QByteArray& line, bool counted) {
    const int end = m_in.indexOf('\n');
    // Counted lines share one allowance: after "HTTP/1.1 200 OK" and its line break, 17 bytes,
    // 65519 of 65536 remain. Chunk lines get a fresh limit each.
    const qint64 cap = counted ? m_cap - m_headBytes : kMaxChunkLineBytes;
    const QString tooLong =
        counted ? ReplyHeaderTooLargeText() : QStringLiteral("Malformed chunk in the answer");
    if (end < 0) {
        // An unfinished line is already refused once it outgrows the limit; otherwise a peer that
        // never sends a line break could fill memory.
        if (m_in.size() > cap) {
            Fail(tooLong);
        } else if (m_closed) {
            m_closedEarly = true;
            Fail(QStringLiteral("The connection closed before the answer was complete"));
        }
        return false;
    }
    if (end + 1 > cap) {
        Fail(tooLong);
        return false;
    }
    if (counted) m_headBytes += end + 1;
    line = m_in.left(end);
    if (line.endsWith('\r')) line.chop(1);
    m_in.remove(0, end + 1);
    return true;
}

// Chunked framing takes precedence over a declared length, but a malformed length fails the answer
// even then.
CHttpAnswerReader::EEvent CHttpAnswerReader::HeadDone() {
    bool chunked = false;
    bool lengthKnown = false;
    qint64 length = -1;
    for (const auto& f : m_fields) {
        if (f.first.compare("transfer-encoding", Qt::CaseInsensitive) == 0 &&
            f.second.toLower().contains("chunked"))
            chunked = true;
        if (f.first.compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 value = f.second.toLongLong(&ok);
            // Two lengths that disagree could frame the body two ways.
            if (!ok || !AllDigits(f.second) || (lengthKnown && value != length))
                return Fail(QStringLiteral("Malformed length in the answer"));
            lengthKnown = true;
            length = value;
        }
    }
    // These statuses have no body, whatever length they declare; waiting for one would stall on
    // bytes that never come.
    if (m_status == 204 || m_status == 304) {
        m_state = EState::kEnd;
    } else if (chunked) {
        m_state = EState::kChunkSize;
    } else {
        m_remaining = lengthKnown ? length : -1;
        // A zero length must skip kBody, which would ask for more input before reporting the end.
        m_state = m_remaining == 0 ? EState::kEnd : EState::kBody;
    }
    return EEvent::kHead;
}

CHttpAnswerReader::EEvent CHttpAnswerReader::Next() {
    for (;;) {
        if (m_failed) return EEvent::kFailed;
        QByteArray line;
        switch (m_state) {
            case EState::kStatus: {
                if (!TakeLine(line, true)) return m_failed ? EEvent::kFailed : EEvent::kMore;
                // "HTTP/1.x 200 Reason"
                const int space = line.indexOf(' ');
                // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the code is the three
                // bytes from 9 and the reason is the rest. A line ending after the code is
                // accepted with an empty reason.
                const int next = space < 0 ? -1 : line.indexOf(' ', space + 1);
                const QByteArray code = line.mid(space + 1, next < 0 ? -1 : next - space - 1);
                if (!line.startsWith("HTTP/1.") || space < 0 || code.size() != 3 ||
                    !AllDigits(code) || code[0] == '0')
                    return Fail(QStringLiteral("The server did not answer in HTTP"));
                m_status = code.toInt();
                m_reason = next < 0 ? QByteArray() : line.mid(next + 1);
                m_state = EState::kFields;
                break;
            }
            case EState::kFields: {
                if (!TakeLine(line, true)) return m_failed ? EEvent::kFailed : EEvent::kMore;
                if (!line.isEmpty()) {
                    // A line that starts with a blank continues the previous field's value, joined
                    // by one space.
                    if ((line.startsWith(' ') || line.startsWith('\t')) && !m_fields.isEmpty()) {
                        m_fields.last().second += ' ' + line.trimmed();
                    } else {
                        const int colon = line.indexOf(':');
                        // A line without a colon, or with an empty name, is skipped without
                        // failing the answer.
                        if (colon > 0)
                            m_fields.append(
                                {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                    }
                    break;
                }
                if (m_status >= 200) return HeadDone();
                // An interim answer: the real one follows, under the same cap.
                m_status = 0;
                // m_headBytes is deliberately not reset, so an endless run of interim answers
                // still hits the cap.
                m_reason.clear();
                m_fields.clear();
                m_state = EState::kStatus;
                break;
            }
            case EState::kBody:
            case EState::kChunkData: {
                if (m_in.isEmpty()) {
                    if (!m_closed) return EEvent::kMore;
                    // Only a body of unknown length may end with the stream; a declared length or
                    // an open chunk still has bytes owing.
                    if (m_state == EState::kBody && m_remaining < 0) {
                        m_state = EState::kEnd;
                        return EEvent::kDone;
                    }
                    m_closedEarly = true;
                    return Fail(
                        QStringLiteral("The connection closed before the answer was complete"));
                }
                // Takes no more than the current body or chunk: with 10 bytes remaining and 25
                // buffered, 10 move to m_body and 15 stay for the next state.
                const qint64 n =
                    m_remaining < 0 ? m_in.size() : std::min<qint64>(m_remaining, m_in.size());
                m_body.append(m_in.constData(), int(n));
                m_in.remove(0, int(n));
                if (m_remaining > 0) {
                    m_remaining -= n;
                    if (m_remaining == 0)
                        m_state = m_state == EState::kBody ? EState::kEnd : EState::kChunkEnd;
                }
                return EEvent::kBody;
            }
            case EState::kChunkSize: {
                if (!TakeLine(line, false)) return m_failed ? EEvent::kFailed : EEvent::kMore;
                const int semi = line.indexOf(';');
                // Anything after a semicolon is a chunk extension and is ignored: "1A;x=y" is a
                // chunk of 26 bytes.
                const QByteArray digits = (semi < 0 ? line : line.left(semi)).trimmed();
                bool ok = false;
                const qint64 size = digits.toLongLong(&ok, 16);
                // Fifteen hex digits are at most 60 bits, which always fit a qint64.
                if (!ok || digits.isEmpty() || digits.size() > 15 || size < 0 ||
                    digits.startsWith('-') || digits.startsWith('+'))
                    return Fail(QStringLiteral("Malformed chunk in the answer"));
                if (size == 0) {
                    m_state = EState::kTrailer;
                } else {
                    m_remaining = size;
                    m_state = EState::kChunkData;
                }
                break;
            }
            // Chunk data must be followed directly by a line break; other bytes there mean the
            // declared size was wrong.
            case EState::kChunkEnd: {
                if (!TakeLine(line, false)) return m_failed ? EEvent::kFailed : EEvent::kMore;
                if (!line.isEmpty()) return Fail(QStringLiteral("Malformed chunk in the answer"));
                m_state = EState::kChunkSize;
                break;
            }
            // Trailer lines are read and discarded, never added to fields(); the blank line
            // completes the answer.
            case EState::kTrailer: {
                if (!TakeLine(line, true)) return m_failed ? EEvent::kFailed : EEvent::kMore;
                if (line.isEmpty()) {
                    m_state = EState::kEnd;
                    return EEvent::kDone;
                }
                break;
            }
            case EState::kEnd:
                return EEvent::kDone;
        }
    }
}

}  // namespace neet
