// Colour management of a document: its settings, its ICC profiles and the Little CMS transforms
// that convert pictures for the display and soft-proof them through a CMYK profile, with the
// readers of profiles embedded in JPEG and PNG files.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace neet {

class CImage32;

// Profile slots.
constexpr int kIccSlotSrgb = 0;     // built-in sRGB, the default display profile
constexpr int kIccSlotMonitor = 1;  // monitor profile
constexpr int kIccSlotCmyk = 2;     // CMYK profile of the soft proof and the CMYK export
constexpr int kIccSlotRgb = 3;      // the document's RGB profile
constexpr int kIccSlotCount = 4;

// Transform kinds of EnsureTransform.
constexpr int kIccTransformDisplay = 0;      // RGB profile to display profile
constexpr int kIccTransformProof = 1;        // RGB profile to CMYK profile
constexpr int kIccTransformCmykDisplay = 2;  // CMYK profile to display profile

// Rendering intents in the order of the user interface.
constexpr int kIccIntentPerceptual = 0;
constexpr int kIccIntentSaturation = 1;
constexpr int kIccIntentRelative = 2;
constexpr int kIccIntentAbsolute = 3;

// Largest profile taken from memory or a file; real profiles stay well below a few megabytes,
// and a damaged length must not turn into a huge allocation.
constexpr int64_t kIccMaxProfileBytes = 16 * 1024 * 1024;

// Little CMS's number of an interface intent; anything out of range counts as perceptual.
int IccIntentToLcms(int intent);

class CMangaICCProfiles {
public:
    CMangaICCProfiles();
    ~CMangaICCProfiles();
    CMangaICCProfiles(const CMangaICCProfiles&) = delete;
    CMangaICCProfiles& operator=(const CMangaICCProfiles&) = delete;

    // Slot 0 becomes the built-in sRGB profile, which every set shares.
    void ResetDefaultProfile();

    // False for a slot outside 0..3, for bytes that do not open as a profile (the slot is then
    // empty) and for more than kIccMaxProfileBytes. Clears the latches; the transforms are not
    // rebuilt: callers follow with ResetTransforms.
    bool LoadProfile(int slot, const void* bytes, int64_t length);
    bool LoadMonitorProfile(const void* bytes, int64_t length);
    bool LoadCmykProfile(const void* bytes, int64_t length);
    bool LoadRgbProfile(const void* bytes, int64_t length);
    void ClearProfile(int slot);
    void ClearCmykProfile() { ClearProfile(kIccSlotCmyk); }
    void ClearRgbProfile() { ClearProfile(kIccSlotRgb); }

