// The runners of the displacement tile jobs of 1-, 8-, 32- and 64-bit layers and of the
// halftone preview's tile jobs: each hands its list of job records to the parallel-for and
// returns when every job has finished.
#pragma once

#include <vector>

#include "engine/layer/derived/halftone_preview.h"
#include "engine/layer/geometry/tile_jobs.h"

namespace neet {

// An empty list starts no worker.
void RunDisplaceJobs1(std::vector<TDisplaceJobItem<CImage1>>& jobs);
void RunDisplaceJobs8(std::vector<TDisplaceJobItem<CImage8>>& jobs);
void RunDisplaceJobs32(std::vector<TDisplaceJobItem<CImage32>>& jobs);
void RunDisplaceJobs64(std::vector<TDisplaceJobItem<CImage64>>& jobs);
void RunHalftoneJobs(std::vector<THalftoneJobItem>& jobs);

}  // namespace neet
