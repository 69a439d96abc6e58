// Builds the main window's form: the actions, the menus in their order, the menu bar and the
// status bar, with their English texts.
#include "app/form/main_window_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QWidget>

namespace {

// Two tables hold what repeats for each action and menu: which member it fills, its object name
// and its English text. setupUi walks them to create the objects and store each in its member,
// then lays out the menus by hand, because order and separators are not in the tables.
// retranslateUi walks the same tables to set the texts, so it needs setupUi to have run on the
// same form first and can be called again after a language change. The objects belong to the
// window's object tree; the form keeps plain pointers to them, which are good only while the
// window lives.
struct FormActionRow {
    // Pointer to a data member, not to an action: it says which field of the form the row fills,
    // so one constant table serves whichever form it is applied to with this->*row.member.
    QAction* MainWindowForm::*member;
    // Becomes the Qt object name. It is a second spelling of the member that the compiler cannot
    // compare with the first, so a typing slip still builds but breaks lookups by name. Case
    // counts too: the row for Panel Divide is action_toolDivide, with a small t. It is read as
    // Latin-1, so keep it plain ASCII.
    const char* name;
    // True gives the action an on/off state. It says nothing about exclusivity: rows that read
    // like alternatives, such as the languages, are each just checkable.
    bool checkable;
    // English text and translation key in one. An & marks the mnemonic letter, so "Cu&t"
    // underlines the t. The row keeps only the pointer, so the text must be a literal or something
    // that lives as long as the program.
    const char* text;
};

// Creation order, which is also the order of the members.
const FormActionRow kActions[] = {
    {&MainWindowForm::action_FileNew, "action_FileNew", false, "&New..."},
    {&MainWindowForm::action_FileNewClip, "action_FileNewClip", false, "New &via Clipboard"},
    {&MainWindowForm::action_FileNewTemplate, "action_FileNewTemplate", false,
     "Create New from &Template..."},
    {&MainWindowForm::action_FileOpen, "action_FileOpen", false, "&Open..."},
    {&MainWindowForm::action_FileOpenAsLayer, "action_FileOpenAsLayer", false,
     "Open As a New &Layer..."},
    {&MainWindowForm::action_FileAutoBackup, "action_FileAutoBackup", false,
     "Open the Auto Backup Folder..."},
    {&MainWindowForm::action_FileSave, "action_FileSave", false, "&Save"},
    {&MainWindowForm::action_FileSaveAs, "action_FileSaveAs", false, "Save &As..."},
    {&MainWindowForm::action_FileSaveAsDate, "action_FileSaveAsDate", false,
     "Save As (Specify &Date)..."},
    {&MainWindowForm::action_FileExport, "action_FileExport", false, "Export..."},
    {&MainWindowForm::action_FileExportAGIF, "action_FileExportAGIF", false,
     "Export as Animated GIF..."},
    {&MainWindowForm::action_FileExportAPNG, "action_FileExportAPNG", false, "Export as APNG..."},
    {&MainWindowForm::action_FileExportMP4, "action_FileExportMP4", false, "Export as MP4..."},
    {&MainWindowForm::action_FileExportCMYK, "action_FileExportCMYK", false,
     "Export as CMYK PSD..."},
    {&MainWindowForm::action_FileExportICO, "action_FileExportICO", false, "Export as ICO..."},
    {&MainWindowForm::action_FileExportBase64, "action_FileExportBase64", false,
     "Export as Base64/PNG..."},
    {&MainWindowForm::action_FileLapseBegin, "action_FileLapseBegin", false, "Start Recording"},
    {&MainWindowForm::action_FileLapseEnd, "action_FileLapseEnd", false, "End Recording"},
    {&MainWindowForm::action_FileLapseAlways, "action_FileLapseAlways", true,
     "Always Record Timelapse..."},
    {&MainWindowForm::action_FileLapseFolder, "action_FileLapseFolder", false,
     "Open Timelapse Save Folder..."},
    {&MainWindowForm::action_FileRasterize, "action_FileRasterize", false, "Rasteri&ze..."},
    {&MainWindowForm::action_FileSerial, "action_FileSerial", false,
     "Export Layers (Animation Mode)..."},
    {&MainWindowForm::action_FilePrint, "action_FilePrint", false, "&Print..."},
    {&MainWindowForm::action_FileEnv, "action_FileEnv", false, "&Environment Settings..."},
    {&MainWindowForm::action_FileEnvBrush, "action_FileEnvBrush", false,
     "&Brush Environment Settings..."},
    {&MainWindowForm::action_FileStylusAPI, "action_FileStylusAPI", false,
     "&Stylus Pressure API Settings..."},
    {&MainWindowForm::action_FileShortcut, "action_FileShortcut", false, "Shortcut Settings..."},
    {&MainWindowForm::action_FileClose, "action_FileClose", false, "&Close"},
    {&MainWindowForm::action_File0, "action_File0", false, "File0"},
    {&MainWindowForm::action_File1, "action_File1", false, "File1"},
    {&MainWindowForm::action_File2, "action_File2", false, "File2"},
    {&MainWindowForm::action_File3, "action_File3", false, "File3"},
    {&MainWindowForm::action_File4, "action_File4", false, "File4"},
    {&MainWindowForm::action_File5, "action_File5", false, "File5"},
    {&MainWindowForm::action_File6, "action_File6", false, "File6"},
    {&MainWindowForm::action_File7, "action_File7", false, "File7"},
    {&MainWindowForm::action_FileFolder0, "action_FileFolder0", false, "Folder0"},
    {&MainWindowForm::action_FileFolder1, "action_FileFolder1", false, "Folder1"},
    {&MainWindowForm::action_FileFolder2, "action_FileFolder2", false, "Folder2"},
    {&MainWindowForm::action_FileFolder3, "action_FileFolder3", false, "Folder3"},
    {&MainWindowForm::action_FileFolder4, "action_FileFolder4", false, "Folder4"},
    {&MainWindowForm::action_FileFolder5, "action_FileFolder5", false, "Folder5"},
    {&MainWindowForm::action_FileFolder6, "action_FileFolder6", false, "Folder6"},
    {&MainWindowForm::action_FileFolder7, "action_FileFolder7", false, "Folder7"},
    {&MainWindowForm::action_EditUndo, "action_EditUndo", false, "&Undo"},
    {&MainWindowForm::action_EditRedo, "action_EditRedo", false, "&Redo"},
    {&MainWindowForm::action_EditCut, "action_EditCut", false, "Cu&t"},
    {&MainWindowForm::action_EditCopy, "action_EditCopy", false, "&Copy (Layer)"},
    {&MainWindowForm::action_EditCopyMerged, "action_EditCopyMerged", false, "Copy (Merged)"},
    {&MainWindowForm::action_EditPaste, "action_EditPaste", false, "&Paste"},
    {&MainWindowForm::action_EditTrimming, "action_EditTrimming", false, "Crop"},
    {&MainWindowForm::action_EditRotateLeft, "action_EditRotateLeft", false, "Rotate &Left"},
    {&MainWindowForm::action_EditRotateRight, "action_EditRotateRight", false, "R&otate Right"},
    {&MainWindowForm::action_EditMirror, "action_EditMirror", false, "Flip &Horizontally"},
    {&MainWindowForm::action_EditResolution, "action_EditResolution", false, "&Image Size..."},
    {&MainWindowForm::action_EditResize, "action_EditResize", false, "Canvas &Size..."},
    {&MainWindowForm::action_EditExpansion, "action_EditExpansion", false, "Canvas &Expansion..."},
    {&MainWindowForm::action_LayerAddPen, "action_LayerAddPen", false, "Add Pen"},
    {&MainWindowForm::action_LayerAddAdjust, "action_LayerAddAdjust", false, "Add Adjust"},
    {&MainWindowForm::action_LayerAddVector, "action_LayerAddVector", false, "Add Vector"},
    {&MainWindowForm::action_LayerAddARGB, "action_LayerAddARGB", false, "&Add"},
    {&MainWindowForm::action_LayerAddDensity, "action_LayerAddDensity", false, "Add / &8 bit"},
    {&MainWindowForm::action_LayerAdd1, "action_LayerAdd1", false, "Add / &1 bit"},
    {&MainWindowForm::action_LayerAddFolder, "action_LayerAddFolder", false, "Add Folder"},
    {&MainWindowForm::action_LayerAddMask, "action_LayerAddMask", false, "Add Mask (8 bit)"},
    {&MainWindowForm::action_LayerAddStencil, "action_LayerAddStencil", false,
     "Add Stencil (8 bit)"},
    {&MainWindowForm::action_LayerAddLM, "action_LayerAddLM", false, "Add Layer Mask"},
    {&MainWindowForm::action_LayerRemoveLM, "action_LayerRemoveLM", false, "Remove Layer Mask"},
    {&MainWindowForm::action_LayerApplyLM, "action_LayerApplyLM", false, "Apply Layer Mask"},
    {&MainWindowForm::action_LayerEnableLM, "action_LayerEnableLM", true, "Enable Layer Mask"},
    {&MainWindowForm::action_LayerDuplicate, "action_LayerDuplicate", false, "Dupli&cate"},
    {&MainWindowForm::action_LayerMerge, "action_LayerMerge", false, "&Merge Down"},
    {&MainWindowForm::action_LayerMergeFolder, "action_LayerMergeFolder", false, "Merge F&older"},
    {&MainWindowForm::action_LayerCombineInFolder, "action_LayerCombineInFolder", false,
     "Combine &In Folder"},
    {&MainWindowForm::action_LayerRemove, "action_LayerRemove", false, "&Delete"},
    {&MainWindowForm::action_LayerMergeAll, "action_LayerMergeAll", false, "Merge All..."},
    {&MainWindowForm::action_LayerAddKoma, "action_LayerAddKoma", false, "Add Panel Material..."},
    {&MainWindowForm::action_LayerRasterizeMaterial, "action_LayerRasterizeMaterial", false,
     "Rasterize Material"},
    {&MainWindowForm::action_LayerFill, "action_LayerFill", false, "&Fill"},
    {&MainWindowForm::action_LayerClear, "action_LayerClear", false, "Cl&ear"},
    {&MainWindowForm::action_LayerClearThrough, "action_LayerClearThrough", false,
     "Cl&ear Through"},
    {&MainWindowForm::action_LayerVertically, "action_LayerVertically", false, "Flip &Vertically"},
    {&MainWindowForm::action_LayerHorizontally, "action_LayerHorizontally", false,
     "Flip &Horizontally"},
    {&MainWindowForm::action_LayerRotateDeg, "action_LayerRotateDeg", false,
     "&Designate Rotate Degree..."},
    {&MainWindowForm::action_LayerMoveOfs, "action_LayerMoveOfs", false,
     "Specify the Amount of Movement..."},
    {&MainWindowForm::action_LayerAlign0, "action_LayerAlign0", false, "Top Left"},
    {&MainWindowForm::action_LayerAlign1, "action_LayerAlign1", false, "Top Center"},
    {&MainWindowForm::action_LayerAlign2, "action_LayerAlign2", false, "Top Right"},
    {&MainWindowForm::action_LayerAlign3, "action_LayerAlign3", false, "Center Left"},
    {&MainWindowForm::action_LayerAlign4, "action_LayerAlign4", false, "Center"},
    {&MainWindowForm::action_LayerAlign5, "action_LayerAlign5", false, "Center Right"},
    {&MainWindowForm::action_LayerAlign6, "action_LayerAlign6", false, "Bottom Left"},
    {&MainWindowForm::action_LayerAlign7, "action_LayerAlign7", false, "Bottom Center"},
    {&MainWindowForm::action_LayerAlign8, "action_LayerAlign8", false, "Bottom Right"},
    {&MainWindowForm::action_LayerConvert32, "action_LayerConvert32", false,
     "Convert to Color Layer"},
    {&MainWindowForm::action_LayerConvert8, "action_LayerConvert8", false,
     "Convert to &8 bit Layer"},
    {&MainWindowForm::action_LayerConvert1, "action_LayerConvert1", false,
     "Convert to 1 bit Layer"},
    {&MainWindowForm::action_LayerConvertMask, "action_LayerConvertMask", true, "&Mask Layer"},
    {&MainWindowForm::action_LayerConvertStencil, "action_LayerConvertStencil", true,
     "&Stencil Layer"},
    {&MainWindowForm::action_LayerMaterialProperty, "action_LayerMaterialProperty", false,
     "Property..."},
    {&MainWindowForm::action_LayerMaterialDivide, "action_LayerMaterialDivide", false, "Divide..."},
    {&MainWindowForm::action_LayerVisible, "action_LayerVisible", true, "Visible"},
    {&MainWindowForm::action_LayerProtectAlpha, "action_LayerProtectAlpha", true, "Protect Alpha"},
    {&MainWindowForm::action_LayerClipping, "action_LayerClipping", true, "Clipping"},
    {&MainWindowForm::action_LayerLock, "action_LayerLock", true, "Lock"},
    {&MainWindowForm::action_LayerDraft, "action_LayerDraft", true, "Draft"},
    {&MainWindowForm::action_LayerPropDialog, "action_LayerPropDialog", false,
     "Show Layer Property Dialog..."},
    {&MainWindowForm::action_LayerAlign, "action_LayerAlign", false, "Alignment..."},
    {&MainWindowForm::action_FilterLast, "action_FilterLast", false, "Last Selected &Filter..."},
    {&MainWindowForm::action_FilterLevel, "action_FilterLevel", false, "&Levels..."},
    {&MainWindowForm::action_FilterBright, "action_FilterBright", false, "&Brightness/Contrast..."},
    {&MainWindowForm::action_FilterHue, "action_FilterHue", false, "&Hue..."},
    {&MainWindowForm::action_FilterToneCurve, "action_FilterToneCurve", false, "&Tone Curve..."},
    {&MainWindowForm::action_FilterPoster, "action_FilterPoster", false, "&Posterization..."},
    {&MainWindowForm::action_FilterColorBalance, "action_FilterColorBalance", false,
     "&Color Balance..."},
    {&MainWindowForm::action_FilterGradMap, "action_FilterGradMap", false, "&Gradation Map..."},
    {&MainWindowForm::action_FilterNegaPosi, "action_FilterNegaPosi", false,
     "Negative-Positive Inversion"},
    {&MainWindowForm::action_FilterMonoY, "action_FilterMonoY", false, "Monochrome (Brightness)"},
    {&MainWindowForm::action_FilterMonoRGB, "action_FilterMonoRGB", false,
     "Monochrome (RGB Average)"},
    {&MainWindowForm::action_FilterChannelOp, "action_FilterChannelOp", false,
     "&Channel Operation..."},
    {&MainWindowForm::action_FilterChromaticAberration, "action_FilterChromaticAberration", false,
     "Chromatic Aberration..."},
    {&MainWindowForm::action_FilterUnsharpMask, "action_FilterUnsharpMask", false,
     "&Unsharp Mask..."},
    {&MainWindowForm::action_FilterGauss, "action_FilterGauss", false, "&Gaussian Blur..."},
    {&MainWindowForm::action_FilterMotionBlur, "action_FilterMotionBlur", false, "&Motion Blur..."},
    {&MainWindowForm::action_FilterRadialBlur, "action_FilterRadialBlur", false, "&Radial Blur..."},
    {&MainWindowForm::action_FilterLensBlur, "action_FilterLensBlur", false, "&Lens Blur..."},
    {&MainWindowForm::action_FilterMedian, "action_FilterMedian", false, "Median..."},
    {&MainWindowForm::action_FilterMosaic, "action_FilterMosaic", false, "Mo&saic..."},
    {&MainWindowForm::action_FilterExtract, "action_FilterExtract", false, "E&xtracting Lines..."},
    {&MainWindowForm::action_FilterSwirl, "action_FilterSwirl", false, "Swirl..."},
    {&MainWindowForm::action_FilterWave, "action_FilterWave", false, "Wave..."},
    {&MainWindowForm::action_FilterCloud, "action_FilterCloud", false, "Cloud"},
    {&MainWindowForm::action_FilterSand, "action_FilterSand", false, "Sand"},
    {&MainWindowForm::action_FilterWagara, "action_FilterWagara", false, "Japanese Pattern..."},
    {&MainWindowForm::action_FilterNoise, "action_FilterNoise", false, "Noise..."},
    {&MainWindowForm::action_FilterLineConcent, "action_FilterLineConcent", false,
     "Line (Concentrated)..."},
    {&MainWindowForm::action_FilterLineRyusen, "action_FilterLineRyusen", false,
     "Line (Parallel)..."},
    {&MainWindowForm::action_FilterLineUrchin, "action_FilterLineUrchin", false,
     "Line (Sea Urchin Flash)..."},
    {&MainWindowForm::action_SelectAll, "action_SelectAll", false, "&All"},
    {&MainWindowForm::action_SelectDeselect, "action_SelectDeselect", false, "&Deselect"},
    {&MainWindowForm::action_SelectInverse, "action_SelectInverse", false, "&Inverse"},
    {&MainWindowForm::action_SelectExpand, "action_SelectExpand", false, "&Expand..."},
    {&MainWindowForm::action_SelectContract, "action_SelectContract", false, "&Contract..."},
    {&MainWindowForm::action_SelectGauss, "action_SelectGauss", false, "&Gaussian Blur..."},
    {&MainWindowForm::action_SelectRectize, "action_SelectRectize", false, "&Rectangularization"},
    {&MainWindowForm::action_SelectFromOpacity, "action_SelectFromOpacity", false,
     "Create Selection from Layer / &Opacity"},
    {&MainWindowForm::action_SelectFromBrightness, "action_SelectFromBrightness", false,
     "Create Selection from Layer / &Brightness"},
    {&MainWindowForm::action_SelectFore, "action_SelectFore", false,
     "Select &Foreground Color Range"},
    {&MainWindowForm::action_SelectHighlight, "action_SelectHighlight", true, "&Highlight Outside"},
    {&MainWindowForm::action_SelectTransform, "action_SelectTransform", false, "&Transform"},
    {&MainWindowForm::action_SelectFree, "action_SelectFree", false, "&Free Transform"},
    {&MainWindowForm::action_SelectMesh, "action_SelectMesh", false, "&Mesh Transform"},
    {&MainWindowForm::action_SelectBorder, "action_SelectBorder", false,
     "Draw Selection &Border..."},
    {&MainWindowForm::action_SnapOff, "action_SnapOff", true, "&Off"},
    {&MainWindowForm::action_SnapParallel, "action_SnapParallel", true, "&Parallel"},
    {&MainWindowForm::action_SnapCrisscross, "action_SnapCrisscross", true, "&Crisscross"},
    {&MainWindowForm::action_SnapFour, "action_SnapFour", true, "&Vanishing Point"},
    {&MainWindowForm::action_SnapRadial, "action_SnapRadial", true, "&Radial"},
    {&MainWindowForm::action_SnapCircle, "action_SnapCircle", true, "Circl&e"},
    {&MainWindowForm::action_SnapCurve, "action_SnapCurve", true, "C&urve"},
    {&MainWindowForm::action_Snap3D, "action_Snap3D", true, "3&D Perspective"},
    {&MainWindowForm::action_SnapGrid, "action_SnapGrid", true, "G&rid"},
    {&MainWindowForm::action_SnapGuide, "action_SnapGuide", true, "G&uide"},
    {&MainWindowForm::action_SnapSettings, "action_SnapSettings", false, "Snap Settings"},
    {&MainWindowForm::action_SnapAdd3D, "action_SnapAdd3D", false, "Add 3D Perspective"},
    {&MainWindowForm::action_SnapDraw, "action_SnapDraw", false, "Draw Curve"},
    {&MainWindowForm::action_SnapDrawFade, "action_SnapDrawFade", false,
     "Draw Curve (Fade In/Out)"},
    {&MainWindowForm::action_SnapSave, "action_SnapSave", false, "Save Snap..."},
    {&MainWindowForm::action_Snap0, "action_Snap0", false, "0"},
    {&MainWindowForm::action_Snap1, "action_Snap1", false, "1"},
    {&MainWindowForm::action_Snap2, "action_Snap2", false, "2"},
    {&MainWindowForm::action_Snap3, "action_Snap3", false, "3"},
    {&MainWindowForm::action_Snap4, "action_Snap4", false, "4"},
    {&MainWindowForm::action_Snap5, "action_Snap5", false, "5"},
    {&MainWindowForm::action_Snap6, "action_Snap6", false, "6"},
    {&MainWindowForm::action_Snap7, "action_Snap7", false, "7"},
    {&MainWindowForm::action_Snap8, "action_Snap8", false, "8"},
    {&MainWindowForm::action_Snap9, "action_Snap9", false, "9"},
    {&MainWindowForm::action_SnapEdit, "action_SnapEdit", false, "Delete Stored Snaps..."},
    {&MainWindowForm::action_ColorTrans, "action_ColorTrans", true, "Transparent"},
    {&MainWindowForm::action_ColorSwap, "action_ColorSwap", false, "&Swap"},
    {&MainWindowForm::action_ColorInitialize, "action_ColorInitialize", false, "&Initialize"},
    {&MainWindowForm::action_ColorSelectedPalette, "action_ColorSelectedPalette", true,
     "Add a Palette of Colors within the Selected Area"},
    {&MainWindowForm::action_ColorRestore, "action_ColorRestore", true,
     "Restore Colors at Startup"},
    {&MainWindowForm::action_ColorBar, "action_ColorBar", true, "Color &Bar"},
    {&MainWindowForm::action_ColorWheel, "action_ColorWheel", true, "Color &Wheel"},
    {&MainWindowForm::action_ColorClearPalette, "action_ColorClearPalette", false,
     "Clear All Palettes in Group..."},
    {&MainWindowForm::action_ColorImportPalette, "action_ColorImportPalette", false,
     "Import Palette Group..."},
    {&MainWindowForm::action_ColorExportPalette, "action_ColorExportPalette", false,
     "Export Palette Group..."},
    {&MainWindowForm::action_ColorPaletteGroup, "action_ColorPaletteGroup", false,
     "Edit Palette Group Name..."},
    {&MainWindowForm::action_ColorImportACO, "action_ColorImportACO", false, "Import ACO..."},
    {&MainWindowForm::action_ColorExportACO, "action_ColorExportACO", false, "Export ACO..."},
    {&MainWindowForm::action_ColorLargePalette, "action_ColorLargePalette", true,
     "Large Display of Palette"},
    {&MainWindowForm::action_ColorLockPalette, "action_ColorLockPalette", true, "Lock Palette"},
    {&MainWindowForm::action_ColorGradEdit, "action_ColorGradEdit", false, "Edit Gradients..."},
    {&MainWindowForm::action_BrushStore, "action_BrushStore", false,
     "Add a Brush from the Brush Store..."},
    {&MainWindowForm::action_BrushPrev, "action_BrushPrev", false, "Previous Brush"},
    {&MainWindowForm::action_BrushNext, "action_BrushNext", false, "Next Brush"},
    {&MainWindowForm::action_BrushPrevSize, "action_BrushPrevSize", false, "Previous Size"},
    {&MainWindowForm::action_BrushNextSize, "action_BrushNextSize", false, "Next Size"},
    {&MainWindowForm::action_BrushOpacityDown, "action_BrushOpacityDown", false, "Reduce Opacity"},
    {&MainWindowForm::action_BrushOpacityUp, "action_BrushOpacityUp", false, "Increase Opacity"},
    {&MainWindowForm::action_BrushSizeEdit, "action_BrushSizeEdit", false, "Edit Brush Size..."},
    {&MainWindowForm::action_BrushAdd, "action_BrushAdd", false, "Add Brush..."},
    {&MainWindowForm::action_BrushAddMaterial, "action_BrushAddMaterial", false,
     "Add Brush (Material Brush)..."},
    {&MainWindowForm::action_BrushAddScript, "action_BrushAddScript", false,
     "Add Brush (Brush Script)..."},
    {&MainWindowForm::action_BrushAddGroup, "action_BrushAddGroup", false, "Add Group..."},
    {&MainWindowForm::action_BrushDuplicate, "action_BrushDuplicate", false, "Duplicate"},
    {&MainWindowForm::action_BrushRemove, "action_BrushRemove", false, "Remove..."},
    {&MainWindowForm::action_BrushExport, "action_BrushExport", false, "Export as File..."},
    {&MainWindowForm::action_BrushImport, "action_BrushImport", false, "Import from File..."},
    {&MainWindowForm::action_BrushInitBase, "action_BrushInitBase", false, "Initialize base point"},
    {&MainWindowForm::action_BrushListSimple, "action_BrushListSimple", true,
     "Simple Brush List Display"},
    {&MainWindowForm::action_BrushBS, "action_BrushBS", true, "Brush Script Editor..."},
    {&MainWindowForm::action_BrushEdit, "action_BrushEdit", true, "Open Brush Edit Dialog..."},
    {&MainWindowForm::action_ViewZoomIn, "action_ViewZoomIn", false, "Zoom &In"},
    {&MainWindowForm::action_ViewZoomOut, "action_ViewZoomOut", false, "Zoom &Out"},
    {&MainWindowForm::action_ViewZoomAdjust, "action_ViewZoomAdjust", false, "Fit to &Window Size"},
    {&MainWindowForm::action_ViewZoom100, "action_ViewZoom100", false, "100%"},
    {&MainWindowForm::action_ViewZoom200, "action_ViewZoom200", false, "200%"},
    {&MainWindowForm::action_ViewLeft, "action_ViewLeft", false, "Rotate &Left"},
    {&MainWindowForm::action_ViewFlipInit, "action_ViewFlipInit", false, "Relea&se Rotate/Flip"},
    {&MainWindowForm::action_ViewRight, "action_ViewRight", false, "Rotate &Right"},
    {&MainWindowForm::action_ViewFlip, "action_ViewFlip", true, "&Flip"},
    {&MainWindowForm::action_ViewActiveLayer, "action_ViewActiveLayer", true,
     "Show only &Active Layer"},
    {&MainWindowForm::action_ViewCMS, "action_ViewCMS", true,
     "Display with Applying Color Profile"},
    {&MainWindowForm::action_ViewCMSProof, "action_ViewCMSProof", true, "CMYK Soft Proof"},
    {&MainWindowForm::action_ViewCMSSettings, "action_ViewCMSSettings", false,
     "Color Management Settings..."},
    {&MainWindowForm::action_ViewGrid, "action_ViewGrid", true, "&Grid"},
    {&MainWindowForm::action_ViewPixelGrid, "action_ViewPixelGrid", true, "&Pixel Grid"},
    {&MainWindowForm::action_ViewGridSettings, "action_ViewGridSettings", false,
     "Grid &Settings..."},
    {&MainWindowForm::action_ViewRuler, "action_ViewRuler", true, "Ruler"},
    {&MainWindowForm::action_ViewRulerCm, "action_ViewRulerCm", true, "cm"},
    {&MainWindowForm::action_ViewRulerInch, "action_ViewRulerInch", true, "inch"},
    {&MainWindowForm::action_ViewRulerPixel, "action_ViewRulerPixel", true, "pixel"},
    {&MainWindowForm::action_ViewGuides, "action_ViewGuides", true, "Guides"},
    {&MainWindowForm::action_ViewGuidesAdd, "action_ViewGuidesAdd", false, "Add Guide..."},
    {&MainWindowForm::action_ViewGuidesClear, "action_ViewGuidesClear", false, "Clear Guides"},
    {&MainWindowForm::action_ViewBrushSize, "action_ViewBrushSize", true, "&Brush Size Cursor"},
    {&MainWindowForm::action_ViewHideBrushCursor, "action_ViewHideBrushCursor", true,
     "Hide Brush &Cursor"},
    {&MainWindowForm::action_ViewComicShow, "action_ViewComicShow", true, "Show Comic Guide Lines"},
    {&MainWindowForm::action_ViewComicSettings, "action_ViewComicSettings", false,
     "Comic Guide Lines Settings..."},
    {&MainWindowForm::action_ViewTrans, "action_ViewTrans", true, "&Transparent Background"},
    {&MainWindowForm::action_ViewCheckerDark, "action_ViewCheckerDark", true,
     "&Dark Checkered Pattern"},
    {&MainWindowForm::action_ViewBG, "action_ViewBG", false, "Background Color..."},
    {&MainWindowForm::action_AnimeOnion, "action_AnimeOnion", true, "Animation Mode"},
    {&MainWindowForm::action_AnimeOnionNextPrev, "action_AnimeOnionNextPrev", true,
     "Display the Next/Prev Frame (Onion Skin)"},
    {&MainWindowForm::action_AnimeOnionNextPrevLoop, "action_AnimeOnionNextPrevLoop", true,
     "Loop the Next/Prev Frame (Onion Skin)"},
    {&MainWindowForm::action_AnimeOnionNum1, "action_AnimeOnionNum1", true, "1 Frame"},
    {&MainWindowForm::action_AnimeOnionNum2, "action_AnimeOnionNum2", true, "2 Frames"},
    {&MainWindowForm::action_AnimeOnionNum3, "action_AnimeOnionNum3", true, "3 Frames"},
    {&MainWindowForm::action_AnimeOnionBase, "action_AnimeOnionBase", true,
     "Always Display the First Frame"},
    {&MainWindowForm::action_AnimeOnionSettings, "action_AnimeOnionSettings", false,
     "Onion Skin Settings..."},
    {&MainWindowForm::action_AnimeOnionBright, "action_AnimeOnionBright", true,
     "Composite with Luminance (Onion Skin)"},
    {&MainWindowForm::action_AnimeOnionOpacity, "action_AnimeOnionOpacity", true,
     "Composite with Opacity (Onion Skin)"},
    {&MainWindowForm::action_AnimeOnionUpper, "action_AnimeOnionUpper", false,
     "Select Next (Upper) Frame"},
    {&MainWindowForm::action_AnimeOnionLower, "action_AnimeOnionLower", false,
     "Select Prev (Lower) Frame"},
    {&MainWindowForm::action_AnimeOnionPlay, "action_AnimeOnionPlay", true, "AutoPlay..."},
    {&MainWindowForm::action_AnimeTimeline, "action_AnimeTimeline", true, "Timeline"},
    {&MainWindowForm::action_AnimeTimelineSettings, "action_AnimeTimelineSettings", false,
     "Timeline Settings..."},
    {&MainWindowForm::action_ToolBrush, "action_ToolBrush", true, "Brush"},
    {&MainWindowForm::action_ToolEraser, "action_ToolEraser", true, "Eraser"},
    {&MainWindowForm::action_ToolDotBrush, "action_ToolDotBrush", true, "Dot Brush"},
    {&MainWindowForm::action_ToolLiquify, "action_ToolLiquify", true, "Liquify"},
    {&MainWindowForm::action_ToolMove, "action_ToolMove", true, "Move"},
    {&MainWindowForm::action_ToolFill, "action_ToolFill", true, "Fill"},
    {&MainWindowForm::action_ToolFillLasso, "action_ToolFillLasso", true, "Lasso Fill"},
    {&MainWindowForm::action_ToolBucket, "action_ToolBucket", true, "Bucket"},
    {&MainWindowForm::action_ToolGradient, "action_ToolGradient", true, "Gradient"},
    {&MainWindowForm::action_ToolSelect, "action_ToolSelect", true, "Select"},
    {&MainWindowForm::action_ToolLasso, "action_ToolLasso", true, "Lasso"},
    {&MainWindowForm::action_ToolWand, "action_ToolWand", true, "MagicWand"},
    {&MainWindowForm::action_ToolSelectPen, "action_ToolSelectPen", true, "Select Pen"},
    {&MainWindowForm::action_ToolSelectErase, "action_ToolSelectErase", true, "Select Eraser"},
    {&MainWindowForm::action_ToolText, "action_ToolText", true, "Text"},
    {&MainWindowForm::action_ToolOp, "action_ToolOp", true, "Operation"},
    {&MainWindowForm::action_toolDivide, "action_toolDivide", true, "Panel Divide"},
    {&MainWindowForm::action_ToolSpoit, "action_ToolSpoit", true, "Eyedropper"},
    {&MainWindowForm::action_ToolHand, "action_ToolHand", true, "Hand"},
    {&MainWindowForm::action_WindowNewView, "action_WindowNewView", false, "New View of Canvas..."},
    {&MainWindowForm::action_WindowColor, "action_WindowColor", true, "Color"},
    {&MainWindowForm::action_WindowColorHistory, "action_WindowColorHistory", true,
     "Color History"},
    {&MainWindowForm::action_WindowPalette, "action_WindowPalette", true, "Color Palette"},
    {&MainWindowForm::action_WindowBrushPreview, "action_WindowBrushPreview", true,
     "Brush Preview"},
    {&MainWindowForm::action_WindowBrushControl, "action_WindowBrushControl", true,
     "Brush Control"},
    {&MainWindowForm::action_WindowBrush, "action_WindowBrush", true, "Brush"},
    {&MainWindowForm::action_WindowNavigator, "action_WindowNavigator", true, "Navigator"},
    {&MainWindowForm::action_WindowLayer, "action_WindowLayer", true, "Layer"},
    {&MainWindowForm::action_WindowReference, "action_WindowReference", true, "Reference"},
    {&MainWindowForm::action_WindowBrushSize, "action_WindowBrushSize", true, "Brush Size"},
    {&MainWindowForm::action_WindowP0, "action_WindowP0", true, "P0"},
    {&MainWindowForm::action_WindowP1, "action_WindowP1", true, "P1"},
    {&MainWindowForm::action_WindowStatus, "action_WindowStatus", true, "Status Bar"},
    {&MainWindowForm::action_WindowInitialize, "action_WindowInitialize", false, "&Initialize..."},
    {&MainWindowForm::action_WindowShowHide, "action_WindowShowHide", false, "&Show/Hide"},
    {&MainWindowForm::action_HelpOfficial, "action_HelpOfficial", false, "&Official Website..."},
    {&MainWindowForm::action_HelpAbout, "action_HelpAbout", false, "&About..."},
    {&MainWindowForm::action_HelpQt, "action_HelpQt", false, "About &Qt..."},
    {&MainWindowForm::action_HelpStaff, "action_HelpStaff", false, "&Staff..."},
    {&MainWindowForm::action_HelpDebugDialog, "action_HelpDebugDialog", true, "&Debug Dialog..."},
    {&MainWindowForm::action_HelpDebugDialog2, "action_HelpDebugDialog2", true,
     "&Debug Dialog 2..."},
    {&MainWindowForm::action_HelpBenchDialog, "action_HelpBenchDialog", true, "&Bench Dialog..."},
    {&MainWindowForm::action_HelpExportSettings, "action_HelpExportSettings", false,
     "Export Settings..."},
    {&MainWindowForm::action_HelpImportSettings, "action_HelpImportSettings", false,
     "Import Settings..."},
    {&MainWindowForm::action_HelpUseBvConfig, "action_HelpUseBvConfig", true,
     "Use Brelvane (free version) Settings"},
    {&MainWindowForm::action_HelpMT, "action_HelpMT", true, "Multi-Threading"},
    {&MainWindowForm::action_HelpPinWorkers, "action_HelpPinWorkers", true,
     "Keep Each Worker Thread on a Processor of Its Own"},
    {&MainWindowForm::action_HelpBrushDirty, "action_HelpBrushDirty", true,
     "Optimizing Brush Display Updates"},
    {&MainWindowForm::action_HelpFastMDP, "action_HelpFastMDP", true, "Fast Saving of MDP Files"},
    {&MainWindowForm::action_HelpLastStroke, "action_HelpLastStroke", false, "Show Last Stroke..."},
    {&MainWindowForm::action_HelpStrokeLog, "action_HelpStrokeLog", true, "Stroke Debug Log"},
    {&MainWindowForm::action_HelpEventThread, "action_HelpEventThread", true,
     "Brush Processing is Done in a Separate Thread"},
    {&MainWindowForm::action_HelpRestoreBrushBV, "action_HelpRestoreBrushBV", false,
     "Restore Preset Brushes..."},
    {&MainWindowForm::action_HelpRestoreGrads, "action_HelpRestoreGrads", false,
     "Restore Gradients..."},
    {&MainWindowForm::action_HelpParentLayer, "action_HelpParentLayer", false,
     "Cancel Parent-Child Relationships of All Layers"},
    {&MainWindowForm::action_HelpConfig, "action_HelpConfig", false, "&Open Config Folder..."},
    {&MainWindowForm::action_HelpAuto, "action_HelpAuto", true, "Auto"},
    {&MainWindowForm::action_HelpEnglish, "action_HelpEnglish", true, "&English"},
    {&MainWindowForm::action_HelpJapanese, "action_HelpJapanese", true, "Japanese"},
    {&MainWindowForm::action_HelpChineseSimp, "action_HelpChineseSimp", true,
     "Chinese (Simplified)"},
    {&MainWindowForm::action_HelpChineseTrad, "action_HelpChineseTrad", true,
     "Chinese (Traditional)"},
    {&MainWindowForm::action_HelpKorean, "action_HelpKorean", true, "Korean"},
    {&MainWindowForm::action_HelpPortugues, "action_HelpPortugues", true, "Portugues"},
    {&MainWindowForm::action_HelpSpanish, "action_HelpSpanish", true, "Spanish"},
    {&MainWindowForm::action_HelpGerman, "action_HelpGerman", true, "German"},
    {&MainWindowForm::action_HelpFrench, "action_HelpFrench", true, "French"},
    {&MainWindowForm::action_HelpRussian, "action_HelpRussian", true, "Russian"},
    {&MainWindowForm::action_HelpHindi, "action_HelpHindi", true, "Hindi"},
    {&MainWindowForm::action_HelpBengali, "action_HelpBengali", true, "Bengali"},
    {&MainWindowForm::action_HelpPolish, "action_HelpPolish", true, "Polish"},
    {&MainWindowForm::action_HelpDebugUpdateRegion, "action_HelpDebugUpdateRegion", true,
     "Show Update Region"},
    {&MainWindowForm::action_HelpDebugShowStroke, "action_HelpDebugShowStroke", true,
     "Show Last Stroke"},
    {&MainWindowForm::action_HelpDebugShowFragment, "action_HelpDebugShowFragment", true,
     "Show Last Fragment"},
    {&MainWindowForm::action_HelpDebugLayer, "action_HelpDebugLayer", true, "Layer Status"},
    {&MainWindowForm::action_HelpDebugLayerBound, "action_HelpDebugLayerBound", true,
     "Show Layer Bounding Box"},
    {&MainWindowForm::action_HelpDebugLayerTile, "action_HelpDebugLayerTile", true,
     "Show Layer Tile"},
    {&MainWindowForm::action_HelpDebugCopyTile, "action_HelpDebugCopyTile", true, "Show Copy Tile"},
    {&MainWindowForm::action_HelpDebugLayerTileEditCount, "action_HelpDebugLayerTileEditCount",
     true, "Show Layer Tile Edit Count"},
    {&MainWindowForm::action_HelpDebugChannel16, "action_HelpDebugChannel16", true,
     "16bit/ch Layer"},
    {&MainWindowForm::action_HelpDebug0, "action_HelpDebug0", false, "Debug 0"},
    {&MainWindowForm::action_HelpDebug1, "action_HelpDebug1", false, "Debug 1"},
    {&MainWindowForm::action_HelpDebug2, "action_HelpDebug2", false, "Debug 2"},
    {&MainWindowForm::action_HelpDebug3, "action_HelpDebug3", false, "Debug 3"},
    {&MainWindowForm::action_HelpDebug4, "action_HelpDebug4", false, "Debug 4"},
};

// Menu counterpart of the action row, with the parent added. It has no checkable flag, and the
// position of a submenu among its parent's entries is not recorded here but follows from the
// addAction calls in setupUi.
struct FormMenuRow {
    // Field of the form that receives the new menu. Rows further down may name this same field as
    // their parent, so it has to be filled by the time they are reached.
    QMenu* MainWindowForm::*member;
    // Names the field that holds the parent rather than the parent itself, since no menu exists
    // when the table is set up. C++ keeps the null member pointer distinct from a pointer to any
    // real member, so even a menu that is the first field of the class is not mistaken for "no
    // parent".
    QMenu* MainWindowForm::*parent;  // null: the menu bar
    // Object name of the menu, spelled like its member. Name lookups from the window find it
    // however deep the menu is nested, because they search the object tree recursively.
    const char* name;
    // Shown on the menu bar or on the parent's entry, and looked up for translation like an
    // action's text. The top-level titles use different mnemonic letters: F is taken by "&File",
    // so Filter has "Filte&r", and S by "&Select", so Snap has "S&nap". A new top-level menu needs
    // a letter that is still free.
    const char* title;
};

// Parents come before their submenus, and setupUi depends on it: menu_FileRecent is built with the
// value already stored in menu_File. A submenu moved above its parent would read a pointer that
// has not been set yet. Top-level rows stand in menu bar order, but the bar takes its order from
// the addAction calls, so a reordering has to be made in both places to keep them alike.
const FormMenuRow kMenus[] = {
    {&MainWindowForm::menu_File, nullptr, "menu_File", "&File"},
    {&MainWindowForm::menu_FileRecent, &MainWindowForm::menu_File, "menu_FileRecent",
     "Open &Recent File"},
    {&MainWindowForm::menu_FileRecentFolder, &MainWindowForm::menu_File, "menu_FileRecentFolder",
     "Open Recent &Folder"},
    {&MainWindowForm::menu_FileExportImage, &MainWindowForm::menu_File, "menu_FileExportImage",
     "Export"},
    {&MainWindowForm::menu_FileExportAnime, &MainWindowForm::menu_File, "menu_FileExportAnime",
     "Export Animation"},
    {&MainWindowForm::menu_FileLapse, &MainWindowForm::menu_File, "menu_FileLapse", "&Time-lapse"},
    {&MainWindowForm::menu_Edit, nullptr, "menu_Edit", "&Edit"},
    {&MainWindowForm::menu_Layer, nullptr, "menu_Layer", "&Layer"},
    {&MainWindowForm::menu_LayerRotate, &MainWindowForm::menu_Layer, "menu_LayerRotate", "&Rotate"},
    {&MainWindowForm::menu_LayerMove, &MainWindowForm::menu_Layer, "menu_LayerMove", "&Move"},
    {&MainWindowForm::menu_LayerConvert, &MainWindowForm::menu_Layer, "menu_LayerConvert",
     "Conver&t"},
    {&MainWindowForm::menu_LayerMaterial, &MainWindowForm::menu_Layer, "menu_LayerMaterial",
     "Material"},
    {&MainWindowForm::menu_LayerProperty, &MainWindowForm::menu_Layer, "menu_LayerProperty",
     "Property"},
    {&MainWindowForm::menu_Filter, nullptr, "menu_Filter", "Filte&r"},
    {&MainWindowForm::menu_Select, nullptr, "menu_Select", "&Select"},
    {&MainWindowForm::menu_Snap, nullptr, "menu_Snap", "S&nap"},
    {&MainWindowForm::menu_Color, nullptr, "menu_Color", "&Color"},
    {&MainWindowForm::menu_Brush, nullptr, "menu_Brush", "&Brush"},
    {&MainWindowForm::menu_BrushAdjustment, &MainWindowForm::menu_Brush, "menu_BrushAdjustment",
     "Adjustment"},
    {&MainWindowForm::menu_View, nullptr, "menu_View", "&View"},
    {&MainWindowForm::menu_ViewRulerSettings, &MainWindowForm::menu_View, "menu_ViewRulerSettings",
     "Ruler Settings"},
    {&MainWindowForm::menu_ViewGuidesEdit, &MainWindowForm::menu_View, "menu_ViewGuidesEdit",
     "Edit Guides"},
    {&MainWindowForm::menu_Anime, nullptr, "menu_Anime", "&Animation"},
    {&MainWindowForm::menu_AnimeOnion, &MainWindowForm::menu_Anime, "menu_AnimeOnion",
     "&Onion Skin Num"},
    {&MainWindowForm::menu_Tool, nullptr, "menu_Tool", "&Tool"},
    {&MainWindowForm::menu_Window, nullptr, "menu_Window", "&Window"},
    {&MainWindowForm::menu_Help, nullptr, "menu_Help", "&Help"},
    {&MainWindowForm::menu_HelpLanguage, &MainWindowForm::menu_Help, "menu_HelpLanguage",
     "&Language"},
    {&MainWindowForm::menu_HelpDebug, &MainWindowForm::menu_Help, "menu_HelpDebug", "&Debug"},
    {&MainWindowForm::menu_HelpInitData, &MainWindowForm::menu_Help, "menu_HelpInitData",
     "Initialize Settings"},
};

// Looks a table text up in the installed translators and gives back the English text when none of
// them has it, so a form without a translation still reads properly. Both tables and the window
// title go through here, which keeps them in one translation context.
QString formText(const char* text) {
    // "MainWindow" is the context the translations are filed under and must match the one in the
    // translation files. The English text is the rest of the key, so changing even an & or the
    // dots in a table loses the translations stored for the old text. With no disambiguation,
    // equal texts share one translation: "Flip &Horizontally" serves both the Edit and the Layer
    // entry. The -1 means there is no count, so no plural form is chosen.
    return QCoreApplication::translate("MainWindow", text, nullptr, -1);
}

}  // namespace

