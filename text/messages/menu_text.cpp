#include "text/messages/menu_text.h"

#include "text/language/text_table.h"

namespace {

// The rows are generated from text/data/<table>/, one folder per table. Mnemonic marks and
// trailing "..." are part of the texts.

// The Animation menu.
const TTextRow kMenuAnimeRows[] = {
#include "text/menu_anime_rows.inc"
};

// The Color menu.
const TTextRow kMenuColorRows[] = {
#include "text/menu_color_rows.inc"
};

// The Edit menu.
const TTextRow kMenuEditRows[] = {
#include "text/menu_edit_rows.inc"
};

// The File menu.
const TTextRow kMenuFileRows[] = {
#include "text/menu_file_rows.inc"
};

// The Layer and Filter menus.
const TTextRow kMenuLayerRows[] = {
#include "text/menu_layer_rows.inc"
};

// The Help menu's settings and maintenance items.
const TTextRow kMenuOtherRows[] = {
#include "text/menu_other_rows.inc"
};

// The Select menu.
const TTextRow kMenuSelectRows[] = {
#include "text/menu_select_rows.inc"
};

// The Snap menu.
const TTextRow kMenuSnapRows[] = {
#include "text/menu_snap_rows.inc"
};

// The Tool menu.
const TTextRow kMenuToolRows[] = {
#include "text/menu_tool_rows.inc"
};

// The View menu.
const TTextRow kMenuViewRows[] = {
#include "text/menu_view_rows.inc"
};

// The Window menu.
const TTextRow kMenuWindowRows[] = {
#include "text/menu_window_rows.inc"
};

// The zoom bar.
const TTextRow kZoomBarRows[] = {
#include "text/zoom_bar_rows.inc"
};

}  // namespace

QString uiTextMenuAnime(int id) {
    return lookUpText(kMenuAnimeRows, id);
}

QString uiTextMenuColor(int id) {
    return lookUpText(kMenuColorRows, id);
}

QString uiTextMenuEdit(int id) {
    return lookUpText(kMenuEditRows, id);
}

QString uiTextMenuFile(int id) {
    return lookUpText(kMenuFileRows, id);
}

QString uiTextMenuLayer(int id) {
    return lookUpText(kMenuLayerRows, id);
}

QString uiTextMenuOther(int id) {
    return lookUpText(kMenuOtherRows, id);
}

QString uiTextMenuSelect(int id) {
    return lookUpText(kMenuSelectRows, id);
}

QString uiTextMenuSnap(int id) {
    return lookUpText(kMenuSnapRows, id);
}

QString uiTextMenuTool(int id) {
    return lookUpText(kMenuToolRows, id);
}

QString uiTextMenuView(int id) {
    return lookUpText(kMenuViewRows, id);
}

QString uiTextMenuWindow(int id) {
    return lookUpText(kMenuWindowRows, id);
}

QString uiTextZoomBar(int id) {
    return lookUpText(kZoomBarRows, id);
}

QString stripAccelerator(const QString& text) {
    const int open = text.lastIndexOf("(&");
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < 0 || close != open + 3) return text;
    QString out = text;
    out.remove(open, 4);
    return out;
}

QString plainMenuText(const QString& text) {
    QString out = stripAccelerator(text);
    const int dots = out.lastIndexOf("...");
    if (dots >= 0) out.remove(dots, 3);
    return out;
}
