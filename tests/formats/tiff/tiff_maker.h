// Hand-made little-endian TIFF files for the reader's tests: a header, one directory at 8 and
// the values that do not fit their entries laid out after it.
#pragma once

#include <cstdint>
#include <vector>

namespace tiff_maker {

using TBytes = std::vector<uint8_t>;

enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

inline void Put16(TBytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(TBytes& b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}
inline TBytes Shorts(std::initializer_list<uint16_t> values) {
    TBytes b;
    for (uint16_t v : values) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    return b;
}
inline TBytes Rational(uint32_t numerator, uint32_t denominator) {
    TBytes b(8);
    Put32(b, 0, numerator);
    Put32(b, 4, denominator);
    return b;
}

class CTiffMaker {
public:
    // An entry whose 4-byte field holds value.
    CTiffMaker& Tag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        m_entries.push_back({tag, type, count, value, -1, {}});
        return *this;
    }
    // An entry whose field is the offset of bytes placed after the directory.
    CTiffMaker& Blob(uint16_t tag, uint16_t type, uint32_t count, TBytes bytes) {
        m_blobs.push_back(std::move(bytes));
        m_entries.push_back({tag, type, count, 0, int(m_blobs.size()) - 1, {}});
        return *this;
    }
    // StripOffsets: each strip is placed after the directory (in the order given by place,
    // so strips can lie out of order), and the entry names them in strip order.
    CTiffMaker& Strips(const std::vector<TBytes>& strips, std::vector<int> place = {}) {
        if (place.empty())
            for (size_t i = 0; i < strips.size(); ++i) place.push_back(int(i));
        std::vector<int> blobOf(strips.size());
        for (int i : place) {
            m_blobs.push_back(strips[size_t(i)]);
            blobOf[size_t(i)] = int(m_blobs.size()) - 1;
        }
        if (strips.size() == 1) {
            m_entries.push_back({273, kLong, 1, 0, blobOf[0], {}});
        } else {
            m_entries.push_back({273, kLong, uint32_t(strips.size()), 0, -1, blobOf});
        }
        return *this;
    }
    // The directory's entry count as written, when it should differ from the entries made.
    CTiffMaker& DeclaredCount(uint16_t count) {
        m_declared = count;
        m_hasDeclared = true;
        return *this;
    }

    TBytes Build() const {
        const size_t directoryEnd = 8 + 2 + 12 * m_entries.size() + 4;
        TBytes b(directoryEnd);
        b[0] = 'I';
        b[1] = 'I';
        Put16(b, 2, 42);
        Put32(b, 4, 8);
        Put16(b, 8, m_hasDeclared ? m_declared : uint16_t(m_entries.size()));
        // Offset arrays first, then the blobs, so that the last blob ends the file.
        std::vector<uint32_t> arrayAt(m_entries.size(), 0);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].array.empty()) continue;
            arrayAt[i] = uint32_t(b.size());
            b.resize(b.size() + 4 * m_entries[i].array.size());
        }
        std::vector<uint32_t> offsets;
        for (const TBytes& blob : m_blobs) {
            if (b.size() % 2) b.push_back(0);
            offsets.push_back(uint32_t(b.size()));
            b.insert(b.end(), blob.begin(), blob.end());
        }
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const TEntry& e = m_entries[i];
            uint32_t value = e.value;
            if (e.blob >= 0) value = offsets[size_t(e.blob)];
            if (!e.array.empty()) {
                value = arrayAt[i];
                for (size_t k = 0; k < e.array.size(); ++k)
                    Put32(b, arrayAt[i] + 4 * k, offsets[size_t(e.array[k])]);
            }
            const size_t at = 10 + 12 * i;
            Put16(b, at, e.tag);
            Put16(b, at + 2, e.type);
            Put32(b, at + 4, e.count);
            Put32(b, at + 8, value);
        }
        return b;
    }

private:
    struct TEntry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        uint32_t value;
        int blob;
        std::vector<int> array;
    };
    std::vector<TEntry> m_entries;
    std::vector<TBytes> m_blobs;
    uint16_t m_declared = 0;
    bool m_hasDeclared = false;
};

// The usual directory of a one-strip picture: sizes, samples, photometric and the pixels.
// photometric < 0 leaves the tag out.
inline CTiffMaker Picture(uint32_t width, uint32_t height, int samples, int bits, int photometric,
                          const TBytes& pixels) {
    CTiffMaker m;
    m.Tag(256, kLong, 1, width).Tag(257, kShort, 1, height);
    if (samples == 3) {
        m.Blob(258, kShort, 3, Shorts({uint16_t(bits), uint16_t(bits), uint16_t(bits)}));
    } else {
        m.Tag(258, kShort, 1, uint32_t(bits));
    }
    m.Tag(259, kShort, 1, 1);
    if (photometric >= 0) m.Tag(262, kShort, 1, uint32_t(photometric));
    m.Strips({pixels});
    m.Tag(277, kShort, 1, uint32_t(samples));
    return m;
}

}  // namespace tiff_maker
