// The command table: the menu commands that can carry a user key binding, in their fixed order,
// with their factory bindings, the reserved Ctrl+W, the key text the window's actions take, the
// shortcut file and the display names in the interface language.
#pragma once

#include <QList>
#include <QString>

// One command, or one reserved binding. Unbound when the key is empty and no flag is set.
struct CommandEntry {
    QString id;
    QString category;
    QString displayName;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    QString key;

    // Exact key text and equal flags; no case folding, no trimming.
    bool sameBinding(const CommandEntry& other) const;
    bool isBound() const { return !key.isEmpty() || ctrl || shift || alt; }
    void unbind();
    // "Ctrl+", "Shift+", "Alt+" as set, then the key: the text the shortcut dialog shows.
    QString keyLabel() const;
};

// Lookups by id take the first entry with that id; ids not registered are ignored silently.
class CommandTable {
public:
    static constexpr int kCommandCount = 152;
    static constexpr int kDefaultCount = 75;

    CommandTable();

    // The key name the shortcut dialog records for a Qt key (digits, capital letters, F1 to F24,
    // a few punctuation keys, Backspace, Return, Insert, Delete and the arrows); empty for any
    // other key.
    static QString keyName(int qtKey);
    // Every key that has a name, in the order of the names.
    static QList<int> namedKeys();
    // Whether Shift held with the key is part of the binding: not for the punctuation keys, whose
    // shifted forms are other characters.
    static bool keepsShift(int qtKey);

    // The 152 commands unbound, display names equal to their ids; the one reserved binding.
    void registerCommands();
    // Every command unbound, then the 75 factory bindings.
    void resetDefaults();

    void setBinding(const CommandEntry& entry);
    void clearBindings();
    void clearBindingsOf(const QString& id);
    bool findByBinding(const CommandEntry& binding, CommandEntry& found) const;
    bool findReserved(const CommandEntry& binding, CommandEntry& found) const;
    // The binding as "Ctrl+Shift+N"; empty for an unknown or unbound id. A command holding the
    // reserved binding loses it here for good and gets empty text.
    QString keyText(const QString& id);
    void entriesWithPrefix(const QString& prefix, QList<CommandEntry>& out) const;
    void setTexts(const QString& id, const QString& displayName, const QString& category);
    // Display names and categories from the menu text tables, accelerators and "..." removed.
    // "AnimeOnionNextPrevLoop" has no menu text and keeps its id.
    void setupTexts();

    // Replaces every binding by those of the shortcut file: one group per position, "0" up,
    // ending at the first group without an id; a group naming no command is skipped. A missing
    // file, or one with no readable group "0" (empty, cut short, not INI), keeps the bindings in
    // force and gives false.
    bool load(const QString& path);
    // Rewrites the file with all 152 commands, unbound ones too; false when it could not be
    // written.
    bool save(const QString& path) const;

    const QList<CommandEntry>& commands() const { return entries; }
    const QList<CommandEntry>& reservedBindings() const { return reserved; }
    // The position of the id in table order, -1 when it is not registered.
    int indexOf(const QString& id) const;

    // The copy the shortcut dialog takes before it opens and restores on cancel.
    QList<CommandEntry> snapshot;
    void takeSnapshot() { snapshot = entries; }
    void restoreSnapshot() {
        if (!snapshot.isEmpty()) entries = snapshot;
    }

private:
    QList<CommandEntry> entries;
    QList<CommandEntry> reserved;
};
