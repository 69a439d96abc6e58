// The Qt application object harnesses need for the clipboard and for widgets: made once per
// process on the offscreen platform and kept for the process's life.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>

namespace fuzz_qt {

inline char* ProgramName() {
    static char name[] = "fuzz";
    return name;
}

// A widgets application (which is a GUI application too), made when none exists yet.
inline void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char* argv[] = {ProgramName(), nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

}  // namespace fuzz_qt
