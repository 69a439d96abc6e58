// The window's style wrapper that keeps the toolkit's standard icons once made.
#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>
#include <QString>

// The application's style as the window runs it: everything goes to the wrapped style, but the
// standard icons of tool bars, dock and window titles, line edits and arrows are kept once made.
// The toolkit's styles decode their pictures anew at each request, and every tool bar and dock
// title asks again at each layout. Its name is the wrapped style's.
class IconKeepingStyle : public QProxyStyle {
public:
    // Wraps the style (taking it over), or the platform's default style for null.
    explicit IconKeepingStyle(QStyle* style = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;
    // Makes the application's style an IconKeepingStyle around it, unless it is one already.
    static void install();

private:
    mutable QHash<int, QIcon> kept;
    mutable QString keptTheme;
};
