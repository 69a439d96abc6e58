// Opening a folder in the desktop's file browser, replaceable so that tests catch the request
// instead of starting a browser.
#pragma once

#include <QString>
#include <functional>

using TOpenFolderHook = std::function<void(const QString& folder)>;

// Asks the desktop to show the folder (QDesktopServices), or calls the hook when one is set.
void openFolderInShell(const QString& folder);
// An empty hook goes back to the desktop.
void setOpenFolderHook(TOpenFolderHook hook);
