// The texts that end the status line: the pointer position, the colour under the pointer with
// the current layer's own value, the move and measure texts, and which canvas hints the tool and
// the held keys call for. Each is a pure function of what the controller hands it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/tiles/image_fwd.h"

namespace neet {

// "( x, y )": each coordinate rounded down, or with nearest to the nearest integer, halves away
// from zero (the fill and selection tools), so -0.5 gives -1 either way and -0.4 gives -1 or 0.
std::wstring PositionText(double x, double y, bool nearest);

// The pixel at (x, y) with radius 0, else the mean of the square of side 2 radius + 1 around it,
// positions outside the image counting as 0. 1-bit: 1 when at least half the positions are set;
// 8- and 16-bit: the truncated mean; 32- and 64-bit: alpha the truncated mean, each colour the
// alpha-weighted mean, all 0 when every alpha is 0.
void ReadAveragedPixel1(const CImageTile<CImage1, 128>& image, uint8_t& out, int x, int y,
                        int radius);
void ReadAveragedPixel8(const CImageTile<CImage8, 128>& image, uint8_t& out, int x, int y,
                        int radius);
void ReadAveragedPixel16(const CImageTile<CImage16, 128>& image, uint16_t& out, int x, int y,
                         int radius);
void ReadAveragedPixel32(const CImageTile<CImage32, 128>& image, uint32_t& out, int x, int y,
                         int radius);
void ReadAveragedPixel64(const CImageTile<CImage64, 128>& image, uint64_t& out, int x, int y,
                         int radius);

// The current layer's value under the pointer, as the colour text shows it.
struct TStatusLayerValue {
    int depth = 0;  // 1, 8, 32 or 64; anything else shows no layer part
    std::wstring name;
    uint64_t value = 0;  // the pixel in its depth's layout (0xAARRGGBB, 0xAAAARRRRGGGGBBBB)
    bool hasMask = false;
    uint16_t mask = 0;
};

// "* " when averaged, "RGB [ r, g, b ]" of the canvas colour (0xAARRGGBB), the layer's part,
// the mask's part, then "  " and the hint unless it is empty.
std::wstring ColorText(uint32_t canvasColour, const TStatusLayerValue& layer, bool averaged,
                       const std::wstring& hint);

// "-> ( dx, dy )".
std::wstring MoveText(int dx, int dy);

// " ( x0, y0 ) - ( x1, y1 ) = ( dx, dy ) px = ( cx, cy ) cm ": the press and the pointer
// truncated, the distance in pixels and in centimetres at dpi (0 cm at 0 dpi) to 2 decimals.
std::wstring MeasureText(double x0, double y0, double x1, double y1, int dpi);
// " ( |w|, |h| )" of a box from the press to the pointer: square makes both the larger
// magnitude, fromCentre doubles both.
std::wstring BoxMeasureText(double x0, double y0, double x1, double y1, bool square,
                            bool fromCentre);

// What decides the tool hint.
struct TToolHintState {
    bool hasLayer = false;
    int tool = 0;
    int subMode = 0;
    int blockReason = 0;  // the brush tool's reason not to draw, 0 none
    int brushKind = 0;    // 5 and 6 are edge pens
    bool opaqueEdge = false;
    bool scriptBasePoint = false;
    bool selectSubAlt = false;
    int chord = 0;  // 1 Space+Ctrl, 2 Space+Ctrl+Alt, 0 any other
    int zoomDir = 0;
    bool snapEditing = false;
    int snapKind = 0;  // the kinds of the snap state
    bool curveClosed = false;
    bool curveHasPoint = false;
    bool layerLocked = false;
    bool transforming = false;
};

// The canvas hint ids in the order their texts join; empty for no hint.
std::vector<int> ToolHintIds(const TToolHintState& state);

}  // namespace neet
