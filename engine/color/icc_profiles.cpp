/*
 * Keeps a set of ICC profiles in slots and converts pixels through Little CMS transforms made from
 * them. Loading fills a slot but leaves existing transforms alone, so ResetTransforms has to
 * follow before a new profile takes effect. Images then go straight to display colours, or through
 * CMYK and back when the CMYK view is on. A lock guards the transform handles while they are made,
 * read or deleted, but conversions run outside it on copied handles. Failure latches stop further
 * attempts until a load or a reset clears them.
 */
#include "engine/color/icc_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/io/file.h"
#include "image/plain/image.h"

namespace neet {

namespace {

// The formats fix the row buffers below: three bytes per pixel in R, G, B order, and four 16-bit
// values per pixel for CMYK.
constexpr cmsUInt32Number kFormatRgb8 = TYPE_RGB_8;
constexpr cmsUInt32Number kFormatCmyk16 = TYPE_CMYK_16;
// Every profile starts with a 128-byte header whose first word is its own size.
constexpr int64_t kIccHeaderBytes = 128;

cmsHPROFILE AsProfile(void* handle) {
    return static_cast<cmsHPROFILE>(handle);
}

cmsHTRANSFORM AsTransform(void* handle) {
    return static_cast<cmsHTRANSFORM>(handle);
}

// Opens a profile from memory, refusing what cannot be whole: a length out of range or a header
// that declares more bytes than there are (Little CMS would read the tags of a cut profile as
// far as they go).
cmsHPROFILE OpenProfile(const void* bytes, int64_t length) {
    if (bytes == nullptr || length < kIccHeaderBytes || length > kIccMaxProfileBytes)
        return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The size is stored big-endian: bytes 00 00 02 0C declare 524.
    const uint32_t declared =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    if (declared < kIccHeaderBytes || declared > static_cast<uint64_t>(length)) return nullptr;
    // Passes the declared size, not length, so bytes trailing the profile are ignored.
    return cmsOpenProfileFromMem(bytes, declared);
}

std::wstring Widen(const char* text) {
    std::wstring out;
    // The cast to unsigned char keeps bytes of 0x80 and up from being sign-extended: 0xE9 becomes
    // character 0xE9, not a negative value.
    for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<unsigned char>(*c));
    return out;
}

// Little CMS reports errors through a process-wide handler; the callers here test every result,
// so the messages are dropped rather than printed.
void SilentLog(cmsContext, cmsUInt32Number, const char*) {}

struct TLcmsSetup {
    TLcmsSetup() { cmsSetLogErrorHandler(SilentLog); }
};

void EnsureLcmsSetup() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the process-wide handler is installed a single time.
    static TLcmsSetup setup;
    (void)setup;
}

struct TBuiltinSrgb {
    cmsHPROFILE profile = nullptr;
    std::wstring name;
};

// Building the sRGB tone curve costs thousands of pow calls, and every document and every
// history shell holds the profile, so the process builds it once and never closes it. Little
// CMS reads a profile's tags under the profile's own lock, so transforms may be made from it
// on any thread; nothing here writes to it.
const TBuiltinSrgb& BuiltinSrgb() {
    static const TBuiltinSrgb srgb = [] {
        // The handler goes in first, so creating the profile already runs with messages dropped.
        EnsureLcmsSetup();
        TBuiltinSrgb made;
        made.profile = cmsCreate_sRGBProfile();
        made.name = GetProfileDescription(made.profile);
        return made;
    }();
    return srgb;
}

// Closes a slot's handle unless it is the shared built-in profile.
void CloseSlotProfile(void* handle) {
    // The built-in handle sits in the sRGB slot of many objects at once; closing it for one would
    // leave the rest with a dead handle.
    if (handle != nullptr && handle != BuiltinSrgb().profile) cmsCloseProfile(AsProfile(handle));
}

}  // namespace

