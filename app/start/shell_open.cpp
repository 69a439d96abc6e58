#include "app/start/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

TOpenFolderHook& Hook() {
    static TOpenFolderHook hook;
    return hook;
}

}  // namespace

void openFolderInShell(const QString& folder) {
    if (Hook()) {
        Hook()(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void setOpenFolderHook(TOpenFolderHook hook) {
    Hook() = std::move(hook);
}
