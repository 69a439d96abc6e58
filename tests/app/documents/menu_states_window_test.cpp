// Every top-level menu of the real window opened as a user opens it (its about-to-show refresh
// runs), in several document states, each entry's enabled and visible state compared with what
// the menu allows in that state. An entry that is off where it should run, or on where it has
// nothing to act on, shows up here as the user would meet it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "brush/engine/brush_manager.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "engine/anime/anime.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/widget_palette.h"

namespace documents_test {
namespace menu_states_window_test {

// What the test itself made of the window before it opened the menus.
struct TFacts {
    // Opens each difference line, so that a failure tells which document state it came from.
    std::string label;
    // The defaults from here on describe a window without a document; DocumentFacts returns them
    // unchanged when there is no current canvas.
    bool document = false;
    int layers = 0;
    bool raster = false;         // the current layer holds pixels of its own
    bool rasterContent = false;  // and some of them are set
    // DocumentFacts does not work this out; the states that have a selection set it themselves,
    // and the same goes for onion and frames.
    bool selected = false;
    bool clipboard = false;
    bool canUndo = false;
    int snapKind = neet::kSnapOff;
    // Separates the two curve ruler states: the draw entries are wanted only once there are
    // points.
    bool curvePoints = false;
    bool snapEditing = false;
    bool onion = false;
    bool frames = false;
    bool checker = false;
};

// Any leaves the enabled state unjudged, for entries whose state these facts do not settle; the
// entry's visibility is still compared.
enum class TWant { On, Off, Any };

// The default, enabled and visible, is also what Differences applies to an entry that has no place
// in the map.
struct TEntryWant {
    TWant enabled = TWant::On;
    bool visible = true;
};

using TWants = std::map<std::string, TEntryWant>;

void Want(TWants& wants, std::initializer_list<const char*> names, bool enabled,
          bool visible = true) {
    // Assignment replaces an earlier want for the same name, so the last call wins. When visible
    // is false the enabled value has no effect on the result, because Differences judges it only
    // for shown entries.
    for (const char* name : names) wants[name] = {enabled ? TWant::On : TWant::Off, visible};
}

void Any(TWants& wants, std::initializer_list<const char*> names, bool visible = true) {
    for (const char* name : names) wants[name] = {TWant::Any, visible};
}

// The entries a menu state names; every other entry keeps the form's state, enabled and shown.
TWants WantsFor(const TFacts& s, MainWindow& window) {
    TWants w;
    // The sections below follow the menus one by one. Most conditions start with doc, so without a
    // document they come out off whatever the other facts say.
    const bool doc = s.document;

    // File.
    Want(w, {"action_FileNew", "action_FileAutoBackup", "action_FileLapseAlways"}, true);
    // Needs a filled clipboard but no document, unlike Paste below, which needs both.
    Want(w, {"action_FileNewClip"}, s.clipboard);
    Want(
        w,
        {"action_FileOpenAsLayer", "action_FileSave", "action_FileSaveAs", "action_FileSaveAsDate",
         "action_FileExport", "action_FileExportCMYK", "action_FileExportICO",
         "action_FileExportBase64", "action_FilePrint", "action_FileClose", "action_FileRasterize"},
        doc);
    // These exports need more than one layer, so a new document with a single layer leaves them
    // off and the animation state turns them on.
    Want(w,
         {"action_FileSerial", "action_FileExportAGIF", "action_FileExportAPNG",
          "action_FileExportMP4"},
         doc && s.layers > 1);
    // Read from the window's preferences rather than assumed: when recording is set to run always,
    // there is nothing to begin by hand.
    const bool always = window.prefs().lapseAlways;
    Want(w, {"action_FileLapseBegin"}, doc && !always);
    Want(w, {"action_FileLapseEnd"}, false);
    // The recent lists were emptied: their submenus are off.
    Want(w, {"menu_FileRecent", "menu_FileRecentFolder"}, false);

    // Edit.
    Want(w, {"action_EditUndo"}, doc && s.canUndo);
    // Stays off in all the states, as none of them undoes a step.
    Want(w, {"action_EditRedo"}, false);
    // Cut needs a raster layer, while Copy needs only a document; the vector layer state tells the
    // two apart.
    Want(w, {"action_EditCut"}, doc && s.raster);
    Want(w,
         {"action_EditCopy", "action_EditCopyMerged", "action_EditResolution", "action_EditResize",
          "action_EditExpansion", "action_EditRotateLeft", "action_EditRotateRight",
          "action_EditMirror"},
         doc);
    Want(w, {"action_EditPaste"}, doc && s.clipboard);
    Want(w, {"action_EditTrimming"}, doc && s.selected);

    // Layer. Pen layers are built here, so their entry shows.
    const char* const adders[] = {
        "action_LayerAdd1",       "action_LayerAddDensity",      "action_LayerAddARGB",
        "action_LayerAddPen",     "action_LayerAddFolder",       "action_LayerAddMask",
        "action_LayerAddStencil", "action_LayerCombineInFolder", "action_LayerAddVector"};
    for (const char* name : adders) Want(w, {name}, doc);
    Want(w, {"action_LayerAddAdjust"}, false, false);
    Want(w,
         {"action_LayerAddLM", "action_LayerRemoveLM", "action_LayerApplyLM",
          "action_LayerEnableLM"},
         false, false);
    Want(w,
         {"action_LayerDuplicate", "action_LayerVisible", "action_LayerLock", "action_LayerDraft",
          "action_LayerPropDialog", "action_LayerAlign", "action_LayerClearThrough"},
         doc);
    Want(w, {"action_LayerMerge", "action_LayerMergeAll"}, doc && s.layers > 1);
    // None of the states makes a folder, so there is nothing for this entry to merge.
    Want(w, {"action_LayerMergeFolder"}, false);
    // The only layer of a document cannot be removed. The entry is off for the plain raster layer
    // and on in the vector state, where a second layer has been added.
    Want(w, {"action_LayerRemove"}, doc && s.layers > 1);
    Want(w, {"action_LayerProtectAlpha"}, doc && s.raster);
    Want(w, {"action_LayerConvertMask", "action_LayerConvertStencil"}, false);
    Want(w, {"action_LayerClear", "action_LayerFill", "action_LayerAddKoma"}, doc && s.raster);
    Want(w,
         {"action_LayerMaterialProperty", "action_LayerMaterialDivide",
          "action_LayerRasterizeMaterial"},
         false);
    // Off while there is a selection, unlike Clear and Fill above, which need only the raster
    // layer.
    Want(w, {"action_LayerRotateDeg"}, doc && s.raster && !s.selected);
    // What these entries allow depends on more than the facts recorded here, so with a document
    // they are left open; without one they must be off.
    const char* const byDocumentTests[] = {
        "action_LayerConvert1", "action_LayerConvert8",   "action_LayerConvert32",
        "action_LayerClipping", "action_LayerVertically", "action_LayerHorizontally",
        "action_LayerMoveOfs",  "action_LayerAlign0",     "action_LayerAlign1",
        "action_LayerAlign2",   "action_LayerAlign3",     "action_LayerAlign4",
        "action_LayerAlign5",   "action_LayerAlign6",     "action_LayerAlign7",
        "action_LayerAlign8"};
    for (const char* name : byDocumentTests) {
        if (doc)
            Any(w, {name});
        else
            Want(w, {name}, false);
    }

    // Filter: off without a document; over one unlocked 32-bit layer each filter runs, but the
    // channel operation not on a selection. The last filter: none was run.
    const char* const filters[] = {"action_FilterLevel",       "action_FilterBright",
                                   "action_FilterHue",         "action_FilterToneCurve",
                                   "action_FilterPoster",      "action_FilterColorBalance",
                                   "action_FilterGradMap",     "action_FilterNegaPosi",
                                   "action_FilterMonoY",       "action_FilterMonoRGB",
                                   "action_FilterUnsharpMask", "action_FilterGauss",
                                   "action_FilterMotionBlur",  "action_FilterLensBlur",
                                   "action_FilterMosaic",      "action_FilterExtract",
                                   "action_FilterSwirl",       "action_FilterWave",
                                   "action_FilterCloud",       "action_FilterSand",
                                   "action_FilterWagara",      "action_FilterNoise",
                                   "action_FilterLineConcent", "action_FilterLineRyusen",
                                   "action_FilterLineUrchin",  "action_FilterChromaticAberration"};
    // The raster fact stands for the unlocked 32-bit layer that a filter needs, so the vector
    // layer state expects the whole list to be off.
    for (const char* name : filters) Want(w, {name}, doc && s.raster);
    Want(w, {"action_FilterChannelOp"}, doc && s.raster && !s.selected);
    Want(w, {"action_FilterLast"}, false);
    Want(w, {"action_FilterRadialBlur", "action_FilterMedian"}, false, false);

    // Select.
    Want(w, {"action_SelectAll", "action_SelectFore"}, doc);
    Want(w,
         {"action_SelectDeselect", "action_SelectInverse", "action_SelectExpand",
          "action_SelectContract", "action_SelectGauss", "action_SelectRectize"},
         doc && s.selected);
    // A raster layer is not enough, as it must also hold set pixels: HasContent decides this for
    // the layer as it stands when the facts are taken.
    Want(w, {"action_SelectFromOpacity", "action_SelectFromBrightness"},
         doc && s.raster && s.rasterContent);
    Want(w, {"action_SelectBorder"}, doc && s.raster && s.selected);
    Want(w, {"action_SelectHighlight"}, true);
    // Three outcomes: certain on a raster layer, left open on another kind of layer, and off
    // without a document.
    if (doc && s.raster)
        Want(w, {"action_SelectTransform", "action_SelectFree", "action_SelectMesh"}, true);
    else if (doc)
        Any(w, {"action_SelectTransform", "action_SelectFree", "action_SelectMesh"});
    else
        Want(w, {"action_SelectTransform", "action_SelectFree", "action_SelectMesh"}, false);

    // Snap.
    const bool settable = s.snapKind == neet::kSnapParallel || s.snapKind == neet::kSnapVanishing ||
                          s.snapKind == neet::kSnapRadial || s.snapKind == neet::kSnapCircle ||
                          s.snapKind == neet::kSnapCurve;
    Want(w, {"action_SnapAdd3D"}, doc);
    // All four conditions must hold. A curve ruler on a raster layer keeps both entries off until
    // it has points, which is the step between the last two states of the test.
    Want(w, {"action_SnapDraw", "action_SnapDrawFade"},
         doc && s.snapKind == neet::kSnapCurve && s.curvePoints && s.raster);
    // Settings goes off while a ruler is being edited, but the save entry on the next line does
    // not depend on editing.
    Want(w, {"action_SnapSettings"}, doc && settable && !s.snapEditing);
    Want(w, {"action_SnapSave"}, doc && settable);
    // No state stores a ruler in its document, so there is none to edit, and for the same reason
    // the numbered entries below are hidden.
    Want(w, {"action_SnapEdit"}, false);
    for (const char* name :
         {"action_Snap0", "action_Snap1", "action_Snap2", "action_Snap3", "action_Snap4",
          "action_Snap5", "action_Snap6", "action_Snap7", "action_Snap8", "action_Snap9"})
        Any(w, {name}, false);

    // Color.
    const bool colours = window.palettePanel() && window.palettePanel()->hasColors();
    // The entry is expected hidden, so the doc value passed here is never compared.
    Want(w, {"action_ColorSelectedPalette"}, doc, false);
    Want(w, {"action_ColorClearPalette", "action_ColorExportPalette", "action_ColorExportACO"},
         colours);
    Want(w,
         {"action_ColorImportPalette", "action_ColorImportACO", "action_ColorGradEdit",
          "action_ColorSwap"},
         true);

    // Brush: the brush list shows the brushes, the Brush tool is current.
    WidgetBrushList* list = window.brushPanel()->list();
    // The brush wants come from the live list, so the test does not depend on how many brushes are
    // installed. With three brushes and the first one current, previous is off and next is on;
    // with the last one current it is the other way round.
    const int n = int(list->shownBrushes().size());
    const int i = list->currentIndex();
    Want(w, {"action_BrushPrev"}, i > 0 && n > 1);
    Want(w, {"action_BrushNext"}, i < n - 1 && n > 1);
    Want(w,
         {"action_BrushAdd", "action_BrushAddMaterial", "action_BrushAddScript",
          "action_BrushImport", "action_BrushAddGroup", "action_BrushDuplicate"},
         true);
    // The last remaining brush cannot be removed, so at least two are needed.
    Want(w, {"action_BrushRemove"}, n > 1);
    const std::vector<double>& sizes = window.brushSizeList();
    const neet::CBrushInfo* brush =
        neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    // Without a current brush the size counts as 0, which avoids reading through a null pointer.
    const double size = brush ? brush->GetSize() : 0.0;
    // The list is taken to run from the smallest size to the largest, so its two ends are the
    // limits. The empty check comes first because front() and back() must not be called on an
    // empty vector.
    Want(w, {"action_BrushPrevSize"}, !sizes.empty() && size > sizes.front());
    Want(w, {"action_BrushNextSize"}, !sizes.empty() && size < sizes.back());
    // Off without a brush; otherwise the brush's own options decide, according to its kind.
    Want(w, {"action_BrushInitBase"}, brush && brush->options.GetUseBase(brush->kind));
    Any(w, {"action_BrushListSimple"}, false);

    // Tool.
    Any(w, {"action_ToolLiquify"}, false);

    // View; the document shows at zoom 1, neither turned nor flipped, without guides.
    const neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    // These need only a document; the group after it is off because the view is already in the
    // state those entries would bring about, or has nothing to clear.
    Want(w,
         {"action_ViewZoomIn", "action_ViewZoomOut", "action_ViewZoomAdjust", "action_ViewZoom200",
          "action_ViewFlip", "action_ViewLeft", "action_ViewRight", "action_ViewActiveLayer",
          "action_ViewCMSSettings", "action_ViewTrans", "action_ViewBG", "menu_ViewGuidesEdit",
          "action_ViewComicSettings", "action_ViewGuidesAdd"},
         doc);
    Want(w,
         {"action_ViewZoom100", "action_ViewFlipInit", "action_ViewComicShow",
          "action_ViewGuidesClear"},
         false);
    // Depends on the document's own checker background, which DocumentFacts reads from the engine.
    Want(w, {"action_ViewCheckerDark"}, doc && s.checker);
    if (doc)
        Any(w, {"action_ViewCMS", "action_ViewCMSProof"});
    else
        Want(w, {"action_ViewCMS", "action_ViewCMSProof"}, false);
    // Follows the application setting alone, so the want is the same with and without a document.
    Want(w, {"action_ViewHideBrushCursor"}, settings->brushSizeShown);

    // Anime.
    Want(w, {"action_AnimeOnion"}, doc);
    // The onion options hang on the onion switch, so only the animation state, which turns it on
    // from the menu, wants them enabled.
    Want(w,
         {"action_AnimeOnionNextPrev", "action_AnimeOnionNextPrevLoop", "action_AnimeOnionNum1",
          "action_AnimeOnionNum2", "action_AnimeOnionNum3", "action_AnimeOnionBase",
          "action_AnimeOnionBright", "action_AnimeOnionOpacity", "action_AnimeOnionPlay"},
         doc && s.onion);
    // Stepping up or down needs frames as well as the switch, hence the third condition.
    Want(w, {"action_AnimeOnionUpper", "action_AnimeOnionLower"}, doc && s.onion && s.frames);
    Want(w, {"action_AnimeOnionSettings"}, true);
    Want(w, {"action_AnimeTimeline", "action_AnimeTimelineSettings"}, false, false);
    // The timeline entries are hidden in every state; with a document the first is on.
    if (doc) Any(w, {"action_AnimeTimeline"}, false);

    // Window.
    Want(w, {"action_WindowNewView"}, doc);
    Any(w, {"action_WindowP0", "action_WindowP1"}, false);

    // Help.
    Want(w, {"menu_HelpDebug"}, true, false);
    // The numbered debug entries have no command, so they are not offered.
    Any(w,
        {"action_HelpDebug0", "action_HelpDebug1", "action_HelpDebug2", "action_HelpDebug3",
         "action_HelpDebug4"},
        false);
    Any(w,
        {"action_HelpUseBvConfig", "action_HelpHindi", "action_HelpBengali", "action_HelpPolish",
         "action_HelpDebugDialog", "action_HelpDebugDialog2", "action_HelpBenchDialog"},
        false);
    Want(w, {"action_HelpLastStroke", "action_HelpParentLayer"}, doc);
    // The only want that is on without a document and off with one, so the language submenu is
    // entered only in the first state.
    Want(w, {"menu_HelpLanguage"}, !doc);
    return w;
}

// A snapshot taken while the menu is open, so closing the menu cannot change what gets compared.
struct TSeen {
    std::string name;
    bool enabled;
    bool visible;
};

// The name an entry goes by: the action's, or its submenu's.
std::string EntryName(QAction* action) {
    // A submenu is known by the name of its QMenu, not of the action that opens it; this is why
    // the wants use keys such as "menu_FileRecent" beside the action names.
    if (action->menu()) return action->menu()->objectName().toStdString();
    return action->objectName().toStdString();
}

// Each entry of menu as it shows; a submenu's entries only when the user can open it.
void Collect(QMenu* menu, std::vector<TSeen>& seen) {
    for (QAction* action : menu->actions()) {
        // Separators have nothing to act on, so they are left out before the default want could be
        // applied to them.
        if (action->isSeparator()) continue;
        seen.push_back({EntryName(action), action->isEnabled(), action->isVisible()});
        // The submenu itself is recorded before this test, so its own state is still compared.
        // Entries below a hidden or disabled one are never collected, and their wants are then not
        // checked in that state.
        if (action->menu() && action->isVisible() && action->isEnabled())
            Collect(action->menu(), seen);
    }
}

class MenuStatesWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Both the system clipboard and the application's own are emptied, since the states before
        // the copy expect Paste and new-from-clipboard to be off.
        QApplication::clipboard()->clear();
        neet::ClearOwnClipboard(neet::CMangaManager::Instance());
        snap = neet::CMangaManager::Instance().GetSnapState();
        // Saved by value before the reset, because a curve ruler chosen by the test is written
        // into the manager's shared object.
        savedSnap = *snap;
        *snap = neet::CMangaSnapState();
    }
    void TearDown() override {
        *snap = savedSnap;
        DocumentWindowTest::TearDown();
    }

