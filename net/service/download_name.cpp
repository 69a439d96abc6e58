#include "net/service/download_name.h"

#include <algorithm>

namespace neet {

QString NameFromContentDisposition(const QByteArray& header, bool isBrush) {
    const QString text = QString::fromUtf8(header);
    QString name = QStringLiteral("NONAME");
    const int first = text.indexOf(QLatin1Char('"'));
    const int last = text.lastIndexOf(QLatin1Char('"'));
    if (first >= 0)
        name = first == last ? text.mid(first + 1) : text.mid(first + 1, last - first - 1);
    if (isBrush) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name.truncate(dot);
    }
    return name;
}

QString SafeFileName(const QString& name) {
    QString base = name;
    const int cut =
        std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) base = base.mid(cut + 1);
    QString kept;
    kept.reserve(base.size());
    for (const QChar c : base) {
        // C0 and C1 controls, line breaks of every kind, and format characters: the
        // right-to-left override among them would show "gpj.exe" as "exe.jpg".
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Other_Format ||
            kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph || c.isSurrogate())
            continue;
        kept.append(c);
    }
    // "..", "." and hidden names lose their leading dots; blanks go from both ends.
    auto tidy = [](QString& text) {
        for (;;) {
            const QString before = text;
            text = text.trimmed();
            while (text.startsWith(QLatin1Char('.'))) text.remove(0, 1);
            if (text == before) return;
        }
    };
    tidy(kept);
    if (kept.size() > kMaxSafeNameLength) {
        // Keep the extension: it tells the opener what the file is.
        const int dot = kept.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && kept.size() - dot <= 10 ? kept.mid(dot) : QString();
        kept = kept.left(kMaxSafeNameLength - ext.size()) + ext;
        tidy(kept);
    }
    if (kept.isEmpty()) return QStringLiteral("NONAME");
    return kept;
}

}  // namespace neet
