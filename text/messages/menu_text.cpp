#include "text/messages/menu_text.h"

#include "text/language/text_table.h"

namespace {

// English texts; the translations are added column by column. Mnemonic marks and trailing "..."
// are part of the texts.

// The Animation menu.
const TTextRow kMenuAnimeRows[] = {
    {0, {"Animation(&A)"}},
    {15, {"Animation Mode(&A)"}},
    {16, {"Select Next (Upper) Frame"}},
    {17, {"Select Prev (Lower) Frame"}},
    {18, {"AutoPlay..."}},
    {19, {"Always Display the First Frame"}},
    {20, {"Display the Next/Prev Frame (Onion Skin)"}},
    {21, {"Loop the Next/Prev Frame (Onion Skin)"}},
    {30, {"Onion Skin Settings..."}},
    {31, {"Composite with Luminance (Onion Skin)"}},
    {32, {"Composite with Opacity (Onion Skin)"}},
    {33, {"Number of Onion Skins Displayed"}},
    {34, {"1 Frame"}},
    {35, {"2 Frames"}},
    {36, {"3 Frames"}},
    {37, {"Composite with Color (Onion Skin)"}},
    {38, {"Compose the Onion Skin First"}},
    {39, {"Compose the Onion Skin Last"}},
};

// The Color menu.
const TTextRow kMenuColorRows[] = {
    {0, {"Color(&C)"}},
    {1, {"Swap Fore/BG(&S)"}},
    {2, {"Initialize(&I)"}},
    {3, {"Color Bar(&B)"}},
    {4, {"Color Wheel(&W)"}},
    {5, {"Transparent(&A)"}},
    {6, {"&Lock Palette"}},
    {7, {"Clear All Palettes in &Group"}},
    {8, {"&Large Display of Palette"}},
    {9, {"Import Palette Group..."}},
    {10, {"Export Palette Group..."}},
    {11, {"Edit Gradients..."}},
    {12, {"Import ACO Color Palette..."}},
    {13, {"Export ACO Color Palette..."}},
    {14, {"Restore Colors at Startup"}},
    {15, {"Add a Palette of Colors within the Selected Area"}},
    {16, {"Editing Palette Group Names..."}},
    {17, {"Color Wheel (Triangle)(&T)"}},
    {18, {"Fix the Triangle"}},
};

// The Edit menu.
const TTextRow kMenuEditRows[] = {
    {0, {"Edit(&E)"}},
    {1, {"Undo(&Z)"}},
    {2, {"Redo(&Y)"}},
    {3, {"Cut(&T)"}},
    {4, {"Copy(&C)"}},
    {5, {"Paste(&V)"}},
    {6, {"Crop(&M)"}},
    {7, {"Rotate Left(&L)"}},
    {8, {"Rotate Right(&R)"}},
    {9, {"Flip Horizontally(&H)"}},
    {10, {"Image Size(&I)..."}},
    {11, {"Canvas Size(&S)..."}},
    {12, {"Copy Merged(&B)"}},
    {13, {"RGB composite reflecting gamma"}},
    {14, {"Canvas Expansion..."}},
    {15, {"RGB gamma blending during drawing"}},
    {16, {"RGB gamma blending when blending layers"}},
    {17, {"Updating images for all text layers..."}},
};

// The File menu.
const TTextRow kMenuFileRows[] = {
    {0, {"File(&F)"}},
    {1, {"New(&N)..."}},
    {2, {"New via Clipboard(&V)"}},
    {3, {"Open(&O)..."}},
    {4, {"Open Recent File(&R)"}},
    {5, {"Save(&S)"}},
    {6, {"Save As(&A)..."}},
    {7, {"Rasterize(&Z)..."}},
    {8, {"Environment Settings(&K)..."}},
    {9, {"Close(&C)"}},
    {10, {"Shortcut Settings(&H)..."}},
    {11, {"Print(&P)..."}},
    {12, {"Export Layers..."}},
    {13, {"Export..."}},
    {14, {"Open the Image as a Layer"}},
    {15, {"Export (CMYK format PSD)..."}},
    {16, {"Brush Environment Settings(&B)..."}},
    {17, {"Open As a New Layer(&L)..."}},
    {18, {"Export As (Specify Date)(&D)..."}},
    {19, {"Export　Animation (APNG)..."}},
    {20, {"Export Animation (Animated GIF)..."}},
    {21, {"Open Recent Folder(&F)"}},
    {22, {"Open the Auto Backup Folder..."}},
    {23, {"Export (ICO)..."}},
    {24, {"Export Animation (MP4)..."}},
    {25, {"Export (Base64/PNG)..."}},
    {26, {"Select Pen Pressure API..."}},
    {27, {"Time-lapse"}},
    {28, {"Start Recording..."}},
    {29, {"End Recording..."}},
    {30, {"Create New from Template(&T)..."}},
    {31, {"Always Record Timelapse..."}},
    {32, {"Open Timelapse Save Folder..."}},
    {33, {"Export　Animation"}},
    {34, {"Export"}},
    {35, {"Exit"}},
};

// The Layer and Filter menus.
const TTextRow kMenuLayerRows[] = {
    {0, {"Layer(&L)"}},
    {1, {"Add(&A)"}},
    {2, {"Duplicate(&C)"}},
    {3, {"Merge Down(&M)"}},
    {4, {"Delete(&D)"}},
    {5, {"Fill(&F)"}},
    {6, {"Clear(&E)"}},
    {7, {"Rotate(&R)"}},
    {8, {"Flip Vertically(&V)"}},
    {9, {"Flip Horizontally(&H)"}},
    {10, {"Levels(&L)..."}},
    {11, {"Hue(&H)..."}},
    {12, {"Gaussian Blur(&G)..."}},
    {13, {"Mosaic(&S)..."}},
    {14, {"Designate Rotate Degree(&D)..."}},
    {15, {"Add / 8 bit"}},
    {16, {"Add / 1 bit"}},
    {17, {"Convert(&T)"}},
    {18, {"Convert to Color Layer(&C)"}},
    {19, {"Convert to 8 bit Layer"}},
    {20, {"Add Folder"}},
    {21, {"Merge Folder(&O)"}},
    {22, {"Extracting Lines(&X)..."}},
    {23, {"Convert to &1 bit Layer"}},
    {24, {"Material"}},
    {25, {"Add Panel Material..."}},
    {26, {"Rasterize Material"}},
    {27, {"Property..."}},
    {28, {"Divide..."}},
    {29, {"0 degree"}},
    {30, {"Merge All..."}},
    {31, {"Property"}},
    {32, {"Filter(&R)"}},
    {33, {"Cloud"}},
    {34, {"Sand"}},
    {35, {"Bilateral Blur"}},
    {36, {"Opacity Low Cut"}},
    {37, {"Opacity Uniformity"}},
    {38, {"Posterization"}},
    {39, {"Change Transparent Color"}},
    {40, {"Change Nontransparent Color"}},
    {41, {"Resverse Color"}},
    {42, {"Transparent Gradient"}},
    {43, {"Add / Halftone..."}},
    {44, {"Tone Curve..."}},
    {45, {"Color Balance..."}},
    {46, {"Channel Operation..."}},
    {47, {"Add / Mask (8 bit)"}},
    {48, {"Add / Stencil (8 bit)"}},
    {49, {"Chromatic Aberration..."}},
    {50, {"&Mask Layer"}},
    {51, {"&Stencil Layer"}},
    {52, {"Motion Blur (&M)..."}},
    {53, {"Combine In Folder"}},
    {55, {"Line (Concentrated)..."}},
    {56, {"Line (Parallel)..."}},
    {57, {"Line (Sea Urchin Flash)..."}},
    {58, {"Unsharp Mask..."}},
    {59, {"Lens Blur..."}},
    {60, {"Japanese Pattern..."}},
    {61, {"Gradient Map..."}},
    {62, {"Move"}},
    {63, {"Align Top Left"}},
    {64, {"Align Top Center"}},
    {65, {"Align Top Right"}},
    {66, {"Align Left Center"}},
    {67, {"Align Center"}},
    {68, {"Align Right Center"}},
    {69, {"Align Bottom Left"}},
    {70, {"Align Bottom Center"}},
    {71, {"Aling Bottom Right"}},
    {72, {"Clear Through"}},
    {73, {"Negative-Positive Inversion"}},
    {74, {"Monochrome (Brightness)"}},
    {75, {"Monochrome (RGB Average)"}},
    {76, {"Noise..."}},
    {77, {"&Brightness/Contrast..."}},
    {78, {"Posterization(&P)..."}},
    {79, {"Alignment..."}},
    {80, {"Orvik"}},
    {81, {"Import from File..."}},
    {82, {"About Orvik"}},
    {83, {"Add Filter (Orvik Store)..."}},
    {84, {"Delete Orvik Filter..."}},
    {85, {"Orvik Filters..."}},
    {86, {"Last Selected Filter"}},
    {87, {"Specify the Amount of Movement..."}},
    {100, {"Add Layer Mask"}},
    {101, {"Remove Layer Mask"}},
    {102, {"Apply Layer Mask"}},
    {103, {"Enable Layer Mask"}},
    {200, {"Add / Color Layer"}},
    {201, {"Add / Density Layer"}},
    {202, {"Add / 1 bit Layer"}},
};

// The Help menu's settings and maintenance items.
const TTextRow kMenuOtherRows[] = {
    {0, {"Open Config Folder(&C)..."}},
    {1, {"Restore Preset Brushes..."}},
    {2, {"Optimize with Multi-Thread Processing"}},
    {3, {"Brush Processing is Done in a Separate Thread."}},
    {4, {"Optimizing Brush Display Updates"}},
    {5, {"Fast Saving of MDP Files"}},
    {6, {"Initialize Data"}},
    {7, {"Initializing Gradients..."}},
    {8, {"Cancel Parent-Child Relationships of All Layers"}},
    {9, {"Delete All Brushes..."}},
    {10, {"Use Brelvane (free version) Settings..."}},
    {11, {"Carrying over settings from previous version..."}},
    {12, {"Export Settings..."}},
    {13, {"Import Settings..."}},
    {200, {"Official Website..."}},
};

// The Select menu.
const TTextRow kMenuSelectRows[] = {
    {0, {"Select(&S)"}},
    {1, {"Add(&A)"}},
    {2, {"Deselect(&D)"}},
    {3, {"Inverse(&I)"}},
    {4, {"Expand(&E)..."}},
    {5, {"Contract(&C)..."}},
    {6, {"Create Selection from Layer (&Opacity)"}},
    {7, {"Create Selection from Layer (&Brightness)"}},
    {8, {"Transform(&T)"}},
    {9, {"Draw Selection Border(&B)..."}},
    {10, {"Mesh Transform(&M)"}},
    {11, {"Highlight Outside(&H)"}},
    {12, {"Select Foreground Color Range"}},
    {13, {"Show Marching Ants(&S)"}},
    {14, {"Gaussian Blur(&G)..."}},
    {15, {"Rectangularization(&R)"}},
    {16, {"Free Transform"}},
};

// The Snap menu.
const TTextRow kMenuSnapRows[] = {
    {0, {"Snap(&N)"}},
    {1, {"Off(&O)"}},
    {2, {"Parallel(&P)"}},
    {3, {"Crisscross(&C)"}},
    {4, {"Vanishing Point(&V)"}},
    {5, {"Radial(&R)"}},
    {6, {"Circle(&E)"}},
    {7, {"Curve(&K)"}},
    {8, {"Save Snap(&S)..."}},
    {9, {"Draw Curve"}},
    {10, {"Draw Curve (Fade In/Out)"}},
    {12, {"3D Perspective"}},
    {13, {"Add 3D Perspective"}},
    {14, {"Snap Settings"}},
    {15, {"Grid(&G)"}},
    {16, {"Guide(&U)"}},
    {17, {"Delete Stored Snaps..."}},
};

// The Tool menu.
const TTextRow kMenuToolRows[] = {
    {0, {"Tool(&T)"}},    {1, {"Brush"}},       {2, {"Eraser"}},
    {3, {"Dot Brush"}},   {4, {"Move"}},        {5, {"Fill"}},
    {6, {"Bucket"}},      {7, {"Gradient"}},    {8, {"Select"}},
    {9, {"MagicWand"}},   {10, {"Select Pen"}}, {11, {"Select Eraser"}},
    {12, {"Eyedropper"}}, {13, {"Hand"}},       {14, {"Text"}},
    {15, {"Operation"}},  {16, {"Lasso"}},      {17, {"Panel Divide"}},
    {18, {"Lasso Fill"}}, {19, {"Liquify"}},    {20, {"Tool Settings..."}},
};

// The View menu.
const TTextRow kMenuViewRows[] = {
    {0, {"View(&V)"}},
    {1, {"Zoom In(&I)"}},
    {2, {"Zoom Out(&O)"}},
    {3, {"Fit to Window Size(&F)"}},
    {4, {"Rotate Left(&L)"}},
    {5, {"Release Rotate/Flip(&S)"}},
    {6, {"Rotate Right(&R)"}},
    {7, {"Flip Horizontally(&H)"}},
    {8, {"Grid(&G)"}},
    {9, {"Transparent Background(&T)"}},
    {10, {"Brush Size Cursor(&B)"}},
    {11, {"Pixel Grid(&P)"}},
    {12, {"Background Color(&D)..."}},
    {13, {"Show Comic Guide Lines(&M)"}},
    {14, {"Comic Guide Lines Settings(&S)..."}},
    {21, {"Display with Applying Color Profile"}},
    {22, {"CMYK Soft Proof"}},
    {23, {"Color Management Settings..."}},
    {24, {"Guides"}},
    {25, {"Edit Guides"}},
    {27, {"Grid Settings..."}},
    {28, {"100%"}},
    {29, {"200%"}},
    {30, {"Show only Active Layer(&A)"}},
    {31, {"Dark Checkered Pattern"}},
    {32, {"Ruler"}},
    {33, {"Add Guide..."}},
    {34, {"Clear Guides"}},
    {35, {"Ruler Settings"}},
    {36, {"Hide Brush Cursor(&C)"}},
    {40, {"Priority Settings"}},
    {41, {"Response (Delayed update)"}},
    {42, {"Performance (Update at once)"}},
    {43, {"Grayscale Display"}},
};

// The Window menu.
const TTextRow kMenuWindowRows[] = {
    {0, {"Window(&W)"}},
    {1, {"Initialize(&I)..."}},
    {2, {"Show/Hide(&S)"}},
    {3, {"Color"}},
    {4, {"Brush Preview"}},
    {5, {"Brush Control"}},
    {6, {"Brush"}},
    {7, {"Navigator"}},
    {8, {"Layer"}},
    {9, {"Palette"}},
    {10, {"Status Bar"}},
    {11, {"Reference"}},
    {13, {"Brush Size"}},
    {14, {"New View of Canvas"}},
    {15, {"Styles"}},
    {16, {"Light UI"}},
    {17, {"Dark UI"}},
    {18, {"Color History"}},
    {19, {"Project"}},
    {20, {"Display the Canvas in a Tiled Pattern..."}},
    {21, {"Lock Docked Windows"}},
    {22, {"Fullscreen"}},
};

// The zoom bar.
const TTextRow kZoomBarRows[] = {
    {0, {"Zoom In"}},           {1, {"Zoom Out"}},       {2, {"Fit to Window Size"}},
    {3, {"Rotate Left"}},       {4, {"Clear Rotation"}}, {5, {"Rotate Right"}},
    {6, {"Flip Horizontally"}}, {7, {"Actual Pixels"}},
};

}  // namespace

