/*
 * Gathers the separate message lookups into one list, so a caller can walk them through a single
 * function pointer type. Each entry pairs a folder name with its lookup and an inclusive upper id.
 */
#include "text/messages/table_list.h"

#include "text/hints/canvas_hint.h"
#include "text/messages/brush_edit_text.h"
#include "text/messages/brush_list_text.h"
#include "text/messages/env_text.h"
#include "text/messages/filter_dialog_text.h"
#include "text/messages/koma_text.h"
#include "text/messages/layer_text.h"
#include "text/messages/new_image_text.h"
#include "text/messages/palette_text.h"
#include "text/messages/raster_text.h"
#include "text/messages/rotate_text.h"
#include "text/messages/save_option_text.h"
#include "text/messages/save_text.h"
#include "text/messages/scene3d_text.h"
#include "text/messages/select_border_text.h"
#include "text/messages/shortcut_text.h"
#include "text/messages/size_text.h"
#include "text/messages/text_edit_text.h"
#include "text/messages/tool_text.h"
#include "text/messages/transform_text.h"
#include "text/messages/unified_brush_text.h"

namespace {

// Converts the hint's wide string to QString, so that this lookup fits the function pointer type
// the other entries share.
QString canvasHintText(int id) {
    return QString::fromStdWString(uiTextCanvasHint(id));
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The upper ids are written by hand: a row added above one needs its number raised
// here, or a walk stops short. Ids may start high or have gaps, as color_balance does with 200 to
// 207, so a walk from 0 meets empty texts.
const std::vector<TTextTableEntry>& textTables() {
    static const std::vector<TTextTableEntry> tables = {
        {"3d", uiText3D, 41},
        {"brush_edit", uiTextBrushEdit, 3020},
        {"brush_group", uiTextBrushGroup, 1},
        {"brush_list", uiTextBrushList, 51},
        {"brush_panel", uiTextBrushPanel, 1100},
        {"canvas_hint", canvasHintText, 37},
        {"canvas_size", uiTextCanvasSize, 16},
        {"color_balance", uiTextColorBalance, 207},
        {"env", uiTextEnv, 1002},
        {"filter", uiTextFilter, 1931},
        {"image_size", uiTextImageSize, 12},
        {"koma", uiTextKoma, 1308},
        {"layer", uiTextLayer, 431},
        {"new_image", uiTextNewImage, 80},
        {"palette", uiTextPalette, 202},
        {"print", uiTextPrint, 3},
        {"raster", uiTextRaster, 23},
        {"rotate", uiTextRotate, 2},
        {"save", uiTextSave, 104},
        {"save_option", uiTextSaveOption, 22},
        {"select_border", uiTextSelectBorder, 3},
        {"shortcut", uiTextShortcut, 10},
        {"text_edit", uiTextTextEdit, 37},
        {"tool", uiTextTool, 704},
        {"transform", uiTextTransform, 21},
        {"unified_brush", uiTextUnifiedBrush, 3020},
    };
    return tables;
}
