/*
 * Pairs each list of job records with the tile function of the same pixel type; a tile function
 * gets its record through an untyped parameter, so a wrong pairing would misread the record.
 */
#include "engine/layer/geometry/tile_job_runners.h"

#include "image/tiles/layer_tile_helpers.h"

namespace neet {

void RunDisplaceJobs1(std::vector<TDisplaceJobItem<CImage1>>& jobs) {
    RunTileJobs(jobs, DisplaceJob1);
}
void RunDisplaceJobs8(std::vector<TDisplaceJobItem<CImage8>>& jobs) {
    RunTileJobs(jobs, DisplaceJob8);
}
void RunDisplaceJobs32(std::vector<TDisplaceJobItem<CImage32>>& jobs) {
    RunTileJobs(jobs, DisplaceJob32);
}
void RunDisplaceJobs64(std::vector<TDisplaceJobItem<CImage64>>& jobs) {
    RunTileJobs(jobs, DisplaceJob64);
}
void RunHalftoneJobs(std::vector<THalftoneJobItem>& jobs) {
    RunTileJobs(jobs, HalftoneJob);
}

}  // namespace neet
