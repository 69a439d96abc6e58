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

struct ActionSlot {
    QAction* MainWindowForm::*action;
    const char* slot;
};

// Most stems run the slot "on" + stem; the tool, onion-skin, language and a few layer, select and
// snap entries go elsewhere. In connection order, family by family.
const ActionSlot kActionSlots[] = {
    // File
    {&MainWindowForm::action_FileNew, "onFileNew()"},
    {&MainWindowForm::action_FileNewTemplate, "onFileNewTemplate()"},
    {&MainWindowForm::action_FileNewClip, "onFileNewClip()"},
    {&MainWindowForm::action_FileOpen, "onFileOpen()"},
    {&MainWindowForm::action_FileOpenAsLayer, "onFileOpenAsLayer()"},
    {&MainWindowForm::action_FileAutoBackup, "onFileAutoBackup()"},
    {&MainWindowForm::action_FileSave, "onFileSave()"},
    {&MainWindowForm::action_FileSaveAs, "onFileSaveAs()"},
    {&MainWindowForm::action_FileSaveAsDate, "onFileSaveAsDate()"},
    {&MainWindowForm::action_FileExport, "onFileExport()"},
    {&MainWindowForm::action_FileExportAGIF, "onFileExportAGIF()"},
    {&MainWindowForm::action_FileExportAPNG, "onFileExportAPNG()"},
    {&MainWindowForm::action_FileExportMP4, "onFileExportMP4()"},
    {&MainWindowForm::action_FileExportCMYK, "onFileExportCMYK()"},
    {&MainWindowForm::action_FileExportICO, "onFileExportICO()"},
    {&MainWindowForm::action_FileExportBase64, "onFileExportBase64()"},
    {&MainWindowForm::action_FileLapseBegin, "onFileLapseBegin()"},
    {&MainWindowForm::action_FileLapseEnd, "onFileLapseEnd()"},
    {&MainWindowForm::action_FileLapseAlways, "onFileLapseAlways()"},
    {&MainWindowForm::action_FileLapseFolder, "onFileLapseFolder()"},
    {&MainWindowForm::action_FileRasterize, "onFileRasterize()"},
    {&MainWindowForm::action_FileSerial, "onFileSerial()"},
    {&MainWindowForm::action_FilePrint, "onFilePrint()"},
    {&MainWindowForm::action_FileEnv, "onFileEnv()"},
    {&MainWindowForm::action_FileEnvBrush, "onFileEnvBrush()"},
    {&MainWindowForm::action_FileStylusAPI, "onFileStylusAPI()"},
    {&MainWindowForm::action_FileShortcut, "onFileShortcut()"},
    {&MainWindowForm::action_FileClose, "onFileClose()"},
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
    {&MainWindowForm::action_SelectAll, "onSelectAll()"},
    {&MainWindowForm::action_SelectDeselect, "onSelectDeselect()"},
    {&MainWindowForm::action_SelectInverse, "onSelectInverse()"},
    {&MainWindowForm::action_SelectExpand, "onSelectExpand()"},
    {&MainWindowForm::action_SelectContract, "onSelectContract()"},
    {&MainWindowForm::action_SelectGauss, "onSelectGauss()"},
    {&MainWindowForm::action_SelectRectize, "onSelectRectize()"},
    {&MainWindowForm::action_SelectFore, "onSelectFore()"},
    {&MainWindowForm::action_SelectHighlight, "onSelectHighlight()"},
    {&MainWindowForm::action_SelectTransform, "onSelectTransform()"},
    {&MainWindowForm::action_SelectFree, "onSelectFree()"},
    {&MainWindowForm::action_SelectMesh, "onSelectMesh()"},
    {&MainWindowForm::action_SelectBorder, "onSelectBorder()"},
    {&MainWindowForm::action_SelectFromOpacity, "onSelectFromLayerOpacity()"},
    {&MainWindowForm::action_SelectFromBrightness, "onSelectFromLayerBrightness()"},
    // Snap
    {&MainWindowForm::action_SnapOff, "onSnapOff()"},
    {&MainWindowForm::action_SnapFour, "onSnapFour()"},
    {&MainWindowForm::action_SnapRadial, "onSnapRadial()"},
    {&MainWindowForm::action_SnapCircle, "onSnapCircle()"},
    {&MainWindowForm::action_SnapCurve, "onSnapCurve()"},
    {&MainWindowForm::action_Snap3D, "onSnap3D()"},
    {&MainWindowForm::action_SnapGrid, "onSnapGrid()"},
    {&MainWindowForm::action_SnapGuide, "onSnapGuide()"},
    {&MainWindowForm::action_SnapAdd3D, "onSnapAdd3D()"},
    {&MainWindowForm::action_SnapDraw, "onSnapDraw()"},
    {&MainWindowForm::action_SnapDrawFade, "onSnapDrawFade()"},
    {&MainWindowForm::action_SnapSave, "onSnapSave()"},
    {&MainWindowForm::action_Snap0, "onSnap0()"},
    {&MainWindowForm::action_Snap1, "onSnap1()"},
    {&MainWindowForm::action_Snap2, "onSnap2()"},
    {&MainWindowForm::action_Snap3, "onSnap3()"},
    {&MainWindowForm::action_Snap4, "onSnap4()"},
    {&MainWindowForm::action_Snap5, "onSnap5()"},
    {&MainWindowForm::action_Snap6, "onSnap6()"},
    {&MainWindowForm::action_Snap7, "onSnap7()"},
    {&MainWindowForm::action_Snap8, "onSnap8()"},
    {&MainWindowForm::action_Snap9, "onSnap9()"},
    {&MainWindowForm::action_SnapEdit, "onSnapEdit()"},
    {&MainWindowForm::action_SnapParallel, "onSnapParaShortcut()"},
    {&MainWindowForm::action_SnapCrisscross, "onSnapXY()"},
    {&MainWindowForm::action_SnapSettings, "onSnapSettingButton()"},
    // Color
    {&MainWindowForm::action_ColorTrans, "onColorTrans()"},
    {&MainWindowForm::action_ColorSwap, "onColorSwap()"},
    {&MainWindowForm::action_ColorInitialize, "onColorInitialize()"},
    {&MainWindowForm::action_ColorSelectedPalette, "onColorSelectedPalette()"},
    {&MainWindowForm::action_ColorRestore, "onColorRestore()"},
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
    {&MainWindowForm::action_BrushPrev, "onBrushPrev()"},
    {&MainWindowForm::action_BrushNext, "onBrushNext()"},
    {&MainWindowForm::action_BrushPrevSize, "onBrushPrevSize()"},
    {&MainWindowForm::action_BrushNextSize, "onBrushNextSize()"},
    {&MainWindowForm::action_BrushOpacityDown, "onBrushOpacityDown()"},
    {&MainWindowForm::action_BrushOpacityUp, "onBrushOpacityUp()"},
    {&MainWindowForm::action_BrushAdd, "onBrushAdd()"},
    {&MainWindowForm::action_BrushAddMaterial, "onBrushAddMaterial()"},
    {&MainWindowForm::action_BrushAddScript, "onBrushAddScript()"},
    {&MainWindowForm::action_BrushAddGroup, "onBrushAddGroup()"},
    {&MainWindowForm::action_BrushDuplicate, "onBrushDuplicate()"},
    {&MainWindowForm::action_BrushRemove, "onBrushRemove()"},
    {&MainWindowForm::action_BrushSizeEdit, "onBrushSizeEdit()"},
    {&MainWindowForm::action_BrushExport, "onBrushExport()"},
    {&MainWindowForm::action_BrushImport, "onBrushImport()"},
    {&MainWindowForm::action_BrushInitBase, "onBrushInitBase()"},
    {&MainWindowForm::action_BrushListSimple, "onBrushListSimple()"},
    {&MainWindowForm::action_BrushBS, "onBrushBS()"},
    {&MainWindowForm::action_BrushEdit, "onBrushEdit()"},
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
    {&MainWindowForm::action_LayerAdd1, "onLayerAdd1()"},
    {&MainWindowForm::action_LayerAddDensity, "onLayerAddDensity()"},
    {&MainWindowForm::action_LayerAddARGB, "onLayerAddARGB()"},
    {&MainWindowForm::action_LayerAddVector, "onLayerAddVector()"},
    {&MainWindowForm::action_LayerAddPen, "onLayerAddPen()"},
    {&MainWindowForm::action_LayerAddFolder, "onLayerAddFolder()"},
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
    {&MainWindowForm::action_LayerConvertMask, "onLayerConvertMask()"},
    {&MainWindowForm::action_LayerConvertStencil, "onLayerConvertStencil()"},
    {&MainWindowForm::action_LayerFill, "onLayerFill()"},
    {&MainWindowForm::action_LayerClear, "onLayerClear()"},
    {&MainWindowForm::action_LayerClearThrough, "onLayerClearThrough()"},
    {&MainWindowForm::action_LayerMoveOfs, "onLayerMoveOfs()"},
    {&MainWindowForm::action_LayerAlign0, "onLayerAlign0()"},
    {&MainWindowForm::action_LayerAlign1, "onLayerAlign1()"},
    {&MainWindowForm::action_LayerAlign2, "onLayerAlign2()"},
    {&MainWindowForm::action_LayerAlign3, "onLayerAlign3()"},
    {&MainWindowForm::action_LayerAlign4, "onLayerAlign4()"},
    {&MainWindowForm::action_LayerAlign5, "onLayerAlign5()"},
    {&MainWindowForm::action_LayerAlign6, "onLayerAlign6()"},
    {&MainWindowForm::action_LayerAlign7, "onLayerAlign7()"},
    {&MainWindowForm::action_LayerAlign8, "onLayerAlign8()"},
    {&MainWindowForm::action_LayerMaterialProperty, "onLayerMaterialProperty()"},
    {&MainWindowForm::action_LayerMaterialDivide, "onLayerMaterialDivide()"},
    {&MainWindowForm::action_LayerAlign, "onLayerAlign()"},
    {&MainWindowForm::action_LayerVertically, "onLayerRotateV()"},
    {&MainWindowForm::action_LayerHorizontally, "onLayerRotateH()"},
    {&MainWindowForm::action_LayerRotateDeg, "onLayerRotateDegree()"},
    {&MainWindowForm::action_LayerAddKoma, "onLayerMaterialAddKoma()"},
    {&MainWindowForm::action_LayerRasterizeMaterial, "onLayerMaterialRasterize()"},
    // Filter
    {&MainWindowForm::action_FilterLast, "onFilterLast()"},
    {&MainWindowForm::action_FilterLevel, "onFilterLevel()"},
    {&MainWindowForm::action_FilterBright, "onFilterBright()"},
    {&MainWindowForm::action_FilterHue, "onFilterHue()"},
    {&MainWindowForm::action_FilterToneCurve, "onFilterToneCurve()"},
    {&MainWindowForm::action_FilterPoster, "onFilterPoster()"},
    {&MainWindowForm::action_FilterColorBalance, "onFilterColorBalance()"},
    {&MainWindowForm::action_FilterGradMap, "onFilterGradMap()"},
    {&MainWindowForm::action_FilterNegaPosi, "onFilterNegaPosi()"},
    {&MainWindowForm::action_FilterMonoY, "onFilterMonoY()"},
    {&MainWindowForm::action_FilterMonoRGB, "onFilterMonoRGB()"},
    {&MainWindowForm::action_FilterChannelOp, "onFilterChannelOp()"},
    {&MainWindowForm::action_FilterChromaticAberration, "onFilterChromaticAberration()"},
    {&MainWindowForm::action_FilterUnsharpMask, "onFilterUnsharpMask()"},
    {&MainWindowForm::action_FilterGauss, "onFilterGauss()"},
    {&MainWindowForm::action_FilterMotionBlur, "onFilterMotionBlur()"},
    {&MainWindowForm::action_FilterRadialBlur, "onFilterRadialBlur()"},
    {&MainWindowForm::action_FilterLensBlur, "onFilterLensBlur()"},
    {&MainWindowForm::action_FilterMedian, "onFilterMedian()"},
    {&MainWindowForm::action_FilterMosaic, "onFilterMosaic()"},
    {&MainWindowForm::action_FilterExtract, "onFilterExtract()"},
    {&MainWindowForm::action_FilterSwirl, "onFilterSwirl()"},
    {&MainWindowForm::action_FilterWave, "onFilterWave()"},
    {&MainWindowForm::action_FilterCloud, "onFilterCloud()"},
    {&MainWindowForm::action_FilterSand, "onFilterSand()"},
    {&MainWindowForm::action_FilterWagara, "onFilterWagara()"},
    {&MainWindowForm::action_FilterNoise, "onFilterNoise()"},
    {&MainWindowForm::action_FilterLineConcent, "onFilterLineConcent()"},
    {&MainWindowForm::action_FilterLineRyusen, "onFilterLineRyusen()"},
    {&MainWindowForm::action_FilterLineUrchin, "onFilterLineUrchin()"},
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
    {&MainWindowForm::action_ViewCMSSettings, "onViewCMSSettings()"},
    {&MainWindowForm::action_ViewGrid, "onViewGrid()"},
    {&MainWindowForm::action_ViewGridSettings, "onViewGridSettings()"},
    {&MainWindowForm::action_ViewPixelGrid, "onViewPixelGrid()"},
    {&MainWindowForm::action_ViewRuler, "onViewRuler()"},
    {&MainWindowForm::action_ViewRulerCm, "onViewRulerCm()"},
    {&MainWindowForm::action_ViewRulerInch, "onViewRulerInch()"},
    {&MainWindowForm::action_ViewRulerPixel, "onViewRulerPixel()"},
    {&MainWindowForm::action_ViewGuides, "onViewGuides()"},
    {&MainWindowForm::action_ViewGuidesAdd, "onViewGuidesAdd()"},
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
    {&MainWindowForm::action_AnimeOnion, "onAnimeMode()"},
    {&MainWindowForm::action_AnimeOnionNextPrev, "onAnimeNextPrev()"},
    {&MainWindowForm::action_AnimeOnionNextPrevLoop, "onAnimeNextPrevLoop()"},
    {&MainWindowForm::action_AnimeOnionNum1, "onAnimeOnion1()"},
    {&MainWindowForm::action_AnimeOnionNum2, "onAnimeOnion2()"},
    {&MainWindowForm::action_AnimeOnionNum3, "onAnimeOnion3()"},
    {&MainWindowForm::action_AnimeOnionBase, "onAnimeBase()"},
    {&MainWindowForm::action_AnimeOnionSettings, "onAnimeSettings()"},
    {&MainWindowForm::action_AnimeOnionBright, "onAnimeBright()"},
    {&MainWindowForm::action_AnimeOnionOpacity, "onAnimeOpacity()"},
    {&MainWindowForm::action_AnimeOnionPlay, "onAnimePlay()"},
    {&MainWindowForm::action_AnimeOnionUpper, "onAnimeUpper()"},
    {&MainWindowForm::action_AnimeOnionLower, "onAnimeLower()"},
    // Window
    {&MainWindowForm::action_WindowNewView, "onWindowNewView()"},
    {&MainWindowForm::action_WindowInitialize, "onWindowInitialize()"},
    {&MainWindowForm::action_WindowShowHide, "onWindowShowHide()"},
    {&MainWindowForm::action_WindowColor, "onWindowColor()"},
    {&MainWindowForm::action_WindowColorHistory, "onWindowColorHistory()"},
    {&MainWindowForm::action_WindowPalette, "onWindowPalette()"},
    {&MainWindowForm::action_WindowBrushPreview, "onWindowBrushPreview()"},
    {&MainWindowForm::action_WindowBrushControl, "onWindowBrushControl()"},
    {&MainWindowForm::action_WindowBrush, "onWindowBrush()"},
    {&MainWindowForm::action_WindowNavigator, "onWindowNavigator()"},
    {&MainWindowForm::action_WindowLayer, "onWindowLayer()"},
    {&MainWindowForm::action_WindowReference, "onWindowReference()"},
    {&MainWindowForm::action_WindowBrushSize, "onWindowBrushSize()"},
    {&MainWindowForm::action_WindowStatus, "onWindowStatus()"},
    // Help
    {&MainWindowForm::action_HelpOfficial, "onHelpOfficial()"},
    {&MainWindowForm::action_HelpAbout, "onHelpAbout()"},
    {&MainWindowForm::action_HelpStaff, "onHelpStaff()"},
    {&MainWindowForm::action_HelpDebugDialog, "onHelpDebugDialog()"},
    {&MainWindowForm::action_HelpDebugDialog2, "onHelpDebugDialog2()"},
    {&MainWindowForm::action_HelpBenchDialog, "onHelpBenchDialog()"},
    {&MainWindowForm::action_HelpConfig, "onHelpConfig()"},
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
    {&MainWindowForm::action_HelpDebug0, "onHelpDebug0()"},
    {&MainWindowForm::action_HelpDebug1, "onHelpDebug1()"},
    {&MainWindowForm::action_HelpDebug2, "onHelpDebug2()"},
    {&MainWindowForm::action_HelpDebug3, "onHelpDebug3()"},
    {&MainWindowForm::action_HelpDebug4, "onHelpDebug4()"},
    {&MainWindowForm::action_HelpExportSettings, "onHelpExportSettings()"},
    {&MainWindowForm::action_HelpImportSettings, "onHelpImportSettings()"},
    {&MainWindowForm::action_HelpUseBvConfig, "onHelpUseBvConfig()"},
    {&MainWindowForm::action_HelpMT, "onHelpMT()"},
    {&MainWindowForm::action_HelpPinWorkers, "onHelpPinWorkers()"},
    {&MainWindowForm::action_HelpEventThread, "onHelpEventThread()"},
    {&MainWindowForm::action_HelpBrushDirty, "onHelpBrushDirty()"},
    {&MainWindowForm::action_HelpStrokeLog, "onHelpStrokeLog()"},
    {&MainWindowForm::action_HelpFastMDP, "onHelpFastMDP()"},
    {&MainWindowForm::action_HelpLastStroke, "onHelpLastStroke()"},
    {&MainWindowForm::action_HelpAuto, "onHelpLangAuto()"},
    {&MainWindowForm::action_HelpEnglish, "onHelpLangEnglish()"},
    {&MainWindowForm::action_HelpJapanese, "onHelpLangJapanese()"},
    {&MainWindowForm::action_HelpChineseSimp, "onHelpLangChineseSimp()"},
    {&MainWindowForm::action_HelpChineseTrad, "onHelpLangChineseTrad()"},
    {&MainWindowForm::action_HelpKorean, "onHelpLangKorean()"},
    {&MainWindowForm::action_HelpPortugues, "onHelpLangPortugues()"},
    {&MainWindowForm::action_HelpSpanish, "onHelpLangSpanish()"},
    {&MainWindowForm::action_HelpGerman, "onHelpLangGerman()"},
    {&MainWindowForm::action_HelpFrench, "onHelpLangFrench()"},
    {&MainWindowForm::action_HelpRussian, "onHelpLangRussian()"},
    {&MainWindowForm::action_HelpHindi, "onHelpLangHindi()"},
    {&MainWindowForm::action_HelpBengali, "onHelpLangBengali()"},
    {&MainWindowForm::action_HelpPolish, "onHelpLangPolish()"},
};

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
    if (!sender || !receiver) return false;
    const QMetaObject* senderMeta = sender->metaObject();
    const QMetaObject* receiverMeta = receiver->metaObject();
    const int signalIndex = senderMeta->indexOfSignal(QMetaObject::normalizedSignature(signal));
    const int slotIndex = receiverMeta->indexOfSlot(QMetaObject::normalizedSignature(slot));
    if (signalIndex < 0 || slotIndex < 0) {
        qWarning("Action wiring: no %s::%s or %s::%s", senderMeta->className(), signal,
                 receiverMeta->className(), slot);
        return false;
    }
    return bool(QObject::connect(sender, senderMeta->method(signalIndex), receiver,
                                 receiverMeta->method(slotIndex), Qt::AutoConnection));
}

}  // namespace

int connectFormActions(MainWindow* window, const MainWindowForm& form) {
    // A form that was never built has nothing to connect.
    if (!window || !form.action_HelpQt) return 0;
    int made = 0;
    for (const ActionSlot& row : kActionSlots)
        made += connectBySignature(form.*row.action, "triggered()", window, row.slot);

    // The framework's own About box, on the application object.
    form.action_HelpQt->setStatusTip(MainWindow::tr("Show the Qt library's About box"));
    if (QCoreApplication* app = QCoreApplication::instance())
        made += connectBySignature(form.action_HelpQt, "triggered()", app, "aboutQt()");

    for (const MenuSlot& row : kMenuShowSlots)
        made += connectBySignature(form.*row.menu, "aboutToShow()", window, row.slot);
    // The option bars' widgets are connected here too once the bars exist.
    for (QMenu* MainWindowForm::*menu : kMenusReportingHide)
        made += connectBySignature(form.*menu, "aboutToHide()", window, "onMenuHide()");
    return made;
}

void MainWindow::connectActions() {
    connectFormActions(this, *ui);
    connectBarSignals();
}
