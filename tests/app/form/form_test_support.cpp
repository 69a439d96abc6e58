/*
 * Supplies the test application and turns Qt's printed object dump into lists of connections that
 * tests can compare. ReceiversOf() filters the result of OutgoingConnections(), which parses the
 * text that DumpLines() captures by swapping in its own message handler. The handler and
 * g_captured are process-wide, so two dumps must not overlap.
 */
#include "form_test_support.h"

#include <QApplication>
#include <QObject>
#include <QRegularExpression>

namespace {

// QApplication keeps referring to argc and argv after construction, so they are globals that
// outlive it.
int g_argc = 1;
char g_arg0[] = "test_app_form";
char* g_argv[] = {g_arg0, nullptr};

QStringList* g_captured = nullptr;

void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (g_captured) g_captured->append(message);
}

// The lines of QObject::dumpObjectInfo for the sender.
QStringList DumpLines(const QObject* sender) {
    QStringList lines;
    // Set before the handler is installed and cleared after the old one is back, so the handler
    // does not see a pointer to a list that is gone.
    g_captured = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    sender->dumpObjectInfo();
    qInstallMessageHandler(previous);
    g_captured = nullptr;
    return lines;
}

}  // namespace

// Fontconfig keeps its parsed configuration for the life of the process, which the leak checker
// reports once the menus have measured their texts.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

QApplication* TestApplication() {
    static QApplication* app = [] {
        // Must come before the constructor, which picks the platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(g_argc, g_argv);
    }();
    return app;
}

QStringList OutgoingConnections(const QObject* sender) {
    static const QRegularExpression signalLine(QStringLiteral("^\\s+signal: (\\S+)$"));
    // A line ending in "--> MainWindow::MainWindow onFileNew()" gives the class and the slot; the
    // object name between them is dropped and may contain spaces.
    static const QRegularExpression receiverLine(QStringLiteral("^\\s+--> ([^:]+)::.* (\\S+)$"));
    QStringList result;
    QString signal;
    bool outgoing = false;
    for (const QString& line : DumpLines(sender)) {
        if (line.trimmed() == QLatin1String("SIGNALS OUT")) {
            outgoing = true;
            continue;
        }
        // The dump prints outgoing connections first, so nothing after this heading is needed.
        if (line.trimmed() == QLatin1String("SIGNALS IN")) break;
        if (!outgoing) continue;
        const QRegularExpressionMatch s = signalLine.match(line);
        if (s.hasMatch()) {
            // Kept for the receiver lines below it, since one signal can have several.
            signal = s.captured(1);
            continue;
        }
        // Qt prints this text for lambdas and member-function pointers alike, so a slot can be
        // reported by name only if it was connected with SIGNAL() and SLOT() strings.
        if (line.contains(QLatin1String("<functor or function pointer>"))) {
            result.append(signal + QStringLiteral(" -> <functor>"));
            continue;
        }
        const QRegularExpressionMatch r = receiverLine.match(line);
        // Menus and the menu bar follow their entries through private slots of their own.
        if (r.hasMatch() && !r.captured(2).startsWith(QLatin1String("_q_")))
            result.append(signal + " -> " + r.captured(1) + "::" + r.captured(2));
    }
    return result;
}

QStringList ReceiversOf(const QObject* sender, const QString& signalName) {
    QStringList result;
    // The bracket ends the name, so "triggered" does not match a longer signal name that begins
    // the same way.
    const QString prefix = signalName + '(';
    for (const QString& connection : OutgoingConnections(sender)) {
        if (!connection.startsWith(prefix)) continue;
        result.append(connection.mid(connection.indexOf(QLatin1String(" -> ")) + 4));
    }
    return result;
}

// In the global namespace like QString, so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