    bool HasDisplayProfile() const;
    bool HasCmykProfile() const { return profiles[kIccSlotCmyk] != nullptr; }
    bool HasRgbProfile() const { return profiles[kIccSlotRgb] != nullptr; }
    const std::vector<uint8_t>& GetMonitorData() const { return data[kIccSlotMonitor]; }
    const std::vector<uint8_t>& GetCmykData() const { return data[kIccSlotCmyk]; }
    const std::vector<uint8_t>& GetRgbData() const { return data[kIccSlotRgb]; }
    std::wstring GetCmykName() const { return names[kIccSlotCmyk]; }
    std::wstring GetRgbName() const { return names[kIccSlotRgb]; }
    std::wstring GetDisplayName() const { return names[DisplaySlot()]; }

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }
    bool GetCmykView() const { return cmykView; }
    void SetCmykView(bool on) { cmykView = on; }
    int32_t GetIntent() const { return intent; }
    void SetIntent(int32_t value) { intent = value; }
    bool GetBlackPoint() const { return blackPoint; }
    void SetBlackPoint(bool on) { blackPoint = on; }
    bool GetUseMonitorProfile() const { return useMonitorProfile; }
    void SetUseMonitorProfile(bool on) { useMonitorProfile = on; }

    // Creates the transform of a kind (kIccTransform…) when it is missing and its profiles
    // exist. Safe to call from several threads at once: creation is serialised.
    void EnsureTransform(int kind);
    // All three transforms; call it before handing conversions to parallel jobs.
    void CreateAllTransforms();
    // Ensures the proof and CMYK-to-display transforms; true when both exist.
    bool CreateTransforms();
    // Ensures the display transform; true when it exists.
    bool HasDisplayTransform();
    // Deletes the transforms, clears the latches and creates them again. Not while conversions
    // run: profile loads and resets belong between renders.
    void ResetTransforms();

    // Converts the image in place for the display, or soft-proofs it through the CMYK profile
    // with the CMYK view on; nothing when off or when the transforms cannot be made. Alpha is
    // untouched. Several threads may convert different images at once; a missing transform is
    // created under a lock, though CreateAllTransforms before the jobs saves them the wait.
    void TransformImage(CImage32& image);
    // count 8-bit RGB triples to 16-bit CMYK quadruples through the proof transform, when the
    // CMYK view is on and the transforms exist; otherwise cmyk is left as it is.
    void TransformToCmyk(const uint8_t* rgb, uint16_t* cmyk, int count);

    // Loads the other set's monitor, RGB and CMYK profiles from their bytes, copies the
    // settings and resets the transforms.
    void CopyFrom(const CMangaICCProfiles& other);

    // The profile embedded in a JPEG or PNG file goes into the RGB slot, and colour management
    // turns on when the display transform can be made. LoadFromJpeg is true when a profile was
    // loaded; LoadFromPng is true when the scan ended at the file's profile chunk, loaded or not.
    bool LoadFromJpeg(const std::wstring& path);
    bool LoadFromPng(const std::wstring& path);

    // Settings, in the order the document file keeps them.
    bool enabled = false;
    bool cmykView = false;
    int32_t intent = kIccIntentPerceptual;
    bool blackPoint = true;
    bool useMonitorProfile = true;

    // Open profiles (Little CMS handles), their descriptions and the bytes they came from
    // (slot 0 none). Slot 0 normally holds the shared built-in profile, which the set never
    // closes.
    void* profiles[kIccSlotCount] = {};
    std::wstring names[kIccSlotCount];
    std::vector<uint8_t> data[kIccSlotCount];

private:
    int DisplaySlot() const;
    // The profile bytes taken from a file into the RGB slot, with the display transform.
    bool AdoptEmbeddedProfile(const std::vector<uint8_t>& bytes);
    void DeleteTransforms();
    void ClearLatches();
    void ConvertDisplay(CImage32& image, void* transform);
    void ConvertProof(CImage32& image, void* proof, void* cmykDisplay);

    // Little CMS transforms, null until made.
    void* displayTransform = nullptr;
    void* proofTransform = nullptr;
    void* cmykDisplayTransform = nullptr;
    // Set when a conversion found its transform missing; cleared by loads and resets.
    std::atomic<bool> displayFailed{false};
    std::atomic<bool> proofFailed{false};
    std::atomic<bool> cmykDisplayFailed{false};
    // Serialises the creation of transforms by concurrent conversions.
    std::mutex transformLock;
};

// The built-in sRGB profile, made once for the whole process and shared: open transforms from it,
// never close it. Null only when Little CMS could not make it.
void* GetBuiltinSrgbProfile();

// The first folder of installed colour profiles that exists (such as /usr/share/color/icc),
// empty when there is none.
std::wstring GetColorDirectory();

// false when the bytes do not open as a profile. Otherwise name is the description and isCmyk
// tells a CMYK profile from an RGB one; false for any other colour space.
bool GetProfileInfo(const void* bytes, int64_t length, bool& isCmyk, std::wstring& name);

// The description of an open Little CMS profile, empty when it has none.
std::wstring GetProfileDescription(void* profile);

// The ICC profile embedded in a file, whole, or nothing. The JPEG reader joins the pieces of
// the "ICC_PROFILE" APP2 segments; true when it found any. The PNG reader inflates the iCCP
// chunk; true when the scan reached an iCCP chunk, whether its profile was sound or not.
bool ReadJpegIccProfile(const std::wstring& path, std::vector<uint8_t>& profile);
bool ReadPngIccProfile(const std::wstring& path, std::vector<uint8_t>& profile);

}  // namespace neet
