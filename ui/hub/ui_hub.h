// The process-wide meeting point of the panels: the main window, the docked panels and the central
// widget registered once at start-up, the actions and icons that carry the embedded interface
// icons, and the icon manager that re-selects those icons when the window style changes.
#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>

#include "ui/hub/command_table.h"

class QAction;
class QFileSelector;
class MainWindow;
class WidgetNavi;
class WidgetLayer;
class WidgetBrush;
class WidgetBrushControl;
class WidgetBrushPreview;
class WidgetBrushSize;
class WidgetColor;
class WidgetColorHistory;
class WidgetPalette;
class WidgetCentral;
class WidgetReference;

// Panels reach each other only through here. Every pointer is null until registerWidgets; a
// caller that runs before the main window's "Register Widgets" step must not use them.
class UIHub {
public:
    static UIHub* instance();

    void registerWidgets(MainWindow* mainWindow, WidgetNavi* navi, WidgetLayer* layer,
                         WidgetBrush* brush, WidgetBrushControl* brushControl,
                         WidgetBrushPreview* brushPreview, WidgetBrushSize* brushSize,
                         WidgetColor* color, WidgetColorHistory* colorHistory,
                         WidgetPalette* palette, WidgetCentral* central,
                         WidgetReference* reference);

    // A new action with the text and parent whose icon is `iconName` (a resource path without
    // ".png"), or its "_x2" variant when allowLarge is set and the UI scale is at least 2. The
    // icon manager keeps it up to date with the window style.
    static QAction* createAction(const QString& iconName, const QString& text, QObject* parent,
                                 bool allowLarge);
    // The icon of `name` + ("_x2" at UI scale 2 or more) + ".png"; a missing file gives an
    // empty icon.
    static QIcon createIcon(const QString& name);

    MainWindow* mainWindow = nullptr;
    WidgetNavi* navi = nullptr;
    WidgetLayer* layer = nullptr;
    WidgetBrush* brush = nullptr;
    WidgetBrushControl* brushControl = nullptr;
    WidgetBrushPreview* brushPreview = nullptr;
    WidgetBrushSize* brushSize = nullptr;
    WidgetColor* color = nullptr;
    WidgetColorHistory* colorHistory = nullptr;
    WidgetPalette* palette = nullptr;
    WidgetCentral* central = nullptr;
    WidgetReference* reference = nullptr;
    // The one command table, built with the hub on its first use.
    CommandTable commandTable;

private:
    UIHub() = default;
};

// Keeps every action made by UIHub::createAction with its icon path, and picks each icon anew
// for a window style: a file in a "+<style>" folder beside the icon wins where one exists.
class UIIconManager : public QObject {
    Q_OBJECT

public:
    // The one manager, made with an empty style name and no parent on first use.
    static UIIconManager* instance();
    ~UIIconManager() override;

    // Records the action with iconName + ".png" (replacing an earlier path of the same action)
    // and sets its icon for the current style.
    void registerAction(QAction* action, const QString& iconName);
    // updateIcons on the one manager; the main window calls it when the window style changes.
    static void updateIconsForStyle(const QString& styleName);

    // The path recorded for the action (empty when it is not registered) and how many are.
    QString iconPath(const QObject* action) const;
    int registeredCount() const { return int(paths.size()); }
    // The file the current style picks for a recorded path.
    QString selectedFile(const QString& path) const;
    // The icon of a file: an embedded one is decoded once and shared by every user.
    QIcon iconOf(const QString& file);

public slots:
    void updateIcons(QString styleName);

private slots:
    void onActionDestroyed();

private:
    UIIconManager();

    // The file the selector picks for a path; embedded paths are looked up once per style and
    // locale, the files on disk each time.
    QString pick(const QString& path) const;

    QFileSelector* selector = nullptr;
    mutable QHash<QString, QString> picks;
    mutable QString picksLocale;
    // Embedded icons by file: a QIcon decodes its whole picture when made, and the windows of one
    // process make the same few hundred again and again.
    QHash<QString, QIcon> embedded;
    // Keyed by the object, not the action: a destroyed action is no longer an action when its
    // destroyed() signal arrives.
    QHash<const QObject*, QString> paths;
};

// The window property that switches off the system's pen gestures (press-and-hold, flicks);
// the Linux desktops have no such gestures, so there is nothing to set.
void setTabletPenServiceProperty(WId window);