// An unknown intent value falls back to perceptual.
int IccIntentToLcms(int intent) {
    switch (intent) {
        case kIccIntentSaturation:
            return INTENT_SATURATION;
        case kIccIntentRelative:
            return INTENT_RELATIVE_COLORIMETRIC;
        case kIccIntentAbsolute:
            return INTENT_ABSOLUTE_COLORIMETRIC;
        default:
            return INTENT_PERCEPTUAL;
    }
}

std::wstring GetProfileDescription(void* profile) {
    if (profile == nullptr) return std::wstring();
    // Empty codes, but three bytes each: Little CMS reads two characters of both.
    static const char kNoCode[3] = {0, 0, 0};
    char buffer[256] = {};
    const cmsUInt32Number n = cmsGetProfileInfoASCII(AsProfile(profile), cmsInfoDescription,
                                                     kNoCode, kNoCode, buffer, sizeof(buffer));
    if (n == 0) return std::wstring();
    // Guarantees a terminator for Widen, which reads up to the first zero; a long description is
    // cut at 255 characters.
    buffer[sizeof(buffer) - 1] = '\0';
    return Widen(buffer);
}

// Inspects a profile without keeping it. True means RGB or CMYK, with isCmyk telling them apart. A
// profile of another colour space gives false but still fills in name, while bytes that cannot be
// opened leave name as it was.
bool GetProfileInfo(const void* bytes, int64_t length, bool& isCmyk, std::wstring& name) {
    EnsureLcmsSetup();
    isCmyk = false;
    cmsHPROFILE profile = OpenProfile(bytes, length);
    if (profile == nullptr) return false;
    name = GetProfileDescription(profile);
    // Read before the close, after which the handle is no longer valid.
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
    cmsCloseProfile(profile);
    if (space == cmsSigRgbData) return true;
    if (space == cmsSigCmykData) {
        isCmyk = true;
        return true;
    }
    return false;
}

// The process owns this handle; a caller must not close it.
void* GetBuiltinSrgbProfile() {
    return BuiltinSrgb().profile;
}

// The first folder that exists wins, so the order of the list is the order of preference; empty
// when there is none.
std::wstring GetColorDirectory() {
    static const wchar_t* const kFolders[] = {
        L"/usr/share/color/icc",
        L"/usr/local/share/color/icc",
        L"/var/lib/color/icc",
    };
    for (const wchar_t* folder : kFolders)
        if (DirExists(folder)) return folder;
    return std::wstring();
}

// --- The profile set -------------------------------------------------------------------------

CMangaICCProfiles::CMangaICCProfiles() {
    EnsureLcmsSetup();
    ResetDefaultProfile();
}

CMangaICCProfiles::~CMangaICCProfiles() {
    DeleteTransforms();
    // Goes through CloseSlotProfile so that the built-in profile stays open for other objects.
    for (int slot = 0; slot < kIccSlotCount; ++slot) {
        CloseSlotProfile(profiles[slot]);
        profiles[slot] = nullptr;
    }
}

// The sRGB slot gets a handle and a name but no bytes, as the built-in profile is generated rather
// than loaded. Transforms already made are not touched.
void CMangaICCProfiles::ResetDefaultProfile() {
    ClearProfile(kIccSlotSrgb);
    const TBuiltinSrgb& srgb = BuiltinSrgb();
    profiles[kIccSlotSrgb] = srgb.profile;
    names[kIccSlotSrgb] = srgb.name;
}

// A bad slot number changes nothing, but with a valid slot a failed load leaves it empty: the
// previous profile is closed before the new one is opened. Callers that succeed still have to
// rebuild the transforms.
bool CMangaICCProfiles::LoadProfile(int slot, const void* bytes, int64_t length) {
    if (slot < 0 || slot >= kIccSlotCount) return false;
    // A latch set with the old profile says nothing about the new one.
    ClearLatches();
    // The bytes may be the slot's own (a reload), so they are taken before the slot is emptied.
    std::vector<uint8_t> copy;
    // Checking the range first avoids copying an oversized block. A refused input leaves the copy
    // empty, and OpenProfile then rejects its zero length.
    if (bytes != nullptr && length >= kIccHeaderBytes && length <= kIccMaxProfileBytes) {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        copy.assign(p, p + length);
    }
    ClearProfile(slot);
    cmsHPROFILE profile = OpenProfile(copy.data(), static_cast<int64_t>(copy.size()));
    if (profile == nullptr) return false;
    profiles[slot] = profile;
    names[slot] = GetProfileDescription(profile);
    // The raw bytes are kept beside the handle because CopyFrom loads another object from them.
    data[slot].swap(copy);
    return true;
}

