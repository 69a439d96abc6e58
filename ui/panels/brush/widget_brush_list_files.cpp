// The brush library's files: the preset brush files and the restore of the default sets, brush
// file export and import, bitmap brushes from pictures and script brushes after a trial run.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "base/io/folder.h"
#include "base/system/clock.h"
#include "base/system/resource_folders.h"
#include "base/system/wait_cursor.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/brush_manager.h"
#include "brush/engine/preview.h"
#include "brush/model/stroke_input.h"
#include "canvas/core/manager.h"
#include "formats/brush/brush_materials.h"
#include "formats/mdp/mdp_variants.h"
#include "formats/mdp/mdp_xml.h"
#include "image/plain/image.h"
#include "text/messages/brush_list_text.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

// A picture document past this side is refused as a brush tip.
constexpr int kMaxTipDocumentSide = 2048;
// The size and picture of a script's trial preview.
constexpr double kTrialPreviewSize = 50.0;
constexpr int kTrialPreviewWidth = 512;
constexpr int kTrialPreviewHeight = 256;

// The braces fill the struct by position, so this order has to match the order of its members. The
// image and script folders are the same ones that addBitmapBrushFile and addScriptBrushFile copy
// into, which keeps import, export and the two adds working on one set of folders.
neet::TBrushFolders BrushFolders() {
    return {neet::GetBrushImageFolder(), neet::GetBrushFolder5(), neet::GetScriptFolder()};
}

// Returned without an added separator; onMenuExport puts its own "/" between this and the file
// name.
QString DesktopFolder() {
    return QString::fromStdWString(neet::GetDesktopFolder());
}

}  // namespace

