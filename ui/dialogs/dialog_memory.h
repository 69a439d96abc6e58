// What the dialogs remember between openings while the program runs: one record per family of
// dialogs, all held by one owner so that a test or a new window returns them to a fresh start in
// one call. The owner writes nothing to the settings file; the few values a dialog persists (the
// text dialog's face, size and unit) it reads and writes under its own keys.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

#include "engine/text/text_data.h"
#include "filters/kernels/channel_ops.h"
#include "ui/dialogs/filter/blur_values.h"
#include "ui/dialogs/filter/speed_line_values.h"
#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/size_fields.h"

// The filter dialogs: each one's place and the values it opens with again.
struct TFilterDialogMemory {
    struct TBright {
        KeptPosition position;
    } bright;
    struct TGauss {
        KeptPosition position;
        int radiusPos = -1;  // -1: not opened yet, the dialog picks its start radius
    } gauss;
    struct TUnsharp {
        KeptPosition position;
        int radiusPos = -1;
        int amount = 100;
    } unsharp;
    struct TNoise {
        KeptPosition position;
        int strength = 50;
    } noise;
    struct TMosaic {
        KeptPosition position;
        int size = 16;
    } mosaic;
    struct TPoster {
        KeptPosition position;
        int steps = 4;
    } poster;
    struct TChromatic {
        KeptPosition position;
        int x = 5;
        int y = 0;
    } chromatic;
    struct TLevel {
        KeptPosition position;
    } level, toneCurve;
    struct TLens {
        KeptPosition position;
        int radiusPos = -1;  // -1: not opened yet
    } lens;
    struct TWagara {
        KeptPosition position;
        int type = 0;
        int size = 32;
        int angle = 0;
        int density = 40;
    } wagara;
    struct TSpeedLines {
        KeptPosition concent;
        KeptPosition ryusen;
        KeptPosition urchin;
        // The concentration centre as fractions of the picked area's width and height.
        QPointF centre{0.5, 0.5};
    } speedLines;
    TSpeedLineMemory speedLineValues[kSpeedLineKinds] = {
        MakeSpeedLineDefaults(TSpeedLineKind::kConcentrated),
        MakeSpeedLineDefaults(TSpeedLineKind::kFlow),
        MakeSpeedLineDefaults(TSpeedLineKind::kUrchin)};
    struct THue {
        KeptPosition position;
        int space = 0;  // HCL
    } hue;
    struct TBalance {
        KeptPosition position;
    } balance;
    struct TChannel {
        KeptPosition position;
        int sources[4] = {neet::kChannelAlpha, neet::kChannelRed, neet::kChannelGreen,
                          neet::kChannelBlue};
    } channel;
    struct TSwirl {
        KeptPosition position;
    } swirl;
    struct TWave {
        KeptPosition position;
        int amplitude = 10;
        int length = 60;
    } wave;
    struct TAlign {
        KeptPosition position;
        int pos = 0;
        int base = 0;
        int ref = 0;
    } align;
    struct TMotion {
        KeptPosition position;
        int distance = kMotionDistanceStart;
    } motion;
};

// The layer dialogs and the layer menu's copied text style.
struct TLayerDialogMemory {
    struct TOpacity {
        KeptPosition position;
        int custom = 66;  // percent
    } opacity;
    struct TMove {
        KeptPosition position;
        int offsetX = 0;
        int offsetY = 0;
    } move;
    struct TMerge {
        KeptPosition position;
        bool keepInvisible = false;
        bool keepText = false;
        bool withBackground = true;
    } merge;
    struct TProp {
        KeptPosition position;
        QSize size;
        bool sizeKept = false;
    } prop;
    KeptPosition idPosition;
    struct TStyle {
        bool copied = false;
        neet::CTextLayerData text;
    } style;
};

// The animation export and conversion dialogs.
struct TAnimeExportMemory {
    static constexpr int kDefaultBitRateIndex = 2;
    struct TGif {
        KeptPosition position;
        bool loop = true;
        bool transparent = false;
    } gif;
    struct TApng {
        KeptPosition position;
        bool transparent = false;
        bool loop = true;
        int loopCount = 1;
    } apng;
    struct TMp4 {
        KeptPosition position;
        int bitRateIndex = kDefaultBitRateIndex;
    } mp4, convertMp4;
    struct TConvertGif {
        KeptPosition position;
    } convertGif;
    KeptPosition onionColorPosition;
};

// The still-picture export, save-option and rasterise dialogs.
struct TExportMemory {
    struct TExport {
        KeptPosition position;
        int format = 0;  // PNG
        bool limit = false;
        int quality = 90;
    } exportPicture;
    KeptPosition jpegPosition;
    KeptPosition pngPosition;
    KeptPosition psdPosition;
    KeptPosition rasterPosition;
    // The rasterise options, shared by the dialog and the export dialogs that embed them.
    struct TRaster {
        int output = 0;  // colour
        int area = 0;    // whole canvas
        bool blackWhite = false;
        bool skipText = false;
        bool noHalftone = false;
    } raster;
};

// The selection dialogs: grow/shrink, feather, border, and the paste source choice.
struct TSelectionDialogMemory {
    struct TExpand {
        KeptPosition position;
        int amount = 1;
        bool round = false;
    } expand;
    struct TGauss {
        KeptPosition position;
        int radius = 10;
    } gauss;
    struct TBorder {
        KeptPosition place;
        int position = 2;
        int width = 2;
        bool round = true;
    } border;
    struct TClip {
        KeptPosition position;
        int choice = 0;  // our own clipboard
    } clip;
};

