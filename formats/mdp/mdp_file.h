// The MDP file: a 20-byte header, the XML part that describes the document and its layers, then
// the binary part of named chunks. Packing the two parts into one file, the checks on a file,
// and the save and load entry points of a document. A save never touches the previous file until
// the new one is complete, verified and on disk: it is written under a unique temporary name in
// the target's folder, flushed to the disk and renamed over the target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/system/progress.h"
#include "formats/mdp/mdp_options.h"

namespace neet {

class CMangaEngine;
class CPackWriter;

constexpr int kMDPHeaderSize = 20;
// The magic: "rezorid" and a zero byte.
extern const char kMDPMagic[8];

// The header's two sizes; false for a file shorter than the header, a wrong magic or a reserved
// word other than 0.
struct TMDPHeader {
    uint32_t xmlSize = 0;
    uint32_t binarySize = 0;
};
bool ReadMDPHeader(const std::wstring& path, TMDPHeader& header);

// Writes header, XML part and binary part into target (created or replaced in place) and
// flushes it to the disk. False when a write, the flush or reading a part fails, or a part is
// too large for the header's fields; systemError, when given, then receives the errno of the
// step that failed (0 on success).
bool PackMDP(const std::wstring& xmlPath, const std::wstring& binaryPath,
             const std::wstring& targetPath, int* systemError = nullptr);
// Copies the XML part out to a new temporary file (its path is set even on failure) and gives
// where the binary part lies. False for a file the header refuses, an XML part that runs past
// the file, or a failed copy.
bool UnpackMDP(const std::wstring& path, std::wstring& xmlTempPath, int64_t& binaryStart,
               int64_t& binaryEnd);
// The magic is right and the file is exactly header + XML part + binary part long.
bool IsValidMDP(const std::wstring& path);
// The check after every save: a valid file whose XML part parses, whose chunk sequence fills
// the binary part exactly with whole chunks and tile streams, and in which every pixel and mask
// chunk the layers name is present.
bool VerifyMDP(const std::wstring& path);

// Packs the two parts into a new file under a unique temporary name beside target, verifies it,
// flushes it to the disk and renames it over target, which keeps its permissions; the leftovers
// of earlier saves killed on the way are removed first (RemoveDeadSaveLeftovers). 0, or
// kMDPResultPackFailed / kMDPResultVerifyFailed with target untouched and no temporary left;
// systemError, when given, receives the errno of the step that failed (0 when none did).
int PackMDPReplacing(const std::wstring& xmlPath, const std::wstring& binaryPath,
                     const std::wstring& target, int* systemError = nullptr);
// The save itself: the document written once into a new file under a unique temporary name
// beside target (header, XML part, then every chunk, the header's binary size filled in last),
// then more's chunks when given (false from it fails the save), flushed to the disk, verified
// and renamed over target, which keeps its permissions. Leftovers of earlier saves killed on the
// way are removed first. 0, or kMDPResultPackFailed / kMDPResultLayerBlock /
// kMDPResultVerifyFailed with target untouched and no temporary left; options.systemError
// receives the errno of the step that failed (0 when none did).
int WriteMDPReplacing(CMangaEngine& document, const std::wstring& target, MDPSaveOptions& options,
                      const std::function<bool(CPackWriter&)>& more);
// Why a save failed, in words for the user: which files could not be written and the system's
// reason ("The file could not be written: the disk is full."). Empty for kMDPResultOk.
std::wstring MDPSaveFailureText(int resultCode, int systemError);
// A save or load killed on the way leaves its temporaries behind. These remove the leftovers
// whose process has ended, keeping those of running processes (this one's included); each gives
// the number removed. In the temporary folder tempFolder: parts folders and unpacked XML parts.
int RemoveDeadSaveTemporaries(const std::wstring& tempFolder);
// Beside target: the files a save packs into before they take the target's name.
int RemoveDeadSaveLeftovers(const std::wstring& target);

// Writes the XML part to xmlPath and the binary part beside it (extension ".mdibin").
bool WriteMDPParts(CMangaEngine& document, const std::wstring& xmlPath, MDPSaveOptions& options);
// Saves the document to target through WriteMDPReplacing; on failure options.resultCode tells the
// step, systemError the system's errno and message says why in words (MDPSaveFailureText). On
// success every layer's changed and not-yet-saved flags are cleared; on failure they stay, and the
// previous file at target is untouched.
bool SaveMDP(CMangaEngine& document, const std::wstring& target, MDPSaveOptions& options);
// Fills the document from the file, its XML part read into memory; progress receives done/total
// per layer.
bool LoadMDP(CMangaEngine& document, const std::wstring& path, MDPLoadOptions& options,
             TProgressFunc progress);

}  // namespace neet
