// The start-up tests run with data and temporary folders of their own.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

// LeakSanitizer looks this function up by name, so it needs C linkage; nothing here calls it.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    qputenv("BRELVANE_DATA_DIR", (root.path() + "/data").toUtf8());
    qputenv("TMPDIR", (root.path() + "/tmp").toUtf8());
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(root.path() + "/tmp");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
