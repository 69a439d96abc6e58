// One application object for the brush panel tests, on the offscreen platform, with brush
// folders of their own holding the built-in scripts.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include "base/system/resource_folders.h"
#include "brush/model/brush_presets.h"
#include "brush/script/script_resources.h"

// The offscreen platform's screen and fontconfig's parsed configuration are never freed.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    neet::InitBrushImageResources();
    neet::InitBrushScriptResources();
    if (!neet::SetUpBrushFolders(root.path().toStdWString())) return 1;
    neet::CopyBuiltInScripts(neet::GetScriptFolder());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
