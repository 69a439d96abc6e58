// The table of form actions and their slots, and the connections made from it.
#include "app/form/action_wiring.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QMenu>
#include <QMetaMethod>
#include <QMetaObject>
#include <QtGlobal>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"

namespace {

// Ties the form's actions and menus to MainWindow. Fixed tables name the form members and their
// slots, and connectFormActions hands them one by one to connectBySignature, which looks both
// methods up at run time and reports whether a connection was made. One-call commands take another
// way: addCommandRows fills the command rows first, and connectFormActions then finds each row's
// action by name. connectActions keeps that order. The short slots at the end run such rows by id,
// so those commands can also be called as plain methods.
struct ActionSlot {
    // A pointer to member instead of a QAction*, so the table can be constant data that needs no
    // form; form.*row.action turns it into the real action when connecting. A wrong member name
    // stops the build, while a wrong slot text shows only at run time.
    QAction* MainWindowForm::*action;
    // Must be the full signature with an empty parameter list, because the lookup compares
    // signatures and a bare name finds nothing. The action does not always give the slot away:
    // action_FileNew runs onFileNew(), but action_SnapParallel runs onSnapParaShortcut() and
    // action_SnapCrisscross runs onSnapXY().
    const char* slot;
};

// Most stems run the slot "on" + stem; the tool, onion-skin, language and a few layer, select and
// snap entries go elsewhere. In connection order, family by family.
const ActionSlot kActionSlots[] = {
    // File
    {&MainWindowForm::action_FileNew, "onFileNew()"},
    {&MainWindowForm::action_FileNewTemplate, "onFileNewTemplate()"},
    {&MainWindowForm::action_FileNewClip, "onFileNewClip()"},
    {&MainWindowForm::action_FileOpenAsLayer, "onFileOpenAsLayer()"},
    {&MainWindowForm::action_FileAutoBackup, "onFileAutoBackup()"},
    {&MainWindowForm::action_FileLapseAlways, "onFileLapseAlways()"},
    {&MainWindowForm::action_FileRasterize, "onFileRasterize()"},
    {&MainWindowForm::action_FileShortcut, "onFileShortcut()"},
    // Edit
    {&MainWindowForm::action_EditUndo, "onEditUndo()"},
    {&MainWindowForm::action_EditRedo, "onEditRedo()"},
    {&MainWindowForm::action_EditCut, "onEditCut()"},
    {&MainWindowForm::action_EditCopy, "onEditCopy()"},
    {&MainWindowForm::action_EditCopyMerged, "onEditCopyMerged()"},
    {&MainWindowForm::action_EditPaste, "onEditPaste()"},
    {&MainWindowForm::action_EditTrimming, "onEditTrimming()"},
    {&MainWindowForm::action_EditResolution, "onEditResolution()"},
    {&MainWindowForm::action_EditResize, "onEditResize()"},
    {&MainWindowForm::action_EditExpansion, "onEditExpansion()"},
    {&MainWindowForm::action_EditRotateLeft, "onEditRotateLeft()"},
    {&MainWindowForm::action_EditRotateRight, "onEditRotateRight()"},
    {&MainWindowForm::action_EditMirror, "onEditMirror()"},
    // Select
    {&MainWindowForm::action_SelectDeselect, "onSelectDeselect()"},
    {&MainWindowForm::action_SelectGauss, "onSelectGauss()"},
    {&MainWindowForm::action_SelectRectize, "onSelectRectize()"},
    {&MainWindowForm::action_SelectFore, "onSelectFore()"},
    {&MainWindowForm::action_SelectHighlight, "onSelectHighlight()"},
    {&MainWindowForm::action_SelectBorder, "onSelectBorder()"},
    // Snap
    {&MainWindowForm::action_SnapOff, "onSnapOff()"},
    {&MainWindowForm::action_SnapFour, "onSnapFour()"},
    {&MainWindowForm::action_SnapRadial, "onSnapRadial()"},
    {&MainWindowForm::action_SnapCircle, "onSnapCircle()"},
    {&MainWindowForm::action_SnapCurve, "onSnapCurve()"},
    {&MainWindowForm::action_Snap3D, "onSnap3D()"},
    {&MainWindowForm::action_SnapGrid, "onSnapGrid()"},
    {&MainWindowForm::action_SnapGuide, "onSnapGuide()"},
    {&MainWindowForm::action_SnapSave, "onSnapSave()"},
    {&MainWindowForm::action_SnapEdit, "onSnapEdit()"},
    {&MainWindowForm::action_SnapParallel, "onSnapParaShortcut()"},
    {&MainWindowForm::action_SnapCrisscross, "onSnapXY()"},
    {&MainWindowForm::action_SnapSettings, "onSnapSettingButton()"},
    // Color
    {&MainWindowForm::action_ColorTrans, "onColorTrans()"},
    {&MainWindowForm::action_ColorSwap, "onColorSwap()"},
    {&MainWindowForm::action_ColorInitialize, "onColorInitialize()"},
    {&MainWindowForm::action_ColorBar, "onColorBar()"},
    {&MainWindowForm::action_ColorWheel, "onColorWheel()"},
    {&MainWindowForm::action_ColorClearPalette, "onColorClearPalette()"},
    {&MainWindowForm::action_ColorImportPalette, "onColorImportPalette()"},
    {&MainWindowForm::action_ColorExportPalette, "onColorExportPalette()"},
    {&MainWindowForm::action_ColorPaletteGroup, "onColorPaletteGroup()"},
    {&MainWindowForm::action_ColorImportACO, "onColorImportACO()"},
    {&MainWindowForm::action_ColorExportACO, "onColorExportACO()"},
    {&MainWindowForm::action_ColorLargePalette, "onColorLargePalette()"},
    {&MainWindowForm::action_ColorLockPalette, "onColorLockPalette()"},
    {&MainWindowForm::action_ColorGradEdit, "onColorGradEdit()"},
    // Brush
    {&MainWindowForm::action_BrushStore, "onBrushStore()"},
    {&MainWindowForm::action_BrushPrevSize, "onBrushPrevSize()"},
    {&MainWindowForm::action_BrushNextSize, "onBrushNextSize()"},
    {&MainWindowForm::action_BrushAdd, "onBrushAdd()"},
    {&MainWindowForm::action_BrushAddMaterial, "onBrushAddMaterial()"},
    {&MainWindowForm::action_BrushAddScript, "onBrushAddScript()"},
    {&MainWindowForm::action_BrushAddGroup, "onBrushAddGroup()"},
    {&MainWindowForm::action_BrushDuplicate, "onBrushDuplicate()"},
    {&MainWindowForm::action_BrushRemove, "onBrushRemove()"},
    {&MainWindowForm::action_BrushImport, "onBrushImport()"},
    {&MainWindowForm::action_BrushInitBase, "onBrushInitBase()"},
    {&MainWindowForm::action_BrushListSimple, "onBrushListSimple()"},
    // Tool
    {&MainWindowForm::action_ToolBrush, "setBrushTool()"},
    {&MainWindowForm::action_ToolDotBrush, "setDotTool()"},
    {&MainWindowForm::action_ToolLiquify, "setLiquifyTool()"},
    {&MainWindowForm::action_ToolEraser, "setEraserTool()"},
    {&MainWindowForm::action_ToolMove, "setMoveTool()"},
    {&MainWindowForm::action_ToolBucket, "setBucketTool()"},
    {&MainWindowForm::action_ToolGradient, "setGradTool()"},
    {&MainWindowForm::action_ToolFill, "setFillTool()"},
    {&MainWindowForm::action_ToolFillLasso, "setFillLassoTool()"},
    {&MainWindowForm::action_ToolSelect, "setSelectTool()"},
    {&MainWindowForm::action_ToolLasso, "setLassoTool()"},
    {&MainWindowForm::action_ToolWand, "setWandTool()"},
    {&MainWindowForm::action_ToolSelectPen, "setSelectPenTool()"},
    {&MainWindowForm::action_ToolSelectErase, "setSelectEraserTool()"},
    {&MainWindowForm::action_ToolText, "setTextTool()"},
    {&MainWindowForm::action_ToolOp, "setOpTool()"},
    {&MainWindowForm::action_toolDivide, "setDivTool()"},
    {&MainWindowForm::action_ToolSpoit, "setSpoitTool()"},
    {&MainWindowForm::action_ToolHand, "setHandTool()"},
    // Layer
    {&MainWindowForm::action_LayerAddPen, "onLayerAddPen()"},
    {&MainWindowForm::action_LayerAddMask, "onLayerAddMask()"},
    {&MainWindowForm::action_LayerAddStencil, "onLayerAddStencil()"},
    {&MainWindowForm::action_LayerDuplicate, "onLayerDuplicate()"},
    {&MainWindowForm::action_LayerMerge, "onLayerMerge()"},
    {&MainWindowForm::action_LayerMergeAll, "onLayerMergeAll()"},
    {&MainWindowForm::action_LayerMergeFolder, "onLayerMergeFolder()"},
    {&MainWindowForm::action_LayerCombineInFolder, "onLayerCombineInFolder()"},
    {&MainWindowForm::action_LayerRemove, "onLayerRemove()"},
    {&MainWindowForm::action_LayerVisible, "onLayerVisible()"},
    {&MainWindowForm::action_LayerProtectAlpha, "onLayerProtectAlpha()"},
    {&MainWindowForm::action_LayerClipping, "onLayerClipping()"},
    {&MainWindowForm::action_LayerLock, "onLayerLock()"},
    {&MainWindowForm::action_LayerDraft, "onLayerDraft()"},
    {&MainWindowForm::action_LayerPropDialog, "onLayerPropDialog()"},
    {&MainWindowForm::action_LayerConvert32, "onLayerConvert32()"},
    {&MainWindowForm::action_LayerConvert8, "onLayerConvert8()"},
    {&MainWindowForm::action_LayerConvert1, "onLayerConvert1()"},
    {&MainWindowForm::action_LayerFill, "onLayerFill()"},
    {&MainWindowForm::action_LayerClear, "onLayerClear()"},
    {&MainWindowForm::action_LayerClearThrough, "onLayerClearThrough()"},
    {&MainWindowForm::action_LayerMoveOfs, "onLayerMoveOfs()"},
    {&MainWindowForm::action_LayerMaterialDivide, "onLayerMaterialDivide()"},
    {&MainWindowForm::action_LayerAlign, "onLayerAlign()"},
    {&MainWindowForm::action_LayerVertically, "onLayerRotateV()"},
    {&MainWindowForm::action_LayerHorizontally, "onLayerRotateH()"},
    {&MainWindowForm::action_LayerRotateDeg, "onLayerRotateDegree()"},
    {&MainWindowForm::action_LayerAddKoma, "onLayerMaterialAddKoma()"},
    {&MainWindowForm::action_LayerRasterizeMaterial, "onLayerMaterialRasterize()"},
    // View
    {&MainWindowForm::action_ViewZoomIn, "onViewZoomIn()"},
    {&MainWindowForm::action_ViewZoomOut, "onViewZoomOut()"},
    {&MainWindowForm::action_ViewZoomAdjust, "onViewZoomAdjust()"},
    {&MainWindowForm::action_ViewZoom100, "onViewZoom100()"},
    {&MainWindowForm::action_ViewZoom200, "onViewZoom200()"},
    {&MainWindowForm::action_ViewFlip, "onViewFlip()"},
    {&MainWindowForm::action_ViewFlipInit, "onViewFlipInit()"},
    {&MainWindowForm::action_ViewRight, "onViewRight()"},
    {&MainWindowForm::action_ViewLeft, "onViewLeft()"},
    {&MainWindowForm::action_ViewActiveLayer, "onViewActiveLayer()"},
    {&MainWindowForm::action_ViewCMS, "onViewCMS()"},
    {&MainWindowForm::action_ViewCMSProof, "onViewCMSProof()"},
    {&MainWindowForm::action_ViewGrid, "onViewGrid()"},
    {&MainWindowForm::action_ViewPixelGrid, "onViewPixelGrid()"},
    {&MainWindowForm::action_ViewRuler, "onViewRuler()"},
    {&MainWindowForm::action_ViewGuides, "onViewGuides()"},
    {&MainWindowForm::action_ViewGuidesClear, "onViewGuidesClear()"},
    {&MainWindowForm::action_ViewBrushSize, "onViewBrushSize()"},
    {&MainWindowForm::action_ViewHideBrushCursor, "onViewHideBrushCursor()"},
    {&MainWindowForm::action_ViewComicShow, "onViewComicShow()"},
    {&MainWindowForm::action_ViewComicSettings, "onViewComicSettings()"},
    {&MainWindowForm::action_ViewTrans, "onViewTrans()"},
    {&MainWindowForm::action_ViewCheckerDark, "onViewCheckerDark()"},
    {&MainWindowForm::action_ViewBG, "onViewBG()"},
    // Anime
    {&MainWindowForm::action_AnimeTimeline, "onAnimeTimeline()"},
    {&MainWindowForm::action_AnimeTimelineSettings, "onAnimeTimelineSettings()"},
    {&MainWindowForm::action_AnimeOnionSettings, "onAnimeSettings()"},
    {&MainWindowForm::action_AnimeOnionPlay, "onAnimePlay()"},
    // Window
    {&MainWindowForm::action_WindowNewView, "onWindowNewView()"},
    {&MainWindowForm::action_WindowInitialize, "onWindowInitialize()"},
    {&MainWindowForm::action_WindowShowHide, "onWindowShowHide()"},
    {&MainWindowForm::action_WindowStatus, "onWindowStatus()"},
    // Help
    {&MainWindowForm::action_HelpOfficial, "onHelpOfficial()"},
    {&MainWindowForm::action_HelpStaff, "onHelpStaff()"},
    {&MainWindowForm::action_HelpDebugDialog, "onHelpDebugDialog()"},
    {&MainWindowForm::action_HelpBenchDialog, "onHelpBenchDialog()"},
    {&MainWindowForm::action_HelpRestoreBrushBV, "onHelpRestoreBrushBV()"},
    {&MainWindowForm::action_HelpRestoreGrads, "onHelpRestoreGrads()"},
    {&MainWindowForm::action_HelpParentLayer, "onHelpParentLayer()"},
    {&MainWindowForm::action_HelpDebugUpdateRegion, "onHelpDebugUpdateRegion()"},
    {&MainWindowForm::action_HelpDebugShowStroke, "onHelpDebugShowStroke()"},
    {&MainWindowForm::action_HelpDebugShowFragment, "onHelpDebugShowFragment()"},
    {&MainWindowForm::action_HelpDebugLayer, "onHelpDebugLayer()"},
    {&MainWindowForm::action_HelpDebugLayerBound, "onHelpDebugLayerBound()"},
    {&MainWindowForm::action_HelpDebugLayerTile, "onHelpDebugLayerTile()"},
    {&MainWindowForm::action_HelpDebugCopyTile, "onHelpDebugCopyTile()"},
    {&MainWindowForm::action_HelpDebugLayerTileEditCount, "onHelpDebugLayerTileEditCount()"},
    {&MainWindowForm::action_HelpDebugChannel16, "onHelpDebugChannel16()"},
    {&MainWindowForm::action_HelpUseBvConfig, "onHelpUseBvConfig()"},
    {&MainWindowForm::action_HelpMT, "onHelpMT()"},
    {&MainWindowForm::action_HelpPinWorkers, "onHelpPinWorkers()"},
    {&MainWindowForm::action_HelpEventThread, "onHelpEventThread()"},
    {&MainWindowForm::action_HelpBrushDirty, "onHelpBrushDirty()"},
    {&MainWindowForm::action_HelpStrokeLog, "onHelpStrokeLog()"},
    {&MainWindowForm::action_HelpFastMDP, "onHelpFastMDP()"},
};

// The counterpart of ActionSlot for menus. It is a type of its own because a pointer to a QMenu*
// member does not convert to a pointer to a QAction* member.
struct MenuSlot {
    QMenu* MainWindowForm::*menu;
    const char* slot;
};

// Each top-level menu refreshes its entries' states just before it shows.
const MenuSlot kMenuShowSlots[] = {
    {&MainWindowForm::menu_File, "onFileMenu()"},
    {&MainWindowForm::menu_Edit, "onEditMenu()"},
    {&MainWindowForm::menu_Layer, "onLayerMenu()"},
    {&MainWindowForm::menu_Filter, "onFilterMenu()"},
    {&MainWindowForm::menu_Select, "onSelectMenu()"},
    {&MainWindowForm::menu_Snap, "onSnapMenu()"},
    {&MainWindowForm::menu_Color, "onColorMenu()"},
    {&MainWindowForm::menu_Brush, "onBrushMenu()"},
    {&MainWindowForm::menu_Tool, "onToolMenu()"},
    {&MainWindowForm::menu_View, "onViewMenu()"},
    {&MainWindowForm::menu_Anime, "onAnimeMenu()"},
    {&MainWindowForm::menu_Window, "onWindowMenu()"},
    {&MainWindowForm::menu_Help, "onHelpMenu()"},
};

// Every top-level menu but Animation reports its hiding.
QMenu* MainWindowForm::*const kMenusReportingHide[] = {
    &MainWindowForm::menu_File,   &MainWindowForm::menu_Edit,   &MainWindowForm::menu_Layer,
    &MainWindowForm::menu_Filter, &MainWindowForm::menu_Select, &MainWindowForm::menu_Snap,
    &MainWindowForm::menu_Color,  &MainWindowForm::menu_Brush,  &MainWindowForm::menu_View,
    &MainWindowForm::menu_Tool,   &MainWindowForm::menu_Window, &MainWindowForm::menu_Help,
};

// Connects by signature through the meta-objects, so that each connection names its slot.
bool connectBySignature(QObject* sender, const char* signal, QObject* receiver, const char* slot) {
    // A null object, such as an action the form left unset, is passed over without a warning,
    // unlike a misspelled signature; it is just not counted.
    if (!sender || !receiver) return false;
    const QMetaObject* senderMeta = sender->metaObject();
    const QMetaObject* receiverMeta = receiver->metaObject();
    // normalizedSignature brings spacing into the form the meta-object stores, so "onEditUndo( )"
    // would still match. Both searches include base classes and give -1 for no match. indexOfSlot
    // looks only among methods declared as slots, so an ordinary member function is not found.
    const int signalIndex = senderMeta->indexOfSignal(QMetaObject::normalizedSignature(signal));
    const int slotIndex = receiverMeta->indexOfSlot(QMetaObject::normalizedSignature(slot));
    if (signalIndex < 0 || slotIndex < 0) {
        // Both names are printed whichever one is missing, with the real classes of the two
        // objects. The caller's loop goes on, so one bad row costs one connection and not the rows
        // after it.
        qWarning("Action wiring: no %s::%s or %s::%s", senderMeta->className(), signal,
                 receiverMeta->className(), slot);
        return false;
    }
    // The connection type is not unique, so connecting the same pair twice would run the slot
    // twice per signal. The object that connect returns converts to false when Qt refuses the
    // pair, for instance because the parameters do not fit.
    return bool(QObject::connect(sender, senderMeta->method(signalIndex), receiver,
                                 receiverMeta->method(slotIndex), Qt::AutoConnection));
}

}  // namespace

