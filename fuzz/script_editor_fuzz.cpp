// Brush-script text through the script editor's road: the file is read as a dropped or imported
// script is, put into the editor, written as the working file and run with a reload of its
// parameters and a preview; nothing may crash or hang past the script budgets.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_qt.h"
#include "ui/panels/brush/script/dialog_bs.h"

namespace script_editor_fuzz {

class FuzzHost : public BSEditHost {
public:
    explicit FuzzHost(const QString& folder) : folder(folder) {}
    QString scriptFolder() const override { return folder; }
    QString editorFolder() const override { return folder; }
    void setEditorFolder(const QString&) override {}
    const neet::CBrushInfo* currentBrush() const override { return nullptr; }
    QWidget* window() override { return nullptr; }
    void editorVisibilityChanged(bool) override {}

private:
    QString folder;
};

}  // namespace script_editor_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace script_editor_fuzz;
    fuzz_qt::EnsureApplication();
    static QTemporaryDir dir;
    if (!dir.isValid()) return 0;
    static FuzzHost host(dir.path() + "/");
    static DialogBS* editor = new DialogBS(&host, nullptr);
    const QString path = dir.filePath("input.bs");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    if (editor->loadScriptText(path)) {
        editor->saveWorkFile();
        editor->runScript(true);
    }
    return 0;
}
