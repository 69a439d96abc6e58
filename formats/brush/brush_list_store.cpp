// Brush list storage: XML lists with their temporary, and the older INI lists.
#include "formats/brush/brush_list_store.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "base/io/settings_file.h"
#include "formats/brush/brush_list_file.h"
#include "formats/brush/brush_xml.h"
#include "image/pixel/blend.h"

namespace neet {

namespace {

// Brush lists come from disk along two paths and go back along one. The XML path reads through
// LoadBrushListFile and saves through SaveBrushListPair; both finish with ReplaceBrushListFile,
// which renames a temporary over its list. The INI path builds brushes entry by entry through
// CIniReader, whose getters leave a field alone when its key is missing or malformed, so defaults
// survive. The flag below is shared by the whole process: while set, it makes the rename step
// report failure, during saving and while a temporary is adopted at load.
std::atomic<bool> g_replaceFails{false};

// Kinds of the INI lists by their stored type text; other texts keep the pen.
struct TLegacyKind {
    const char* text;
    int32_t kind;
};
// The match is exact and case-sensitive, so "bitmapWc" with its capital W is found, while
// "bitmapwc" would fall through to the pen.
const TLegacyKind kLegacyKinds[] = {{"air", kBrushAir},
                                    {"eraser", kBrushErase},
                                    {"blur", kBrushBlur},
                                    {"water", kBrushWc},
                                    {"bitmap", kBrushBitmap},
                                    {"scatter", kBrushScatter},
                                    {"scatterwc", kBrushScatterWc},
                                    {"scattermix", kBrushScatterMix},
                                    {"bitmapWc", kBrushBitmapWc},
                                    {"finger", kBrushFinger},
                                    {"mix", kBrushMix},
                                    {"program", kBrushScript},
                                    {"edge", kBrushEdge},
                                    {"edge2", kBrushEdge2},
                                    {"pattern", kBrushPattern},
                                    {"roller", kBrushRoller},
                                    {"unified", kBrushUnified}};

// A missing type key arrives here as empty text and also gives the pen.
int32_t LegacyKind(const QString& text) {
    const std::string t = text.toStdString();
    for (const TLegacyKind& k : kLegacyKinds)
        if (t == k.text) return k.kind;
    return kBrushPen;
}

// Typed INI values: true, with out set, only for a present key whose text is such a value.
// Qt reads "nan" and "inf" as doubles; they are refused.
class CIniReader {
public:
    explicit CIniReader(QSettings& s) : m_s(s) {}

