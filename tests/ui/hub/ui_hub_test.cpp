// The UI hub's registration and the icon manager: scaled icon names, missing icons, actions that
// go away, icons picked anew for a window style, and the application style that keeps the
// toolkit's standard icons.
#include "ui/hub/ui_hub.h"
#include "ui/hub/icon_keeping_style.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <memory>

#include "base/system/ui_scale.h"
#include "tests/base/system/ui_scale_guard.h"

namespace {

// Gives the first size the icon offers. An icon without a picture gives QSize(), which is invalid
// and so cannot equal a size expected in these tests.
QSize iconSize(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QSize() : sizes.first();
}

// Runs first: nothing is registered before the main window's registration step.
TEST(UIHub, PointersNullUntilRegistered) {
    // The hub is a single shared object, so these checks hold only while no earlier code has
    // registered anything.
    UIHub* hub = UIHub::instance();
    ASSERT_EQ(hub, UIHub::instance());
    EXPECT_EQ(hub->mainWindow, nullptr);
    EXPECT_EQ(hub->navi, nullptr);
    EXPECT_EQ(hub->central, nullptr);
    EXPECT_EQ(hub->reference, nullptr);
}

TEST(UIHub, RegisterWidgetsKeepsTheOrder) {
    // Distinct stand-in addresses: the hub only stores them.
    char cells[12];
    UIHub* hub = UIHub::instance();
    hub->registerWidgets(
        reinterpret_cast<MainWindow*>(&cells[0]), reinterpret_cast<WidgetNavi*>(&cells[1]),
        reinterpret_cast<WidgetLayer*>(&cells[2]), reinterpret_cast<WidgetBrush*>(&cells[3]),
        reinterpret_cast<WidgetBrushControl*>(&cells[4]),
        reinterpret_cast<WidgetBrushPreview*>(&cells[5]),
        reinterpret_cast<WidgetBrushSize*>(&cells[6]), reinterpret_cast<WidgetColor*>(&cells[7]),
        reinterpret_cast<WidgetColorHistory*>(&cells[8]),
        reinterpret_cast<WidgetPalette*>(&cells[9]), reinterpret_cast<WidgetCentral*>(&cells[10]),
        reinterpret_cast<WidgetReference*>(&cells[11]));
    // Listed in the order of the arguments above, so two pointers stored in each other's place
    // would fail at their index.
    const void* stored[] = {hub->mainWindow,   hub->navi,         hub->layer,     hub->brush,
                            hub->brushControl, hub->brushPreview, hub->brushSize, hub->color,
                            hub->colorHistory, hub->palette,      hub->central,   hub->reference};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(stored[i], &cells[i]) << i;
    // The hub outlives the local array, so its pointers are set back to null before the addresses
    // become stale.
    hub->registerWidgets(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hub->central, nullptr);
}

// The caller gives a name without ending; "_x2" and ".png" are added to it. The large file is used
// from a scale of exactly 2.0, and 1.99 still gives the plain one. At 3.0 the picture is still the
// 48 pixel one, as there is no larger variant in use.
TEST(UIHub, LargeIconsFromScaleTwoWhenAllowed) {
    const struct {
        double scale;
        bool allowLarge;
        const char* path;
        int pixels;
    } cases[] = {
        {1.0, true, ":/images/icon_trash.png", 24},
        {1.99, true, ":/images/icon_trash.png", 24},
        {2.0, true, ":/images/icon_trash_x2.png", 48},
        {3.0, true, ":/images/icon_trash_x2.png", 48},
        {2.0, false, ":/images/icon_trash.png", 24},
        {3.0, false, ":/images/icon_trash.png", 24},
    };
    for (const auto& c : cases) {
        // The scale has to be set before the action is made, because the file is picked under the
        // scale in force.
        ScaleGuard scale(c.scale);
        QObject parent;
        QAction* action =
            UIHub::createAction(":/images/icon_trash", "Delete", &parent, c.allowLarge);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->parent(), &parent);
        EXPECT_EQ(action->text(), "Delete");
        EXPECT_EQ(UIIconManager::instance()->iconPath(action), c.path) << c.scale;
        EXPECT_EQ(iconSize(action->icon()), QSize(c.pixels, c.pixels)) << c.scale;

        const QIcon icon = UIHub::createIcon(":/images/icon_trash");
        // createIcon is called without a flag and goes by the scale alone, so in the cases with
        // allowLarge false the action shows 24 pixels while this icon has 48.
        const int plain = c.scale >= 2.0 ? 48 : 24;
        EXPECT_EQ(iconSize(icon), QSize(plain, plain)) << c.scale;
    }
}

// A missing picture is no failure: the caller still gets a usable action, just with an empty icon.
// The action is registered under the path that was tried, so iconPath shows which file was wanted.
TEST(UIHub, MissingIconGivesAnEmptyIcon) {
    QObject parent;
    QAction* action = UIHub::createAction(":/images/no_such_icon", "Nothing", &parent, true);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->icon().availableSizes().isEmpty());
    EXPECT_TRUE(action->icon().pixmap(24, 24).isNull());
    EXPECT_EQ(UIIconManager::instance()->iconPath(action), ":/images/no_such_icon.png");
    EXPECT_TRUE(UIHub::createIcon(":/images/no_such_icon").pixmap(24, 24).isNull());
    EXPECT_TRUE(UIHub::createIcon(QString()).pixmap(24, 24).isNull());
}