// Works through the table actions, the command rows, the About box and the menus, and adds the
// results into one count. Each true from connectBySignature adds 1, so the two menu loops give 13
// + 12 = 25 when their menus and slots are all found. A null window or an unbuilt form gives 0.
int connectFormActions(MainWindow* window, const MainWindowForm& form) {
    // A form that was never built has nothing to connect.
    if (!window || !form.action_HelpQt) return 0;
    int made = 0;
    // For the action_EditUndo row, form.*row.action fetches that QAction, its triggered() is
    // joined to the window's onEditUndo(), and made grows by 1. The signal's checked flag has a
    // default value, so the meta-object also lists the signal without arguments, and that is the
    // one asked for.
    for (const ActionSlot& row : kActionSlots)
        made += connectBySignature(form.*row.action, "triggered()", window, row.slot);
    // The one-call commands run through their rows, found by the actions' names.
    QObject* const owner = form.action_HelpQt->parent();
    // Walks the command rows and not the form's actions, so the rows have to be there already.
    // With none added, the loop would pass in silence and connect no command.
    for (const CommandRow& row : window->commands().rows()) {
        // The action must have row.id as its object name and be a direct child of action_HelpQt's
        // parent; nested objects are not searched. With no parent, each lookup gives null and each
        // row is logged below.
        QAction* action =
            owner ? owner->findChild<QAction*>(row.id, Qt::FindDirectChildrenOnly) : nullptr;
        if (!action) qWarning("Action wiring: no action %s", qPrintable(row.id));
        made += window->commands().connect(action, window);
    }

    // The framework's own About box, on the application object.
    form.action_HelpQt->setStatusTip(MainWindow::tr("Show the Qt library's About box"));
    // aboutQt() is a slot of QApplication, not of QCoreApplication. Looking it up through the
    // object's own meta-object finds it without a cast; with a plainer application object the
    // lookup would fail, warn and add nothing.
    if (QCoreApplication* app = QCoreApplication::instance())
        made += connectBySignature(form.action_HelpQt, "triggered()", app, "aboutQt()");

    // Showing goes to a slot for each menu, while hiding, further down, goes to the one slot
    // onMenuHide(). That is why the second table holds members only and no slot texts.
    for (const MenuSlot& row : kMenuShowSlots)
        made += connectBySignature(form.*row.menu, "aboutToShow()", window, row.slot);
    // The option bars' widgets are connected here too once the bars exist.
    for (QMenu* MainWindowForm::*menu : kMenusReportingHide)
        made += connectBySignature(form.*menu, "aboutToHide()", window, "onMenuHide()");
    return made;
}

