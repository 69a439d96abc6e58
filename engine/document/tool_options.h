// The drawing-tool state that documents and commands read: the foreground and background
// colours with their rules, the options of every tool's option bar, the installed colour
// profiles and the gradient tool's colour tables. The brush manager of the brush layer extends
// it with the brushes and the stroke renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry/point.h"
#include "base/numeric/slider_scale.h"
#include "image/plain/gradient.h"

namespace neet {

class CImage32;
class CMangaICCProfiles;

// Installed colour profiles: each path sits at the same index as the profile's description.
struct TColorProfileLists {
    std::vector<std::wstring> rgbPaths;
    std::vector<std::wstring> rgbNames;
    std::vector<std::wstring> cmykPaths;
    std::vector<std::wstring> cmykNames;
};

// Gap size of the "Close the gap" lists (bucket, lasso fill, magic wand) for a list index.
int32_t GapCloseSize(int32_t index);

class CToolOptions {
public:
    static constexpr uint32_t kDefaultFore = 0xFF000000u;
    static constexpr uint32_t kDefaultBack = 0xFFFFFFFFu;

    TColorProfileLists profiles;
    // Roundness 0..1 of the shape tools to the super-ellipse exponent (30 nearly a rectangle,
    // 2 an ellipse).
    CSliderScale roundnessScale;
    uint32_t foreColor = kDefaultFore;  // 0xAARRGGBB, alpha always 255
    uint32_t backColor = kDefaultBack;
    uint8_t transparent = 0;  // the foreground is the transparent colour: strokes erase

    // --- Brush family and stroke input ------------------------------------------------------
    int32_t shapeMode = 0;  // 0 freehand, 1 line ... 8 closed curve
    uint8_t shapeConstrain = 0;
    uint8_t brushAA = 1;  // "tool/brushAA"
    uint8_t usePressure = 1;
    uint8_t sideButton = 0;
    uint8_t bothEndsZero = 0;    // "tool/brushBothZero"
    int32_t speedRange = 30;     // screen pixels between points that count as full speed
    uint8_t penDriverFix = 0;    // "env/huion"
    double pressureGamma = 1.0;  // "env/brushPressureGamma"
    uint8_t shapeRoundCorner = 0;
    double shapeRoundness = 1.0;
    uint8_t shapeFromCenter = 0;
    uint8_t symmetryCenterMode = 0;
    double symmetryCenterX = 0.0;
    double symmetryCenterY = 0.0;
    std::vector<TPoint2> symmetryCenterPoints;
    uint8_t pointerPen = 0;
    int32_t interpolation = 1;  // 0 straight, 1 curved
    int32_t correction = 2;     // "tool/brushCorrection"
    uint8_t tabletViaPointer = 0;

    // --- Other tools, in the order of their option bars --------------------------------------
    uint8_t spoitIgnoreLayerColor = 0;  // "tool/spoitIgnoreLayerColor"
    uint8_t spoitIgnoreDraft = 0;       // "tool/spoitIgnoreDraft"
    uint8_t spoitDrag = 0;              // "tool/spoitDrag"
    int32_t spoitReference = 0;
    int32_t spoitAveraging = 0;
    uint8_t spoitTransparent = 0;  // "tool/spoitTransparent"

    uint8_t fillShapeAntialias = 0;
    uint8_t fillShapeFromCenter = 0;
    double shapeLineWidth = 10.0;
    int32_t fillShapeOpacity = 255;
    uint8_t fillShapeConstrain = 0;
    uint8_t fillShapeRoundCorner = 0;
    double fillShapeRoundness = 1.0;

    int32_t bucketReference = 0;
    uint8_t bucketErase = 0;
    uint8_t bucketAntialias = 0;
    int32_t bucketExpand = 0;     // list index minus 3
    int32_t bucketGapClose = 0;   // GapCloseSize, 0 when off
    int32_t bucketTolerance = 1;  // "tool/bucketThre"
    uint8_t bucketDrag = 1;       // a drag fills every region it crosses
    // A click on black line art fills nothing unless Ctrl is held; off once the bar stores the
    // options.
    uint8_t bucketLineCheck = 1;

