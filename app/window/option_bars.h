// The sixteen tool option bars of the main window: every control on them, the tool-bar actions
// kept to show and hide controls, and the few values the bars keep beside their controls. The
// bars are built, read and stored by app/window/main_window_bars.cpp.
#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBar;
class QWidget;
class QSliderAlpha;
class WidgetGrad;

// Control groups that several bars show, each made afresh for every bar.
struct OptionReference {
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
};

// Tolerance and opacity: a label, a slider and the slider's value as text.
struct OptionSlider {
    QLabel* label = nullptr;
    QSliderAlpha* slider = nullptr;
    QLabel* value = nullptr;
};

struct OptionExpand {
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
    QLabel* unit = nullptr;
};

struct OptionGapClose {
    QCheckBox* check = nullptr;
    QComboBox* level = nullptr;
};

struct OptionRoundness {
    QCheckBox* check = nullptr;
    QComboBox* combo = nullptr;
    QLabel* percent = nullptr;
};

struct OptionBrushBar {
    QToolBar* bar = nullptr;
    QCheckBox* shape = nullptr;
    QComboBox* shapeKind = nullptr;
    QCheckBox* fromCenter = nullptr;
    OptionRoundness roundness;
    QCheckBox* symmetry = nullptr;
    QComboBox* symmetryKind = nullptr;
    QPushButton* symmetryCenter = nullptr;
    QCheckBox* antialias = nullptr;
    QLabel* stabilizerLabel = nullptr;
    QComboBox* stabilizer = nullptr;
    QCheckBox* bothEndsZero = nullptr;
    // Made with the bar's controls but placed on no bar; the eraser's slot enables it.
    QCheckBox* softEdge = nullptr;
    // Controls on a tool bar show and hide through the actions the bar made for them.
    QAction* shapeKindAction = nullptr;
    QAction* fromCenterAction = nullptr;
    QAction* roundCheckAction = nullptr;
    QAction* roundComboAction = nullptr;
    QAction* percentAction = nullptr;
    QAction* symmetryKindAction = nullptr;
    QAction* symmetryCenterAction = nullptr;
};

struct OptionDotBar {
    QToolBar* bar = nullptr;
    QComboBox* size = nullptr;
    QLabel* sizeUnit = nullptr;
    QCheckBox* shape = nullptr;
    QComboBox* shapeKind = nullptr;
    QCheckBox* symmetry = nullptr;
    QComboBox* symmetryKind = nullptr;
    QPushButton* symmetryCenter = nullptr;
    OptionSlider opacity;
    QCheckBox* antialias = nullptr;
    QAction* shapeKindAction = nullptr;
    QAction* symmetryKindAction = nullptr;
    QAction* symmetryCenterAction = nullptr;
};

struct OptionFillBar {
    QToolBar* bar = nullptr;
    QComboBox* shapeKind = nullptr;
    QCheckBox* snapGrid = nullptr;
    QCheckBox* symmetry = nullptr;
    QComboBox* symmetryKind = nullptr;
    QPushButton* symmetryCenter = nullptr;
    QCheckBox* antialias = nullptr;
    OptionRoundness roundness;
    QCheckBox* fromCenter = nullptr;
    QCheckBox* constrain = nullptr;
    OptionSlider opacity;
    QWidget* spacer = nullptr;
};

struct OptionFillLassoBar {
    static constexpr int kClosedActionCount = 12;

    QToolBar* bar = nullptr;
    QCheckBox* closedArea = nullptr;
    OptionReference reference;
    QComboBox* area = nullptr;
    OptionSlider tolerance;
    QCheckBox* narrow = nullptr;
    OptionGapClose gap;
    OptionExpand expand;
    QCheckBox* antialias = nullptr;
    OptionSlider opacity;
    QWidget* spacer = nullptr;
    // The actions of the twelve controls from the reference label to the expand unit.
    QAction* closedActions[kClosedActionCount] = {};
};

struct OptionBucketBar {
    QToolBar* bar = nullptr;
    OptionReference reference;
    OptionSlider tolerance;
    QCheckBox* erase = nullptr;
    QCheckBox* antialias = nullptr;
    OptionExpand expand;
    OptionGapClose gap;
};

struct OptionGradBar {
    QToolBar* bar = nullptr;
    QLabel* typeLabel = nullptr;
    QComboBox* type = nullptr;
    QLabel* shapeLabel = nullptr;
    QComboBox* shape = nullptr;
    QLabel* spreadLabel = nullptr;
    QComboBox* spread = nullptr;
    WidgetGrad* preview = nullptr;
    QCheckBox* snapGrid = nullptr;
};

