// The settings and output commands of the File, View and Help menus: grid, guide, colour
// management, preferences, pen settings, pen interface, printing, about box and the last pen
// samples; and the profile list built at start-up.
#pragma once

class MainWindow;
class QImage;
class QPrinter;
class QRect;
class WidgetCanvas;

namespace neet {
class CImage32;
class CMangaEngine;
}  // namespace neet

// The RGB and CMYK profiles of the system's folders and the data folder's "icc_profile".
void buildColorProfileList(const MainWindow& window);

void editGridSettings(MainWindow& window);
void addGuideFromDialog(MainWindow& window);
void runColorManagement(MainWindow& window);
void runPreferences(MainWindow& window);
void runBrushPreferences(MainWindow& window);
// The choice of the pen interface; OK applies it at once.
void selectTabletApi(MainWindow& window);
// Mode 1 first, then the choice when it is 0 or more.
void applyTabletApi(int choice);
void runAbout(MainWindow& window);
void showLastStroke(MainWindow& window);
// Prints the canvas's document on one page. Without a printer the system's default (or first)
// printer is taken; with none, "Failed to obtain the printer.".
void runPrint(MainWindow& window, WidgetCanvas* canvas, QPrinter* printer = nullptr);

// The whole document over white into image; new memory (asked of the heap first) only when image
// is not already of the document's size. False when the memory is not there or the render fails.
// opaque, when given, tells whether every pixel came out opaque.
bool renderForPrint(neet::CMangaEngine& document, neet::CImage32& image, bool* opaque = nullptr);
// The rendered picture as the printer takes it, over its pixels without a copy: an opaque one
// as RGB32, so that the PDF output writes no transparency mask for it.
QImage printImageOf(const neet::CImage32& image, bool opaque);
// The print path's picture, kept between prints so that the next print of a document of the same
// size renders into memory it already has. restPrintPicture offers its pages back between prints:
// the system takes them only under memory pressure (they are written whole by the next render);
// releasePrintPicture lets it go (the window does when it closes).
neet::CImage32& keptPrintPicture();
void restPrintPicture();
void releasePrintPicture();
// One page: the picture drawn into the target rectangle of the paper; false when the painter
// cannot begin on the printer.
bool printPicture(QPrinter& printer, const QImage& picture, const QRect& target);