    uint8_t lassoFillClosedArea = 0;
    int32_t lassoFillList1 = 0;
    int32_t lassoFillList2 = 0;
    int32_t lassoFillOpacity = 255;
    uint8_t lassoFillNarrow = 1;  // "tool/fillLassoNarrow"
    uint8_t lassoFillAntialias = 1;
    int32_t lassoFillExpand = 0;
    int32_t lassoFillGapClose = 0;
    int32_t lassoFillTolerance = 1;

    int32_t gradientShape = 1;
    int32_t gradientColorSource = 0;
    int32_t gradientType = 0;  // "Linear" or "Circular"

    // Selection tools: partial coverage on shape edges ("tool/selectAA"), rounded rectangle
    // corners and smoothed polygons, and the rounding amount (the list's percentage / 100).
    uint8_t selectAntialias = 1;
    uint8_t selectFromCenter = 0;
    uint8_t selectConstrain = 0;
    uint8_t selectRounding = 0;
    double selectRoundingAmount = 1.0;

    int32_t wandReference = 0;
    int32_t wandExpand = 0;
    int32_t wandGapClose = 0;
    int32_t wandTolerance = 1;  // "tool/wandThre"
    uint8_t wandAntialias = 0;

    uint8_t selectPenAntialias = 1;  // painting into a mask or the selection
    uint8_t pathIgnoreDraft = 1;     // "tool/pathIgnoreDraft"
    uint8_t movePickLayer = 0;       // "Select a layer at the clicked point"
    uint8_t moveEachDrag = 1;        // "Determine by Each Drag"

    int32_t divideX = 4;  // "tool/divideX"
    int32_t divideY = 8;  // "tool/divideY"
    int32_t divideUnitX = 0;
    int32_t divideUnitY = 0;

    TGradientTable32 gradientTable32;
    TGradientTable64 gradientTable64;

    CToolOptions();

    // A colour with alpha byte 0 selects the transparent colour and keeps the last real one;
    // any other is stored opaque and clears the transparent colour.
    void SetForeColor(uint32_t colour);
    void SetBackColor(uint32_t colour) { backColor = colour | 0xFF000000u; }
    uint32_t GetForeColor() const { return foreColor | 0xFF000000u; }
    uint32_t GetBackColor() const { return backColor | 0xFF000000u; }
    bool IsTransparent() const { return transparent != 0; }
    // 0 while the transparent colour is on, else the foreground.
    uint32_t GetDrawColor() const { return transparent ? 0u : GetForeColor(); }
    uint64_t GetForeColor64() const;
    // Brightness tests use the channel mean (R + G + B) / 3.
    bool IsForeDark() const;
    int32_t GetForeInverse() const;
    int32_t GetBackInverse() const;
    void SwapColors();
    // Black foreground, transparent colour off; the background stays.
    void ResetColors();

    // Super-ellipse exponents of the brush-tool shapes, the fill shapes and the selection
    // shapes for their roundness.
    double GetSlider1Pos() const { return RoundnessExponent(shapeRoundness); }
    double GetSlider2Pos() const { return RoundnessExponent(fillShapeRoundness); }
    double GetSlider3Pos() const { return RoundnessExponent(selectRoundingAmount); }
    double RoundnessExponent(double roundness) const;

    // Clears the picked points and the offset and flips "Specify Center".
    void ToggleSymmetryCenter();

    TColorProfileLists* GetProfiles() { return &profiles; }
    const TColorProfileLists* GetProfiles() const { return &profiles; }

    // Converts the image for the display through the document's colour settings when colour
    // management is on; nothing otherwise or without settings.
    static void ApplyViewTransform(CMangaICCProfiles* settings, CImage32& image);

    // Adds the profile file to the RGB or CMYK pair of lists. False, adding nothing, for an
    // unreadable file, a broken profile or another colour space.
    static bool LoadColorProfiles(TColorProfileLists& lists, const std::wstring& path);
};

}  // namespace neet
