// Swirl and wave distortions: every pixel of the job's rectangle takes the colour found at a
// moved position of an unfiltered copy, sampled bilinearly (colours weighted by alpha). Both are
// centred on the image: the swirl turns the disc of half the shorter side, most at the centre
// and not at all at its rim; the wave pushes pixels to and from the centre along concentric
// ripples. Under a selection the result is mixed with the pixel by its coverage.
#pragma once

#include "base/system/progress.h"
#include "filters/core/filter_canvas.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

class KeshelCanvas;

extern const char* const kSwirlLabel;
extern const char* const kWaveLabel;

// Angles beyond two turns either way are taken as two turns; amplitudes and wavelengths are held
// to these bounds; a value that is not a number counts as 0 (the wavelength as its least).
constexpr double kMaxSwirlAngle = 4 * 3.14159265358979323846;
constexpr double kMaxWaveAmplitude = 1024.0;
constexpr double kMinWaveLength = 1.0;
constexpr double kMaxWaveLength = 1 << 20;

// The settings as the kernels use them.
double ClampSwirlAngle(double radians);
double ClampWaveAmplitude(double pixels);
double ClampWaveLength(double pixels);

// The swirl at a pixel centre (px, py) of a w x h image: the position the pixel reads from. At
// distance d from the centre (w / 2, h / 2), inside radius r = min(w, h) / 2, the position is
// turned about the centre by angle (1 - d / r)^2; outside it stays.
void SwirlSource(int w, int h, double angle, double px, double py, double& sx, double& sy);
// The wave: at distance d from the centre, moved outward by amplitude sin(2 pi d / wavelength).
void WaveSource(int w, int h, double amplitude, double wavelength, double px, double py, double& sx,
                double& sy);

// image's job rectangle filtered from copy, which must have the image's size (else false and
// nothing changed). Reads past the image edge take the nearest edge pixel. Runs on the pool by
// tile row bands with the serial result. False when a tile could not be had.
bool Swirl8(const CImageFilter& job, CImageTile8& image, const CImageTile8& copy, double angle);
bool Swirl16(const CImageFilter& job, CImageTile16& image, const CImageTile16& copy, double angle);
bool Swirl32(const CImageFilter& job, CImageTile32& image, const CImageTile32& copy, double angle);
bool Swirl64(const CImageFilter& job, CImageTile64& image, const CImageTile64& copy, double angle);
bool Wave8(const CImageFilter& job, CImageTile8& image, const CImageTile8& copy, double amplitude,
           double wavelength);
bool Wave16(const CImageFilter& job, CImageTile16& image, const CImageTile16& copy,
            double amplitude, double wavelength);
bool Wave32(const CImageFilter& job, CImageTile32& image, const CImageTile32& copy,
            double amplitude, double wavelength);
bool Wave64(const CImageFilter& job, CImageTile64& image, const CImageTile64& copy,
            double amplitude, double wavelength);

// One history step over the filter targets ("Filter (Swirl)", "Filter (Wave)"): 8-, 32- and
// 64-bit pixels and layer masks, each against a copy of itself. Previews scale the wave's
// lengths to the view's level; the swirl's angle needs no scaling.
TFilterResult ApplySwirlFilter(CMangaController& frame, double angle, TProgressFunc progress);
void PreviewSwirlFilter(KeshelCanvas& canvas, double angle);
TFilterResult ApplyWaveFilter(CMangaController& frame, double amplitude, double wavelength,
                              TProgressFunc progress);
void PreviewWaveFilter(KeshelCanvas& canvas, double amplitude, double wavelength);

}  // namespace neet
