// The developer windows drawn into PNGs.
#include "app/diag/diag_screenshots.h"

#include <QImage>
#include <QTimer>

#include "app/diag/dialog_bench.h"
#include "app/diag/dialog_debug.h"
#include "app/diag/dialog_debug2.h"
#include "app/window/main_window.h"
#include "canvas/report/bench_suite.h"
#include "canvas/report/raster_tests.h"
#include "image/plain/image.h"

void scheduleDiagnosticScreenshots(MainWindow& window, const QString& folder) {
    // Passing the window as context drops the timer if the window is destroyed first, so the
    // captured reference still holds when this runs. The folder is captured by value because the
    // caller's string may be gone after 400 ms.
    QTimer::singleShot(400, &window, [&window, folder] {
        DialogBench bench(&window);
        // Lines go straight into this dialog, since the main window would drop them while the
        // dialog is hidden.
        const neet::CBenchLog log(
            [&bench](const std::wstring& line) { bench.appendLog(QString::fromStdWString(line)); });
        neet::BenchTheoretical(1, log);
        bench.resize(bench.sizeHint() + QSize(0, 200));
        bench.grab().save(folder + "/dialog_bench.png");

        DialogDebug debug(&window);
        debug.setInfoText(0, "mousePress: 3 ms -> 333 fps");
        debug.setInfoText(3, "Touch: 0, MouseDown: 0, UndoIndex: 2");
        debug.setInfoText(8, "[41] mangaUpdate: 33 (LAYER, NAVI_R, )");
        debug.appendLog("[0] openCanvas");
        debug.appendLog(QString());
        debug.onInfo(false);
        debug.resize(debug.sizeHint() + QSize(100, 100));
        debug.grab().save(folder + "/dialog_debug.png");

        DialogDebug2 raster(&window);
        raster.resize(raster.sizeHint());
        raster.grab().save(folder + "/dialog_debug2.png");

        // The rotated sprites' picture, its top-left quarter, where the rows start.
        neet::CImage32 sprites;
        if (neet::DrawBltRectRotAATest(sprites)) {
            // The QImage only wraps the pixels, so sprites must outlive it. The stride of width
            // times 4 relies on rows without padding.
            const QImage whole(reinterpret_cast<const uchar*>(sprites.Pixels()), sprites.width,
                               sprites.height, sprites.width * 4, QImage::Format_ARGB32);
            whole.copy(0, 0, 500, 500).save(folder + "/blt_rect_rot_aa.png");
        }
    });
}
