/*
 * Fills the zoom-step table at construction and derives display values, copy origins and layer
 * kinds from the current fields on each call, caching nothing. The setters replace or clamp a
 * value before storing it, so code that writes the public fields directly bypasses those limits.
 */
#include "engine/document/app_settings.h"

#include <algorithm>

#include "base/system/ui_scale.h"
#include "engine/layer/layer_kind.h"

namespace neet {

namespace {

// Equals the initial copyResolution in the header; change both together.
constexpr int32_t kDefaultCopyResolution = 600;

// Below 1 the powers of two and 1.33 times them, from 1 up the powers of two and 1.5 times them.
constexpr double kZoomSteps[] = {0.015625, 0.02078125, 0.03125, 0.0415625, 0.0625, 0.083125, 0.125,
                                 0.16625,  0.25,       0.3325,  0.5,       0.665,  1.0,      1.5,
                                 2.0,      3.0,        4.0,     6.0,       8.0,    12.0,     16.0,
                                 24.0,     32.0,       48.0,    64.0};

}  // namespace

CMangaSettings::CMangaSettings() {
    BuildZoomSteps();
}

int32_t CMangaSettings::GetThumbnailSize() const {
    return ScaleUI(thumbnailSize);
}

// The thumbnail size goes out in design pixels, without the interface scale that GetThumbnailSize
// applies.
TDocumentDisplay CMangaSettings::GetDocumentDisplay() const {
    TDocumentDisplay d;
    d.penByTile = penTileMode != 0;
    d.thumbnailSize = thumbnailSize;
    d.thumbnailsOfTiles = layerThumbMin;
    return d;
}

void CMangaSettings::SetCopyResolution(int32_t dpi) {
    copyResolution = dpi == 0 ? kDefaultCopyResolution : dpi;
}

// While no source is stored, a null engine would compare equal to it, so null is ruled out first
// and gives (0, 0).
void CMangaSettings::GetCopyOrigin(int32_t& x, int32_t& y, const CMangaEngine* engine) const {
    const bool same = engine != nullptr && engine == copySource;
    x = same ? copyOriginX : 0;
    y = same ? copyOriginY : 0;
}

void CMangaSettings::SetTabletMode(int32_t mode) {
    tabletMode = std::clamp(mode, 0, kTabletModeMax);
}

void CMangaSettings::SetRotateStep(int32_t degrees) {
    rotateStep = std::clamp(degrees, kRotateStepMin, kRotateStepMax);
}

void CMangaSettings::SetWheelSmoothSens(int32_t sens) {
    wheelSmoothSens = std::clamp(sens, kWheelSmoothSensMin, kWheelSmoothSensMax);
}

int32_t CMangaSettings::GetNewColorLayerKind() const {
    return deepColor == 1 ? kLayer64bpp : kLayer32bpp;
}

int32_t CMangaSettings::GetNewGrayLayerKind() const {
    return deepColor == 1 ? kLayer16bpp : kLayer8bpp;
}

// Replaces the old contents, so a repeated call does not double the table.
void CMangaSettings::BuildZoomSteps() {
    zoomSteps.assign(std::begin(kZoomSteps), std::end(kZoomSteps));
}

}  // namespace neet