// Sets the guard runner, then adds the commands family by family. It has to finish before
// connectFormActions runs, because an action whose row came later would not be visited there.
void MainWindow::addCommandRows() {
    commandRows.setGuardRunner([this](CommandGuard guard) {
        // The answer is false only when menus are forbidden or endFloatingForWrite() says so.
        // kGuardMenuForbidden just asks, while the two committing guards act on the window before
        // they answer. The switch has no default, so a compiler that checks enum coverage can
        // point out a new guard without a case.
        switch (guard) {
            case kGuardMenuForbidden:
                return !isMenuForbidden();
            case kGuardCommitsFloating:
                // The result of this guard is fixed at true, so it acts but does not hold the
                // command back. kGuardCommitsForWrite below passes on the answer it gets.
                endFloating(true);
                return true;
            case kGuardCommitsForWrite:
                return endFloatingForWrite();
            case kGuardNone:
                break;
        }
        return true;
    });
    // A new family needs its call in this list. Leaving one out gives no warning, because
    // connectFormActions starts from the rows and cannot notice an action that has none.
    addFilterCommands();
    addWindowCommands();
    addSnapCommands();
    addHelpCommands();
    addLayerCommands();
    addFileCommands();
    addSelectCommands();
    addAnimeCommands();
    addViewCommands();
    addBrushCommands();
    addColorCommands();
    addLapseCommands();
    addMaterialCommands();
    addOpenCommands();
}