// The manager must drop an action however it dies, whether deleted directly or along with its
// parent. Counts are compared with the one at the start, since the manager is shared by the whole
// program: two more after both are made, one more after the delete, none after the parent goes.
TEST(UIHub, DestroyedActionsLeaveTheManager) {
    UIIconManager* manager = UIIconManager::instance();
    const int before = manager->registeredCount();
    auto parent = std::make_unique<QObject>();
    QAction* a = UIHub::createAction(":/images/icon_copy", QString(), parent.get(), false);
    QAction* b = UIHub::createAction(":/images/icon_file", QString(), parent.get(), false);
    EXPECT_EQ(manager->registeredCount(), before + 2);
    // A deleted QObject takes itself off its parent's list, so resetting the parent later deletes
    // only b.
    delete a;
    EXPECT_EQ(manager->registeredCount(), before + 1);
    EXPECT_EQ(manager->iconPath(b), ":/images/icon_file.png");
    parent.reset();
    EXPECT_EQ(manager->registeredCount(), before);
    // A style change after the actions went touches none of them (the sanitizer would see it).
    UIIconManager::updateIconsForStyle("dark");
    UIIconManager::updateIconsForStyle(QString());
}

// There is one entry per action. The second call replaces the path and leaves the count at one
// more than before.
TEST(UIHub, RegisteringAgainReplacesThePath) {
    UIIconManager* manager = UIIconManager::instance();
    const int before = manager->registeredCount();
    {
        // The action lives only in this block, and its destruction at the closing brace removes
        // the entry checked below.
        QAction action(nullptr);
        manager->registerAction(&action, ":/images/icon_copy");
        manager->registerAction(&action, ":/images/icon_folder");
        EXPECT_EQ(manager->registeredCount(), before + 1);
        EXPECT_EQ(manager->iconPath(&action), ":/images/icon_folder.png");
    }
    EXPECT_EQ(manager->registeredCount(), before);
    // A null action is ignored and adds no entry.
    manager->registerAction(nullptr, ":/images/icon_copy");
    EXPECT_EQ(manager->registeredCount(), before);
}

// Draws the icon at its own first size, so that two states of an action can be compared pixel by
// pixel without any scaling.
QImage iconImage(const QAction* action) {
    return action->icon().pixmap(iconSize(action->icon())).toImage();
}

// The embedded zoom icon has no picture for "dark", so the choice falls back to the plain file,
// both under that style and after returning to the empty one.
TEST(UIHub, StyleWithoutVariantsKeepsEveryIcon) {
    QObject parent;
    QAction* action = UIHub::createAction(":/images/icon_zoomin", QString(), &parent, false);
    const QImage before = iconImage(action);
    UIIconManager::updateIconsForStyle("dark");
    EXPECT_EQ(UIIconManager::instance()->selectedFile(":/images/icon_zoomin.png"),
              ":/images/icon_zoomin.png");
    EXPECT_EQ(iconImage(action), before);
    UIIconManager::updateIconsForStyle(QString());
    EXPECT_EQ(iconImage(action), before);
}

TEST(UIHub, StyleVariantFolderWins) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A style's pictures lie in a subfolder named with a plus and the style, beside the plain
    // files and under the same file names, as Qt's file selectors expect.
    ASSERT_TRUE(QDir(dir.path()).mkdir("+dark"));
    // The two pictures differ in size, 16 and 20 pixels, so the size alone tells which file an
    // action shows.
    QImage base(16, 16, QImage::Format_ARGB32);
    base.fill(Qt::red);
    QImage dark(20, 20, QImage::Format_ARGB32);
    dark.fill(Qt::blue);
    ASSERT_TRUE(base.save(dir.path() + "/tool.png"));
    ASSERT_TRUE(dark.save(dir.path() + "/+dark/tool.png"));

    QObject parent;
    QAction* action = UIHub::createAction(dir.path() + "/tool", QString(), &parent, false);
    EXPECT_EQ(iconSize(action->icon()), QSize(16, 16));
    // The action made earlier gets its new picture in place; nobody has to create it again.
    UIIconManager::updateIconsForStyle("dark");
    EXPECT_EQ(iconSize(action->icon()), QSize(20, 20));
    // An empty style brings back the plain picture. It also leaves the shared manager without a
    // style for the tests that follow.
    UIIconManager::updateIconsForStyle(QString());
    EXPECT_EQ(iconSize(action->icon()), QSize(16, 16));
}