// The position of a name is part of its meaning: importPresetMdb gives entry k the display text
// 1001 + k, so "001_4pen.mdb" at k = 0 takes text 1001 and "100_brelvane.mdb" at k = 99 takes text
// 1100. Inserting, dropping or reordering a name shifts the display names of those after it unless
// the texts move too. The vector is built on the first call and lives until the program ends, so
// callers may keep the reference.
const std::vector<std::wstring>& WidgetBrushList::presetFileNames() {
    static const std::vector<std::wstring> names = {L"001_4pen.mdb",
                                                    L"002_7pen.mdb",
                                                    L"003_10pen.mdb",
                                                    L"004_15pen.mdb",
                                                    L"005_20pen.mdb",
                                                    L"006_50pen.mdb",
                                                    L"007_pen_np.mdb",
                                                    L"008_pen_fade.mdb",
                                                    L"009_eraser.mdb",
                                                    L"010_analog.mdb",
                                                    L"011_let_mag.mdb",
                                                    L"012_let_mag2.mdb",
                                                    L"013_drawing.mdb",
                                                    L"014_ballpoint.mdb",
                                                    L"015_marker.mdb",
                                                    L"016_marker_tex.mdb",
                                                    L"017_fountain.mdb",
                                                    L"018_ruling.mdb",
                                                    L"019_usuzumi.mdb",
                                                    L"020_neon.mdb",
                                                    L"021_pencil.mdb",
                                                    L"022_pencil_canvas.mdb",
                                                    L"023_pencil_sketch.mdb",
                                                    L"024_pencil_keito.mdb",
                                                    L"025_airbrush.mdb",
                                                    L"026_airbrush2.mdb",
                                                    L"027_wc.mdb",
                                                    L"028_wc_blur.mdb",
                                                    L"029_wc_flat.mdb",
                                                    L"030_wc_honwari.mdb",
                                                    L"031_wc_jinwari.mdb",
                                                    L"032_wc_sketch.mdb",
                                                    L"033_wc_flat.mdb",
                                                    L"034_oil.mdb",
                                                    L"035_crayon.mdb",
                                                    L"036_oil.mdb",
                                                    L"037_flame.mdb",
                                                    L"038_flame_mix.mdb",
                                                    L"039_wet_acrylic.mdb",
                                                    L"040_artpen.mdb",
                                                    L"041_acrylic_kasure.mdb",
                                                    L"042_acrylic_gata.mdb",
                                                    L"043_smoke.mdb",
                                                    L"044_hake.mdb",
                                                    L"045_jinwari.mdb",
                                                    L"046_kasure.mdb",
                                                    L"047_grunge1.mdb",
                                                    L"048_grunge2.mdb",
                                                    L"049_gusha_tex.mdb",
                                                    L"050_moco_spo.mdb",
                                                    L"051_sabi_roller.mdb",
                                                    L"052_particle.mdb",
                                                    L"053_splash.mdb",
                                                    L"054_neon_sanpu.mdb",
                                                    L"055_hinoko.mdb",
                                                    L"056_prism.mdb",
                                                    L"057_prism_heart.mdb",
                                                    L"058_kirakira.mdb",
                                                    L"059_kirakira_tegaki.mdb",
                                                    L"060_blur.mdb",
                                                    L"061_smudge.mdb",
                                                    L"062_mix.mdb",
                                                    L"063_edge.mdb",
                                                    L"064_edge2.mdb",
                                                    L"065_edge_np.mdb",
                                                    L"066_symm_lr.mdb",
                                                    L"067_symm_rot.mdb",
                                                    L"068_symm_rot2.mdb",
                                                    L"069_kakeami.mdb",
                                                    L"070_tenbyou.mdb",
                                                    L"071_kusamura.mdb",
                                                    L"072_mangafur.mdb",
                                                    L"073_fas.mdb",
                                                    L"074_fas2.mdb",
                                                    L"075_frill.mdb",
                                                    L"076_circle.mdb",
                                                    L"077_moji.mdb",
                                                    L"078_brick_line.mdb",
                                                    L"079_lace5.mdb",
                                                    L"080_lace7.mdb",
                                                    L"081_onpu.mdb",
                                                    L"082_bbs.mdb",
                                                    L"083_cyber_line.mdb",
                                                    L"084_cyber_stamp.mdb",
                                                    L"085_cat_foot.mdb",
                                                    L"086_dog_foot.mdb",
                                                    L"087_goodjob_en.mdb",
                                                    L"088_spark.mdb",
                                                    L"089_flag.mdb",
                                                    L"090_stitch.mdb",
                                                    L"091_dot.mdb",
                                                    L"092_stripe.mdb",
                                                    L"093_keepout.mdb",
                                                    L"094_leather.mdb",
                                                    L"095_rose.mdb",
                                                    L"096_sunflower.mdb",
                                                    L"097_ivy.mdb",
                                                    L"098_brick_color.mdb",
                                                    L"099_big_katsu.mdb",
                                                    L"100_brelvane.mdb"};
    return names;
}

// File names are appended directly to the result, so a folder given to setPresetFolder has to end
// with a separator, as the default does. With "/tmp/set" the first file looked for would be
// "/tmp/set001_4pen.mdb".
QString WidgetBrushList::presetFolderPath() const {
    if (!presetFolder.isEmpty()) return presetFolder;
    return QCoreApplication::applicationDirPath() + "/brush_preset/";
}

// Appends to what the full brush list already holds; a caller that wants a fresh set clears the
// list first, as restoreDefaultBrushes does. Growing the vector can move its entries, so pointers
// to them must not be relied on across this call. The result counts imported files, so it is 0
// when the built-ins were used instead.
int WidgetBrushList::importPresetMdb() {
    const QString folder = presetFolderPath();
    log("dirPath: " + QCoreApplication::applicationDirPath());
    log("presetPath: " + folder);
    std::vector<neet::CBrushInfo>& full = brushes(kModeBrush);
    const neet::TBrushFolders folders = BrushFolders();
    const std::vector<std::wstring>& names = presetFileNames();
    int imported = 0;
    // k picks both the file and its display text, so a skipped file leaves no shift behind: if the
    // third file is missing, "004_15pen.mdb" at k = 3 still gets text 1004.
    for (size_t k = 0; k < names.size(); ++k) {
        const QString path = folder + QString::fromStdWString(names[k]);
        if (!QFileInfo(path).isFile()) {
            log("path not found: " + path);
            continue;
        }
        log("path: " + path);
        neet::CBrushInfo brush;
        neet::EBrushImport result;
        {
            const neet::CWaitCursorScope wait;
            result = neet::ImportBrushForList(path.toStdWString(), folders, brush);
        }
        // A preset that does not import would be a default pen under the preset's name.
        if (result != neet::EBrushImport::kOk) {
            log("MDB Import Failed: " + path);
            continue;
        }
        // Replaces whatever name came out of the file with the program's own text for this
        // position, for example 1021 for "021_pencil.mdb" at k = 20. The group is reset as well,
        // because a group index means something only in the list it was made for.
        brush.name = uiTextBrushPanel(1001 + int(k)).toStdWString();
        brush.group = -1;
        full.push_back(brush);
        log("MDB Imported: " + QString::fromStdWString(brush.name));
        ++imported;
    }
    // The test is on the list, not on the import count: entries that were there before the call
    // also keep the built-ins out.
    if (full.empty()) buildBuiltinBrushes();
    updateLayout();
    return imported;
}

