// Helpers the canvas widget's own files share.
#pragma once

#include <QScrollBar>
#include <cstdint>

#include "canvas/view/view.h"
#include "formats/registry/codec_registry.h"
#include "image/tiles/tile_image.h"
#include "ui/canvas/widget_canvas.h"

namespace neet {
class CMangaEngine;
class KeshelCanvas;
class KeshelCanvasThread;
}  // namespace neet

// Qt's held modifiers and buttons in the pointer event's bits.
uint32_t WidgetCanvasModifiers(Qt::KeyboardModifiers modifiers);
uint32_t WidgetCanvasButtons(Qt::MouseButtons buttons);

// A value that changes with every history step, also once the ring is full.
int64_t WidgetCanvasHistoryMark(const neet::KeshelCanvas* canvas);
// The brush tool has a stroke in progress, read without racing the canvas thread.
bool WidgetCanvasStrokeInProgress(const neet::KeshelCanvas* canvas,
                                  neet::KeshelCanvasThread* thread);

// The view drives the widget's scroll bars through this adapter.
class WidgetCanvas::ScrollBarLink : public neet::CViewScrollBar {
public:
    explicit ScrollBarLink(QScrollBar* b) : bar(b) {}
    int GetMaximum() const override { return bar->maximum(); }
    int GetValue() const override { return bar->value(); }
    void SetRange(int minimum, int maximum) override { bar->setRange(minimum, maximum); }
    void SetPageStep(int step) override { bar->setPageStep(step); }
    void SetValue(int value) override { bar->setValue(value); }

private:
    QScrollBar* bar;
};

// --- Flat pictures of the document (ui/canvas/widget_canvas_export.cpp) -------------------------
// The whole document composited at its size over background (0xAARRGGBB; 0 keeps transparency)
// through the display transform, so the file holds the colours the screen shows (the CMYK proof
// while it is on), with the active layer alone when the document shows it so. monochrome: 1- and
// 8-bit layer colours become black or white. False when the render or an image could not be had.
bool WidgetCanvasRenderTiled(neet::CMangaEngine& e, uint32_t background, bool monochrome,
                             neet::CImageTile<neet::CImage32, 128>& target);
bool WidgetCanvasRenderFlat(neet::CMangaEngine& e, uint32_t background, bool monochrome,
                            neet::CImage32& target);
// Why a picture write failed, in words, for the line under "Failed to save".
QString WidgetCanvasCodecReason(neet::ECodecStatus status);
