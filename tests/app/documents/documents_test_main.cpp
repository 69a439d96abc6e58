// One application object for the document tests, with data and temporary folders of their own.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/start/app_state.h"

// The offscreen platform's screen and fontconfig's parsed configuration are never freed.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    // The web engine of the online pages keeps caches of its own until the process ends.
    return "leak:libQt5WebKit.so\n"
           "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n";
}

namespace {

// Every test starts from no main settings file: each window writes one as it closes, and the next
// test's window would otherwise start from whatever the previous test left in its bars and docks.
// The initial layout stays: it is recorded once per process, by the first window. The pen
// interface is chosen already, so no window asks it.
class TFreshSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        const QString folder = dataFolderLocation() + "/";
        QFile::remove(folder + "Config.ini");
        // A first start asks which pen interface to use; the windows of the tests have chosen the
        // default one, which also takes touch.
        QSettings(folder + "Config.ini", QSettings::IniFormat).setValue("env/tabletAPI3", 0);
        // The brush lists start from the default sets in every test.
        for (const char* name :
             {"BrushNew.xml", "EraserNew.xml", "BrushNewTmp.xml", "EraserNewTmp.xml"})
            QFile::remove(folder + name);
    }
};

}  // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings);
    return RUN_ALL_TESTS();
}