// The order matters: the manager lets go of its brush, both full lists are rebuilt, the indices
// are set, and then the view and the active brush follow. The signal comes last, so whoever saves
// the lists finds them complete.
void WidgetBrushList::restoreDefaultBrushes() {
    {
        const neet::CWaitCursorScope wait;
        // The manager must not point into the lists while they are rebuilt.
        if (neet::CBrushManager* m = neet::CMangaManager::Instance().GetBrushManager())
            m->SetBrush(nullptr);
        // Clearing a vector keeps its memory, so the new first entry can sit at the address of the
        // old one. Without forgetting the last activation, activateCurrentBrush could take the two
        // for the same entry and skip, leaving the manager with no brush.
        lastEntry = nullptr;
        lastSerial = -1;
        // Needed before the import, which appends and falls back to the built-ins only when the
        // list is empty.
        brushes(kModeBrush).clear();
        importPresetMdb();
        brushes(kModeEraser).clear();
        buildDefaultErasers();
        for (int mode : {kModeBrush, kModeEraser}) {
            for (int filtered : {0, 1}) {
                const bool empty = brushes(mode, filtered).empty();
                // -1 stands for no current entry, so index 0 is given just where an entry exists.
                // The search results are not rebuilt here, which is why each of the four lists is
                // tested for itself.
                currentIndexOf(mode, filtered) = empty ? -1 : 0;
            }
            // Restored entries have no group; groups of a previous list would name nothing.
            for (neet::CBrushInfo& b : brushes(mode)) b.group = -1;
        }
        bindShown();
    }
    listView.updateScrollRange();
    // Gives the manager a brush again after the null set above; it has to follow the rebuild,
    // because the entry it hands over lives in the new list.
    activateCurrentBrush();
    updateLayout();
    emit listsChanged();
}

// Without a sink the box is modal and holds the caller until it is dismissed. The callers here
// therefore end their wait cursor scope first, so the user does not face the box with a busy
// cursor.
void WidgetBrushList::showWarning(const QString& text) {
    if (messageSink) {
        messageSink(text);
        return;
    }
    QMessageBox::warning(this, QString(), text);
}

// A missing brush or an empty path returns false without a message; the warning is kept for a
// write that was tried and failed.
bool WidgetBrushList::exportCurrentBrush(const QString& path) {
    const neet::CBrushInfo* brush = currentBrushInfo();
    if (!brush || path.isEmpty()) return false;
    bool written;
    {
        const neet::CWaitCursorScope wait;
        written = neet::ExportBrushMDB(path.toStdWString(), *brush, BrushFolders());
    }
    if (!written) showWarning(uiTextBrushList(51) + "\n\n" + path);
    return written;
}

