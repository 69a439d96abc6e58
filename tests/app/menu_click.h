// Clicking a menu entry as a user does, for the window tests: the menu opens (its about-to-show
// refresh runs), the submenus on the way open in turn, and the entry is clicked only when the
// user could click it. QAction::trigger() would run a hidden or disabled entry too.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <vector>

namespace menu_click {

// The chain of menus from menu down to the one holding entry, through submenus the user can
// open (shown and enabled); false when entry is in none of them.
inline bool FindEntryPath(QMenu* menu, QAction* entry, std::vector<QMenu*>& chain) {
    chain.push_back(menu);
    if (menu->actions().contains(entry)) return true;
    for (QAction* action : menu->actions()) {
        QMenu* sub = action->menu();
        if (!sub || !action->isVisible() || !action->isEnabled()) continue;
        if (FindEntryPath(sub, entry, chain)) return true;
    }
    chain.pop_back();
    return false;
}

// Opens menu over anchor, then each submenu on the way at its entry, and clicks entry. False
// when the entry is not there to click (hidden, disabled, or in no menu the user can open); the
// menus are closed either way and the events the click caused are handled.
inline bool ClickMenuEntry(QWidget* anchor, QMenu* menu, QAction* entry) {
    QWidget* const active = QApplication::activeWindow();
    menu->popup(anchor->mapToGlobal(QPoint(20, 20)));
    std::vector<QMenu*> chain;
    bool reachable = menu->isVisible() && FindEntryPath(menu, entry, chain);
    // Each submenu opened beside its entry, as hovering it does.
    for (size_t i = 1; reachable && i < chain.size(); ++i) {
        QMenu* parent = chain[i - 1];
        const QRect at = parent->actionGeometry(chain[i]->menuAction());
        chain[i]->popup(parent->mapToGlobal(at.topRight()));
        reachable = chain[i]->isVisible();
    }
    QMenu* holder = reachable ? chain.back() : nullptr;
    // Clicked before the event loop runs, so that nothing can close the menu in between.
    reachable = reachable && entry->isVisible() && entry->isEnabled();
    // The menus above it close first, so that a dialog the entry opens finds no popup open.
    if (reachable)
        for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->close();
    if (reachable)
        QTest::mouseClick(holder, Qt::LeftButton, Qt::NoModifier,
                          holder->actionGeometry(entry).center());
    const bool closed = !holder || !holder->isVisible();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->close();
    menu->close();
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A closed menu gives the input back to the window that had it (the offscreen platform
    // does not), so that keys pressed next reach its shortcuts.
    if (active && !QApplication::activePopupWidget() && QApplication::activeWindow() != active &&
        !QApplication::activeModalWidget())
        QApplication::setActiveWindow(active);
    return reachable && closed;
}

}  // namespace menu_click
