// One GUI application per test program, made on first use.
#include "text_gui_app.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace neet {

void EnsureTextTestApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "text_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace neet
