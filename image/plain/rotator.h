// Drawing a 32-bit image rotated about the destination's centre, scaled and optionally mirrored,
// with nearest or bilinear sampling, serially or as row blocks on the thread pool.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;
struct TParallelFuncParam;

// One row block of the parallel form; the thread pool receives pointers to these.
struct TRotatorJob {
    CImage32* destination = nullptr;
    const CImage32* source = nullptr;
    int32_t rowsPerJob = 0;
    int32_t jobIndex = 0;
    double angle = 0.0;  // radians
    double scale = 1.0;
    bool bilinear = false;
    const double* factors = nullptr;  // null or {fx, fy}
    // The destination rectangle as passed; each job normalises and clips its own copy.
    int32_t rectX = 0;
    int32_t rectY = 0;
    int32_t rectW = 0;
    int32_t rectH = 0;
    int32_t originX = 0;
    int32_t originY = 0;
};

// The destination shows the source turned by -angle about the destination centre, scale
// destination pixels per source pixel, with the source point (originX, originY) on that centre.
// factors is null or {fx, fy}: fx = -1 mirrors horizontally, fy = -1 vertically. Nearest
// sampling leaves destination pixels outside the source as they were; bilinear sampling clears
// every pixel whose 2 x 2 neighbourhood is not wholly inside the source. Scale 0, a non-finite
// argument or a mapping whose fixed-point coordinates cannot be held draws nothing.
class CImageRotator {
public:
    static void Draw(CImage32& dst, const CImage32& src, double angle, double scale, bool bilinear,
                     const double* factors, int originX, int originY);
    // Only the rectangle (a negative width or height is normalised first), clipped to dst.
    static void DrawRect(CImage32& dst, const CImage32& src, double angle, double scale,
                         bool bilinear, const double* factors, int x, int y, int w, int h,
                         int originX, int originY);
    // The same two split into row blocks on the thread pool; the pixels equal the serial forms'.
    static void DrawParallel(CImage32& dst, const CImage32& src, double angle, double scale,
                             bool bilinear, const double* factors, int originX, int originY);
    static void DrawRectParallel(CImage32& dst, const CImage32& src, double angle, double scale,
                                 bool bilinear, const double* factors, int x, int y, int w, int h,
                                 int originX, int originY);
    // The job function: param's item is a TRotatorJob.
    static void DrawRows(TParallelFuncParam* param);
};

// Tests: the bilinear rows of that processor level (ECpuLevel) from now on; false where none
// exists or the processor lacks it. A negative level goes back to the best.
bool SetImageRotatorCpuLevel(int level);

}  // namespace neet