// An embedded icon is decoded once and shared by all who show it; a file on disk is read again
// each time, so a changed file shows its new picture.
TEST(UIHub, EmbeddedIconsAreSharedAndFilesOnDiskReadAgain) {
    QObject parent;
    QAction* a = UIHub::createAction(":/images/icon_copy", QString(), &parent, false);
    QAction* b = UIHub::createAction(":/images/icon_copy", QString(), &parent, false);
    ASSERT_FALSE(a->icon().isNull());
    // Equal cache keys mean that both icons share the same data, where two separately decoded
    // copies would have different keys.
    EXPECT_EQ(a->icon().cacheKey(), b->icon().cacheKey());
    EXPECT_EQ(UIHub::createIcon(":/images/icon_copy").cacheKey(),
              UIHub::createIcon(":/images/icon_copy").cacheKey());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.path() + "/tool.png"));
    QAction* first = UIHub::createAction(dir.path() + "/tool", QString(), &parent, false);
    EXPECT_EQ(iconSize(first->icon()), QSize(16, 16));
    // Overwrites the same path with a larger picture. An icon remembered by its path would still
    // be 16 pixels in the action made next.
    ASSERT_TRUE(picture.scaled(20, 20).save(dir.path() + "/tool.png"));
    QAction* second = UIHub::createAction(dir.path() + "/tool", QString(), &parent, false);
    EXPECT_EQ(iconSize(second->icon()), QSize(20, 20));
}

// The layout direction reaches the style through the option, which is how a style can return a
// mirrored picture. The result is an image, so that icons from two styles can be compared by
// pixels.
QImage styleIcon(const QStyle& style, QStyle::StandardPixmap icon, Qt::LayoutDirection direction) {
    QStyleOption option;
    option.direction = direction;
    return style.standardIcon(icon, &option).pixmap(16, 16).toImage();
}

// The window's style keeps the standard icons the toolkit makes from fixed pictures, one per
// layout direction, and shows what the style it wraps shows; it wraps only once.
TEST(UIHub, TheStyleKeepsStandardIconsAsItsWrappedStyleDrawsThem) {
    // Read before install, which replaces the application's style. The wrapper must carry the same
    // name, and the name is used again below to make an unwrapped style for comparison.
    const QString name = QApplication::style()->objectName();
    IconKeepingStyle::install();
    QStyle* style = QApplication::style();
    ASSERT_NE(dynamic_cast<IconKeepingStyle*>(style), nullptr);
    EXPECT_EQ(style->objectName(), name);
    // A second install must leave the same object in place and not wrap the wrapper.
    IconKeepingStyle::install();
    EXPECT_EQ(QApplication::style(), style);

    std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    ASSERT_TRUE(plain);
    for (QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarCloseButton,
          QStyle::SP_TitleBarNormalButton, QStyle::SP_LineEditClearButton, QStyle::SP_ArrowBack,
          QStyle::SP_MessageBoxWarning}) {
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const QImage shown = styleIcon(*style, icon, direction);
            // Two null images are equal, so without this check the comparisons below would also
            // pass if nothing were drawn.
            EXPECT_FALSE(shown.isNull()) << icon;
            EXPECT_EQ(shown, styleIcon(*plain, icon, direction)) << icon << " " << direction;
            // Asks a second time, to see that an icon handed out again still looks the same and
            // was not mixed up with the one for the other direction.
            EXPECT_EQ(shown, styleIcon(*style, icon, direction)) << icon << " " << direction;
        }
    }
    // The pixels would match even if the icon were made anew on each call; equal cache keys show
    // that the same icon is handed out again.
    EXPECT_EQ(style->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(),
              style->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey());
    // The back arrow points the other way right to left.
    EXPECT_NE(styleIcon(*style, QStyle::SP_ArrowBack, Qt::LeftToRight),
              styleIcon(*style, QStyle::SP_ArrowBack, Qt::RightToLeft));
}

// Every embedded icon loads, and each "_x2" variant is twice its plain size.
TEST(UIHub, EmbeddedIconsLoad) {
    UIIconManager::instance();
    int count = 0;
    QDirIterator it(":/images");
    while (it.hasNext()) {
        const QString path = it.next();
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.width(), image.height()) << path.toStdString();
        // "_x2.png" is 7 characters long, so cutting them off and adding ".png" turns
        // ":/images/icon_trash_x2.png" into ":/images/icon_trash.png". A large picture without its
        // plain partner fails.
        if (path.endsWith("_x2.png")) {
            const QImage plain(path.left(path.size() - 7) + ".png");
            ASSERT_FALSE(plain.isNull()) << path.toStdString();
            EXPECT_EQ(image.width(), 2 * plain.width()) << path.toStdString();
        }
        ++count;
    }
    // An empty or unregistered folder would let the loop pass without checking anything, so a
    // minimum count is required.
    EXPECT_GE(count, 20);
    // These are asked for by name, because the loop sees only the files that are there and would
    // not notice one that is missing.
    for (const char* name : {":/images/brelvane24.png", ":/images/brelvane32.png",
                             ":/images/sketch24.png", ":/images/skrawl32.png"}) {
        EXPECT_FALSE(QImage(name).isNull()) << name;
    }
}

}  // namespace
