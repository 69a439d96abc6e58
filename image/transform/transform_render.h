// Transform resampling: the free (rotate and scale), distort and mesh transforms drawn as mapped
// quads into a destination tiled image, on the calling thread or as tile jobs on the thread pool
// (CTransformRender: one job list per destination tile, each tile's jobs in order on one worker).
#pragma once

#include <memory>
#include <vector>

#include "base/system/progress.h"
#include "image/tiles/image_fwd.h"

namespace neet {

class CQuadPlotter;
class CTransform;
struct TQuadPoints;
struct TParallelFuncParam;

// One quad-mapping job: a copy of the plotter's settings, the quad and the source.
struct TTransformJob;

// Job kinds, one per destination depth.
constexpr int kTransformJob64 = 9;
constexpr int kTransformJob32 = 10;
constexpr int kTransformJob16 = 11;
constexpr int kTransformJob8 = 12;
constexpr int kTransformJob1 = 13;

class CTransformRender {
public:
    CTransformRender();
    ~CTransformRender();
    CTransformRender(const CTransformRender&) = delete;
    CTransformRender& operator=(const CTransformRender&) = delete;

    // Bind to a destination of any depth with an empty list for every tile; the jobs of an
    // earlier binding are dropped.
    template <class Tile>
    void Init(Tile& dst) {
        Bind(JobKind<Tile>(), &dst, dst.width, dst.height);
    }

    // A new empty job, owned by this list; null when it cannot be had.
    TTransformJob* AddJob();
    // Make the job a quad-mapping job of the source's depth (a null job is left alone).
    template <class Tile>
    void SetupJob(TTransformJob* job, const CQuadPlotter& plotter, const TQuadPoints& quad,
                  const Tile& source) {
        Setup(job, JobKind<Tile>(), plotter, quad, &source);
    }

    // Registers the job with every tile that its quad's bounds, grown by one pixel, meet. False
    // (nothing registered) for a job that is not set up for this destination's depth, or whose
    // quad has fewer than three corners or a corner the mapper refuses.
    bool RunJob(TTransformJob* job);

    // Draws every tile's jobs in order, tiles spread over the parallel-for with the progress
    // callback; the destination tiles are made first, on this thread (a tile that cannot be had
    // is left out). Every list is empty afterwards. False when the callback cancelled.
    bool Run(TProgressFunc progress);

    // Tiles whose list is not empty.
    int CountBusyTiles() const;

private:
    template <class Tile>
    static constexpr int JobKind() {
        constexpr int bits = Tile::kBitsPerPixel;
        return bits == 64   ? kTransformJob64
               : bits == 32 ? kTransformJob32
               : bits == 16 ? kTransformJob16
               : bits == 8  ? kTransformJob8
                            : kTransformJob1;
    }

    struct TTarget;
    struct TTileQueue;
    int kind_ = 0;
    void* dst_ = nullptr;
    int columns_ = 0;
    int rows_ = 0;
    // (tile, job) in registration order; Run groups them by tile, keeping that order.
    struct TRegistration {
        int tile;
        TTransformJob* job;
    };
    std::vector<TRegistration> registrations_;
    std::vector<std::unique_ptr<TTransformJob>> jobs_;

    void Bind(int kind, void* dst, int width, int height);
    void Setup(TTransformJob* job, int kind, const CQuadPlotter& plotter, const TQuadPoints& quad,
               const void* source);
    void RunTile(const TTarget& target) const;
    static void RunQueue(TParallelFuncParam* param);
};

// The corner quad of a transform for a w x h source: corner i of the box with source corner
// (0, 0), (w, 0), (w, h), (0, h), mirrored as the transform's flips say.
void MakeTransformQuad(TQuadPoints& quad, const CTransform& transform, int w, int h);

// The bilinear grid of the quad with cells x cells quads, each drawn with the mapper on this
// thread (no mask). False when the grid cannot be cut (cells out of range, a corner not finite)
// or a cell is refused.
bool DrawQuadGrid1(const CQuadPlotter& plotter, CImageTile<CImage1, 128>& dst,
                   const CImageTile<CImage1, 128>& src, const TQuadPoints& quad, int cells);
bool DrawQuadGrid8(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst,
                   const CImageTile<CImage8, 128>& src, const TQuadPoints& quad, int cells);
bool DrawQuadGrid16(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst,
                    const CImageTile<CImage16, 128>& src, const TQuadPoints& quad, int cells);
bool DrawQuadGrid32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                    const CImageTile<CImage32, 128>& src, const TQuadPoints& quad, int cells);
bool DrawQuadGrid64(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst,
                    const CImageTile<CImage64, 128>& src, const TQuadPoints& quad, int cells);

