// The window's command rows: lookup, connection, guarded running and the enable rules.
#include "ui/hub/command_rows.h"

#include <QAction>
#include <QMenu>
#include <QObject>

// Requiring a call here is what lets run() invoke the row's call without a check of its own.
bool CommandRows::add(CommandRow row) {
    if (row.id.isEmpty() || !row.run || find(row.id)) return false;
    table.append(std::move(row));
    return true;
}

const CommandRow* CommandRows::find(const QString& id) const {
    for (const CommandRow& row : table)
        if (row.id == id) return &row;
    return nullptr;
}

bool CommandRows::connect(QAction* action, QObject* context) const {
    if (!action || !context || !find(action->objectName())) return false;
    const QString id = action->objectName();
    // Only the id is captured and the row is looked up at each trigger, so a row added later
    // cannot leave a stale pointer; this object must outlive the connection.
    return bool(QObject::connect(action, &QAction::triggered, context, [this, id] { run(id); }));
}

bool CommandRows::run(const QString& id) const {
    const CommandRow* row = find(id);
    if (!row) return false;
    // This list sets the order of the steps: guards of 3 runs the first two and skips the third.
    // With no runner set, a guard counts as passed.
    for (CommandGuard guard : {kGuardMenuForbidden, kGuardCommitsFloating, kGuardCommitsForWrite}) {
        if (!(row->guards & guard)) continue;
        if (guardRunner && !guardRunner(guard)) return false;
    }
    row->run();
    return true;
}

void CommandRows::applyEnableRules(const QList<QAction*>& actions) const {
    for (QAction* action : actions) {
        if (!action) continue;
        const CommandRow* row = find(action->objectName());
        if (row && row->enabled) action->setEnabled(row->enabled());
    }
}

void CommandRows::applyEnableRules(const QMenu* menu) const {
    if (!menu) return;
    const QList<QAction*> entries = menu->actions();
    applyEnableRules(entries);
    // An entry leading straight back to this menu is skipped, as it would recurse without end.
    for (QAction* entry : entries)
        if (entry->menu() && entry->menu() != menu) applyEnableRules(entry->menu());
}
