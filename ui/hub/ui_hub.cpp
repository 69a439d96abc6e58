/*
 * Gives the panels one shared hub of widget pointers and one manager that supplies their icons.
 * createAction builds an action and hands it to the manager, which records the icon's path, lets
 * the file selector pick the file for it and sets the icon from that file. When the style name
 * changes, the manager walks the recorded actions and picks each file again. Picks and embedded
 * icons are cached apart, since a style change makes the first stale but not the second.
 */
#include "ui/hub/ui_hub.h"

#include <QAction>
#include <QFileSelector>
#include <QLocale>

#include "base/system/ui_scale.h"

// Outside any namespace: the resource initialiser is a global function of the library.
static void initUiIconResources() {
    // Resources linked in from a static library can stay unregistered unless this runs, so the
    // manager's constructor calls it before the first lookup.
    Q_INIT_RESOURCE(ui_icons);
}

namespace {

// The "_x2" variants are drawn for UI scales of 2 and more.
QString scaledName(const QString& name, bool allowLarge) {
    // The suffix goes before the extension, which is added later: at scale 2.0 "pen" becomes
    // "pen_x2", at 1.5 it stays "pen".
    return allowLarge && neet::GetUIScale() >= 2.0 ? name + "_x2" : name;
}

}  // namespace

UIHub* UIHub::instance() {
    static UIHub* hub = new UIHub;
    return hub;
}

void UIHub::registerWidgets(MainWindow* mainWindow_, WidgetNavi* navi_, WidgetLayer* layer_,
                            WidgetBrush* brush_, WidgetBrushControl* brushControl_,
                            WidgetBrushPreview* brushPreview_, WidgetBrushSize* brushSize_,
                            WidgetColor* color_, WidgetColorHistory* colorHistory_,
                            WidgetPalette* palette_, WidgetCentral* central_,
                            WidgetReference* reference_) {
    mainWindow = mainWindow_;
    navi = navi_;
    layer = layer_;
    brush = brush_;
    brushControl = brushControl_;
    brushPreview = brushPreview_;
    brushSize = brushSize_;
    color = color_;
    colorHistory = colorHistory_;
    palette = palette_;
    central = central_;
    reference = reference_;
}

QAction* UIHub::createAction(const QString& iconName, const QString& text, QObject* parent,
                             bool allowLarge) {
    auto* action = new QAction(text, parent);
    UIIconManager::instance()->registerAction(action, scaledName(iconName, allowLarge));
    return action;
}

QIcon UIHub::createIcon(const QString& name) {
    // Neither recorded nor passed through pick, so this icon does not follow a later style change.
    return UIIconManager::instance()->iconOf(scaledName(name, true) + ".png");
}

UIIconManager* UIIconManager::instance() {
    // Never destroyed: actions may outlive any static destruction order.
    static UIIconManager* manager = new UIIconManager;
    return manager;
}

UIIconManager::UIIconManager() : selector(new QFileSelector(this)) {
    initUiIconResources();
    selector->setExtraSelectors({QString()});
}

UIIconManager::~UIIconManager() = default;

void UIIconManager::registerAction(QAction* action, const QString& iconName) {
    if (!action) return;
    const QString path = iconName + ".png";
    // One connection however often the action is registered.
    connect(action, &QObject::destroyed, this, &UIIconManager::onActionDestroyed,
            Qt::UniqueConnection);
    // The path is stored as given, before selection, so that updateIcons can pick from it again
    // for another style.
    paths.insert(action, path);
    action->setIcon(iconOf(pick(path)));
}

QString UIIconManager::pick(const QString& path) const {
    if (!path.startsWith(QLatin1String(":/"))) return selector->select(path);
    // The selector also picks by locale.
    const QString locale = QLocale().name();
    if (locale != picksLocale) {
        // Picks made under the old locale would otherwise be returned for the new one.
        picks.clear();
        picksLocale = locale;
    }
    auto found = picks.constFind(path);
    if (found == picks.constEnd()) found = picks.insert(path, selector->select(path));
    return *found;
}

QIcon UIIconManager::iconOf(const QString& file) {
    // Files on disk may change under the program; the embedded ones cannot.
    if (!file.startsWith(QLatin1String(":/"))) return QIcon(file);
    auto found = embedded.constFind(file);
    if (found == embedded.constEnd()) found = embedded.insert(file, QIcon(file));
    return *found;
}

void UIIconManager::updateIconsForStyle(const QString& styleName) {
    instance()->updateIcons(styleName);
}

QString UIIconManager::iconPath(const QObject* action) const {
    return paths.value(action);
}

QString UIIconManager::selectedFile(const QString& path) const {
    return pick(path);
}

void UIIconManager::updateIcons(QString styleName) {
    selector->setExtraSelectors({styleName});
    // Must happen before the loop, or pick would return the old style's files. The embedded icons
    // stay valid, being keyed by the file already picked.
    picks.clear();
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        // Only live actions are in the hash: each leaves it when destroyed.
        auto* action = static_cast<QAction*>(const_cast<QObject*>(it.key()));
        action->setIcon(iconOf(pick(it.value())));
    }
}

void UIIconManager::onActionDestroyed() {
    paths.remove(sender());
}

void setTabletPenServiceProperty(WId window) {
    (void)window;
}