// The perspective grid of the quad after the given halving steps, drawn cell by cell; false,
// drawing nothing, when that grid cannot be built (a box that is not convex, a missing
// intersection) or the quad is refused.
bool DrawQuadPerspective1(const CQuadPlotter& plotter, CImageTile<CImage1, 128>& dst,
                          const CImageTile<CImage1, 128>& src, const TQuadPoints& quad, int steps);
bool DrawQuadPerspective8(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst,
                          const CImageTile<CImage8, 128>& src, const TQuadPoints& quad, int steps);
bool DrawQuadPerspective16(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst,
                           const CImageTile<CImage16, 128>& src, const TQuadPoints& quad,
                           int steps);
bool DrawQuadPerspective32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                           const CImageTile<CImage32, 128>& src, const TQuadPoints& quad,
                           int steps);
bool DrawQuadPerspective64(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst,
                           const CImageTile<CImage64, 128>& src, const TQuadPoints& quad,
                           int steps);

// The distort transform: the transform's box as a perspective grid (when its perspective flag
// is set and the grid can be built) or a bilinear grid, serial or as tile jobs by the
// multithreading switch. False when the callback cancelled or a quad was refused (a corner not
// finite or beyond 2^30 pixels). An empty source draws nothing and is no failure.
bool RenderDistort1(const CQuadPlotter& plotter, CImageTile<CImage1, 128>& dst,
                    const CImageTile<CImage1, 128>& src, const CTransform& transform,
                    TProgressFunc progress);
bool RenderDistort8(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst,
                    const CImageTile<CImage8, 128>& src, const CTransform& transform,
                    TProgressFunc progress);
bool RenderDistort16(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst,
                     const CImageTile<CImage16, 128>& src, const CTransform& transform,
                     TProgressFunc progress);
bool RenderDistort32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                     const CImageTile<CImage32, 128>& src, const CTransform& transform,
                     TProgressFunc progress);
bool RenderDistort64(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst,
                     const CImageTile<CImage64, 128>& src, const CTransform& transform,
                     TProgressFunc progress);

// The mesh transform: each mesh cell cut into subdivisions x subdivisions quads along its patch,
// drawn in list order, serial or as tile jobs. False when the callback cancelled, the mesh
// could not be cut (subdivisions out of range, a point not finite) or a quad was refused (the
// others are drawn).
bool RenderMesh1(const CQuadPlotter& plotter, CImageTile<CImage1, 128>& dst,
                 const CImageTile<CImage1, 128>& src, const CTransform& transform, int subdivisions,
                 TProgressFunc progress);
bool RenderMesh8(const CQuadPlotter& plotter, CImageTile<CImage8, 128>& dst,
                 const CImageTile<CImage8, 128>& src, const CTransform& transform, int subdivisions,
                 TProgressFunc progress);
bool RenderMesh16(const CQuadPlotter& plotter, CImageTile<CImage16, 128>& dst,
                  const CImageTile<CImage16, 128>& src, const CTransform& transform,
                  int subdivisions, TProgressFunc progress);
bool RenderMesh32(const CQuadPlotter& plotter, CImageTile<CImage32, 128>& dst,
                  const CImageTile<CImage32, 128>& src, const CTransform& transform,
                  int subdivisions, TProgressFunc progress);
bool RenderMesh64(const CQuadPlotter& plotter, CImageTile<CImage64, 128>& dst,
                  const CImageTile<CImage64, 128>& src, const CTransform& transform,
                  int subdivisions, TProgressFunc progress);

}  // namespace neet
