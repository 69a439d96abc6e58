/*
 * Builds the default gradient list from gradients made in code and gradients decoded from embedded
 * resources. defaultGradients fixes the order and the display names, and loadBuiltinGradient
 * fetches each resource through a cache shared by the whole process. The cache holds decoded
 * gradients by resource name, guarded by a mutex; callers get their own copies, which then receive
 * the name and flags.
 */
#include "ui/dialogs/default_gradients.h"

#include <QFile>

#include <map>
#include <mutex>

#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"
#include "ui/dialogs/gradient/grad_text.h"

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from there.
static void initGradientResources() {
    // Resources linked in from a static library may not be registered by themselves, and then the
    // ":/grads/" paths would not open.
    Q_INIT_RESOURCE(grads);
}

namespace {

// A family of resource gradients: base + "1" .. base + members under text + " 1" ..; a family
// of one uses the base and the text alone.
struct TGradFamily {
    int textId;
    const char* base;
    int members;
};

// The base is part of the resource path, so its spelling must match the embedded file exactly. Row
// order is list order, and the member counts add up to 81 gradients.
const TGradFamily kFamilies[] = {
    {3100, "Hydrangea", 1},
    {3101, "Antique", 1},
    {3102, "Aurora", 3},
    {3103, "Cassis", 1},
    {3104, "Colorful", 1},
    {3105, "Chic", 2},
    {3106, "Sepia", 5},
    {3107, "Denim", 1},
    {3108, "Noir", 1},
    {3109, "Pastel", 2},
    {3110, "Peach", 1},
    {3111, "Macaroon", 1},
    {3112, "Agate", 1},
    {3113, "Rose", 1},
    {3114, "Dark Forest", 1},
    {3115, "Summer", 3},
    {3116, "Summer Forest", 1},
    {3117, "Dawn", 1},
    {3118, "Gold - Gloss", 3},
    {3119, "Gold", 5},
    {3120, "Silver - Gloss", 2},
    {3121, "Silver", 4},
    {3122, "Autumn Foliage", 1},
    {3123, "Autumn", 3},
    {3124, "Spring", 3},
    {3125, "Blue Sky", 2},
    {3126, "Light Color Gradient", 6},
    {3127, "Morning Glow", 2},
    {3128, "Winter", 3},
    {3129, "Copper - Gloss", 4},
    {3130, "Copper", 4},
    {3131, "Dark Color Gradient", 2},
    {3132, "Gemstone - Amethyst", 1},
    {3133, "Gemstone - Fluorite", 1},
    {3134, "Gemstone - Malachite", 1},
    {3135, "Night Sky", 1},
    {3136, "Cherry Blossoms at Night", 1},
    {3137, "Dawing Sky", 1},
    {3138, "Dusk", 3},
};

// The position selects the display text, counted from kFirstResourceText: the first name uses 3140
// and the last 3151. Inserting or reordering names shifts the texts.
const char* const kFirstResources[] = {"Z0_BlueNeon", "Z0_Chamomile", "Z0_Citron", "Z0_Fireplace",
                                       "Z0_Hibiscus", "Z0_Lollipop",  "Z0_RedHot", "Z0_Relax",
                                       "Z0_Retro",    "Z0_Twilight",  "Z0_Vivid",  "Z0_Warm"};
constexpr int kFirstResourceText = 3140;

void AppendMade(std::vector<neet::CGradient>& list, neet::CGradient g) {
    g.SetStoredFlag(true);
    list.push_back(std::move(g));
}

std::wstring Text(int id, const char* suffix = "") {
    return (gradText(id) + QString::fromUtf8(suffix)).toStdWString();
}

}  // namespace