    bool Has(const QString& key) const { return m_s.contains(key); }
    QString Text(const QString& key) const { return m_s.value(key).toString(); }
    bool Double(const QString& key, double& out) const {
        if (!Has(key)) return false;
        bool ok = false;
        const double v = Text(key).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) return false;
        // The field is assigned after every test has passed, so callers can hand in a field that
        // already holds its default and ignore the result, as ReadLegacyPP does.
        out = v;
        return true;
    }
    // The text has to be a whole number: " 3 " is trimmed and read as 3, while "3.0" is refused
    // and leaves out unchanged.
    bool Int(const QString& key, int32_t& out) const {
        if (!Has(key)) return false;
        bool ok = false;
        const int v = Text(key).trimmed().toInt(&ok);
        if (!ok) return false;
        out = v;
        return true;
    }
    // Case is ignored, so "TRUE" and "1" both give true. Other texts such as "yes" or "2" count as
    // no value and leave out unchanged.
    bool Bool(const QString& key, bool& out) const {
        if (!Has(key)) return false;
        const QString t = Text(key).trimmed().toLower();
        if (t == "true" || t == "1") {
            out = true;
        } else if (t == "false" || t == "0") {
            out = false;
        } else {
            return false;
        }
        return true;
    }

private:
    // The reader borrows the settings and must not outlive them. Both loaders declare the owning
    // pointer first, so it is destroyed after the reader.
    QSettings& m_s;
};

// Tip, texture and script names from an INI list are all reduced by BrushFileNamePart here before
// a brush stores them.
std::wstring FileNameOf(const CIniReader& ini, const QString& key) {
    return BrushFileNamePart(ini.Text(key).toStdWString());
}

// Two keys can switch this on. "iriNuki" first resets the whole struct and then sets enabled; "pp"
// comes second and changes enabled alone. With iriNuki=1 and pp=0 the result is a default struct
// that is disabled.
void ReadLegacyPP(const CIniReader& ini, const QString& p, TBrushPP& pp) {
    bool on = false;
    if (ini.Bool(p + "iriNuki", on)) {
        pp = TBrushPP();
        pp.enabled = on ? 1 : 0;
    }
    if (ini.Bool(p + "pp", on)) pp.enabled = on ? 1 : 0;
    // When disabled, the lengths and curves below are not read, even if the file has them.
    if (!pp.enabled) return;
    ini.Double(p + "ppStylus", pp.ppStylusMul);
    ini.Double(p + "ppFinger", pp.ppFingerMul);
    ini.Double(p + "ppFadeInLen", pp.ppFadeInLen);
    ini.Double(p + "ppFadeOutLen", pp.ppFadeOutLen);
    if (ini.Has(p + "ppFadeCurve"))
        pp.ppFadeFunc = ParseFadeFunc(ini.Text(p + "ppFadeCurve").toStdString());
    ini.Double(p + "ppPoolInLen", pp.ppInkPoolInLen);
    ini.Double(p + "ppPoolOutLen", pp.ppInkPoolOutLen);
    ini.Double(p + "ppPoolInAdd", pp.ppInkPoolInAdd);
    ini.Double(p + "ppPoolOutAdd", pp.ppInkPoolOutAdd);
    if (ini.Has(p + "ppPoolCurve"))
        pp.ppInkFunc = ParseInkFunc(ini.Text(p + "ppPoolCurve").toStdString());
}

// One entry of an INI list, n its number.
CBrushInfo ReadLegacyEntry(const CIniReader& ini, int n, int version) {
    // Entry 3 has the prefix "3/", so its width is under "3/width".
    const QString p = QString::number(n) + "/";
    CBrushInfo b;
    // Per-set values of the entry go into parameter set 0.
    CBrushParam& set = b.GetParam(0);
    b.name = ini.Text(p + "name").toStdWString();
    const QString type = ini.Text(p + "type");
    // The type has to be set before the rest, because the kind decides which keys below are read:
    // soft edge, tip image, texture and script. The text itself is kept for the version upgrade at
    // the end.
    b.SetType(LegacyKind(type));
    if (ini.Has(p + "blend")) b.blend = BlendModeFromName(ini.Text(p + "blend").toStdString());
    ini.Int(p + "group", b.group);
    double v = 0.0;
    if (ini.Double(p + "width", v)) b.SetSize(v, true);
    // This runs with or without a width key, so the current radius matches the brush's radius in
    // both cases.
    b.curR = b.R;
    if (ini.Double(p + "min", v)) b.SetMinSize(v);
    if (ini.Double(p + "opacity", v)) b.alpha = std::clamp(v, 0.0, 1.0);
    bool flag = false;
    // Just the pressure input is switched; the control's other inputs keep their state.
    if (ini.Bool(p + "pSize", flag)) set.uSizeControl.inputs[kControlPressure] = flag ? 1 : 0;
    if (ini.Bool(p + "pAlpha", flag)) set.uOpacityControl.inputs[kControlPressure] = flag ? 1 : 0;
    if (ini.Double(p + "pGamma", v)) b.control = std::clamp(v, 0.2, 4.0);
    // The value is written straight into the field and then held to at least -1, so -5 becomes -1.
    // There is no upper limit here.
    if (ini.Int(p + "stabilizer", b.correction)) b.correction = std::max(b.correction, -1);
    int32_t aa = 0;
    if (ini.Int(p + "aa", aa) && aa >= 0 && aa <= 2) set.uAA = aa;
    // A water brush gets a soft edge unless pEdge turns it off. For the eraser and the pattern
    // brush a missing pEdge leaves the tip as it is.
    if (b.kind == kBrushWc || b.kind == kBrushErase || b.kind == kBrushPattern) {
        if (b.kind == kBrushWc) set.EnsureTips(0).uSoftEdge = 1;
        if (ini.Bool(p + "pEdge", flag)) set.EnsureTips(0).uSoftEdge = flag ? 1 : 0;
    }
    ReadLegacyPP(ini, p, b.pp);
    if (b.UsesTipImage() && ini.Has(p + "bitmapFile"))
        set.EnsureTips(0).uFile = FileNameOf(ini, p + "bitmapFile");
    if (b.UsesTexture() && ini.Has(p + "textureFile")) {
        set.textureFile = FileNameOf(ini, p + "textureFile");
        // Operation and effect mean nothing without a texture, so they keep their defaults when
        // the file name comes out empty.
        if (!set.textureFile.empty()) {
            ini.Int(p + "textureOp", set.uOp);
            if (ini.Double(p + "textureEffect", v)) set.SetTextureEffect(v);
        }
    }
    if (b.kind == kBrushScript && ini.Has(p + "script"))
        b.options.scriptFile = FileNameOf(ini, p + "script");
    // A script brush tries every slot, since its count is taken from the keys found. Other kinds
    // try as many slots as their option count, held to 0..10.
    const int slotCount =
        b.kind == kBrushScript ? CBrushScriptParam::kSlotCount : std::clamp(b.options.count, 0, 10);
    int present = 0;
    for (int k = 0; k < slotCount; ++k) {
        // The first slot has no number and the second is number 2: k = 0 reads "option", k = 1
        // reads "option2".
        const QString key = k == 0 ? p + "option" : p + "option" + QString::number(k + 1);
        if (ini.Int(key, b.options.values[k])) ++present;
    }
    // A file without a readable "version" also counts as version 0. The upgrades go by the stored
    // type text and run before ClampValues, so the clamp sees the upgraded values.
    if (version == 0) {
        if (type == "bitmap") b.options.UpgradeOptions1();
        if (type == "bitmapWc") b.options.UpgradeOptions2();
        if (type == "scatter") b.options.UpgradeOptions3();
        if (type == "scatterwc") b.options.UpgradeOptions4();
    }
    if (b.kind == kBrushScript)
        b.options.count = present;
    else
        b.options.ClampValues();
    return b;
}

}  // namespace

