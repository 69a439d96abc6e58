#include "formats/mdp/fast_save.h"

#include <map>

#include "base/io/file.h"
#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

namespace {

// One unchanged layer whose chunks come from the previous file.
struct TChunkCopy {
    int from = 0;
    int to = 0;
    bool mask = false;
};

bool SameMaskLayout(const CMangaLayer& a, const CMangaLayer& b) {
    if (a.HasMask() != b.HasMask()) return false;
    if (!a.HasMask()) return true;
    return a.GetMask()->GetWidth() == b.GetMask()->GetWidth() &&
           a.GetMask()->GetHeight() == b.GetMask()->GetHeight();
}

// Whether the previous file's chunks of old can stand for layer: the same kind and size, a mask
// of the same size or none, and every chunk present and whole. Anything less is written anew.
bool CanCopy(const CMangaLayer& layer, const CMangaLayer* old, int from, CPackReader& reader) {
    if (!old || from < 0) return false;
    if (old->GetKind() != layer.GetKind() || old->GetWidth() != layer.GetWidth() ||
        old->GetHeight() != layer.GetHeight() || !SameMaskLayout(layer, *old))
        return false;
    TPackHeader header;
    if (!reader.FindChunk(MdpLayerImageChunk(from), header)) return false;
    return !layer.HasMask() || reader.FindChunk(MdpLayerMaskChunk(from), header);
}

}  // namespace

bool SaveMDPFastImpl(CMangaEngine& document, MDPFastSaveParam& param, const std::wstring& target) {
    param.stepTimes.clear();
    param.copyTimes.clear();
    TMDPHeader header;
    if (!IsValidMDP(target) || !ReadMDPHeader(target, header)) return false;

    // The previous file's layer list: ids, kinds and sizes, no pixels.
    int64_t started = GetTimeMs();
    CMangaEngine previous;
    previous.display = document.display;
    MDPLoadOptions load = param.loadOptions;
    load.readPixels = 0;
    load.append = 0;
    load.updateById = 0;
    if (!LoadMDP(previous, target, load, param.progress)) return false;
    CPackReader reader;
    if (!reader.Open(target)) return false;
    const int64_t dataStart = kMDPHeaderSize + int64_t(header.xmlSize);
    reader.SetDataStart(dataStart);
    reader.SetDataEnd(dataStart + int64_t(header.binarySize));

    // Layers matched by id; a layer that cannot take its old chunks is written anew. Only raster
    // layers are copied: every other kind is cheap to write or has no pixel chunk. An id that
    // several layers share cannot tell which of them the old chunks belong to: all are written.
    std::vector<TChunkCopy> copies;
    std::map<int32_t, int> idUses;
    const int count = document.GetLayers()->GetCount();
    for (int i = 0; i < count; ++i)
        if (const CMangaLayer* layer = document.GetLayer(i)) ++idUses[layer->GetId()];
    for (int i = 0; i < count; ++i) {
        CMangaLayer* layer = document.GetLayer(i);
        if (!layer || !IsBitmapKind(layer->GetKind()) || layer->NeedsSave()) continue;
        const int32_t id = layer->GetId();
        const bool uniqueId = idUses[id] == 1;
        const int from = previous.GetLayerIndexById(id);
        if (uniqueId && CanCopy(*layer, previous.GetLayerById(id), from, reader))
            copies.push_back({from, i, layer->HasMask()});
        else
            layer->SetNew(1);
    }
    param.stepTimes.push_back(GetTimeMs() - started);

    // The file is written once; the unchanged chunks follow the changed layers' blocks.
    started = GetTimeMs();
    int64_t copyStarted = started;
    int64_t copyEnded = started;
    const auto copyChunks = [&](CPackWriter& writer) {
        copyStarted = GetTimeMs();
        for (const TChunkCopy& copy : copies) {
            const int64_t chunkStarted = GetTimeMs();
            if (!reader.CopyChunkTo(MdpLayerImageChunk(copy.from), MdpLayerImageChunk(copy.to),
                                    writer))
                return false;
            if (copy.mask && !reader.CopyChunkTo(MdpLayerMaskChunk(copy.from),
                                                 MdpLayerMaskChunk(copy.to), writer))
                return false;
            param.copyTimes.push_back(GetTimeMs() - chunkStarted);
        }
        copyEnded = GetTimeMs();
        return true;
    };
    MDPSaveOptions options;
    options.onlyChangedLayers = 1;
    options.progress = param.progress;
    const int packed = WriteMDPReplacing(document, target, options, copyChunks);
    param.stepTimes.push_back(copyStarted - started);
    param.stepTimes.push_back(copyEnded - copyStarted);
    param.stepTimes.push_back(GetTimeMs() - copyEnded);
    if (packed != kMDPResultOk) return false;
    document.ClearChangedFlags();
    return true;
}

EFastSaveResult SaveMDPFast(CMangaEngine& document, MDPFastSaveParam& param,
                            const std::wstring& target, MDPSaveOptions& fullSave) {
    if (FileExists(target) && SaveMDPFastImpl(document, param, target))
        return EFastSaveResult::kFast;
    fullSave = MDPSaveOptions();
    fullSave.progress = param.progress;
    return SaveMDP(document, target, fullSave) ? EFastSaveResult::kFull : EFastSaveResult::kFailed;
}

}  // namespace neet
