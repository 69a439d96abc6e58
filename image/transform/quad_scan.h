// The scan conversion of a mapped quad: for each destination row, the columns whose pixel
// centres lie between the row's first two edge crossings, and the 16.16 source position at the
// first of them with its step. The quad mapper and the brushes' tip-mapped quads share it, so a
// quad covers the same pixels and samples the same source positions whichever of them draws it.
#pragma once

#include <cstdint>

#include "image/transform/quad.h"

namespace neet {

// One row as the whole quad gives it: columns [s, e) and the 16.16 source position of the
// centre of column s (half-pixel shift applied when asked), with its steps per column.
struct TQuadRow {
    int s = 0;
    int e = 0;
    int64_t u = 0;
    int64_t v = 0;
    int64_t du = 0;
    int64_t dv = 0;
};

// Rows, edge crossings, steps and clipping to [0, width) x [0, height) worked out in doubles,
// once per row. A quad of fewer than three or more than four corners, or one that is not
// mappable (IsQuadMappable of quad_mapper.h), has no rows, so no fixed-point value can overflow.
class CQuadScan {
public:
    // halfShift lowers every source position by half a source pixel, so that interpolating
    // samplers centre their taps on source pixel centres.
    CQuadScan(const TQuadPoints& quad, int width, int height, bool halfShift);
    CQuadScan(const CQuadScan&) = delete;
    CQuadScan& operator=(const CQuadScan&) = delete;

    // Rows whose centre lies within [least y, greatest y], held to the destination; the last is
    // below the first when there are none.
    int FirstRow() const { return firstRow_; }
    int LastRow() const { return lastRow_; }

    // False when row r draws nothing: fewer than two distinct crossings, a span outside the
    // destination or without a pixel centre, or a source step above 1000 pixels per column.
    bool Row(int r, TQuadRow& out) const;

private:
    TQuadPoints corners_;
    CQuadFiller filler_;
    int width_;
    int height_;
    bool halfShift_;
    int firstRow_ = 0;
    int lastRow_ = -1;
};

}  // namespace neet