// Appends one gradient under the given display text. If the resource cannot be opened or decoded
// it returns false with the list untouched; the failure is not remembered, so a later call tries
// again.
bool loadBuiltinGradient(const QString& name, const QString& display,
                         std::vector<neet::CGradient>& list) {
    // The embedded bytes never change, so each is decoded once per process; every window
    // builds the default list.
    static std::mutex lock;
    static std::map<QString, neet::CGradient> decoded;
    neet::CGradient g;
    {
        // Held through reading and decoding, so two threads asking for the same name cannot both
        // decode it.
        const std::lock_guard<std::mutex> hold(lock);
        auto found = decoded.find(name);
        if (found == decoded.end()) {
            initGradientResources();
            // Read from the embedded bytes: a copy under a fixed name in a shared folder could
            // be replaced by anyone between writing and reading it.
            QFile file(":/grads/" + name + ".mdg");
            if (!file.open(QIODevice::ReadOnly)) return false;
            const QByteArray bytes = file.readAll();
            neet::CGradient fresh;
            if (!neet::DecodeGradientMDG(bytes.constData(), size_t(bytes.size()), fresh))
                return false;
            // Only a gradient that decoded successfully enters the map.
            found = decoded.emplace(name, std::move(fresh)).first;
        }
        // A copy is taken under the lock. The changes below touch that copy alone, so the cached
        // gradient keeps its decoded state whatever display text a caller passes.
        g = found->second;
    }
    g.name = display.toStdWString();
    g.SetRevertPoint();
    g.SetStoredFlag(true);
    g.importFileName = (name + ".mdg").toStdWString();
    list.push_back(std::move(g));
    return true;
}

// Adds to what the list already holds. With every resource loaded that is 4 made, 12 first
// resources, 81 family members and 12 made, 109 in all. Load results are ignored, so a missing
// resource shortens the list without stopping it.
void defaultGradients(std::vector<neet::CGradient>& list) {
    list.reserve(list.size() + kBuiltinGradientCount);
    AppendMade(list, neet::CGradient::MakeDefault(Text(3060)));
    AppendMade(list, neet::MakeGradientPreset05(Text(3060, " 2")));
    AppendMade(list, neet::MakeGradientPreset02(Text(3061)));
    AppendMade(list, neet::MakeGradientPreset01(Text(3061, " 2")));
    for (int i = 0; i < int(std::size(kFirstResources)); ++i)
        loadBuiltinGradient(kFirstResources[i], gradText(kFirstResourceText + i), list);
    for (const TGradFamily& f : kFamilies) {
        const QString base = QString::fromUtf8(f.base);
        const QString text = gradText(f.textId);
        if (f.members == 1) {
            loadBuiltinGradient(base, text, list);
            continue;
        }
        // Numbering starts at 1 in both the path and the text: Aurora loads Aurora1 to Aurora3,
        // shown with " 1" to " 3".
        for (int k = 1; k <= f.members; ++k)
            loadBuiltinGradient(base + QString::number(k), text + " " + QString::number(k), list);
    }
    AppendMade(list, neet::MakeGradientPreset04(Text(3063)));
    AppendMade(list, neet::MakeGradientPreset03(Text(3063, " 2")));
    AppendMade(list, neet::MakeGradientPreset11(Text(3064, " (50:50)")));
    AppendMade(list, neet::MakeGradientPreset08(Text(3064, " (34:66)")));
    AppendMade(list, neet::MakeGradientPreset09(Text(3064, " (25:75)")));
    AppendMade(list, neet::MakeGradientPreset10(Text(3064, " (10:90)")));
    // These four repeat the names of the four above with other presets, so a name does not
    // identify one entry of the list.
    AppendMade(list, neet::MakeGradientPreset15(Text(3064, " (50:50)")));
    AppendMade(list, neet::MakeGradientPreset12(Text(3064, " (34:66)")));
    AppendMade(list, neet::MakeGradientPreset13(Text(3064, " (25:75)")));
    AppendMade(list, neet::MakeGradientPreset14(Text(3064, " (10:90)")));
    AppendMade(list, neet::MakeGradientPreset07(Text(3065)));
    AppendMade(list, neet::MakeGradientPreset06(Text(3065, " 2")));
}
