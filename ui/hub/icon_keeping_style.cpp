#include "ui/hub/icon_keeping_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleOption>

namespace {

// The standard icons the toolkit's styles make from fixed pictures, whatever the option and widget
// beyond the layout direction; the others (message boxes, files and folders, the window menu) may
// come from the platform and are asked for each time.
bool keepsStandardIcon(QStyle::StandardPixmap icon) {
    switch (icon) {
        case QStyle::SP_ToolBarHorizontalExtensionButton:
        case QStyle::SP_ToolBarVerticalExtensionButton:
        case QStyle::SP_TitleBarMinButton:
        case QStyle::SP_TitleBarMaxButton:
        case QStyle::SP_TitleBarCloseButton:
        case QStyle::SP_TitleBarNormalButton:
        case QStyle::SP_TitleBarShadeButton:
        case QStyle::SP_TitleBarUnshadeButton:
        case QStyle::SP_TitleBarContextHelpButton:
        case QStyle::SP_DockWidgetCloseButton:
        case QStyle::SP_LineEditClearButton:
        case QStyle::SP_ArrowUp:
        case QStyle::SP_ArrowDown:
        case QStyle::SP_ArrowLeft:
        case QStyle::SP_ArrowRight:
        case QStyle::SP_ArrowBack:
        case QStyle::SP_ArrowForward:
            return true;
        default:
            return false;
    }
}

}  // namespace

IconKeepingStyle::IconKeepingStyle(QStyle* style) : QProxyStyle(style) {
    setObjectName(baseStyle()->objectName());
}

QIcon IconKeepingStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    if (!keepsStandardIcon(icon)) return QProxyStyle::standardIcon(icon, option, widget);
    // The direction as the toolkit's styles read it; a new icon theme makes every icon anew.
    const bool rtl =
        option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    if (keptTheme != QIcon::themeName()) {
        kept.clear();
        keptTheme = QIcon::themeName();
    }
    const int key = int(icon) * 2 + (rtl ? 1 : 0);
    auto found = kept.constFind(key);
    if (found == kept.constEnd())
        found = kept.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *found;
}

void IconKeepingStyle::install() {
    QStyle* current = QApplication::style();
    if (dynamic_cast<IconKeepingStyle*>(current)) return;
    // The application lets go of a style another style took over.
    QApplication::setStyle(new IconKeepingStyle(current));
}