bool loadBrushXml(const std::wstring& path, std::vector<CBrushInfo>& brushes,
                  std::vector<TBrushGroup>& groups, int& currentIndex) {
    int scrollPos = 0;
    return ReadBrushListXml(path, brushes, groups, currentIndex, scrollPos);
}

bool saveBrushXml(const std::wstring& path, const std::vector<CBrushInfo>& brushes,
                  const std::vector<TBrushGroup>& groups, int currentIndex) {
    return WriteBrushListXml(path, brushes, groups, currentIndex, 0);
}

int loadLegacyBrushIni(const std::wstring& path, std::vector<CBrushInfo>& brushes,
                       int& currentIndex) {
    // Set before the early returns, so a missing file still leaves a defined index.
    currentIndex = 0;
    if (!FileExists(path)) return 0;
    const std::unique_ptr<QSettings> settings = NewIniReader(path);
    if (!settings) return 0;
    const CIniReader ini(*settings);
    int32_t version = 0;
    ini.Int("version", version);
    int n = 0;
    // The first number without a name key ends the list: with names under 0, 1 and 3, two entries
    // are read. An empty name still counts, because the test is for the key.
    for (; n < kMaxBrushListEntries && ini.Has(QString::number(n) + "/name"); ++n)
        brushes.push_back(ReadLegacyEntry(ini, n, version));
    int32_t active = 0;
    if (ini.Int("activeIndex", active)) currentIndex = active;
    return n;
}