// One bad file does not stop the rest. Each inserted brush becomes the current entry, and the next
// goes in after it, which keeps the order of the paths: with A current, importing X and Y gives A,
// X, Y.
int WidgetBrushList::importBrushFiles(const QStringList& paths) {
    // Search results are copies that are never saved: nothing may land there.
    if (filteredFlag != 0) return 0;
    const neet::TBrushFolders folders = BrushFolders();
    QStringList refused;
    int inserted = 0;
    for (const QString& path : paths) {
        neet::CBrushInfo brush;
        neet::EBrushImport result;
        {
            const neet::CWaitCursorScope wait;
            result = neet::ImportBrushForList(path.toStdWString(), folders, brush);
        }
        // insertBrush is reached only after a good import, and it can still return null, for a
        // unified brush. Such a file is listed as refused too, so every path ends up either
        // counted or named in the message.
        if (result == neet::EBrushImport::kOk && insertBrush(brush)) {
            ++inserted;
            continue;
        }
        refused << QFileInfo(path).fileName();
    }
    updateLayout();
    // Shown once after the loop, with file names and no folders: three paths of which one fails
    // give one message with one name and a result of 2.
    if (!refused.isEmpty()) showWarning(uiTextBrushList(50) + "\n\n" + refused.join("\n"));
    return inserted;
}

// tipFile is the name as it stands in the tip folder, not a path picked by the user. The returned
// entry belongs to the brush list, so the pointer should not be kept past a later insertion or
// removal.
neet::CBrushInfo* WidgetBrushList::insertBitmapBrush(const std::wstring& tipFile,
                                                     const std::wstring& name) {
    neet::CBrushInfo brush;
    WidgetBrush::makeBitmapBrush(brush, tipFile, name);
    neet::CBrushInfo* entry = insertBrush(brush);
    // Passes on the list's entry rather than the local brush, which ends with this call; edits
    // have to reach the copy in the list.
    if (entry) emit editRequested(entry);
    return entry;
}

// The checks come before the copy, so a refused picture leaves no file in the tip folder. Each
// refusal returns null without a message.
neet::CBrushInfo* WidgetBrushList::addBitmapBrushFile(const QString& path) {
    if (filteredFlag != 0) return nullptr;
    const QFileInfo info(path);
    if (!info.isFile()) return nullptr;
    // The suffix is lowered first, so "TIP.MDP" is checked as well. Either side alone is enough to
    // refuse: 2048 x 2048 passes, 2049 x 100 does not. A PNG is not measured here.
    if (info.suffix().toLower() == "mdp") {
        neet::MDPInfo summary;
        if (neet::ReadMDPPreviewInfo(path.toStdWString(), summary) &&
            (summary.width > kMaxTipDocumentSide || summary.height > kMaxTipDocumentSide))
            return nullptr;
    }
    // A copy under a free name: two different files of one name stay two brushes.
    const std::wstring copied =
        neet::CopyToBrushFolder(path.toStdWString(), neet::GetBrushImageFolder());
    // Stopping here keeps an entry from being made for a tip file that does not exist.
    if (copied.empty()) return nullptr;
    // The brush is named after the picked file, not the copy, so a changed file name in the tip
    // folder does not show in the list. Just the last suffix is cut: "leaf.v2.png" becomes
    // "leaf.v2".
    return insertBitmapBrush(copied, info.completeBaseName().toStdWString());
}

// The limit itself still passes: 1000 ms is accepted, 1001 ms is too slow.
bool WidgetBrushList::scriptTrialTooSlow(int64_t ms) {
    return ms > kScriptTrialLimitMs;
}

