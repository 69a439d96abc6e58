// One application object for the document tests, with data and temporary folders of their own.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

// The offscreen platform's screen and fontconfig's parsed configuration are never freed.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    QDir().mkpath(root.path() + "/tmp/runtime");
    QFile::setPermissions(root.path() + "/tmp/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("BRELVANE_DATA_DIR", (root.path() + "/data").toUtf8());
    qputenv("TMPDIR", (root.path() + "/tmp").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root.path() + "/tmp/runtime").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
