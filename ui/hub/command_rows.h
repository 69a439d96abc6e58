// The window's command rows: each menu action that runs one call has a row naming the action,
// the call, the guards that run before it and the rule its entry's enabled state follows.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;

// Steps that run before a row's call, in this order; a step that refuses stops the command.
enum CommandGuard : unsigned {
    kGuardNone = 0,
    // The command does nothing while a menu command may not run (a gesture or a modal tool).
    kGuardMenuForbidden = 1u << 0,
    // Work left floating on the canvas (moves, transforms, liquify strokes) is committed first.
    kGuardCommitsFloating = 1u << 1,
    // As above, for a command that writes a file: a transform box still held by a gesture
    // refuses it, since its layers' pixels are set aside and would be written missing.
    kGuardCommitsForWrite = 1u << 2,
};

struct CommandRow {
    // The object name of the action the row runs for, "action_FileSave".
    QString id;
    std::function<void()> run;
    // Whether the action is enabled when its menu is refreshed; empty: the row leaves its
    // action's state to the menu's own refresh.
    std::function<bool()> enabled;
    unsigned guards = kGuardNone;
};

class CommandRows {
public:
    // How the guard steps run: given one step, true lets the command go on.
    using GuardRunner = std::function<bool(CommandGuard)>;

    void setGuardRunner(GuardRunner runner) { guardRunner = std::move(runner); }
    // A second row with an id already present is refused.
    bool add(CommandRow row);
    const CommandRow* find(const QString& id) const;
    const QList<CommandRow>& rows() const { return table; }

    // Connects the action's triggered() to its row's command, the context keeping the
    // connection alive; false when the action is missing or no row has its name.
    bool connect(QAction* action, QObject* context) const;
    // Runs the guards of the row, then its call; false when no row has the id or a guard
    // refused.
    bool run(const QString& id) const;
    // Sets each action that has a row with a rule to that rule's answer; the others are left
    // as they are.
    void applyEnableRules(const QList<QAction*>& actions) const;
    // The same for every entry of the menu and of its submenus.
    void applyEnableRules(const QMenu* menu) const;

private:
    QList<CommandRow> table;
    GuardRunner guardRunner;
};
