// The benchmark stroke: a fixed, repeatable stroke drawn on a private document through a private
// core and canvas, timed, with its brush and view reports and a copy of the painted layer.
#pragma once

#include <cstdint>

#include "canvas/report/bench_report.h"

namespace neet {

class CBrushInfo;
class CImage32;
template <class T, int N>
class CImageTile;

// One stroke of 1000 samples along 90 % of the half extents around the centre of a docWidth x
// docHeight 32-bit document (350 dpi) shown fitted in a viewWidth x viewHeight view, the pressure
// rising from 0.1; brush paints it. resultImage receives the document's first layer, brushLines
// and viewLines the two reports. The milliseconds the canvas took; -1, outputs untouched, when a
// size is below 1 or the document or canvas cannot be had. The slot table is enabled meanwhile
// and its flag restored after.
int64_t BenchStroke(int docWidth, int docHeight, int viewWidth, int viewHeight, CBrushInfo& brush,
                    CImageTile<CImage32, 128>& resultImage, TReportLines& brushLines,
                    TReportLines& viewLines);

// The four benchmark brushes (kind 0 the old pen, 1 unified, 2 unified in colour, 3 unified with
// soft edges; another kind the default brush) at size 50 on a 5000 x 5000 document in a
// 2000 x 2000 view. The headed report is appended to lines; brush and view totals are cleared
// before and after.
int64_t BenchStrokeKind(int kind, CImageTile<CImage32, 128>& resultImage, TReportLines& lines);
// The same on a document and view of the given sizes.
int64_t BenchStrokeKind(int kind, int docWidth, int docHeight, int viewWidth, int viewHeight,
                        CImageTile<CImage32, 128>& resultImage, TReportLines& lines);

}  // namespace neet