// The brush panel's dialogs: the script editor, the brush editor, the material gallery, the size
// and folder dialogs.
struct TBrushDialogMemory {
    struct TGeometry {
        bool valid = false;
        QRect geometry;
    } script;
    struct TEditor {
        bool valid = false;
        QRect geometry;
        int tab = 0;
    } editor;
    struct TGallery {
        bool valid = false;
        QPoint position;
    } gallery;
    KeptPosition sizePosition;
    KeptPosition folderPosition;
};

// The preference dialogs: the guide's last values and each dialog's place.
struct TPrefsDialogMemory {
    struct TGuide {
        KeptPosition position;
        int direction = 0;
        double number = 100.0;
        int unit = kUnitPixel;
    } guide;
    KeptPosition strokePosition;
    KeptPosition gridPosition;
    KeptPosition envPosition;
    KeptPosition envBrushPosition;
};

// The canvas and document-size dialogs.
struct TCanvasDialogMemory {
    KeptPosition newImagePosition;
    KeptPosition resizePosition;
    KeptPosition resolutionPosition;
    KeptPosition timelinePosition;
    KeptPosition rotatePosition;
    KeptPosition bgColorPosition;
    // What the canvas expansion's last opening left, one entry per edge (above, below, left,
    // right).
    struct TExpansion {
        static constexpr int kEdges = 4;
        KeptPosition position;
        bool checked[kEdges] = {true, true, true, true};
        int amounts[kEdges] = {};
        QString texts[kEdges] = {"0", "0", "0", "0"};
        int units[kEdges] = {};
    } expansion;
};

// The comic dialogs: frames, materials, the comic guide and the 3D scene editor.
struct TComicDialogMemory {
    KeptPosition komaPosition;
    KeptPosition dividePosition;
    KeptPosition materialPropPosition;
    KeptPosition guidePosition;
    struct TGeometry {
        bool stored = false;
        QRect geometry;
    } sceneEditor, sceneName;
};

// The text dialog and the font chooser it opens: the values every new text dialog starts from.
struct TTextDialogMemory {
    int fontIndex = 0;
    double size = 10.0;
    int unit = 0;
    bool antialias = true;
    int charSpacing = 0;
    int lineSpacing = 0;
    int align = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    uint32_t textColor = 0;
    uint32_t edgeColor = 0xffffffffu;
    uint32_t edgeColor2 = 0xff000000u;
    bool hasGeometry = false;
    QRect geometry;
    struct TFontChooser {
        QString search;
        bool hasGeometry = false;
        QRect geometry;
    } chooser;
};

// The gradient editor: where it was last hidden and how far its list was scrolled.
struct TGradientDialogMemory {
    bool placed = false;
    QPoint position;
    int listScroll = 0;
};

// The remaining dialogs that keep their place, and the sketch-post choices.
struct TOtherDialogMemory {
    KeptPosition snapNamePosition;
    KeptPosition snapEditPosition;
    KeptPosition cmsPosition;
    KeptPosition settingsImportPosition;
    KeptPosition openApngPosition;
    KeptPosition lapsePosition;
    KeptPosition paletteColorPosition;
    KeptPosition paletteGroupPosition;
    struct TSkrawl {
        int type = 0;
        bool limit = false;
        bool placed = false;
        QPoint position;
    } skrawl;
};

// Every family under one roof.
class TDialogMemory {
public:
    TFilterDialogMemory filters;
    TLayerDialogMemory layers;
    TAnimeExportMemory anime;
    TExportMemory exports;
    TSelectionDialogMemory selection;
    TBrushDialogMemory brushes;
    TPrefsDialogMemory prefs;
    TCanvasDialogMemory canvas;
    TComicDialogMemory comic;
    TOtherDialogMemory others;
    TTextDialogMemory text;
    TGradientDialogMemory gradient;

    // Back to what a fresh start of the program has: no kept places, every value its default.
    void Reset() { *this = TDialogMemory(); }
};

// The process's one record of remembered dialog values.
TDialogMemory& DialogMemory();
inline TFilterDialogMemory& FilterMemory() {
    return DialogMemory().filters;
}
inline TLayerDialogMemory& LayerDialogMemory() {
    return DialogMemory().layers;
}
inline TAnimeExportMemory& AnimeExportMemory() {
    return DialogMemory().anime;
}
inline TExportMemory& ExportMemory() {
    return DialogMemory().exports;
}
inline TSelectionDialogMemory& SelectionDialogMemory() {
    return DialogMemory().selection;
}
inline TBrushDialogMemory& BrushDialogMemory() {
    return DialogMemory().brushes;
}
inline TPrefsDialogMemory& PrefsDialogMemory() {
    return DialogMemory().prefs;
}
inline TCanvasDialogMemory& CanvasDialogMemory() {
    return DialogMemory().canvas;
}
inline TComicDialogMemory& ComicDialogMemory() {
    return DialogMemory().comic;
}
inline TOtherDialogMemory& OtherDialogMemory() {
    return DialogMemory().others;
}
inline TTextDialogMemory& TextDialogMemory() {
    return DialogMemory().text;
}
inline TGradientDialogMemory& GradientDialogMemory() {
    return DialogMemory().gradient;
}