    // The facts of the current document as the states below make them.
    TFacts DocumentFacts(const std::string& label) {
        TFacts s;
        s.label = label;
        WidgetCanvas* canvas = window->currentCanvas();
        // Without a canvas only the label is filled in, and the other facts keep their defaults.
        if (!canvas) return s;
        neet::CMangaEngine* e = canvas->engine();
        s.document = true;
        s.layers = e->GetLayers()->GetCount();
        const neet::CMangaLayer* layer = e->layers.GetCurrentItem();
        s.raster = layer && layer->IsBitmap();
        // Testing raster first also covers a null layer, as raster is false in that case and
        // HasContent is not called.
        s.rasterContent = s.raster && layer->HasContent();
        // Any step in the canvas's history makes Undo available, including adding a layer from the
        // menu.
        s.canUndo = !HistorySteps(canvas).empty();
        s.snapKind = snap->kind;
        s.curvePoints = !snap->points.empty();
        s.snapEditing = snap->IsEditing();
        s.checker = e->checkerBG;
        // Taken from the test's own record of the copy, not from the clipboard, so the expected
        // value stays independent of the code under test.
        s.clipboard = copied;
        return s;
    }

    // Opens every top-level menu from the menu bar's list, as the bar does, and compares what
    // it shows; returns one line per entry that differs.
    std::vector<std::string> Differences(const TFacts& s) {
        const TWants wants = WantsFor(s, *window);
        // Looks up each wanted name as an action and as a menu. A misspelt or removed name would
        // otherwise go unnoticed, because a want that matches no seen entry is never compared.
        for (const auto& [name, want] : wants) {
            const bool exists = window->findChild<QAction*>(QString::fromStdString(name)) ||
                                window->findChild<QMenu*>(QString::fromStdString(name));
            EXPECT_TRUE(exists) << "no entry " << name;
        }
        std::vector<std::string> lines;
        int menus = 0;
        for (QAction* top : window->menuBar()->actions()) {
            QMenu* menu = top->menu();
            // A bar entry without a menu has nothing to collect and is not counted.
            if (!menu) continue;
            ++menus;
            // popup() shows the menu and returns at once, where exec() would block; the menu's
            // about-to-show signal is sent on the way, so the entries are refreshed before Collect
            // reads them.
            menu->popup(window->mapToGlobal(QPoint(20, 20)));
            std::vector<TSeen> seen;
            Collect(menu, seen);
            menu->close();
            Settle();
            for (const TSeen& entry : seen) {
                const auto found = wants.find(entry.name);
                // An entry without a want must be shown and enabled, so a newly added menu entry
                // is checked too.
                const TEntryWant want = found == wants.end() ? TEntryWant() : found->second;
                const TWant enabled = want.enabled;
                // With On wanted, a disabled entry gives true == false and is wrong; with Off
                // wanted, the same entry gives false == false and is right.
                const bool enabledRight =
                    enabled == TWant::Any || (enabled == TWant::On) == entry.enabled;
                // Visibility is judged first and an entry yields at most one line. Enabled is
                // compared only for an entry that is shown and should be. The line says what was
                // seen, for example "no document: action_EditCopy on".
                if (entry.visible != want.visible)
                    lines.push_back(s.label + ": " + entry.name +
                                    (entry.visible ? " shown" : " hidden"));
                else if (entry.visible && !enabledRight)
                    lines.push_back(s.label + ": " + entry.name + (entry.enabled ? " on" : " off"));
            }
        }
        // Guards the loop itself: a menu missing from the bar would otherwise only reduce what is
        // compared. The wants above have one section for each of the 13.
        EXPECT_EQ(menus, 13);
        return lines;
    }