// The rows come first because connectFormActions walks them, and ui has to be built by now because
// it is dereferenced. A second call would connect the table's actions and menus again, and their
// slots would then run twice per signal. The count that connectFormActions returns is not used
// here.
void MainWindow::connectActions() {
    addCommandRows();
    connectFormActions(this, *ui);
    connectBarSignals();
}

// This slot and those after it hand the work to the command row with the given id, the same text
// connectFormActions searches for as the action's object name. Their actions have no entry in
// kActionSlots; adding one beside the command row would put two connections on one click. The id
// is plain text, so a renamed row has to be changed here too, without help from the compiler.
void MainWindow::onFilterGauss() {
    commandRows.run(QStringLiteral("action_FilterGauss"));
}
void MainWindow::onFilterGradMap() {
    commandRows.run(QStringLiteral("action_FilterGradMap"));
}
void MainWindow::onFilterLast() {
    commandRows.run(QStringLiteral("action_FilterLast"));
}
void MainWindow::onFilterMonoRGB() {
    commandRows.run(QStringLiteral("action_FilterMonoRGB"));
}
void MainWindow::onFilterMonoY() {
    commandRows.run(QStringLiteral("action_FilterMonoY"));
}
// The three selection slots here go by command row, while neighbours such as action_SelectGauss
// and action_SelectBorder sit in kActionSlots with slots of their own. Look in both places when
// tracing a selection entry.
void MainWindow::onSelectExpand() {
    commandRows.run(QStringLiteral("action_SelectExpand"));
}
void MainWindow::onSelectContract() {
    commandRows.run(QStringLiteral("action_SelectContract"));
}
void MainWindow::onSelectInverse() {
    commandRows.run(QStringLiteral("action_SelectInverse"));
}
// The layer entries are split the same way: action_LayerAddPen, action_LayerAddMask and
// action_LayerAddStencil are connected by the table, not by a row id as here.
void MainWindow::onLayerAdd1() {
    commandRows.run(QStringLiteral("action_LayerAdd1"));
}
void MainWindow::onLayerAddDensity() {
    commandRows.run(QStringLiteral("action_LayerAddDensity"));
}
void MainWindow::onLayerAddFolder() {
    commandRows.run(QStringLiteral("action_LayerAddFolder"));
}
// The final 4 matters: action_LayerAlign is a different action, which kActionSlots connects to
// onLayerAlign().
void MainWindow::onLayerAlign4() {
    commandRows.run(QStringLiteral("action_LayerAlign4"));
}
