// Shared pieces of the MDP tests: a scratch folder per test, whole-file byte access, and the
// comparison of two documents' layers pixel by pixel.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace neet {

class CMangaEngine;

// A fresh folder removed with the object.
class CScratchDir {
public:
    CScratchDir();
    std::wstring Path(const std::wstring& name) const;
    // Every file in the folder, by name.
    std::vector<std::wstring> Files() const;

private:
    QTemporaryDir dir;
};

std::vector<uint8_t> ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
uint32_t LoadLE32(const uint8_t* p);

// Empty when the layers of both documents agree in kind, name, size, offsets, every pixel of the
// image of their kind and of their mask; otherwise the first difference.
std::string CompareLayerPixels(const CMangaEngine& expected, const CMangaEngine& actual);

}  // namespace neet
