// Tip images drawn rotated and scaled into the scratch image of a dab, with the destination rows
// split into bands over the thread pool.
#pragma once

namespace neet {

class CImage8;
class CImage32;

// DrawTransformed (image/plain/draw_transformed.h) with the same arguments and pixels. The
// rectangle, normalised and clipped, is cut into max(1, rows / 128) bands, at most the thread
// limit; one band is drawn on the calling thread, more run as parallel jobs. Returns when every
// band is drawn.
void DrawTransformedParallel(CImage8& dst, const CImage8& src, double angle, double scale,
                             int sampling, const double* axis, int x, int y, int w, int h,
                             double anchorX, double anchorY, double offsetX, double offsetY);
void DrawTransformedParallel(CImage32& dst, const CImage32& src, double angle, double scale,
                             int sampling, const double* axis, int x, int y, int w, int h,
                             double anchorX, double anchorY, double offsetX, double offsetY);

// The band count for a rectangle of the given rows: rows / 128, at least 1, at most the thread
// limit.
int TransformBandCount(int rows);

}  // namespace neet
