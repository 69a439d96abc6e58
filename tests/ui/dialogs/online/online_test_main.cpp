// One application object for the online dialogs' tests, on the offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>

// The offscreen platform's screen and fontconfig's parsed configuration are never freed.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    // The web engine keeps caches of its own until the process ends.
    return "leak:libQt5WebKit.so\n"
           "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
