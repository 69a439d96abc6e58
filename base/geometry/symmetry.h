// Symmetry rulers: the settings record of a mirror, rotation or tiling ruler, how many copies it
// makes of each stroke and where copy number i of a drawn point lies.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/segment.h"

namespace neet {

struct TSymmetry {
    enum Mode : int32_t { kNone = 0, kMirror = 1, kRotation = 2, kTiling = 3 };
    enum Axis : int32_t { kVertical = 0, kHorizontal = 1, kLine = 2 };

    // Limits on counts that arrive from files and presets; the editor's tiling range is 1..16.
    static constexpr int32_t kMaxTiles = 16;
    static constexpr int32_t kMaxRotationCopies = 256;

    int32_t mode = kNone;
    int32_t mirrorAxis = kVertical;
    // Kept and copied with the record; no operation here reads them.
    int32_t reservedInt = 0;
    double reserved1 = 0.0;
    double reserved2 = 0.0;
    int32_t count = 2;      // rotated copies, the drawn one included
    bool mirrored = false;  // each rotated copy also drawn mirrored
    int32_t columns = 2;
    int32_t rows = 2;
    bool halfOffset = false;  // brick pattern: odd columns shifted up by half a cell
    // The rotation centre and the mirror lines sit at the canvas centre plus this offset.
    double offsetX = 0.0;
    double offsetY = 0.0;
    TSegment line{0, 0, 100, 100};  // mirror line of the line axis
    // Symmetry placement holds the axis or centre on the canvas centre once its offset reached
    // 0, until the pointer moves the snap distance away.
    bool centreLatch = false;

    // The centre offset in place, for the ruler drag that moves both coordinates at once.
    struct TOffsetRef {
        double& x;
        double& y;
    };
    TOffsetRef GetCentreOffset() { return {offsetX, offsetY}; }
    TPoint2 GetCentreOffset() const { return {offsetX, offsetY}; }

    // Stores both clamped to 1..kMaxTiles.
    void SetTiling(int32_t columnCount, int32_t rowCount);

    // Copies of every stroke, the drawn one included: 1 without a ruler. Counts read from a file
    // are clamped to 1..kMaxRotationCopies and 1..kMaxTiles first, as in GetCopies.
    uint32_t GetCopyCount() const;

    // Moves (x, y) to its place in copy index on a w x h canvas. The reference point (the first
    // point of the stroke) picks the tiling cell that stays in place; other modes ignore it.
    void GetCopies(double& x, double& y, int index, int w, int h, TPoint2 ref) const;
    // The reference is taken by value: callers pass the list's own first point, which the
    // first step moves.
    void ExpandPoints(std::vector<TPoint2>& points, int index, int w, int h, TPoint2 ref) const;
    void ExpandPolylines(std::vector<std::vector<TPoint2>>& lists, int index, int w, int h,
                         TPoint2 ref) const;
};

}  // namespace neet