bool CMangaICCProfiles::LoadMonitorProfile(const void* bytes, int64_t length) {
    return LoadProfile(kIccSlotMonitor, bytes, length);
}

bool CMangaICCProfiles::LoadCmykProfile(const void* bytes, int64_t length) {
    return LoadProfile(kIccSlotCmyk, bytes, length);
}

bool CMangaICCProfiles::LoadRgbProfile(const void* bytes, int64_t length) {
    return LoadProfile(kIccSlotRgb, bytes, length);
}

void CMangaICCProfiles::ClearProfile(int slot) {
    if (slot < 0 || slot >= kIccSlotCount) return;
    CloseSlotProfile(profiles[slot]);
    profiles[slot] = nullptr;
    // Swapping with a temporary frees the memory, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(data[slot]);
    names[slot].clear();
}

bool CMangaICCProfiles::HasDisplayProfile() const {
    return profiles[kIccSlotMonitor] != nullptr || profiles[kIccSlotSrgb] != nullptr;
}

// The monitor profile is used only when it is both wanted and loaded; otherwise the sRGB slot
// serves as the display.
int CMangaICCProfiles::DisplaySlot() const {
    return useMonitorProfile && profiles[kIccSlotMonitor] != nullptr ? kIccSlotMonitor
                                                                     : kIccSlotSrgb;
}

// Makes one transform if it is absent and both of its profiles are present. An existing one is
// kept, so changes to intent, blackPoint or a profile need DeleteTransforms first. When creation
// fails the handle stays null and the next call tries again.
void CMangaICCProfiles::EnsureTransform(int kind) {
    // Held through the creation, so two threads cannot both find null and make the same transform
    // twice.
    std::lock_guard<std::mutex> lock(transformLock);
    const cmsHPROFILE rgb = AsProfile(profiles[kIccSlotRgb]);
    const cmsHPROFILE cmyk = AsProfile(profiles[kIccSlotCmyk]);
    const cmsHPROFILE display = AsProfile(profiles[DisplaySlot()]);
    const cmsUInt32Number lcmsIntent = static_cast<cmsUInt32Number>(IccIntentToLcms(intent));
    const cmsUInt32Number flags = blackPoint ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    switch (kind) {
        case kIccTransformDisplay:
            if (displayTransform == nullptr && rgb != nullptr && display != nullptr)
                displayTransform =
                    cmsCreateTransform(rgb, kFormatRgb8, display, kFormatRgb8, lcmsIntent, flags);
            break;
        case kIccTransformProof:
            // Proofing takes two steps: this transform goes from RGB to 16-bit CMYK, and the next
            // case goes from CMYK to the display.
            if (proofTransform == nullptr && rgb != nullptr && cmyk != nullptr)
                proofTransform =
                    cmsCreateTransform(rgb, kFormatRgb8, cmyk, kFormatCmyk16, lcmsIntent, flags);
            break;
        case kIccTransformCmykDisplay:
            if (cmykDisplayTransform == nullptr && cmyk != nullptr && display != nullptr)
                cmykDisplayTransform = cmsCreateTransform(cmyk, kFormatCmyk16, display, kFormatRgb8,
                                                          lcmsIntent, flags);
            break;
        default:
            break;
    }
}

void CMangaICCProfiles::CreateAllTransforms() {
    EnsureTransform(kIccTransformDisplay);
    EnsureTransform(kIccTransformProof);
    EnsureTransform(kIccTransformCmykDisplay);
}

