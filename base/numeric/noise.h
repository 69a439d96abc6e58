// Fractal gradient noise (improved Perlin noise summed over octaves, optionally tiling) that the
// noise-pattern filters sample.
#pragma once

namespace neet {

// The reference permutation stored twice: 512 entries of 0..255.
const int* DefaultNoiseTable();

// One octave in 0..1. repeat <= 0 means no tiling; a null table means the default one. A caller's
// own table must hold at least 512 entries of 0..255.
double PerlinNoise(double x, double y, double z, int repeat = -1, const int* table = nullptr);

// Octaves summed at doubling frequency with amplitude scaled by persistence, divided by the sum
// of the amplitudes. Fewer than one octave gives 0.5, the value of an empty noise.
double OctavePerlinNoise(double x, double y, double z, int octaves, double persistence,
                         int repeat = -1, const int* table = nullptr);

// The same at z = 0, the same values to the last bit, in half the work: the plane the
// pattern filters sample.
double PerlinNoisePlane(double x, double y, int repeat = -1, const int* table = nullptr);
double OctavePerlinNoisePlane(double x, double y, int octaves, double persistence, int repeat = -1,
                              const int* table = nullptr);

}  // namespace neet
