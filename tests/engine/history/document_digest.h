// A digest of everything the history must bring back: canvas, settings, every layer's
// properties, images and mask, the layer order and panel selection, the current selection,
// guides, rulers and the linked live ruler. It keeps one line per item, so a test that finds two
// digests unequal can say what differs, and a hash for quick comparison.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace neet {

class CMangaEngine;

struct TDocumentDigest {
    // "key: value" lines in a fixed order; layers are keyed by id, tiles by column and row.
    std::vector<std::string> lines;
    uint64_t hash = 0;

    bool operator==(const TDocumentDigest& other) const {
        return hash == other.hash && lines == other.lines;
    }
    bool operator!=(const TDocumentDigest& other) const { return !(*this == other); }
};

TDocumentDigest DigestDocument(const CMangaEngine& doc);

// GoogleTest prints a digest as its hash and line count; the difference says the rest.
void PrintTo(const TDocumentDigest& digest, std::ostream* os);

// Whether actual is the recorded state expected: equal digests, or equal but for the selection's
// shape state in the two ways the history may leave it. The redo capture of a selection step
// records "other shape" (3) for any selection with content, so a redone rectangle (1) or all (2)
// selection reads 3 with the same pixels. And "has content" is read from allocated tiles, so a
// selection whose pixels are all 0 may come back as 0 or 3: it selects nothing either way.
bool SameDocumentState(const TDocumentDigest& expected, const TDocumentDigest& actual);

// The lines that differ, keyed, at most maxLines of them: "- key: expected" and "+ key: actual";
// empty when the digests are equal.
std::string DescribeDigestDifference(const TDocumentDigest& expected, const TDocumentDigest& actual,
                                     int maxLines = 24);

}  // namespace neet
