// The option bars' tables and conversions: the items of their boxes, the icons of their buttons,
// the bar each tool shows, and the bounded conversions between the controls, the tool options
// and the "tool/" keys of Config.ini.
#pragma once

#include <QString>
#include <algorithm>

#include "canvas/core/tool_index.h"
#include "engine/document/tool_options.h"
#include "text/messages/tool_text.h"

class QComboBox;

// Ten roundness percentages, 100 down to 10, editable, starting at "80".
void setupRoundnessCombo(QComboBox* combo);

namespace OptionBarTables {

constexpr int kToleranceMin = 1;
constexpr int kToleranceMax = 254;
constexpr int kOpacityMin = 3;
constexpr int kOpacityMax = 255;
constexpr int kExpandCount = 7;  // "-3" .. "3"
constexpr int kExpandZeroIndex = 3;
constexpr int kGapLevelCount = 5;
constexpr int kRoundnessVisible = 20;
constexpr int kSymmetryVisible = 20;
constexpr int kSymmetryCount = 18;
constexpr int kShapeSymmetryCount = 13;
constexpr int kStabilizerVisible = 50;
constexpr int kStabilizerDefaultIndex = 2;
constexpr int kMoveStepDefault = 10;
constexpr int kMoveStepMax = 10000;
constexpr int kDivideMin = 1;
constexpr int kDivideMax = 100;
constexpr int kLiquifyMax = 100;
constexpr int kLiquifyDefault = 50;
constexpr int kGradientCustom = 3;
constexpr int kShapeBoxCount = 4;
// The general table's "(Global)" after the brush settings every brush shares.
constexpr int kGeneralTextGlobal = 2200;

// Bars in creation order.
enum EOptionBar : int {
    kBarBrush = 0,
    kBarDot,
    kBarFill,
    kBarFillLasso,
    kBarBucket,
    kBarGrad,
    kBarMove,
    kBarDivide,
    kBarSelect,
    kBarWand,
    kBarSelectPen,
    kBarText,
    kBarSpoit,
    kBarLiquify,
    kBarPath,
    kBarNull,
};

// The bar of each tool index.
constexpr int kToolBars[neet::kToolIndexCount] = {
    kBarBrush, kBarBrush,     kBarDot,    kBarLiquify, kBarMove, kBarBucket,    kBarGrad,
    kBarFill,  kBarFillLasso, kBarSelect, kBarSelect,  kBarWand, kBarSelectPen, kBarSelectPen,
    kBarText,  kBarPath,      kBarDivide, kBarSpoit,   kBarNull};

inline int BarOfTool(int toolIndex) {
    return toolIndex >= 0 && toolIndex < neet::kToolIndexCount ? kToolBars[toolIndex] : -1;
}

// Brush shape box: line, polyline, polygon, rectangle, square, ellipse, circle, super ellipse,
// curve, closed curve.
constexpr int kBrushShapeCount = 10;
constexpr int kBrushShapeTextIds[kBrushShapeCount] = {111, 112, 113, 114, 118,
                                                      115, 119, 301, 116, 302};
constexpr int kBrushShapeModes[kBrushShapeCount] = {1, 2, 3, 4, 4, 5, 5, 6, 7, 8};

inline bool validBrushShape(int kind) {
    return kind >= 0 && kind < kBrushShapeCount;
}
inline int BrushShapeMode(int kind) {
    return validBrushShape(kind) ? kBrushShapeModes[kind] : 0;
}
// Square and circle: the rectangle and the ellipse with their proportions kept.
inline bool BrushShapeConstrained(int kind) {
    return kind == 4 || kind == 6;
}
// Shapes dragged out as a box: rectangle to super ellipse.
inline bool BrushShapeIsBox(int kind) {
    return kind >= 3 && kind <= 7;
}
inline bool BrushShapeRounds(int kind) {
    return kind == 3 || kind == 4 || kind == 7;
}

// The fill and select shape boxes: rectangle, ellipse, super ellipse, polygon.
constexpr int kShapeBoxTextIds[kShapeBoxCount] = {34, 35, 301, 36};
constexpr const char* kFillShapeIcons[kShapeBoxCount] = {
    ":/images/tool_fill", ":/images/tool_fill_ellipse", ":/images/tool_fill_ellipse",
    ":/images/tool_fill_polygon"};
constexpr const char* kSelectShapeIcons[kShapeBoxCount] = {
    ":/images/tool_select", ":/images/tool_select_ellipse", ":/images/tool_select_ellipse",
    ":/images/tool_select_polygon"};
inline bool BoxShapeRounds(int entry) {
    return entry == 0 || entry == 2;
}
inline bool BoxShapeIsBox(int entry) {
    return entry >= 0 && entry <= 2;
}

constexpr const char* kSelectModeIcons[4] = {":/images/select_new", ":/images/select_add",
                                             ":/images/select_sub", ":/images/select_and"};
constexpr int kSelectModeTextIds[4] = {221, 222, 223, 224};
constexpr const char* kLiquifyModeIcons[5] = {
    ":/images/tool_liquify_expansion", ":/images/tool_liquify", ":/images/tool_liquify_push",
    ":/images/tool_liquify_right", ":/images/tool_liquify_left"};
constexpr int kLiquifyModeTextIds[5] = {240, 241, 242, 243, 244};

// The symmetry box's entry: mirrors, rotations with 2..6 copies (each then mirrored), tilings.
inline QString symmetryText(int index) {
    if (index == 0) return uiTextTool(200);
    if (index == 1) return uiTextTool(201);
    if (index == 2) return uiTextTool(208);
    if (index <= 12) {
        const int copies = 2 + (index - 3) / 2;
        QString text = uiTextTool(202) + " " + QString::number(copies);
        if ((index - 3) % 2 == 1) text += uiTextTool(203);
        return text;
    }
    if (index <= 15) {
        const int cells = index - 11;
        return uiTextTool(204) + QString(" %1x%1").arg(cells);
    }
    return QString(index == 16 ? "2x2 " : "4x4 ") + uiTextTool(206);
}

inline int GapLevel(bool on, int index) {
    return on ? neet::GapCloseSize(index) : 0;
}

// The roundness box's text as a fraction; text that is no integer reads as 0, and a typed
// percentage outside 0..100 is held to it.
inline double RoundnessFromText(const QString& text) {
    return std::clamp(text.toInt(), 0, 100) / 100.0;
}

}  // namespace OptionBarTables
