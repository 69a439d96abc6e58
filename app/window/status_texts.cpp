#include "app/window/status_texts.h"

QString frameRateText(int64_t ms) {
    if (ms <= 0) return QString();
    const int64_t fps = 1000 / ms;
    return fps > 120 ? QStringLiteral("120+") : QString::number(fps);
}

QString stripAccelerator(const QString& text) {
    const int open = text.lastIndexOf("(&");
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < 0 || close != open + 3) return text;
    QString out = text;
    out.remove(open, 4);
    return out;
}

QString plainMenuText(const QString& text) {
    QString out = stripAccelerator(text);
    const int dots = out.lastIndexOf("...");
    if (dots >= 0) out.remove(dots, 3);
    return out;
}