struct OptionMoveBar {
    QToolBar* bar = nullptr;
    QCheckBox* eachDrag = nullptr;
    QPushButton* determine = nullptr;
    QCheckBox* pickLayer = nullptr;
    QLabel* stepLabel = nullptr;
    QAction* left = nullptr;
    QAction* up = nullptr;
    QAction* down = nullptr;
    QAction* right = nullptr;
    QCheckBox* amount = nullptr;
    QLineEdit* step = nullptr;
    QLabel* stepUnit = nullptr;
};

struct OptionDivideBar {
    QToolBar* bar = nullptr;
    QLabel* kerningLabel = nullptr;
    QSpinBox* kerning = nullptr;
    QComboBox* kerningUnit = nullptr;
    QLabel* leadingLabel = nullptr;
    QSpinBox* leading = nullptr;
    QComboBox* leadingUnit = nullptr;
    QPushButton* addPanel = nullptr;
    QPushButton* divide = nullptr;
};

struct OptionSelectBar {
    static constexpr int kModeCount = 4;

    QToolBar* bar = nullptr;
    QComboBox* shapeKind = nullptr;
    // New, add, subtract, common; the same actions stand on the wand bar.
    QAction* modes[kModeCount] = {};
    QCheckBox* snapGrid = nullptr;
    QCheckBox* antialias = nullptr;
    OptionRoundness roundness;
    QCheckBox* fromCenter = nullptr;
    QCheckBox* constrain = nullptr;
    QPushButton* deselect = nullptr;
    QPushButton* transform = nullptr;
    QPushButton* freeTransform = nullptr;
    QPushButton* meshTransform = nullptr;
};

struct OptionWandBar {
    QToolBar* bar = nullptr;
    OptionReference reference;
    OptionSlider tolerance;
    QCheckBox* antialias = nullptr;
    OptionExpand expand;
    OptionGapClose gap;
    QPushButton* deselect = nullptr;
};

struct OptionSelectPenBar {
    QToolBar* bar = nullptr;
    QCheckBox* antialias = nullptr;
    QPushButton* deselect = nullptr;
};

struct OptionTextBar {
    QToolBar* bar = nullptr;
    QCheckBox* antialias = nullptr;
};

struct OptionSpoitBar {
    QToolBar* bar = nullptr;
    OptionReference reference;
    QCheckBox* ignoreLayerColor = nullptr;
    QCheckBox* ignoreDraft = nullptr;
    QCheckBox* transparent = nullptr;
    QCheckBox* drag = nullptr;
    QLabel* averagingLabel = nullptr;
    QComboBox* averaging = nullptr;
};

struct OptionLiquifyBar {
    static constexpr int kModeCount = 5;

    QToolBar* bar = nullptr;
    QAction* modes[kModeCount] = {};
    QLabel* strengthLabel = nullptr;
    QSliderAlpha* strength = nullptr;
    QLabel* strengthValue = nullptr;
    QCheckBox* fixedPerStroke = nullptr;
    QPushButton* fix = nullptr;
};

struct OptionPathBar {
    QToolBar* bar = nullptr;
    QRadioButton* objects = nullptr;
    QRadioButton* layers = nullptr;
    QCheckBox* ignoreDraft = nullptr;
    QCheckBox* frameLayers = nullptr;
};

struct OptionNullBar {
    QToolBar* bar = nullptr;
    QLabel* label = nullptr;
};

struct OptionBarWidgets {
    static constexpr int kBarCount = 16;

    OptionBrushBar brush;
    OptionDotBar dot;
    OptionFillBar fill;
    OptionFillLassoBar fillLasso;
    OptionBucketBar bucket;
    OptionGradBar grad;
    OptionMoveBar move;
    OptionDivideBar divide;
    OptionSelectBar select;
    OptionWandBar wand;
    OptionSelectPenBar selectPen;
    OptionTextBar text;
    OptionSpoitBar spoit;
    OptionLiquifyBar liquify;
    OptionPathBar path;
    OptionNullBar none;

    // Line width of comic panel frames: the panel dialog opens with it ("tool/frameWidth").
    int frameWidth = 10;

    // The bars in creation order; null entries before the bars are built.
    QToolBar* bar(int index) const;
};
