// The one host object an editor talks to for each main window.
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <memory>

class MainWindow;

// The window's host, made on first use. A window made again at the same address after the first
// was destroyed gets a fresh host, since the editor is a child of the window and went with it.
template <class Host>
Host* windowHost(MainWindow& window) {
    static QMap<MainWindow*, QPointer<QObject>> guards;
    static QMap<MainWindow*, std::shared_ptr<Host>> hosts;
    if (!guards.value(&window)) {
        guards[&window] = &window;
        hosts[&window] = std::make_shared<Host>(window);
    }
    return hosts[&window].get();
}
