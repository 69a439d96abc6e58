// The brush resource folders and the start-up that makes them.
#include "base/system/resource_folders.h"

#include <mutex>

#include "base/io/file.h"
#include "base/system/ui_scale.h"

namespace neet {

namespace {

// One mutex guards all five strings, so every read or write of a member has to hold it.
struct TFolders {
    std::mutex lock;
    std::wstring image;
    std::wstring script;
    std::wstring texture;
    std::wstring image2;
    std::wstring texture2;
};

// Built on first use, so it is ready even for a call made during static initialisation.
TFolders& Folders() {
    static TFolders folders;
    return folders;
}

// The caller passes only a reference. The copy into the return value is made before the guard
// releases the lock.
std::wstring Read(const std::wstring& value) {
    std::lock_guard<std::mutex> guard(Folders().lock);
    return value;
}

void Write(std::wstring& value, const std::wstring& folder) {
    std::lock_guard<std::mutex> guard(Folders().lock);
    value = folder;
}

}  // namespace

std::wstring GetBrushImageFolder() {
    return Read(Folders().image);
}

void SetBrushImageFolder(const std::wstring& folder) {
    Write(Folders().image, folder);
}

std::wstring GetScriptFolder() {
    return Read(Folders().script);
}

void SetScriptFolder(const std::wstring& folder) {
    Write(Folders().script, folder);
}

std::wstring GetBrushFolder5() {
    return Read(Folders().texture);
}

void SetBrushFolder5(const std::wstring& folder) {
    Write(Folders().texture, folder);
}

std::wstring GetBrushFolder4() {
    return Read(Folders().image2);
}

std::wstring GetBrushFolder6() {
    return Read(Folders().texture2);
}

void SetDebugLayerMode(bool on) {
    SetDebugLayerView(on);
}

// With "data" the image folder becomes "data/brush_bitmap/".
bool SetUpBrushFolders(const std::wstring& dataFolder) {
    if (dataFolder.empty()) return false;
    std::wstring base = dataFolder;
    if (base.back() != L'/' && base.back() != L'\\') base += L'/';
    const std::wstring image = base + L"brush_bitmap";
    const std::wstring script = base + L"brush_script";
    const std::wstring texture = base + L"brush_texture";
    bool ok = true;
    // A failed folder does not end the loop, so the others are still attempted, and whatever was
    // created stays on disk.
    for (const std::wstring* folder : {&image, &script, &texture}) {
        if (!DirExists(*folder)) MakePath(*folder);
        // A file of the same name also fails here, not only a folder that could not be made.
        ok = ok && DirExists(*folder);
    }
    if (!ok) return false;
    // Assigned directly under one guard; calling Write here would lock the same non-recursive
    // mutex twice. The file system work above stays outside the lock, so readers do not wait for
    // it.
    std::lock_guard<std::mutex> guard(Folders().lock);
    Folders().image = image + L"/";
    Folders().script = script + L"/";
    Folders().texture = texture + L"/";
    return true;
}

bool IsDarkStyleName(const std::wstring& style) {
    return style.find(L"dark") != std::wstring::npos;
}

// Any name without "dark", the empty one included, switches to the light theme.
void ApplyWindowStyle(const std::wstring& style) {
    SetDarkTheme(IsDarkStyleName(style));
}

}  // namespace neet