QString uiTextMenuAnime(int id) {
    return lookUpText(kMenuAnimeRows, id);
}

QString uiTextMenuColor(int id) {
    return lookUpText(kMenuColorRows, id);
}

QString uiTextMenuEdit(int id) {
    return lookUpText(kMenuEditRows, id);
}

QString uiTextMenuFile(int id) {
    return lookUpText(kMenuFileRows, id);
}

QString uiTextMenuLayer(int id) {
    return lookUpText(kMenuLayerRows, id);
}

QString uiTextMenuOther(int id) {
    return lookUpText(kMenuOtherRows, id);
}

QString uiTextMenuSelect(int id) {
    return lookUpText(kMenuSelectRows, id);
}

QString uiTextMenuSnap(int id) {
    return lookUpText(kMenuSnapRows, id);
}

QString uiTextMenuTool(int id) {
    return lookUpText(kMenuToolRows, id);
}

QString uiTextMenuView(int id) {
    return lookUpText(kMenuViewRows, id);
}

QString uiTextMenuWindow(int id) {
    return lookUpText(kMenuWindowRows, id);
}

QString uiTextZoomBar(int id) {
    return lookUpText(kZoomBarRows, id);
}

QString stripAccelerator(const QString& text) {
    const int open = text.lastIndexOf("(&");
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < 0 || close != open + 3) return text;
    QString out = text;
    out.remove(open, 4);
    return out;
}

QString plainMenuText(const QString& text) {
    QString out = stripAccelerator(text);
    const int dots = out.lastIndexOf("...");
    if (dots >= 0) out.remove(dots, 3);
    return out;
}
