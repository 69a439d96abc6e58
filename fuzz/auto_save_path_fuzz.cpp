// Path records of any content in an auto-save folder met at start-up: the recovery question
// shows what the record reads as ("Untitled" when it reads as nothing), and whether the answer
// is Yes or No the folder goes, since no window opens it here.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "app/autosave/auto_save_state.h"
#include "formats/mdp/auto_save.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "text/messages/tool_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const bool yes = in.Bool();
    const std::string record = in.Rest();
    const QString dataFolder = QString::fromStdWString(fuzz_files::Path("data")) + "/";
    AutoSaveState state;
    state.setFolders(dataFolder);
    const TAutoSavePaths paths = state.filePaths("7");
    if (!fuzz_files::Write(paths.info.toStdWString(),
                           reinterpret_cast<const uint8_t*>(record.data()), record.size()))
        return 0;

    QString read = QString::fromStdWString(neet::ReadAutoSavePath(paths.info.toStdWString()));
    if (read.isEmpty()) read = QStringLiteral("Untitled");
    QStringList asked;
    state.hooks.askRecover = [&asked, yes](const QString& text) {
        asked << text;
        return yes;
    };
    FUZZ_CHECK(state.recover() == 0);
    FUZZ_CHECK(asked.size() == 1);
    FUZZ_CHECK(asked.value(0) == uiTextTool(kToolTextRecoverAutoSave) + "\n\n" + read);
    FUZZ_CHECK(!QFileInfo::exists(paths.folder));
    return 0;
}
