// A digest of everything the history must bring back: canvas, settings, every layer's
// properties, images and mask, the layer order and panel selection, the current selection,
// guides, rulers and the window's live ruler when one is given. It keeps one line per item, so a
// test that finds two digests unequal can say what differs, and a hash for quick comparison.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace neet {

class CMangaEngine;
struct CMangaSnapState;

struct TDocumentDigest {
    // "key: value" lines in a fixed order; layers are keyed by id, tiles by column and row.
    std::vector<std::string> lines;
    uint64_t hash = 0;

    bool operator==(const TDocumentDigest& other) const {
        return hash == other.hash && lines == other.lines;
    }
    bool operator!=(const TDocumentDigest& other) const { return !(*this == other); }
};

TDocumentDigest DigestDocument(const CMangaEngine& doc, const CMangaSnapState* liveRuler = nullptr);

// GoogleTest prints a digest as its hash and line count; the difference says the rest.
void PrintTo(const TDocumentDigest& digest, std::ostream* os);

// Whether actual is the recorded state expected: every line equal, the selection's shape state
// included (a trim or a mirror takes its path from it).
bool SameDocumentState(const TDocumentDigest& expected, const TDocumentDigest& actual);

// The lines that differ, keyed, at most maxLines of them: "- key: expected" and "+ key: actual";
// empty when the digests are equal.
std::string DescribeDigestDifference(const TDocumentDigest& expected, const TDocumentDigest& actual,
                                     int maxLines = 24);

}  // namespace neet