// Runs the script's main, then renders a preview if main succeeded, and copies the file into the
// script folder after both have passed. A rejected script therefore leaves neither a file nor a
// list entry behind.
neet::CBrushInfo* WidgetBrushList::addScriptBrushFile(const QString& path) {
    if (filteredFlag != 0) return nullptr;
    const QFileInfo info(path);
    if (!info.isFile()) return nullptr;
    // The trial brush names the script by its full path, so the script folder stays as it is
    // for the canvas thread.
    neet::CBrushInfo trial;
    trial.SetTypeScript();
    trial.options.scriptFile = QFileInfo(path).absoluteFilePath().toStdWString();
    bool ran;
    int64_t spent;
    std::string error;
    {
        const neet::CWaitCursorScope wait;
        neet::CStrokeInput input;
        input.SetBrush(&trial);
        neet::CBrushEngine engine;
        // The clock starts after the brush, input and engine are set up, so the time measured is
        // that of the main run.
        const int64_t start = neet::GetTimeMs();
        ran = engine.RunScriptMain(input);
        spent = neet::GetTimeMs() - start;
        // Copied out because the engine ends with this block, while the text is shown further
        // down.
        error = engine.scriptState.errorText;
    }
    log(QString("BS Test: %1 ms").arg(spent));
    // Time is judged before success, so a script that fails after 1200 ms gets the load warning
    // and not its error text.
    if (scriptTrialTooSlow(spent)) {
        showWarning(uiTextBrushList(6));
        return nullptr;
    }
    if (ran) {
        const neet::CWaitCursorScope wait;
        trial.curR = kTrialPreviewSize;
        neet::CImage32 preview;
        // The clock starts anew for the preview, so main and preview each have the full limit: 700
        // ms for each passes. If the image cannot be sized, nothing is rendered and spent keeps
        // main's time, which has already passed.
        if (preview.Resize(kTrialPreviewWidth, kTrialPreviewHeight)) {
            const int64_t start = neet::GetTimeMs();
            neet::RenderBrushPreview(trial, preview, 0);
            spent = neet::GetTimeMs() - start;
        }
        log(QString("BS Preview: %1 ms").arg(spent));
    }
    if (scriptTrialTooSlow(spent)) {
        showWarning(uiTextBrushList(6));
        return nullptr;
    }
    // A failed main skips the preview, so spent is still main's accepted time at the check above
    // and control arrives here with the error text.
    if (!ran) {
        showWarning(uiTextBrushPanel(7) + "\n\n" + QString::fromStdString(error));
        return nullptr;
    }
    const std::wstring copied =
        neet::CopyToBrushFolder(path.toStdWString(), neet::GetScriptFolder());
    if (copied.empty()) return nullptr;
    // A fresh brush instead of the trial one, which carries the full path of the picked file and
    // the preview size. This one names the copy in the script folder.
    neet::CBrushInfo brush;
    brush.SetTypeScript();
    brush.options.scriptFile = copied;
    brush.name = info.completeBaseName().toStdWString();
    brush.SetMinSize(0.8);
    brush.SetSize(70, true);
    // Has to come after scriptFile is set: the call takes no script name of its own.
    brush.LoadScriptParams(true, true);
    neet::CBrushInfo* entry = insertBrush(brush);
    if (entry) emit editRequested(entry);
    return entry;
}

// A cancelled dialog gives an empty path and changes nothing. The returned entry can be ignored,
// since the editor has already received it through editRequested.
void WidgetBrushList::addBitmapBrush() {
    const QString path =
        getOpenFileNameWrap(this, QString(), DesktopFolder(), "PNG/MDP (*.png *.mdp)");
    if (!path.isEmpty()) addBitmapBrushFile(path);
}

void WidgetBrushList::addScriptBrush() {
    const QString path =
        getOpenFileNameWrap(this, QString(), DesktopFolder(), "Brush Script (*.bs)");
    if (!path.isEmpty()) addScriptBrushFile(path);
}

// The brush is looked up before the dialog so that none is opened with nothing to export, and it
// supplies the suggested name, which carries no extension. exportCurrentBrush looks the brush up
// again instead of taking this pointer across the dialog.
void WidgetBrushList::onMenuExport() {
    const neet::CBrushInfo* brush = currentBrushInfo();
    if (!brush) return;
    const QString suggested = DesktopFolder() + "/" + QString::fromStdWString(brush->name);
    const QString path =
        getSaveFileNameNoSuffix(this, uiTextBrushPanel(31), suggested, uiTextBrushPanel(30));
    if (!path.isEmpty()) exportCurrentBrush(path);
}

// importBrushFiles makes the same test for callers that do not come through the menu; making it
// here too spares the user from choosing files that would then be dropped.
void WidgetBrushList::onMenuImport() {
    // While search results are shown an import would land in a list that is not saved.
    if (filteredFlag != 0) return;
    const QStringList paths =
        getOpenFileNamesWrap(this, uiTextBrushPanel(32), DesktopFolder(), uiTextBrushPanel(30));
    if (!paths.isEmpty()) importBrushFiles(paths);
}