bool CMangaICCProfiles::CreateTransforms() {
    EnsureTransform(kIccTransformProof);
    EnsureTransform(kIccTransformCmykDisplay);
    // Taken only after both EnsureTransform calls, which lock the same mutex; std::mutex is not
    // recursive, so holding it earlier would deadlock.
    std::lock_guard<std::mutex> lock(transformLock);
    return proofTransform != nullptr && cmykDisplayTransform != nullptr;
}

bool CMangaICCProfiles::HasDisplayTransform() {
    EnsureTransform(kIccTransformDisplay);
    std::lock_guard<std::mutex> lock(transformLock);
    return displayTransform != nullptr;
}

void CMangaICCProfiles::DeleteTransforms() {
    std::lock_guard<std::mutex> lock(transformLock);
    // Walks the addresses of the members so that each one is nulled as well; EnsureTransform
    // builds only where it finds null. No conversion may still be using a handle at this point.
    for (void** t : {&displayTransform, &proofTransform, &cmykDisplayTransform}) {
        if (*t != nullptr) cmsDeleteTransform(AsTransform(*t));
        *t = nullptr;
    }
}

void CMangaICCProfiles::ClearLatches() {
    displayFailed = false;
    proofFailed = false;
    cmykDisplayFailed = false;
}

// The order matters: transforms that were not deleted first would be kept by CreateAllTransforms
// with their old settings.
void CMangaICCProfiles::ResetTransforms() {
    DeleteTransforms();
    ClearLatches();
    CreateAllTransforms();
}

// Converts the image in place. The display transform is required even for the CMYK view, and if
// the proof pair cannot be made the image gets the plain display conversion instead.
void CMangaICCProfiles::TransformImage(CImage32& image) {
    if (!enabled || !image.HasPixels()) return;
    if (!HasDisplayTransform()) return;
    if (cmykView && CreateTransforms()) {
        void* proof;
        void* cmykDisplay;
        {
            // Only the handles are copied under the lock; the conversion runs without it, so other
            // threads are not held up for a whole image.
            std::lock_guard<std::mutex> lock(transformLock);
            proof = proofTransform;
            cmykDisplay = cmykDisplayTransform;
        }
        ConvertProof(image, proof, cmykDisplay);
        return;
    }
    void* display;
    {
        std::lock_guard<std::mutex> lock(transformLock);
        display = displayTransform;
    }
    ConvertDisplay(image, display);
}

namespace {

// Splits 0xAARRGGBB pixels into R, G, B bytes and leaves alpha out: 0x80FF8000 gives FF, 80, 00.
void GatherRgb(const uint32_t* row, int width, uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        rgb[0] = static_cast<uint8_t>(p >> 16);
        rgb[1] = static_cast<uint8_t>(p >> 8);
        rgb[2] = static_cast<uint8_t>(p);
        rgb += 3;
    }
}

void ScatterRgb(const uint8_t* rgb, int width, uint32_t* row) {
    for (int x = 0; x < width; ++x) {
        // Alpha comes from the pixel still in the row, so the row must be the one that was
        // gathered: 10, 20, 30 (hex) written over 0x80FF8000 gives 0x80102030.
        row[x] = (row[x] & 0xff000000u) | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) |
                 uint32_t(rgb[2]);
        rgb += 3;
    }
}

}  // namespace

void CMangaICCProfiles::ConvertDisplay(CImage32& image, void* transform) {
    const int width = image.Width();
    // One row's worth of buffers serves the whole image. If either allocation fails the image is
    // left unconverted, and no latch is set, so a later call can succeed.
    std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
    if (!in || !out) return;
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.RowPtr(y);
        if (row == nullptr) continue;
        GatherRgb(row, width, in.get());
        if (transform == nullptr) {
            // Once set, the latch blocks display conversion even for a valid handle, until
            // ClearLatches runs.
            displayFailed = true;
        } else if (!displayFailed) {
            cmsDoTransform(AsTransform(transform), in.get(), out.get(),
                           static_cast<cmsUInt32Number>(width));
            ScatterRgb(out.get(), width, row);
        }
    }
}

