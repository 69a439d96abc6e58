/*
 * Connects the MDP codec to the program's table of document formats through four functions: a
 * check, a reader, a full writer and a quick writer. Each of the last three times its codec call,
 * adds the profiler's figures or its own to the result's timings, and turns the codec's outcome
 * into a status. Both writers end in CheckWritten, so a save counts only when the file on disk
 * also passes IsValidMDP. The full reader and writer share the profiler's file group and reset it
 * after reading it.
 */
#include "formats/mdp/mdp_document.h"

#include "base/system/clock.h"
#include "base/system/profiler.h"
#include "formats/mdp/fast_save.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"

namespace neet {

namespace {

std::wstring Ms(int64_t ms) {
    return std::to_wstring(ms) + L" [ms]";
}

bool CheckMdpFile(const std::wstring& path) {
    return IsValidMDP(path);
}

TDocumentResult ReadMdpDocument(CMangaEngine& document, const std::wstring& path) {
    TDocumentResult result;
    const int64_t t0 = GetTimeMs();
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    const bool ok = LoadMDP(document, path, options, nullptr);
    result.timings.push_back(std::wstring());
    result.timings.push_back(L"OpenMDP: " + Ms(GetTimeMs() - t0));
    CProfiler& profiler = GetProfiler();
    result.timings.push_back(L"(Decode) " + Ms(profiler.GetTime(CProfiler::kFileFirst)) + L", " +
                             L"(Mipmap) " + Ms(profiler.GetTime(CProfiler::kFileLast)) + L", ");
    // Reset after the figures are taken and before the failure return, so a failed load does not
    // leave its times for the next open or save to report.
    profiler.ResetFileGroup();
    if (!ok) {
        result.status = EDocumentStatus::kFailed;
        return result;
    }
    for (const MDPLayerTiming& step : options.timings)
        result.timings.push_back(step.name + L" -> " + Ms(step.milliseconds));
    // A layer whose pixels could not be read would be saved back empty over the file that still
    // holds them.
    if (!options.failedLayers.empty()) {
        // The load itself succeeded, so this is a status of its own and the timings stay in the
        // result; the names let the caller say which layers are affected.
        result.status = EDocumentStatus::kLayersMissing;
        result.layers = options.failedLayers;
    }
    return result;
}

// A writer that claimed success but left a file that does not pass the check failed too.
void CheckWritten(const std::wstring& target, bool written, int code, const std::wstring& message,
                  TDocumentResult& result) {
    // The file is checked only when the writer claims success. A claimed success with code 0 and a
    // bad file becomes kMDPResultVerifyFailed, while a writer that failed keeps its own code and
    // message.
    if (written && IsValidMDP(target)) return;
    result.status = EDocumentStatus::kWriteFailed;
    result.code = written && code == 0 ? kMDPResultVerifyFailed : code;
    result.message = message;
}

TDocumentResult WriteMdpDocument(CMangaEngine& document, const std::wstring& target,
                                 const TDocumentWriteOptions&) {
    TDocumentResult result;
    const int64_t t0 = GetTimeMs();
    MDPSaveOptions options;
    const bool written = SaveMDP(document, target, options);
    result.timings.push_back(L"SaveMDP: " + Ms(GetTimeMs() - t0));
    result.timings.push_back(L"(Encode) " + Ms(GetProfiler().GetTime(CProfiler::kFileFirst + 1)) +
                             L", ");
    GetProfiler().ResetFileGroup();
    CheckWritten(target, written, options.resultCode, options.message, result);
    return result;
}

// The fast writer replaces the target only with a complete, verified file and falls back to the
// full writer by itself.
TDocumentResult WriteMdpDocumentQuick(CMangaEngine& document, const std::wstring& target,
                                      const TDocumentWriteOptions&) {
    TDocumentResult result;
    const int64_t t0 = GetTimeMs();
    MDPFastSaveParam param;
    MDPSaveOptions full;
    // The outcome has three cases: kFast leaves code and message empty, kFailed is passed on as
    // not written, and any other value means the full writer did the work, so its code and message
    // are taken from the full options.
    const EFastSaveResult written = SaveMDPFast(document, param, target, full);
    int code = 0;
    std::wstring message;
    if (written == EFastSaveResult::kFast) {
        result.timings.push_back(L"SaveMDPFast: " + Ms(GetTimeMs() - t0));
    } else {
        code = full.resultCode;
        message = full.message;
        result.timings.push_back(L"SaveMDP (SaveMDPFast Failed): " + Ms(GetTimeMs() - t0));
    }
    CheckWritten(target, written != EFastSaveResult::kFailed, code, message, result);
    return result;
}

TDocumentFormat MakeMdpDocumentFormat() {
    TDocumentFormat format;
    format.checkFile = CheckMdpFile;
    format.read = ReadMdpDocument;
    format.write = WriteMdpDocument;
    format.writeQuick = WriteMdpDocumentQuick;
    format.native = true;
    return format;
}

}  // namespace

const TDocumentFormat& MdpDocumentFormat() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const TDocumentFormat format = MakeMdpDocumentFormat();
    return format;
}

}  // namespace neet