// Builds everything in dependency order: actions, central widget, menu bar, menus, status bar,
// then the entries, the texts and last the connections by name. The window must not be null, as it
// is used at once. Run it once per window: a second run would create another set of actions under
// the same names and point the members at it, while the first set stayed alive as children of the
// window.
void MainWindowForm::setupUi(QMainWindow* window) {
    // A name the caller has already given is kept, so style sheets or lookups that rely on it go
    // on working; only an unnamed window gets this one.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("MainWindow"));
    // Replaces the whole set of options, so those not listed, such as nested docks, are switched
    // off. Qt does not rearrange docks that are already in place when the options change, which is
    // why this belongs before any dock is added.
    window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // The actions come first because the addAction calls further down use the members this loop
    // fills. Adding a row without also adding it to a menu gives an action that exists and has a
    // text but appears nowhere.
    for (const FormActionRow& row : kActions) {
        // The window is the parent and therefore the owner: it deletes the action with itself.
        // Menus and the menu bar only refer to an action they are given, so one could be taken out
        // of its menu without being destroyed.
        QAction* action = new QAction(window);
        // The dot binds tighter than ->*, so this reads as this->*(row.member). For the first row
        // it has the same effect as action_FileNew = action.
        this->*row.member = action;
        // Needed before connectSlotsByName at the end, which pairs slots with objects by this
        // name.
        action->setObjectName(QLatin1String(row.name));
        // A new QAction is not checkable, so only the true rows need a call. Checkable actions
        // start unchecked and, like the others, enabled; the form has no knowledge of the
        // program's state, so the right marks have to be set by the code that knows it.
        if (row.checkable) action->setCheckable(true);
    }

    // An empty widget without a layout; whatever the window shows in the middle has to be put into
    // it or set in its place.
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    // The window takes ownership and would delete an earlier central widget. Setting another one
    // later deletes this one in the same way and leaves the centralWidget member pointing at
    // nothing valid.
    window->setCentralWidget(centralWidget);
    // Made before the menus because the top-level ones use it as their parent.
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // Creates the menus empty and unlinked. A parent given here settles only ownership and
    // lifetime; a menu becomes visible through its menuAction, which is added further down. A new
    // menu therefore needs both a row in the table and an addAction call.
    for (const FormMenuRow& row : kMenus) {
        // The cast gives the two branches a common type: QMenu* and QMenuBar* are unrelated
        // pointer types, and the conditional would not compile without it. For menu_File the
        // parent is null and the menu bar is used; for menu_FileRecent it is the menu stored in
        // menu_File a moment earlier.
        QWidget* parent = row.parent ? static_cast<QWidget*>(this->*row.parent) : menuBar;
        QMenu* menu = new QMenu(parent);
        // Has to happen within the same pass, since a following row may use this member as its
        // parent.
        this->*row.member = menu;
        menu->setObjectName(QLatin1String(row.name));
    }
    // Hands the bar to the window's layout. Without this call the bar would merely be a child
    // widget, and window->menuBar() would create a different, empty one.
    window->setMenuBar(menuBar);
    // Set explicitly for the same reason as the menu bar: QMainWindow::statusBar() makes a bar of
    // its own when none is set, and messages sent there would not reach the one the member points
    // to.
    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    // From here on the order of the calls is the order on screen. A menu is added by its
    // menuAction, the entry that opens it; its text is the menu's title, so setting the title
    // later also updates the bar. To hide or disable a whole menu, act on that same action.
    menuBar->addAction(menu_File->menuAction());
    menuBar->addAction(menu_Edit->menuAction());
    menuBar->addAction(menu_Layer->menuAction());
    menuBar->addAction(menu_Filter->menuAction());
    menuBar->addAction(menu_Select->menuAction());
    menuBar->addAction(menu_Snap->menuAction());
    menuBar->addAction(menu_Color->menuAction());
    menuBar->addAction(menu_Brush->menuAction());
    menuBar->addAction(menu_View->menuAction());
    menuBar->addAction(menu_Anime->menuAction());
    menuBar->addAction(menu_Tool->menuAction());
    menuBar->addAction(menu_Window->menuAction());
    // Help closes the bar. A menu added from elsewhere after setupUi lands to the right of it
    // unless it is inserted before menu_Help->menuAction().
    menuBar->addAction(menu_Help->menuAction());

    // Each action goes into exactly one menu in these blocks. To move an entry, move its call;
    // adding it to a second menu is allowed by Qt and would show the same action, with the same
    // check mark and enabled state, in both places.
    menu_File->addAction(action_FileNew);
    menu_File->addAction(action_FileNewClip);
    // A separator is an unnamed action owned by the menu, and the pointer to it is dropped here,
    // so other code cannot address one through the form. QMenu by default merges neighbouring
    // separators and hides those at either end, so hiding a whole group of entries leaves no
    // double line.
    menu_File->addSeparator();
    menu_File->addAction(action_FileNewTemplate);
    menu_File->addSeparator();
    menu_File->addAction(action_FileOpen);
    // The submenu is still empty at this point. That does no harm, because the entry refers to the
    // menu object and shows whatever it holds when opened; this is why the submenus can be filled
    // after their parents.
    menu_File->addAction(menu_FileRecent->menuAction());
    menu_File->addAction(menu_FileRecentFolder->menuAction());
    menu_File->addAction(action_FileOpenAsLayer);
    menu_File->addAction(action_FileAutoBackup);
    menu_File->addSeparator();
    menu_File->addAction(action_FileSave);
    menu_File->addAction(action_FileSaveAs);
    menu_File->addAction(action_FileSaveAsDate);
    menu_File->addSeparator();
    // These two open the submenus for still images and for animations. The plain export command,
    // action_FileExport, is the first entry inside the former and not an entry of the File menu
    // itself.
    menu_File->addAction(menu_FileExportImage->menuAction());
    menu_File->addAction(menu_FileExportAnime->menuAction());
    menu_File->addSeparator();
    menu_File->addAction(menu_FileLapse->menuAction());
    menu_File->addSeparator();
    menu_File->addAction(action_FileRasterize);
    // Shown as "Export Layers (Animation Mode)...", yet it stands here beside Rasterize and Print
    // and not in either export submenu.
    menu_File->addAction(action_FileSerial);
    menu_File->addAction(action_FilePrint);
    menu_File->addSeparator();
    // The settings entries are separate actions and share nothing but their place; action_FileEnv
    // and action_FileEnvBrush differ only by the suffix, so check which one is meant when
    // connecting.
    menu_File->addAction(action_FileEnv);
    menu_File->addAction(action_FileEnvBrush);
    menu_File->addAction(action_FileStylusAPI);
    menu_File->addAction(action_FileShortcut);
    menu_File->addSeparator();
    menu_File->addAction(action_FileClose);

    // Eight fixed places numbered from 0, so the last is action_File7. They carry the stand-by
    // texts "File0" to "File7" until other code gives them real ones, and none is hidden here. A
    // ninth place needs a member, a table row and a line in this block.
    menu_FileRecent->addAction(action_File0);
    menu_FileRecent->addAction(action_File1);
    menu_FileRecent->addAction(action_File2);
    menu_FileRecent->addAction(action_File3);
    menu_FileRecent->addAction(action_File4);
    menu_FileRecent->addAction(action_File5);
    menu_FileRecent->addAction(action_File6);
    menu_FileRecent->addAction(action_File7);

    // Built like the recent files, with the texts "Folder0" to "Folder7". The numbers match only
    // in form: nothing here ties action_FileFolder3 to action_File3, so the two lists can be
    // filled independently.
    menu_FileRecentFolder->addAction(action_FileFolder0);
    menu_FileRecentFolder->addAction(action_FileFolder1);
    menu_FileRecentFolder->addAction(action_FileFolder2);
    menu_FileRecentFolder->addAction(action_FileFolder3);
    menu_FileRecentFolder->addAction(action_FileFolder4);
    menu_FileRecentFolder->addAction(action_FileFolder5);
    menu_FileRecentFolder->addAction(action_FileFolder6);
    menu_FileRecentFolder->addAction(action_FileFolder7);

    // The general export stands apart from the special formats below it, which each have an action
    // of their own. Its text "Export..." and the submenu's title "Export" are different
    // translation keys because of the dots.
    menu_FileExportImage->addAction(action_FileExport);
    menu_FileExportImage->addSeparator();
    menu_FileExportImage->addAction(action_FileExportCMYK);
    menu_FileExportImage->addAction(action_FileExportICO);
    menu_FileExportImage->addAction(action_FileExportBase64);

    // Three plain actions, one for each animation format; a further format needs its own member
    // and table row as well as a line here.
    menu_FileExportAnime->addAction(action_FileExportAGIF);
    menu_FileExportAnime->addAction(action_FileExportAPNG);
    menu_FileExportAnime->addAction(action_FileExportMP4);

    // Start and end are two plain actions rather than one checkable one, so the menu itself does
    // not show whether a recording is running. Both are enabled at first; graying out the one that
    // does not apply is left to other code.
    menu_FileLapse->addAction(action_FileLapseBegin);
    menu_FileLapse->addAction(action_FileLapseEnd);
    menu_FileLapse->addSeparator();
    // The only checkable entry of this submenu: it holds a setting, while its neighbours are
    // commands.
    menu_FileLapse->addAction(action_FileLapseAlways);
    menu_FileLapse->addSeparator();
    menu_FileLapse->addAction(action_FileLapseFolder);

    // Undo and Redo start enabled and with fixed texts, whatever the history holds. No shortcut is
    // given to them or to other actions in this form, and Qt does not add the usual keys by
    // itself, so Ctrl+Z and the like have to be assigned elsewhere.
    menu_Edit->addAction(action_EditUndo);
    menu_Edit->addAction(action_EditRedo);
    menu_Edit->addSeparator();
    menu_Edit->addAction(action_EditCut);
    // The text "&Copy (Layer)" sets this one apart from the merged copy that follows; the member
    // name alone does not tell.
    menu_Edit->addAction(action_EditCopy);
    menu_Edit->addAction(action_EditCopyMerged);
    menu_Edit->addAction(action_EditPaste);
    menu_Edit->addSeparator();
    // Appears as "Crop" in the menu, so look for the member by "Trimming" when tracing the command
    // from the screen.
    menu_Edit->addAction(action_EditTrimming);
    menu_Edit->addSeparator();
    menu_Edit->addAction(action_EditRotateLeft);
    menu_Edit->addAction(action_EditRotateRight);
    // Its text is the same as that of action_LayerHorizontally, and so is its translation, but
    // they are two actions with separate connections: this one stands with the canvas commands,
    // the other in the Layer menu's Rotate submenu.
    menu_Edit->addAction(action_EditMirror);
    menu_Edit->addSeparator();
    // The names are easy to mix up: action_EditResolution is shown as "&Image Size..." and
    // action_EditResize, the next one, as "Canvas &Size...".
    menu_Edit->addAction(action_EditResolution);
    menu_Edit->addAction(action_EditResize);
    menu_Edit->addAction(action_EditExpansion);

    // Seven ways to add a layer, and the names say more than the texts: action_LayerAddARGB is
    // shown simply as "&Add", while action_LayerAddDensity is "Add / &8 bit" and action_LayerAdd1
    // is "Add / &1 bit".
    menu_Layer->addAction(action_LayerAddPen);
    menu_Layer->addAction(action_LayerAddAdjust);
    menu_Layer->addAction(action_LayerAddVector);
    menu_Layer->addAction(action_LayerAddARGB);
    menu_Layer->addAction(action_LayerAddDensity);
    menu_Layer->addAction(action_LayerAdd1);
    menu_Layer->addAction(action_LayerAddFolder);
    menu_Layer->addSeparator();
    // Mask and stencil layers have their own group. They are not the layer mask of the next group,
    // whose members end in LM; "Add Mask (8 bit)" and "Add Layer Mask" are different commands.
    menu_Layer->addAction(action_LayerAddMask);
    menu_Layer->addAction(action_LayerAddStencil);
    menu_Layer->addSeparator();
    menu_Layer->addAction(action_LayerAddLM);
    menu_Layer->addAction(action_LayerRemoveLM);
    menu_Layer->addAction(action_LayerApplyLM);
    // Checkable, unlike the three commands before it, so its mark has to follow the current
    // layer's state whenever that changes.
    menu_Layer->addAction(action_LayerEnableLM);
    menu_Layer->addSeparator();
    menu_Layer->addAction(action_LayerDuplicate);
    // Merge, merge folder and combine in folder sit next to each other as separate commands, while
    // action_LayerMergeAll is set apart after the next separator.
    menu_Layer->addAction(action_LayerMerge);
    menu_Layer->addAction(action_LayerMergeFolder);
    menu_Layer->addAction(action_LayerCombineInFolder);
    menu_Layer->addAction(action_LayerRemove);
    menu_Layer->addSeparator();
    menu_Layer->addAction(action_LayerMergeAll);
    menu_Layer->addSeparator();
    // Property comes before Convert here although the menu table lists Convert first, which shows
    // that the table's order does not decide what the user sees.
    menu_Layer->addAction(menu_LayerProperty->menuAction());
    menu_Layer->addAction(menu_LayerConvert->menuAction());
    menu_Layer->addSeparator();
    // The submenu and the two material commands after it form one group. menu_LayerMaterial holds
    // only the property and divide entries, so adding and rasterizing material are reached
    // directly from the Layer menu.
    menu_Layer->addAction(menu_LayerMaterial->menuAction());
    menu_Layer->addAction(action_LayerAddKoma);
    menu_Layer->addAction(action_LayerRasterizeMaterial);
    menu_Layer->addSeparator();
    menu_Layer->addAction(action_LayerFill);
    // Clear and Clear Through are separate plain actions; neither is a mode that changes how the
    // other works as far as the form is concerned.
    menu_Layer->addAction(action_LayerClear);
    menu_Layer->addAction(action_LayerClearThrough);
    menu_Layer->addSeparator();
    menu_Layer->addAction(menu_LayerRotate->menuAction());
    menu_Layer->addAction(menu_LayerMove->menuAction());
    // action_LayerAlign, without a digit, is the "Alignment..." entry and has no part in the
    // numbered set action_LayerAlign0 to action_LayerAlign8 in the Move submenu.
    menu_Layer->addAction(action_LayerAlign);

    // The two flips take effect by their own action, while the angle entry ends in dots like the
    // other entries that ask for a value. Vertical comes first here and in the table.
    menu_LayerRotate->addAction(action_LayerVertically);
    menu_LayerRotate->addAction(action_LayerHorizontally);
    menu_LayerRotate->addSeparator();
    menu_LayerRotate->addAction(action_LayerRotateDeg);

    menu_LayerMove->addAction(action_LayerMoveOfs);
    menu_LayerMove->addSeparator();
    // The digits count a three by three grid from the top left, row by row: digit = row * 3 +
    // column, both from 0. action_LayerAlign5 is row 1, column 2, "Center Right", and
    // action_LayerAlign7 is row 2, column 1, "Bottom Center". Code that turns the digit into a
    // position depends on this order, and the separators mark the ends of the rows.
    menu_LayerMove->addAction(action_LayerAlign0);
    menu_LayerMove->addAction(action_LayerAlign1);
    menu_LayerMove->addAction(action_LayerAlign2);
    menu_LayerMove->addSeparator();
    menu_LayerMove->addAction(action_LayerAlign3);
    menu_LayerMove->addAction(action_LayerAlign4);
    menu_LayerMove->addAction(action_LayerAlign5);
    menu_LayerMove->addSeparator();
    menu_LayerMove->addAction(action_LayerAlign6);
    menu_LayerMove->addAction(action_LayerAlign7);
    menu_LayerMove->addAction(action_LayerAlign8);

    // The digits in the names are the ones in the texts for 8 and 1, while action_LayerConvert32
    // is shown as "Convert to Color Layer". These three are one-off commands without a check mark.
    menu_LayerConvert->addAction(action_LayerConvert32);
    menu_LayerConvert->addAction(action_LayerConvert8);
    menu_LayerConvert->addAction(action_LayerConvert1);
    menu_LayerConvert->addSeparator();
    // Mask and stencil are checkable, so they show a state of the layer as well as changing it.
    // The form does not make them exclude each other.
    menu_LayerConvert->addAction(action_LayerConvertMask);
    menu_LayerConvert->addAction(action_LayerConvertStencil);

    // Only two entries, both plain; the text "Property..." differs from the title "Property" of
    // the neighbouring layer submenu by its dots and so is translated separately.
    menu_LayerMaterial->addAction(action_LayerMaterialProperty);
    menu_LayerMaterial->addSeparator();
    menu_LayerMaterial->addAction(action_LayerMaterialDivide);

    // The five entries from Visible to Draft are independent on/off states of a layer, and any
    // mixture of marks can be shown. They keep the last marks they were given, so they must be
    // refreshed when another layer becomes current.
    menu_LayerProperty->addAction(action_LayerVisible);
    menu_LayerProperty->addSeparator();
    menu_LayerProperty->addAction(action_LayerProtectAlpha);
    menu_LayerProperty->addAction(action_LayerClipping);
    menu_LayerProperty->addAction(action_LayerLock);
    menu_LayerProperty->addAction(action_LayerDraft);
    menu_LayerProperty->addSeparator();
    // Plain, unlike the switches above it: it opens something and has no state to show.
    menu_LayerProperty->addAction(action_LayerPropDialog);

    // Carries the fixed text "Last Selected &Filter...". If other code puts the name of a filter
    // into it, the next retranslateUi call replaces that with the table text.
    menu_Filter->addAction(action_FilterLast);
    menu_Filter->addSeparator();
    // The separators divide the filters into groups for the eye only. The members carry no group,
    // so code that needs to treat a group alike has to list its actions itself.
    menu_Filter->addAction(action_FilterLevel);
    menu_Filter->addAction(action_FilterBright);
    menu_Filter->addAction(action_FilterHue);
    menu_Filter->addAction(action_FilterToneCurve);
    menu_Filter->addAction(action_FilterPoster);
    menu_Filter->addAction(action_FilterColorBalance);
    menu_Filter->addAction(action_FilterGradMap);
    menu_Filter->addSeparator();
    // Inversion and the two monochrome filters have no dots in their texts, unlike the adjustments
    // above them. The pair is told apart by the suffix: action_FilterMonoY goes by brightness and
    // action_FilterMonoRGB by the average of the channels, according to their texts.
    menu_Filter->addAction(action_FilterNegaPosi);
    menu_Filter->addAction(action_FilterMonoY);
    menu_Filter->addAction(action_FilterMonoRGB);
    menu_Filter->addSeparator();
    menu_Filter->addAction(action_FilterChannelOp);
    menu_Filter->addAction(action_FilterChromaticAberration);
    menu_Filter->addSeparator();
    menu_Filter->addAction(action_FilterUnsharpMask);
    menu_Filter->addSeparator();
    // The text "&Gaussian Blur..." is also used by action_SelectGauss, so the two share a
    // translation although one stands among the filters and the other among the selection
    // commands.
    menu_Filter->addAction(action_FilterGauss);
    menu_Filter->addAction(action_FilterMotionBlur);
    menu_Filter->addAction(action_FilterRadialBlur);
    menu_Filter->addAction(action_FilterLensBlur);
    menu_Filter->addAction(action_FilterMedian);
    menu_Filter->addSeparator();
    menu_Filter->addAction(action_FilterMosaic);
    menu_Filter->addAction(action_FilterExtract);
    menu_Filter->addSeparator();
    menu_Filter->addAction(action_FilterSwirl);
    menu_Filter->addAction(action_FilterWave);
    menu_Filter->addSeparator();
    // Cloud and Sand have no dots, while the pattern and noise entries of the same group do.
    // Adding dots to a text changes its translation key as well as its look.
    menu_Filter->addAction(action_FilterCloud);
    menu_Filter->addAction(action_FilterSand);
    menu_Filter->addAction(action_FilterWagara);
    menu_Filter->addAction(action_FilterNoise);
    menu_Filter->addSeparator();
    // The three line filters are told apart on screen only by the words in brackets: Concent is
    // "Concentrated", Ryusen is "Parallel" and Urchin is "Sea Urchin Flash".
    menu_Filter->addAction(action_FilterLineConcent);
    menu_Filter->addAction(action_FilterLineRyusen);
    menu_Filter->addAction(action_FilterLineUrchin);

    // Apart from the highlight switch further down, the entries of this menu are plain commands.
    // They are created enabled, even when there is no selection to work on.
    menu_Select->addAction(action_SelectAll);
    menu_Select->addAction(action_SelectDeselect);
    menu_Select->addAction(action_SelectInverse);
    menu_Select->addSeparator();
    menu_Select->addAction(action_SelectExpand);
    menu_Select->addAction(action_SelectContract);
    menu_Select->addAction(action_SelectGauss);
    menu_Select->addAction(action_SelectRectize);
    menu_Select->addSeparator();
    // Two sources for a selection taken from the layer, opacity and brightness, followed by the
    // one that goes by the foreground color; each is an action of its own, so no choice has to be
    // stored.
    menu_Select->addAction(action_SelectFromOpacity);
    menu_Select->addAction(action_SelectFromBrightness);
    menu_Select->addAction(action_SelectFore);
    menu_Select->addSeparator();
    // The one checkable entry of the Select menu, kept between separators because it changes what
    // is displayed and not the selection.
    menu_Select->addAction(action_SelectHighlight);
    menu_Select->addSeparator();
    // Stands before the transforms here but after them in the action table. The table's order
    // matters for creation only, so a difference like this is harmless.
    menu_Select->addAction(action_SelectBorder);
    menu_Select->addSeparator();
    menu_Select->addAction(action_SelectTransform);
    menu_Select->addAction(action_SelectFree);
    menu_Select->addAction(action_SelectMesh);

    // The ten entries down to Guide are checkable, "Off" among them. No QActionGroup joins them
    // here, so Qt does not clear one mark when another is set; whoever handles a choice has to
    // bring the other marks into line.
    menu_Snap->addAction(action_SnapOff);
    menu_Snap->addAction(action_SnapParallel);
    menu_Snap->addAction(action_SnapCrisscross);
    // Shown as "&Vanishing Point", so the member is not found by searching for its text.
    menu_Snap->addAction(action_SnapFour);
    menu_Snap->addAction(action_SnapRadial);
    menu_Snap->addAction(action_SnapCircle);
    menu_Snap->addAction(action_SnapCurve);
    // action_Snap3D is the 3D perspective switch, while action_Snap3 below is one of the numbered
    // places. The names differ by one letter and both compile wherever a QAction* is expected.
    menu_Snap->addAction(action_Snap3D);
    menu_Snap->addAction(action_SnapGrid);
    menu_Snap->addAction(action_SnapGuide);
    menu_Snap->addSeparator();
    menu_Snap->addAction(action_SnapSettings);
    menu_Snap->addSeparator();
    menu_Snap->addAction(action_SnapAdd3D);
    menu_Snap->addSeparator();
    // Two variants of the same drawing command, with and without fading; the difference is in the
    // action, not in a setting.
    menu_Snap->addAction(action_SnapDraw);
    menu_Snap->addAction(action_SnapDrawFade);
    menu_Snap->addSeparator();
    menu_Snap->addAction(action_SnapSave);
    menu_Snap->addSeparator();
    // Ten numbered places, 0 to 9, whose texts are just their digits. A better name set by other
    // code lasts until retranslateUi puts the digit back, so it has to be set again after a
    // language change.
    menu_Snap->addAction(action_Snap0);
    menu_Snap->addAction(action_Snap1);
    menu_Snap->addAction(action_Snap2);
    menu_Snap->addAction(action_Snap3);
    menu_Snap->addAction(action_Snap4);
    menu_Snap->addAction(action_Snap5);
    menu_Snap->addAction(action_Snap6);
    menu_Snap->addAction(action_Snap7);
    menu_Snap->addAction(action_Snap8);
    menu_Snap->addAction(action_Snap9);
    menu_Snap->addSeparator();
    // Despite the name, the text is "Delete Stored Snaps...", and it is set apart from the
    // numbered places it refers to.
    menu_Snap->addAction(action_SnapEdit);

    // Checkable: it stays on as a state, while the swap and initialize commands below act once.
    menu_Color->addAction(action_ColorTrans);
    menu_Color->addSeparator();
    menu_Color->addAction(action_ColorSwap);
    menu_Color->addAction(action_ColorInitialize);
    menu_Color->addSeparator();
    menu_Color->addAction(action_ColorSelectedPalette);
    menu_Color->addSeparator();
    menu_Color->addAction(action_ColorRestore);
    menu_Color->addSeparator();
    // Bar and wheel have a mark each, and the form allows both or neither to be on; if only one
    // may be shown, the handler has to see to it.
    menu_Color->addAction(action_ColorBar);
    menu_Color->addAction(action_ColorWheel);
    menu_Color->addSeparator();
    menu_Color->addAction(action_ColorClearPalette);
    menu_Color->addSeparator();
    // Import and export come in two pairs, one for palette groups and one for ACO files, in
    // separate groups. The member names differ only in the ending, Palette or ACO.
    menu_Color->addAction(action_ColorImportPalette);
    menu_Color->addAction(action_ColorExportPalette);
    menu_Color->addAction(action_ColorPaletteGroup);
    menu_Color->addSeparator();
    menu_Color->addAction(action_ColorImportACO);
    menu_Color->addAction(action_ColorExportACO);
    menu_Color->addSeparator();
    // Two switches for the palette itself. Like other checkable entries they start off, so a saved
    // setting has to be applied to them after setupUi.
    menu_Color->addAction(action_ColorLargePalette);
    menu_Color->addAction(action_ColorLockPalette);
    menu_Color->addSeparator();
    menu_Color->addAction(action_ColorGradEdit);

    menu_Brush->addAction(action_BrushStore);
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushPrev);
    menu_Brush->addAction(action_BrushNext);
    menu_Brush->addSeparator();
    // The submenu for step-by-step changes of size and opacity. Typing in a size,
    // action_BrushSizeEdit, is not part of it and follows as an entry of the Brush menu.
    menu_Brush->addAction(menu_BrushAdjustment->menuAction());
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushSizeEdit);
    menu_Brush->addSeparator();
    // Four different things can be added, each with its own action: a brush, a material brush, a
    // script brush and a group.
    menu_Brush->addAction(action_BrushAdd);
    menu_Brush->addAction(action_BrushAddMaterial);
    menu_Brush->addAction(action_BrushAddScript);
    menu_Brush->addAction(action_BrushAddGroup);
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushDuplicate);
    menu_Brush->addAction(action_BrushRemove);
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushExport);
    menu_Brush->addAction(action_BrushImport);
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushInitBase);
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushListSimple);
    menu_Brush->addSeparator();
    // The script editor and the brush edit dialog below are checkable although their texts end in
    // dots, so they carry an on/off mark that has to be cleared when what they show is closed.
    menu_Brush->addAction(action_BrushBS);
    menu_Brush->addSeparator();
    menu_Brush->addAction(action_BrushEdit);

    // Size steps go previous then next and opacity steps down then up, so the decreasing one of
    // each pair comes first, judging by the texts for opacity.
    menu_BrushAdjustment->addAction(action_BrushPrevSize);
    menu_BrushAdjustment->addAction(action_BrushNextSize);
    menu_BrushAdjustment->addSeparator();
    menu_BrushAdjustment->addAction(action_BrushOpacityDown);
    menu_BrushAdjustment->addAction(action_BrushOpacityUp);

    menu_View->addAction(action_ViewZoomIn);
    menu_View->addAction(action_ViewZoomOut);
    menu_View->addAction(action_ViewZoomAdjust);
    // The zoom level is fixed in both the name and the text. A further level needs an action of
    // its own; changing only the text would leave the command doing what its slot does now.
    menu_View->addAction(action_ViewZoom100);
    menu_View->addAction(action_ViewZoom200);
    menu_View->addSeparator();
    // Rotate left, release and rotate right stand in that order, with the release entry between
    // the two directions. Only action_ViewFlip after them is checkable, so when the release
    // command undoes a flip, the mark has to be brought up to date as well.
    menu_View->addAction(action_ViewLeft);
    menu_View->addAction(action_ViewFlipInit);
    menu_View->addAction(action_ViewRight);
    menu_View->addAction(action_ViewFlip);
    menu_View->addSeparator();
    menu_View->addAction(action_ViewActiveLayer);
    menu_View->addSeparator();
    // Color profile display and soft proof are two separate marks. The form does not make the
    // second depend on the first, so that rule, if wanted, belongs to their handlers.
    menu_View->addAction(action_ViewCMS);
    menu_View->addAction(action_ViewCMSProof);
    menu_View->addAction(action_ViewCMSSettings);
    menu_View->addSeparator();
    // The grid and the pixel grid are switched independently; the settings entry after them is
    // plain.
    menu_View->addAction(action_ViewGrid);
    menu_View->addAction(action_ViewPixelGrid);
    menu_View->addAction(action_ViewGridSettings);
    menu_View->addSeparator();
    // Showing the ruler and choosing its unit are separate: the switch is an entry here, and the
    // units are in the submenu next to it, which stays reachable while the ruler is off.
    menu_View->addAction(action_ViewRuler);
    menu_View->addAction(menu_ViewRulerSettings->menuAction());
    menu_View->addSeparator();
    menu_View->addAction(action_ViewGuides);
    menu_View->addAction(menu_ViewGuidesEdit->menuAction());
    menu_View->addSeparator();
    // Two independent switches whose texts both concern the cursor; both can carry a mark at once,
    // since nothing here links them.
    menu_View->addAction(action_ViewBrushSize);
    menu_View->addAction(action_ViewHideBrushCursor);
    menu_View->addSeparator();
    menu_View->addAction(action_ViewComicShow);
    menu_View->addAction(action_ViewComicSettings);
    menu_View->addSeparator();
    // The transparent background and the dark pattern are switches, while the background color is
    // a plain command, so the form does not show which of them is in force beyond the two marks.
    menu_View->addAction(action_ViewTrans);
    menu_View->addAction(action_ViewCheckerDark);
    menu_View->addAction(action_ViewBG);

    // The units read as a choice of one, but they are three separate checkable actions. Without an
    // action group, clicking the unit that is already marked also clears its mark, so the handler
    // should set the marks from the unit in use.
    menu_ViewRulerSettings->addAction(action_ViewRulerCm);
    menu_ViewRulerSettings->addAction(action_ViewRulerInch);
    menu_ViewRulerSettings->addAction(action_ViewRulerPixel);

    // Adding and clearing are commands; whether guides are shown is the separate switch in the
    // View menu.
    menu_ViewGuidesEdit->addAction(action_ViewGuidesAdd);
    menu_ViewGuidesEdit->addAction(action_ViewGuidesClear);

    // Shown as "Animation Mode", although the name speaks of onion. Do not confuse it with
    // menu_AnimeOnion, the submenu for the number of frames: action_AnimeOnion is the switch, and
    // the two differ only in their prefix.
    menu_Anime->addAction(action_AnimeOnion);
    menu_Anime->addSeparator();
    menu_Anime->addAction(action_AnimeOnionNextPrev);
    menu_Anime->addAction(action_AnimeOnionNextPrevLoop);
    // Its entries belong between the loop switch and the first-frame switch, so the submenu is
    // linked here and filled after the rest of the menu.
    menu_Anime->addAction(menu_AnimeOnion->menuAction());
    menu_Anime->addAction(action_AnimeOnionBase);
    menu_Anime->addSeparator();
    menu_Anime->addAction(action_AnimeOnionSettings);
    // Luminance and opacity are two ways to composite, each with its own mark; the form leaves
    // both clear and does not stop both from being set.
    menu_Anime->addAction(action_AnimeOnionBright);
    menu_Anime->addAction(action_AnimeOnionOpacity);
    menu_Anime->addSeparator();
    // Upper means next and lower means previous, as the texts put it: "Select Next (Upper) Frame".
    // Code that walks the layers has to keep to this direction.
    menu_Anime->addAction(action_AnimeOnionUpper);
    menu_Anime->addAction(action_AnimeOnionLower);
    menu_Anime->addSeparator();
    // Checkable, so the mark can show that playback is running; it must be cleared when playback
    // ends by some way other than this entry.
    menu_Anime->addAction(action_AnimeOnionPlay);
    menu_Anime->addSeparator();
    menu_Anime->addAction(action_AnimeTimeline);
    menu_Anime->addAction(action_AnimeTimelineSettings);

    // The number in the name is the number of frames in the text, 1 to 3. The three marks are
    // independent here, as with the ruler units.
    menu_AnimeOnion->addAction(action_AnimeOnionNum1);
    menu_AnimeOnion->addAction(action_AnimeOnionNum2);
    menu_AnimeOnion->addAction(action_AnimeOnionNum3);

    // The tools are all checkable and start without a mark, so no tool appears chosen until other
    // code marks one. They are not grouped here; the separators only divide them for the eye, and
    // exclusivity has to hold across the whole menu and not within one section.
    menu_Tool->addAction(action_ToolBrush);
    menu_Tool->addAction(action_ToolEraser);
    menu_Tool->addAction(action_ToolDotBrush);
    menu_Tool->addAction(action_ToolLiquify);
    menu_Tool->addSeparator();
    menu_Tool->addAction(action_ToolMove);
    menu_Tool->addSeparator();
    // action_ToolFill and action_ToolBucket are different tools, shown as "Fill" and "Bucket". The
    // former is also not action_LayerFill, the one-off command of the Layer menu, whose text
    // "&Fill" is a separate translation key.
    menu_Tool->addAction(action_ToolFill);
    menu_Tool->addAction(action_ToolFillLasso);
    menu_Tool->addAction(action_ToolBucket);
    menu_Tool->addAction(action_ToolGradient);
    menu_Tool->addSeparator();
    menu_Tool->addAction(action_ToolSelect);
    menu_Tool->addAction(action_ToolLasso);
    menu_Tool->addAction(action_ToolWand);
    // The pen and the eraser for selections are distinct from action_ToolBrush and
    // action_ToolEraser, and their texts begin with "Select" for that reason of distinction.
    menu_Tool->addAction(action_ToolSelectPen);
    menu_Tool->addAction(action_ToolSelectErase);
    menu_Tool->addSeparator();
    menu_Tool->addAction(action_ToolText);
    menu_Tool->addAction(action_ToolOp);
    // Spelled with a small t, unlike the other tools. A slot to be found by name must follow suit,
    // as in on_action_toolDivide_triggered.
    menu_Tool->addAction(action_toolDivide);
    menu_Tool->addSeparator();
    menu_Tool->addAction(action_ToolSpoit);
    menu_Tool->addAction(action_ToolHand);

    menu_Window->addAction(action_WindowNewView);
    menu_Window->addSeparator();
    // The entries down to Brush Size are switches for the panels, but only actions are made here:
    // no panel is created or connected. A panel closed with its own button leaves the mark as it
    // was unless other code updates it.
    menu_Window->addAction(action_WindowColor);
    menu_Window->addAction(action_WindowColorHistory);
    menu_Window->addAction(action_WindowPalette);
    menu_Window->addAction(action_WindowBrushPreview);
    menu_Window->addAction(action_WindowBrushControl);
    menu_Window->addAction(action_WindowBrush);
    menu_Window->addAction(action_WindowNavigator);
    menu_Window->addAction(action_WindowLayer);
    menu_Window->addAction(action_WindowReference);
    menu_Window->addAction(action_WindowBrushSize);
    menu_Window->addSeparator();
    menu_Window->addAction(action_WindowP0);
    menu_Window->addAction(action_WindowP1);
    menu_Window->addSeparator();
    // The status bar made above is not tied to this entry. Its mark starts clear, so it has to be
    // set to match the bar.
    menu_Window->addAction(action_WindowStatus);
    menu_Window->addSeparator();
    // The last two are plain commands. "&Show/Hide" has no mark, so the menu does not tell which
    // of the two it will do next.
    menu_Window->addAction(action_WindowInitialize);
    menu_Window->addAction(action_WindowShowHide);

    menu_Help->addAction(action_HelpOfficial);
    menu_Help->addSeparator();
    // No menu role is set in this form. On macOS Qt by default judges an entry by its text, so
    // those beginning with "About" may be moved to the application menu and not appear here.
    menu_Help->addAction(action_HelpAbout);
    menu_Help->addAction(action_HelpQt);
    menu_Help->addAction(action_HelpStaff);
    menu_Help->addSeparator();
    // The two debug dialogs and the bench dialog are checkable entries of the Help menu itself;
    // the debug submenu linked after them holds the drawing aids and numbered commands.
    menu_Help->addAction(action_HelpDebugDialog);
    menu_Help->addAction(action_HelpDebugDialog2);
    menu_Help->addAction(action_HelpBenchDialog);
    menu_Help->addAction(menu_HelpDebug->menuAction());
    menu_Help->addSeparator();
    menu_Help->addAction(menu_HelpLanguage->menuAction());
    menu_Help->addSeparator();
    menu_Help->addAction(action_HelpExportSettings);
    menu_Help->addAction(action_HelpImportSettings);
    menu_Help->addSeparator();
    menu_Help->addAction(action_HelpUseBvConfig);
    menu_Help->addSeparator();
    // Four switches in one group, all clear at first whatever the program is doing. Settings that
    // are on by default must be marked by the code that reads them.
    menu_Help->addAction(action_HelpMT);
    menu_Help->addAction(action_HelpPinWorkers);
    menu_Help->addAction(action_HelpBrushDirty);
    menu_Help->addAction(action_HelpFastMDP);
    menu_Help->addSeparator();
    // The log switch comes before the last-stroke command here, the reverse of their order in the
    // table. Only the log is checkable.
    menu_Help->addAction(action_HelpStrokeLog);
    menu_Help->addAction(action_HelpLastStroke);
    menu_Help->addSeparator();
    menu_Help->addAction(action_HelpEventThread);
    menu_Help->addSeparator();
    // Titled "Initialize Settings", though its entries restore preset brushes and gradients and
    // cancel layer relationships.
    menu_Help->addAction(menu_HelpInitData->menuAction());
    menu_Help->addSeparator();
    menu_Help->addAction(action_HelpConfig);

    // "Auto" stands apart from the named languages but is a checkable entry like them, and none is
    // marked here. The names pass through the same translation as other texts, so they can appear
    // in the current language. Adding a language takes a member, a table row and a line here; the
    // translation itself is loaded elsewhere.
    menu_HelpLanguage->addAction(action_HelpAuto);
    menu_HelpLanguage->addSeparator();
    menu_HelpLanguage->addAction(action_HelpEnglish);
    menu_HelpLanguage->addAction(action_HelpJapanese);
    menu_HelpLanguage->addAction(action_HelpChineseSimp);
    menu_HelpLanguage->addAction(action_HelpChineseTrad);
    menu_HelpLanguage->addAction(action_HelpKorean);
    menu_HelpLanguage->addAction(action_HelpPortugues);
    menu_HelpLanguage->addAction(action_HelpSpanish);
    menu_HelpLanguage->addAction(action_HelpGerman);
    menu_HelpLanguage->addAction(action_HelpFrench);
    menu_HelpLanguage->addAction(action_HelpRussian);
    menu_HelpLanguage->addAction(action_HelpHindi);
    menu_HelpLanguage->addAction(action_HelpBengali);
    menu_HelpLanguage->addAction(action_HelpPolish);

    // Switches for what is drawn as a debugging aid, each independent. action_HelpDebugShowStroke,
    // "Show Last Stroke", is not action_HelpLastStroke in the Help menu, whose text has the same
    // words with dots.
    menu_HelpDebug->addAction(action_HelpDebugUpdateRegion);
    menu_HelpDebug->addAction(action_HelpDebugShowStroke);
    menu_HelpDebug->addAction(action_HelpDebugShowFragment);
    menu_HelpDebug->addSeparator();
    menu_HelpDebug->addAction(action_HelpDebugLayer);
    menu_HelpDebug->addAction(action_HelpDebugLayerBound);
    menu_HelpDebug->addAction(action_HelpDebugLayerTile);
    menu_HelpDebug->addAction(action_HelpDebugCopyTile);
    menu_HelpDebug->addAction(action_HelpDebugLayerTileEditCount);
    menu_HelpDebug->addAction(action_HelpDebugChannel16);
    menu_HelpDebug->addSeparator();
    // Five plain commands numbered 0 to 4; unlike the entries above them they keep no state.
    menu_HelpDebug->addAction(action_HelpDebug0);
    menu_HelpDebug->addAction(action_HelpDebug1);
    menu_HelpDebug->addAction(action_HelpDebug2);
    menu_HelpDebug->addAction(action_HelpDebug3);
    menu_HelpDebug->addAction(action_HelpDebug4);

    // Plain commands, with the layer one set apart because it concerns layers and not the presets.
    menu_HelpInitData->addAction(action_HelpRestoreBrushBV);
    menu_HelpInitData->addAction(action_HelpRestoreGrads);
    menu_HelpInitData->addSeparator();
    menu_HelpInitData->addAction(action_HelpParentLayer);

    // Texts come only now, because retranslateUi goes through the members of both tables and needs
    // each of them filled. Until this call the actions and menus are blank.
    retranslateUi(window);
    // Connects slots of the window named on_<object name>_<signal> to the objects of that name
    // among its descendants, so it must follow the naming and parenting above. Coming after the
    // texts and checkable flags are set, it keeps such slots from running while the form is built.
    // A slot that is named this way and also connected explicitly would run twice for each signal,
    // since Qt does not drop duplicates by default.
    QMetaObject::connectSlotsByName(window);
}

// Sets the texts from the tables in the language of the translators installed at the moment.
// Checks, enabled states and menu order are not touched, so it can be called while the window is
// in use. Calling it before setupUi would go through pointers that have not been set.
void MainWindowForm::retranslateUi(QMainWindow* window) {
    // The title too is replaced on each call. A title that shows a document's name has to be set
    // again afterwards.
    window->setWindowTitle(formText("MainWindow"));
    // Parentheses are needed because -> binds tighter than ->*. The loop covers the recent files,
    // folders and numbered snaps as well: an entry renamed to a real file goes back to "File0", or
    // its translation, and must be filled in again.
    for (const FormActionRow& row : kActions) (this->*row.member)->setText(formText(row.text));
    // Setting a menu's title also changes the text of its menuAction, so the entries on the menu
    // bar and in parent menus follow without being added again.
    for (const FormMenuRow& row : kMenus) (this->*row.member)->setTitle(formText(row.title));
}
