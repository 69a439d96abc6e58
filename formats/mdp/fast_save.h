// The fast save: a complete new MDP file in which only the layers changed since the last save are
// encoded again, while the pixel and mask chunks of every other layer are copied byte for byte
// from the file on disk, renamed to the layer's new position. The new file replaces the old one
// only once it is complete and verified; any failure on the way falls back to a full save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/progress.h"
#include "formats/mdp/mdp_options.h"

namespace neet {

class CMangaEngine;

// The caller's record of one fast save.
struct MDPFastSaveParam {
    // Filled by the save: milliseconds of reading the previous file, writing the changed
    // layers, copying the unchanged chunks, and packing with verification.
    std::vector<int64_t> stepTimes;
    // Milliseconds of each copied chunk, in copy order.
    std::vector<int64_t> copyTimes;
    // How the previous file is read; its pixel switch is cleared by the save, so only the
    // layer list with ids, kinds and sizes is read.
    MDPLoadOptions loadOptions = MDPLoadOptions::ForOpening();
    TProgressFunc progress = nullptr;
};

// How a fast save ended.
enum class EFastSaveResult {
    kFast,    // the fast path wrote the file
    kFull,    // the fast path was not possible or failed; a full save wrote the file
    kFailed,  // the full save failed too; the previous file is untouched
};

// The fast path alone. It needs a valid previous MDP file at target; false on anything that
// goes wrong, with target untouched and the layers' changed flags kept (a layer that must be
// written anew may have gained its not-yet-saved flag). On success every layer's changed and
// not-yet-saved flags are cleared.
bool SaveMDPFastImpl(CMangaEngine& document, MDPFastSaveParam& param, const std::wstring& target);

// The save command's save: the fast path when target holds a previous file, and a full save
// (default options; its result code and message in fullSave) when there is none or the fast
// path fails.
EFastSaveResult SaveMDPFast(CMangaEngine& document, MDPFastSaveParam& param,
                            const std::wstring& target, MDPSaveOptions& fullSave);

}  // namespace neet