    neet::CMangaSnapState* snap = nullptr;
    neet::CMangaSnapState savedSnap;
    // Whether Edit > Copy has filled the clipboards; they stay filled for the later states.
    bool copied = false;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST_F(MenuStatesWindowTest, EachMenuShowsWhatItsEntriesCanDoInEachDocumentState) {
    MainWindowForm& f = *window->form();
    std::vector<std::string> lines;
    // For states whose facts DocumentFacts can read by itself; those with a selection or onion
    // skin fill in the rest by hand before they compare.
    const auto check = [&](const std::string& label) {
        const std::vector<std::string> found = Differences(DocumentFacts(label));
        lines.insert(lines.end(), found.begin(), found.end());
    };

    // Must come before the first NewDocument, while the window has no canvas.
    check("no document");

    ASSERT_NE(NewDocument(64, 48, 72), nullptr);
    check("raster layer");
    // Closing everything between the states gives the next one a fresh document without the
    // layers, selection or history of the last.
    CloseAll();

    ASSERT_NE(NewDocument(64, 48, 72), nullptr);
    ASSERT_TRUE(ClickMenuEntry(f.menu_Layer, f.action_LayerAddVector));
    // Makes sure the new vector layer is the current one; otherwise this state would repeat the
    // raster layer's checks.
    ASSERT_FALSE(window->currentCanvas()->engine()->layers.GetCurrentItem()->IsBitmap());
    check("vector layer");
    CloseAll();

    ASSERT_NE(NewDocument(64, 48, 72), nullptr);
    ASSERT_TRUE(ClickMenuEntry(f.menu_Select, f.action_SelectAll));
    {
        TFacts s = DocumentFacts("selection");
        // Set after DocumentFacts, which leaves it false.
        s.selected = true;
        const std::vector<std::string> found = Differences(s);
        lines.insert(lines.end(), found.begin(), found.end());
    }
    // What Copy puts on the clipboards can be pasted and made a document.
    ASSERT_TRUE(ClickMenuEntry(f.menu_Edit, f.action_EditCopy));
    // Set only once the copy has succeeded, and before the facts are taken again, so that this
    // state and the later ones expect Paste and new-from-clipboard to be on.
    copied = true;
    {
        TFacts s = DocumentFacts("selection copied");
        s.selected = true;
        const std::vector<std::string> found = Differences(s);
        lines.insert(lines.end(), found.begin(), found.end());
    }
    CloseAll();

    // An animation: two frames, onion skin switched on from the menu.
    WidgetCanvas* anime = NewDocument(64, 48, 72);
    ASSERT_NE(anime, nullptr);
    // The second layer gives the animation its second frame, and it also turns on the exports that
    // need more than one layer.
    ASSERT_TRUE(ClickMenuEntry(f.menu_Layer, f.action_LayerAddARGB));
    ASSERT_TRUE(ClickMenuEntry(f.menu_Anime, f.action_AnimeOnion));
    ASSERT_TRUE(anime->engine()->GetAnime()->enabled);
    {
        TFacts s = DocumentFacts("animation");
        s.onion = true;
        // The frame list is read from the document and then required not to be empty, so the wants
        // for the upper and lower entries are really tested as on.
        s.frames = !anime->engine()->GetAnime()->BuildFrameList().empty();
        EXPECT_TRUE(s.frames);
        const std::vector<std::string> found = Differences(s);
        lines.insert(lines.end(), found.begin(), found.end());
    }
    CloseAll();

    // A curve ruler chosen from the menu, with points: it can be drawn on the raster layer.
    ASSERT_NE(NewDocument(64, 48, 72), nullptr);
    ASSERT_TRUE(ClickMenuEntry(f.menu_Snap, f.action_SnapCurve));
    ASSERT_EQ(snap->kind, neet::kSnapCurve);
    // Taken before the points are set, so the same ruler is seen with its draw entries off and
    // then on.
    check("curve ruler without points");
    snap->points = {{10, 10}, {40, 20}, {60, 40}};
    check("curve ruler");
    CloseAll();

    // Differences are gathered over all the states and reported together, so one run lists the
    // wrong entries of each state instead of stopping at the first.
    EXPECT_TRUE(lines.empty()) << Joined(lines);
}

}  // namespace menu_states_window_test
}  // namespace documents_test
