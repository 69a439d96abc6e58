// The docked brush panel: the search bar above the brush list and the button bar below it.
#pragma once

#include <QStringList>

#include "ui/panels/widget_panel_frame.h"

namespace neet {
class CBrushInfo;
}

class WidgetBrushBottom;
class WidgetBrushList;
class WidgetBrushTop;

class WidgetBrush : public WidgetPanelFrame {
    Q_OBJECT

public:
    explicit WidgetBrush(QWidget* parent = nullptr);

    WidgetBrushList* list() const { return brushList; }
    WidgetBrushTop* top() const { return searchBar; }
    WidgetBrushBottom* bottom() const { return buttonBar; }

    QSize sizeHint() const override;

    // Dropped files in order: a PNG or MDP picture becomes a bitmap brush of a copy in the tip
    // folder, an MDB brush file is imported, a brush script is added after its trial run; other
    // files are left alone, and a file that does not make a brush inserts nothing. Returns how
    // many brushes were inserted.
    int dropFiles(const QStringList& paths);
    // Kind 11 with the tip file, the name, minimum size 0.8 and size 70.
    static void makeBitmapBrush(neet::CBrushInfo& brush, const std::wstring& tipFile,
                                const std::wstring& name);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    WidgetBrushList* brushList = nullptr;
    WidgetBrushTop* searchBar = nullptr;
    WidgetBrushBottom* buttonBar = nullptr;
};
