// Where the picture goes on the printed page: fitted to the paper, or at the document's
// resolution times a scale, centred; and the scale typed into the print dialog.
#pragma once

#include <QRect>
#include <QString>

// The scales OK accepts with "Use Image Resolution", in percent.
constexpr int kPrintScaleMin = 1;
constexpr int kPrintScaleMax = 1000;
// Print modes.
constexpr int kPrintFit = 0;
constexpr int kPrintImageResolution = 1;

// The typed scale as a base-10 integer, 0 when it is none.
int printScaleFromText(const QString& text);
// Whether OK may print: fitting always, image resolution only with a scale in range.
bool printScaleAccepted(int mode, const QString& text);

// The target rectangle on a paper of paperW x paperH device pixels (printer resolution dpi):
// mode 0 the largest of the image's aspect in (paperW - 1) x (paperH - 1), centred; mode 1 the
// image at scale / 100 x dpi / docDpi, centred, cut by the page only when drawn. False for an
// empty paper or image, a resolution of 0 or less, a scale out of range in mode 1, or a size
// past the int range.
bool printTargetRect(int paperW, int paperH, int mode, int scale, int dpi, int imageW, int imageH,
                     int docDpi, QRect& target);
