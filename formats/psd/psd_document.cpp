/*
 * Connects the PSD reader and writer to the callbacks of a document format and turns their
 * outcomes into a common result of status, log and timings. Reading fills the document it is
 * given. Writing first renders a small thumbnail, then passes it to the writer with the document.
 * The callbacks sit in one table, built on first use and shared by its callers.
 */
#include "formats/psd/psd_document.h"
#include "base/geometry/rect.h"
#include "base/io/convert.h"
#include "base/system/clock.h"
#include "canvas/view/reduced_draw.h"
#include "engine/document/document.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace neet {

namespace {

constexpr int kThumbnailBox = 112;

TDocumentResult ReadPsdDocument(CMangaEngine& document, const std::wstring& path) {
    TDocumentResult result;
    CPSDReader reader;
    const int64_t t0 = GetTimeMs();
    const bool ok = reader.OpenPSD(path, &document, nullptr);
    // Both timing entries, the empty one included, are added whether or not the file opened.
    result.timings.push_back(std::wstring());
    result.timings.push_back(L"OpenPSD: " + std::to_wstring(GetTimeMs() - t0) + L" [ms]");
    // Copied before the outcome is tested, so a refused file still brings its log.
    for (const std::string& line : reader.GetLog()) result.log.push_back(Utf8ToWString(line));
    if (!ok) {
        result.status = EDocumentStatus::kRefused;
        result.code = reader.GetErrorCode();
        // A file that was recognised but refused carries only the error code.
        if (!reader.IsRecognised()) result.message = L"Not a valid PSD file";
    }
    return result;
}

EDocumentStatus PsdFits(const CMangaEngine& document) {
    return document.GetWidth() > kPsdMaxSide || document.GetHeight() > kPsdMaxSide
               ? EDocumentStatus::kTooLarge
               : EDocumentStatus::kOk;
}

bool PsdWritesFlat(const CMangaEngine& document) {
    return !NeedsLayeredPSD(document);
}

TDocumentResult WritePsdDocument(CMangaEngine& document, const std::wstring& path,
                                 const TDocumentWriteOptions& options) {
    TDocumentResult result;
    CPSDWriter writer;
    writer.omitAlpha = options.omitAlpha;
    const TRect fit =
        TRect::FitAspect(kThumbnailBox, kThumbnailBox, document.GetWidth(), document.GetHeight());
    CImage32 thumbnail;
    // The thumbnail is optional: if its size is empty, or the resize or rendering fails, the save
    // goes on with a null pointer.
    const bool haveThumbnail = fit.w > 0 && fit.h > 0 && thumbnail.Resize(fit.w, fit.h) &&
                               RenderReducedDocument(document, thumbnail);
    const EPsdWriteResult written = writer.SavePSD(
        path, document, haveThumbnail ? &thumbnail : nullptr, EncodeThumbnailJpeg, nullptr);
    // Taken before the switch so that failed saves return their log too.
    result.log = std::move(writer.log);
    switch (written) {
        case EPsdWriteResult::kOk:
            break;
        case EPsdWriteResult::kTooLarge:
            result.status = EDocumentStatus::kTooLarge;
            break;
        case EPsdWriteResult::kOutOfMemory:
            result.status = EDocumentStatus::kOutOfMemory;
            break;
        // Any other writer result counts as a failed write, including values added to the enum
        // later.
        default:
            result.status = EDocumentStatus::kWriteFailed;
            break;
    }
    return result;
}

TDocumentFormat MakePsdDocumentFormat() {
    TDocumentFormat format;
    format.read = ReadPsdDocument;
    format.write = WritePsdDocument;
    format.fits = PsdFits;
    format.writesFlat = PsdWritesFlat;
    format.rasterisesText = true;
    // A save that puts the paper under the layers leaves the current layer alone selected.
    format.changesLayerSelection = true;
    return format;
}

}  // namespace

const TDocumentFormat& PsdDocumentFormat() {
    // Built once and kept until the program ends, so the address MakePsdCodec stores stays valid.
    static const TDocumentFormat format = MakePsdDocumentFormat();
    return format;
}

}  // namespace neet