void CMangaICCProfiles::ConvertProof(CImage32& image, void* proof, void* cmykDisplay) {
    const int width = image.Width();
    std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
    std::unique_ptr<uint16_t[]> cmyk(new (std::nothrow) uint16_t[static_cast<size_t>(width) * 4]);
    if (!in || !out || !cmyk) return;
    // The latches are settled before the first row, so a failure leaves the image untouched and
    // never half proofed.
    if (proof == nullptr) proofFailed = true;
    if (cmykDisplay == nullptr) cmykDisplayFailed = true;
    if (proofFailed || cmykDisplayFailed) return;
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.RowPtr(y);
        if (row == nullptr) continue;
        GatherRgb(row, width, in.get());
        // The CMYK row is only an intermediate: it is written here and read back by the next call
        // for the same pixels.
        cmsDoTransform(AsTransform(proof), in.get(), cmyk.get(),
                       static_cast<cmsUInt32Number>(width));
        cmsDoTransform(AsTransform(cmykDisplay), cmyk.get(), out.get(),
                       static_cast<cmsUInt32Number>(width));
        ScatterRgb(out.get(), width, row);
    }
}

// count is in pixels, so rgb must hold 3 * count bytes and cmyk must have room for 4 * count
// values. On each early return cmyk is left unwritten; the caller gets no other sign of it.
void CMangaICCProfiles::TransformToCmyk(const uint8_t* rgb, uint16_t* cmyk, int count) {
    if (rgb == nullptr || cmyk == nullptr || count <= 0) return;
    // Works only while the CMYK view is on and a display transform exists, although the display
    // transform itself is not used for the result.
    if (!HasDisplayTransform() || !cmykView || proofFailed) return;
    EnsureTransform(kIccTransformProof);
    void* proof;
    {
        std::lock_guard<std::mutex> lock(transformLock);
        proof = proofTransform;
    }
    if (proof == nullptr) {
        proofFailed = true;
        return;
    }
    cmsDoTransform(AsTransform(proof), rgb, cmyk, static_cast<cmsUInt32Number>(count));
}

// Loads the other set's bytes afresh instead of sharing handles, since each object closes its own
// profiles.
void CMangaICCProfiles::CopyFrom(const CMangaICCProfiles& other) {
    if (&other == this) return;
    if (other.HasDisplayProfile() && !other.data[kIccSlotMonitor].empty()) {
        const std::vector<uint8_t>& bytes = other.data[kIccSlotMonitor];
        LoadMonitorProfile(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    if (other.HasRgbProfile()) {
        const std::vector<uint8_t>& bytes = other.data[kIccSlotRgb];
        LoadRgbProfile(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    if (other.HasCmykProfile()) {
        const std::vector<uint8_t>& bytes = other.data[kIccSlotCmyk];
        LoadCmykProfile(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    enabled = other.enabled;
    cmykView = other.cmykView;
    intent = other.intent;
    blackPoint = other.blackPoint;
    useMonitorProfile = other.useMonitorProfile;
    // Comes last because the transforms depend on the intent, black point and monitor choice
    // copied just above.
    ResetTransforms();
}

// Puts the picture's profile in the RGB slot and rebuilds the transforms. Colour conversion is
// switched on only if a display transform results, and is not switched off otherwise; the return
// value tells only whether the profile was loaded.
bool CMangaICCProfiles::AdoptEmbeddedProfile(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    if (!LoadRgbProfile(bytes.data(), static_cast<int64_t>(bytes.size()))) return false;
    ResetTransforms();
    if (HasDisplayTransform()) enabled = true;
    return true;
}

bool CMangaICCProfiles::LoadFromJpeg(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (!ReadJpegIccProfile(path, bytes)) return false;
    return AdoptEmbeddedProfile(bytes);
}

bool CMangaICCProfiles::LoadFromPng(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (!ReadPngIccProfile(path, bytes)) return false;
    // The result is not passed on: true here means that a profile chunk was found, even if its
    // content was damaged and the RGB slot did not change.
    AdoptEmbeddedProfile(bytes);
    return true;
}

}  // namespace neet
