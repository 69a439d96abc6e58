// Edits of a document recorded in its history the way the commands record them: each edit checks
// the command's preconditions, calls the push the command calls (with the command's label), then
// the document operation that makes the change. The test document they start from has layers of
// every raster depth with content, a folder with members, a pen layer, offsets, a mask, a
// selection, guides, a stored ruler and a live ruler. Everything draws from a seeded generator,
// so a failing run is made again from its seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo.h"

namespace neet {

// xorshift64*: the same numbers on every platform and standard library.
class TEditRng {
public:
    explicit TEditRng(uint64_t seed) : state(seed * 2685821657736338717ull + 1) {}
    uint32_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 2685821657736338717ull) >> 32);
    }
    // lo..hi inclusive.
    int Int(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
    }
    bool Chance(int percent) { return Int(0, 99) < percent; }

private:
    uint64_t state;
};

// The test document: w x h canvas, the layers listed in the source file, the 32-bit layer in the
// middle of the list current; ruler, when given, becomes a curve ruler. False when a part could
// not be had.
bool BuildTestDocument(CMangaEngine& doc, int width, int height, uint32_t seed,
                       CMangaSnapState* ruler = nullptr);

// A document with its history and view, as a canvas holds them.
struct THistoryWorld {
    explicit THistoryWorld(uint64_t seed) : undo(&doc), view(&doc), rng(seed) {
        undo.SetSnapState(&ruler);
    }
    CMangaEngine doc;
    // The window's live ruler: canvas changes move it and whole-document steps keep it.
    CMangaSnapState ruler;
    CMangaUndo undo;
    CMangaDocumentView view;
    TEditRng rng;
};

// What an edit recorded: the entry code and label the newest step must carry, and a few words on
// the arguments for failure messages.
struct TEditRecord {
    int code = UNDO_NONE;
    std::string label;
    std::string detail;
};

struct TEditKind {
    const char* name;
    int weight;
    // False when the command's preconditions do not hold: nothing was recorded or changed.
    bool (*apply)(THistoryWorld& world, TEditRecord& record);
};

const std::vector<TEditKind>& EditKinds();

// Draws kinds by weight until one applies (a bounded number of tries); null when none did.
const TEditKind* ApplyRandomEdit(THistoryWorld& world, TEditRecord& record);

}  // namespace neet