void readBrushGroupIni(const std::wstring& path, std::vector<TBrushGroup>& groups) {
    // Clearing comes before the file checks, so a missing file gives an empty group list rather
    // than the old one.
    groups.clear();
    if (!FileExists(path)) return;
    const std::unique_ptr<QSettings> settings = NewIniReader(path);
    if (!settings) return;
    const CIniReader ini(*settings);
    for (int n = 0; n < kMaxBrushListEntries; ++n) {
        const QString p = QString::number(n) + "/";
        if (!ini.Has(p + "name")) break;
        TBrushGroup g;
        g.name = ini.Text(p + "name").toStdWString();
        ini.Bool(p + "expand", g.expanded);
        groups.push_back(std::move(g));
    }
}

TBrushListLoad LoadBrushListFile(const std::wstring& listPath, const std::wstring& temporaryPath,
                                 std::vector<CBrushInfo>& brushes, std::vector<TBrushGroup>& groups,
                                 int& currentIndex) {
    TBrushListLoad result;
    // Reading goes into copies, so a read that fails halfway cannot disturb the caller's list.
    std::vector<CBrushInfo> readBrushes = brushes;
    std::vector<TBrushGroup> readGroups = groups;
    int index = 0;
    if (FileExists(listPath)) {
        if (loadBrushXml(listPath, readBrushes, readGroups, index)) {
            result.loaded = true;
        } else {
            const std::wstring aside = MakeUniquePath(listPath + L".damaged");
            if (!aside.empty() &&
                std::rename(WStringToUtf8(listPath).c_str(), WStringToUtf8(aside).c_str()) == 0)
                result.keptAside = aside;
            // The failed read may have left partial content, so the copies are restored before the
            // temporary is tried.
            readBrushes = brushes;
            readGroups = groups;
        }
    }
    // The list is looked up again on purpose. If moving it aside failed, it is still there, and
    // the temporary must not be renamed over it.
    if (!result.loaded && !FileExists(listPath) && FileExists(temporaryPath) &&
        loadBrushXml(temporaryPath, readBrushes, readGroups, index)) {
        result.loaded = true;
        result.fromTemporary = true;
        // The result is not needed: the list is already in memory, and after a failed rename the
        // temporary stays where the next load finds it.
        ReplaceBrushListFile(temporaryPath, listPath);
    }
    if (!result.loaded) return result;
    brushes.swap(readBrushes);
    groups.swap(readGroups);
    currentIndex = index;
    return result;
}

bool ReplaceBrushListFile(const std::wstring& temporaryPath, const std::wstring& listPath) {
    if (g_replaceFails.load() || !FileExists(temporaryPath)) return false;
    // rename replaces the target in one step: there is always a whole list under its name.
    return std::rename(WStringToUtf8(temporaryPath).c_str(), WStringToUtf8(listPath).c_str()) == 0;
}

TBrushListSave SaveBrushListPair(const TBrushListFile& brushes, const TBrushListFile& erasers) {
    TBrushListSave result;
    // Two separate results instead of one && expression, which would skip the eraser list once the
    // brush list had failed.
    const bool brushWritten =
        saveBrushXml(brushes.temporaryPath, brushes.brushes, brushes.groups, brushes.currentIndex);
    const bool eraserWritten =
        saveBrushXml(erasers.temporaryPath, erasers.brushes, erasers.groups, erasers.currentIndex);
    result.written = brushWritten && eraserWritten;
    // Up to here neither list file has been touched, so returning now leaves both as they were.
    if (!result.written) return result;
    result.brushReplaced = ReplaceBrushListFile(brushes.temporaryPath, brushes.listPath);
    // The two renames are independent. One can succeed and the other fail, which is why they are
    // reported separately.
    result.eraserReplaced = ReplaceBrushListFile(erasers.temporaryPath, erasers.listPath);
    return result;
}

void ArmBrushListReplaceFailure(bool armed) {
    g_replaceFails.store(armed);
}

}  // namespace neet
