// Text measuring and drawing over QFont and QPainter on QImages, and the rendered-text cache.
#include "image/qt/text_renderer.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "image/qt/text_line.h"
#include "image/spans/paint_init.h"

namespace neet {

namespace {

// The area limit decides for large blocks: 20000 x 1677 is 33,540,000 pixels and fits under
// 33,554,432, while 20000 x 1678 does not. An empty rectangle, as measured without a font engine,
// is refused here as well.
bool FitsTextBlock(int w, int h) {
    return w >= 1 && h >= 1 && w <= kMaxTextBlockSide && h <= kMaxTextBlockSide &&
           int64_t(w) * h <= kMaxTextBlockPixels;
}

// The text in opaque black on a transparent block of the measured size; alpha is the coverage.
// Null when the block is over the limits.
QImage RenderAlpha(const CTextRenderer& renderer, const std::wstring& text, int w, int h) {
    if (!FitsTextBlock(w, h)) return QImage();
    QImage block(w, h, QImage::Format_ARGB32_Premultiplied);
    if (block.isNull()) return block;
    block.fill(Qt::transparent);
    QPainter painter(&block);
    painter.setPen(QColor(0, 0, 0));
    // The pen and this hint are set on the painter because CTextLine takes only the font from the
    // renderer, not its colour or smoothing.
    painter.setRenderHint(QPainter::TextAntialiasing, renderer.Antialias());
    CTextLine(renderer, text).Draw(painter, 0, 0);
    // Painting ends before the block is handed back, so no painter is still active on the image
    // the caller reads.
    painter.end();
    return block;
}

// The common result of a refused rendering: one pixel without coverage, so callers still get a
// valid image to read.
void SetEmptyCoverage(CImage8& output) {
    output.Resize(1, 1);
    Fill(output, 0);
}

}  // namespace

bool IsTextRenderingAvailable() {
    // The cast also fails for a plain QCoreApplication, which has no font engine, and gives null
    // when no application exists at all.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Colour takes part although coverage is always rendered in black, so the same text in two colours
// fills two cache entries.
bool CTextRenderer::SameSettings(const CTextRenderer& o) const {
    return face == o.face && fontSource == o.fontSource && charSet == o.charSet &&
           height == o.height && charSpacing == o.charSpacing && bold == o.bold &&
           italic == o.italic && underline == o.underline && strikeOut == o.strikeOut &&
           colour == o.colour && antialias == o.antialias;
}

QFont CTextRenderer::MakeFont() const {
    // Both early returns ignore the settings below, so size, weight, slant and letter spacing only
    // shape a font built from a named face.
    if (fontSource == kFontDefaultGui) return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (fontSource != kFontFromSettings || face.empty()) return QGuiApplication::font();
    // An "@" face is the vertical variant of the family without the mark.
    const std::wstring family = face[0] == L'@' ? face.substr(1) : face;
    QFont font(QString::fromStdWString(family));
    if (height != 0) {
        // A negative height selects the same size as its magnitude: -12 and 12 both give 12
        // pixels. Widening to 64 bits first keeps the lowest int from overflowing when its sign is
        // dropped.
        const int64_t magnitude = std::llabs(int64_t(height));
        font.setPixelSize(int(std::clamp<int64_t>(magnitude, 1, kMaxTextPixelHeight)));
    }
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    // Whole-pixel advances, as cells are laid out on the pixel grid.
    font.setHintingPreference(QFont::PreferFullHinting);
    // Any spacing past the block limit gives a block that is refused anyway.
    const int spacing = std::clamp(charSpacing, -kMaxTextBlockSide - 1, kMaxTextBlockSide + 1);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

void CTextRenderer::DrawChars(QPainter* painter, const std::wstring& text, int x, int y, TRect& out,
                              bool draw) const {
    // Cleared ahead of the font engine check, so an early return leaves an empty rectangle and not
    // the caller's old values.
    out.Clear();
    if (!IsTextRenderingAvailable()) return;
    // One shaped line serves both measuring and drawing, so the rectangle reported and the glyphs
    // painted come from the same layout.
    const CTextLine line(*this, text);
    out = line.Measure(x, y);
    if (!draw || !painter) return;
    painter->save();
    // The top byte of the stored colour is replaced by 255, since a colour given with alpha 0
    // would otherwise draw nothing.
    painter->setPen(QColor(QRgb(colour | 0xff000000u)));
    painter->setRenderHint(QPainter::TextAntialiasing, antialias);
    line.Draw(*painter, x, y);
    painter->restore();
}

bool CTextRenderer::DrawText(CImage32& destination, const std::wstring& text, int x, int y,
                             TRect& out, bool draw) const {
    DrawChars(nullptr, text, x, y, out, false);
    if (!draw) return true;
    if (out.w <= 0 || out.h <= 0) return false;
    // Italic glyphs lean past their advance.
    const int w = out.w + (italic ? out.h / 2 : 0);
    // The setting is changed on a copy, as this method must leave the renderer as it is; smooth
    // edges are wanted here whatever its own flag says.
    CTextRenderer antialiased(*this);
    antialiased.antialias = true;
    const QImage block = RenderAlpha(antialiased, text, w, out.h);
    if (block.isNull()) return false;

    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.colour = TPixel32::FromWord(colour);
    // One row of coverage, indexed by block column and reused for each row; only columns x0 to x1
    // - 1 are filled and read.
    std::vector<uint8_t> coverage(size_t(block.width()));
    for (int row = 0; row < block.height(); ++row) {
        const int dy = out.y + row;
        if (dy < 0 || dy >= destination.Height()) continue;
        // Clips the block's columns to the destination. With out.x at -5, a block 30 wide and a
        // destination 20 wide, x0 is 5 and x1 is 25, so 20 pixels land from column 0 on.
        const int x0 = std::max(0, -out.x);
        const int x1 = std::min(block.width(), destination.Width() - out.x);
        // The column range is the same on every row, so an empty one ends the loop, whereas a row
        // above the image is only skipped because later ones may still land.
        if (x0 >= x1) break;
        const QRgb* src = reinterpret_cast<const QRgb*>(block.constScanLine(row));
        for (int i = x0; i < x1; ++i) coverage[size_t(i)] = uint8_t(qAlpha(src[i]));
        ctx.RunSpanCoverage8(coverage.data(), x0,
                             reinterpret_cast<TPixel32*>(destination.RowPtr(dy)), out.x + x0,
                             x1 - x0);
    }
    return true;
}

bool CTextRenderer::DrawSample(CImage32& output, const std::wstring& text) const {
    TRect r;
    DrawChars(nullptr, text, 0, 0, r, false);
    if (!FitsTextBlock(r.w, r.h)) {
        output.Resize(1, 1);
        Fill(output, 0xffffffffu);
        return false;
    }
    QImage view(r.w, r.h, QImage::Format_RGB32);
    if (view.isNull()) return false;
    view.fill(Qt::white);
    {
        // The inner scope destroys the painter before the pixels are read back below.
        QPainter painter(&view);
        DrawChars(&painter, text, 0, 0, r, true);
    }
    if (!output.Resize(view.width(), view.height())) return false;
    for (int row = 0; row < view.height(); ++row) {
        const QRgb* src = reinterpret_cast<const QRgb*>(view.constScanLine(row));
        uint32_t* dst = output.RowPtr(row);
        for (int i = 0; i < view.width(); ++i) dst[i] = uint32_t(src[i]) | 0xff000000u;
    }
    return true;
}

bool CTextRenderer::DrawCoverage(CImage8& output, const std::wstring& text) const {
    TRect r;
    DrawChars(nullptr, text, 0, 0, r, false);
    // Without a font engine the measured size is 0 x 0, which RenderAlpha refuses, so that case
    // ends in the same 1 x 1 output as an oversized block.
    const QImage block = RenderAlpha(*this, text, r.w, r.h);
    if (block.isNull() || !output.Resize(block.width(), block.height())) {
        SetEmptyCoverage(output);
        return false;
    }
    for (int row = 0; row < block.height(); ++row) {
        const QRgb* src = reinterpret_cast<const QRgb*>(block.constScanLine(row));
        uint8_t* dst = output.RowPtr(row);
        for (int i = 0; i < block.width(); ++i) dst[i] = uint8_t(qAlpha(src[i]));
    }
    return true;
}

void CTextRenderer::DrawTextInRect(CImageViewWin32& view, const std::wstring& text, int x, int y,
                                   TRect& out, bool draw) const {
    QImage* image = view.Image();
    // With drawing off or no pixels to draw on, the text is still measured, so out is set on both
    // paths.
    if (!draw || !image || image->isNull()) {
        DrawChars(nullptr, text, x, y, out, false);
        return;
    }
    QPainter painter(image);
    DrawChars(&painter, text, x, y, out, true);
}

CDibSection1::~CDibSection1() {
    Release();
}

bool CDibSection1::Create(int w, int h) {
    Release();
    if (!FitsTextBlock(w, h)) return false;
    // The new surface stays local until it is known to hold pixels; the members are set together
    // afterwards, so a failure leaves the released, empty state.
    auto surface = std::make_unique<QImage>(w, h, QImage::Format_Mono);
    if (surface->isNull()) return false;
    // Entry 0 is black and entry 1 white, which makes a painted white pixel a set bit, as CopyTo
    // expects.
    surface->setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    surface->fill(0);
    image = std::move(surface);
    width = w;
    height = h;
    bitCount = 1;
    return true;
}

void CDibSection1::Release() {
    image.reset();
    width = 0;
    height = 0;
    bitCount = 0;
}

bool CDibSection1::CopyTo(CImage1& output) const {
    if (!image || bitCount != 1) return false;
    // The width is compared again after the resize because the bytes copied per row are worked out
    // from the surface's width.
    if (!output.Resize(width, height) || output.Width() != width) return false;
    const int bytes = (width + 7) / 8;
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = image->constScanLine(row);
        uint8_t* dst = output.RowPtr(row);
        for (int i = 0; i < bytes; ++i) {
            // The surface keeps its leftmost pixel in the highest bit, the image in the lowest.
            uint8_t b = src[i];
            // Reverses the bit order by swapping nibbles, then pairs, then neighbours: 0xB0
            // becomes 0x0B, 0x0E and finally 0x0D.
            b = uint8_t((b & 0xF0u) >> 4 | (b & 0x0Fu) << 4);
            b = uint8_t((b & 0xCCu) >> 2 | (b & 0x33u) << 2);
            b = uint8_t((b & 0xAAu) >> 1 | (b & 0x55u) << 1);
            dst[i] = b;
        }
    }
    return true;
}

CTextRenderCache::~CTextRenderCache() {
    Clear();
}

bool CTextRenderCache::Render(const CTextRenderer& settings, CImage8& output,
                              const std::wstring& text, bool& hit) {
    hit = false;
    for (TEntry& entry : entries) {
        if (entry.text == text && entry.settings.SameSettings(settings)) {
            CopyFrom(output, *entry.image);
            // A fresh stamp on each hit makes this entry the newest, which is what turns the
            // eviction below into least recently used.
            entry.stamp = useCounter++;
            hit = true;
            return true;
        }
    }
    // Room is made before rendering, at most one entry per miss. With a capacity of 0 the first
    // text is still kept, and the next miss removes it before storing its own.
    if (int64_t(entries.size()) > capacity) {
        auto oldest = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->stamp < oldest->stamp) oldest = it;
        }
        entries.erase(oldest);
    }
    const CTextRenderer fresh(settings);
    if (!fresh.DrawCoverage(output, text)) return false;
    TEntry entry;
    entry.settings = settings;
    entry.text = text;
    entry.image = std::make_unique<CImage8>();
    CopyFrom(*entry.image, output);
    // The copy is judged by its size, since CopyFrom's outcome is not otherwise looked at; a copy
    // that differs is dropped and never enters the cache.
    if (entry.image->Width() != output.Width() || entry.image->Height() != output.Height()) {
        return true;  // no room to keep a copy; the caller still has its rendering
    }
    entry.stamp = useCounter++;
    entries.push_back(std::move(entry));
    return true;
}

void CTextRenderCache::SetCapacity(int count) {
    // Starting from an empty list lets Render hold a smaller capacity although it evicts only one
    // entry per miss.
    Clear();
    capacity = std::max(0, count);
}

void CTextRenderCache::Clear() {
    entries.clear();
}

}  // namespace neet
