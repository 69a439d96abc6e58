// The canvas widget of one document window: it owns the engine-side canvas and its input thread,
// turns each Qt mouse and tablet event into one pointer event for the input queue, handles
// wheel and key events, copies the
// view's changed rectangles onto itself with the brush outline on top, lays out its scroll bars
// and overlay buttons, chooses the tool cursor, runs its two timers and carries the Edit and View
// commands the main window forwards to the active canvas.
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "brush/model/stroke_input.h"
#include "canvas/input/pointer_event.h"
#include "image/plain/image.h"

class QCursor;
class QEnterEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPainter;
class QScrollBar;
class QTabletEvent;
class QTouchEvent;
class QTimer;
class WidgetCanvasHost;

namespace neet {
class CAutoSave;
class CMangaCanvasController;
class CMangaTimeLapse;
class CMangaSession;
class CMangaEngine;
class CMangaManager;
class CMangaView;
struct CMangaDrawOption;
struct TDocumentFormat;
class CViewScrollBar;
class KeshelCanvas;
class KeshelCanvasThread;
}  // namespace neet

class WidgetCanvas : public QWidget {
    Q_OBJECT

public:
    // Button kinds of every press, move and release.
    enum ButtonKind : int {
        kKindTouch = 0,
        kKindPen = 1,
        kKindLeft = 3,  // also a tablet-driven stroke
        kKindMiddle = 4,
        kKindRight = 5,
    };
    // What opening a file came to: opened, failed, or refused with a message already shown.
    enum class OpenResult { kOpened, kFailed, kReported };
    static constexpr int kCursorCount = 40;
    static constexpr int kCoarseTimerMs = 100;
    static constexpr int kStrokeTimerMs = 20;
    static constexpr int kScrollBarDesign = 20;  // bar thickness, design pixels

    // With no document a new blank document is made in a slot of the manager; with one, the
    // widget becomes a further window on it. The manager defaults to the process-wide one.
    explicit WidgetCanvas(QWidget* parent = nullptr, neet::CMangaSession* shared = nullptr,
                          neet::CMangaManager* manager = nullptr);
    ~WidgetCanvas() override;

    // The window that receives the widget's requests (process-wide; null restores the
    // do-nothing host).
    static void setHost(WidgetCanvasHost* host);
    static WidgetCanvasHost& host();
    // A window has installed itself as the host.
    static bool hasHost();

    // --- Links -----------------------------------------------------------------------------------
    // Null members only when the document slot could not be had (isValid false).
    bool isValid() const;
    neet::KeshelCanvas* canvas() const { return keshel.get(); }
    neet::KeshelCanvasThread* canvasThread() const { return thread.get(); }
    neet::CMangaManager* manager() const { return core; }
    neet::CMangaSession* session() const;
    neet::CMangaEngine* engine() const;
    neet::CMangaView* view() const;
    neet::CMangaCanvasController* controller() const;

    // --- State -----------------------------------------------------------------------------------
    // The main window placed the widget in its document area: painting and timers act.
    bool isAttached() const { return attached; }
    void setAttached(bool on);
    bool isModified() const { return modified; }
    void setModified(bool on) { modified = on; }
    // The history holds a step and the engine is marked modified.
    bool hasUnsavedEdits() const;
    // The document serial as decimal text: names the auto-save files.
    QString autoSaveId() const;
    // The crash-recovery copy's progress for this window; told of every stroke end.
    neet::CAutoSave& autoSaver() const { return *autoSave; }
    bool isRightDragging() const { return rightDrag; }
    bool isPenDown() const { return penDown; }
    // Program clock time of the last pointer release on the canvas (0 before the first).
    int64_t lastRelease() const { return lastReleaseTime; }
    bool isPointerInside() const { return pointerInside; }
    bool isCursorInView() const { return cursorInView; }
    double lastX() const { return lastMoveX; }
    double lastY() const { return lastMoveY; }
    int lastCursorId() const { return cursorId; }
    bool isScrollPending() const { return scrollPending; }
    const std::vector<neet::TPenEvent>& rawTabletSamples() const { return rawSamples; }
    bool isRecordingTimelapse() const { return recording; }
    int64_t timelapseStartTime() const { return timelapseStart; }
    QScrollBar* horizontalBar() const { return hBar; }
    QScrollBar* verticalBar() const { return vBar; }
    const QCursor* cursorAt(int index) const;

    // --- Input rules (pure) ----------------------------------------------------------------------
    // Right 5, middle 4, any other button 3.
    static int buttonKind(Qt::MouseButton button);
    // Qt's vertical angle delta in the wheel table's units, held to -120..120: a turn forward
    // (positive) zooms in (negative), the other way round when inverted.
    static int wheelDelta(int angleDelta, bool invert);
    // What a tablet sample means with the pen-down flag (updated): 0 press, 1 move, 2 release.
    static int penTransition(bool& penDown, double pressure);
    // Mouse events stand aside only while the canvas thread runs a pen stroke.
    bool mouseInputAllowed() const;

    // --- Pointer events ---------------------------------------------------------------------
    // The event at a widget position, stamped now: the one place the widget converts to document
    // pixels and holds the pen values to their ranges.
    neet::TPointerEvent pointerEvent(int type, double x, double y, const neet::TPenInput& sample,
                                     int id, int kind) const;
    // Every pointer event ends in one of these, which hand it to the input queue.
    void pointerPress(const neet::TPointerEvent& event);
    void pointerMove(const neet::TPointerEvent& event);
    void pointerRelease(const neet::TPointerEvent& event);
    // The same at a widget position.
    void strokePress(double x, double y, const neet::TPenInput& sample, int id, int kind);
    void strokeMove(double x, double y, const neet::TPenInput& sample, int id, int kind);
    void strokeRelease(double x, double y, const neet::TPenInput& sample, int id, int kind);

    // Keys, from the main window for the active canvas.
    void keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);

    // --- Tablet ----------------------------------------------------------------------------------
    // A pen sample (widget pixels) as the tablet events make it: its pressure presses, moves and
    // releases.
    void tabletToStroke(const neet::TPenEvent& event, int id, int kind);
    void penToStroke(neet::TPointerEvent event, int kind);
    void onTabletProximity(QEvent* event);

    // --- Touch (ui/canvas/widget_canvas_touch.cpp)
    // ------------------------------------------------ Each touch point as a pointer event of kind
    // touch with the point's id, through the queue.
    void touchInput(QTouchEvent* event);
    // The window lost activation: the canvas forgets its contacts once its queue is worked off.
    void resetContacts();

    // --- Helpers of the other windows
    // -------------------------------------------------------------
    void setLastMovePos(double x, double y);
    void updateCursor();
    void updateCursorIfChanged();
    void trackCursor();
    // Paints the view's pending rectangles onto the widget at once.
    void repaintDirty();
    void updateTitle();
    void updateStatus();

    // --- Painting and layout ---------------------------------------------------------------------
    // Scroll bars, material buttons and the display profile once a document is in place.
    void updateMaterialButtons();
    // The display's profile published at start becomes the document's monitor profile; the
    // window's setting says whether it is used.
    void applyMonitorProfile();
    // What export, print, posting and brush-from-canvas composite with: the defaults with the
    // document's show-active-layer-only switch.
    static void defaultExportOptions(const neet::CMangaEngine& document,
                                     neet::CMangaDrawOption& option);
    void relayout();
    void onUpdate();
    void onUpdateDirty();
    void loadCursors();
    bool brushOutlineVisible();
    int brushOutlineDiameter() const;
    // A diameter rounded half away from zero and made odd, so the outline has a centre pixel.
    static int OddDiameter(double diameter);
    void drawBrushOutline(QPainter& painter, bool centred);
    void showBrushSizePreview(double size, bool centred);
    void showBrushSizePreviewIfHover(double size, bool centred);
    // The shape or cursor an id of the controller stands for: a Qt shape (>= 0) or a loaded
    // cursor (index into the table, returned as -1 - index).
    static int cursorForId(int id, int transformHandle, bool viewDragged);

    // --- Edit and view commands (refresh flags are handed to the host)
    // ----------------------------
    void undo();
    void editRedo();
    // The clipboard, trim and canvas-turn commands (ui/canvas/widget_canvas_edit.cpp); each
    // records at most one history step and hands its flags to the host.
    void editCut();
    void editCopy();
    void editCopyMerged();
    void editPaste();
    void editTrim();
    void rotateCanvasLeft();
    void rotateCanvasRight();
    void editMirror();
    void zoom100();
    void zoom200();
    void zoomFit();
    void zoomIn();
    void zoomOut();
    void flipView();
    void resetViewFlipRotation();
    void rotateViewLeft();
    void rotateViewRight();
    // Shows the active layer alone, or the whole document again; no history step.
    void toggleActiveLayerOnly();
    // Select > Transform, Mesh Transform and Free Transform (kind 0, 1, 2): the view's transform
    // starts over the selected layers; false when there is nothing to take or something runs.
    bool canStartTransform() const;
    bool beginTransform(int kind, int meshColumns, int meshRows);
    // The running transform written into the layers as one "Transform" step with the preview's
    // filter; an untouched one only ends.
    void applyTransform();
    // The running transform ends unapplied: the layers exactly as before it started. Selected
    // pixels floating after the move tool's arrows are the user's move, not a transform: they
    // stay for the commit of floating work that follows.
    void endTransform();
    // Escape: whatever floats in the view's box ends unapplied, a floating move included.
    void dropTransform();
    void hideTransformPanels();
    // The preview's and the commit's sampling: 0 nearest, 1 bilinear, 2 bicubic.
    void setTransformFilter(int filter);
    int transformFilter() const;
    void repaintForViewOptions();

    // --- Opening and saving (ui/canvas/widget_canvas_file.cpp) -----------------------------------
    // (ui/canvas/widget_canvas_document.cpp) Reads the file into this canvas's empty document
    // through the format's document reader; its timings go to the benchmark log, its steps to
    // the debug window. A file not read whole is refused: kFailed when nothing was said, kReported
    // after a warning (the reader's refusal unless quiet; layers whose pixels did not read always).
    OpenResult openDocument(const neet::TDocumentFormat& format, const QString& path,
                            bool quiet = false);
    bool save();
    bool saveAs();
    bool saveAsDate();
    // format: the codec's name ("PNG", "MDP"...); empty takes the format the document was last
    // saved in when path is its file, else the one the suffix names.
    bool saveToFile(const QString& path, bool saveAs, bool rememberPath,
                    const QString& format = QString());
    // format (may be null) receives the codec the dialog's answer names: the typed suffix's when
    // the dialog offers it or a codec knows it, else the chosen filter's.
    QString askSavePath(QString* format = nullptr);
    QString askDatedSavePath(const QString& filter, QString* format = nullptr);
    static QString saveFilter();
    // The format the document's file was last written in; empty before the first save.
    const QString& fileFormat() const { return savedFormat; }

    // --- Export (ui/canvas/widget_canvas_export.cpp) ---------------------------------------------
    // File > Export: the options dialog, a render of the whole document, the size limit, the file
    // dialog and the write. True when a file was written.
    bool exportImage();
    bool onFileExport() { return exportImage(); }

    // --- Base64 PNG, CMYK PSD and ICO (ui/canvas/widget_canvas_export_single.cpp)
    // ------------------ Each true when its file was written; a failure is reported here, and a
    // failed write keeps the previous file.
    bool exportBase64Png();
    // Refused, before any dialog, without colour management and an active CMYK soft proof.
    bool exportCmykPsd();
    // Refused above 256 pixels on a side.
    bool exportIco();
    bool onFileExportBase64() { return exportBase64Png(); }
    bool onFileExportCmyk() { return exportCmykPsd(); }
    bool onFileExportIco() { return exportIco(); }
    // The Base64 and ICO suggestion: the desktop folder and the document's file name without its
    // last extension ("Untitled" for a new document).
    QString exportSuggestedPath() const;
    // The same name in another folder: what the save and export dialogs put in their name box.
    QString suggestedPathIn(const QString& folder) const;

    // --- Animation exports (ui/canvas/widget_canvas_export_anime.cpp)
    // ----------------------------- True when a GIF or APNG was written; MP4 always false. Failures
    // are reported here.
    bool exportAnimatedGif();
    bool exportApng();
    bool exportMp4();
    // 000.png, 001.png ... in a chosen folder; nothing when one of the names is taken.
    void exportSerialPng();

    // --- Time-lapse and the automatic thumbnail (ui/canvas/widget_canvas_lapse.cpp) ------------
    // Starts recording into the file; a recording already running ends first, unconverted.
    void beginTimelapse(const QString& path);
    // Ends the recording; offer asks whether to convert the file. Off: only the indicator resets.
    void endTimelapse(bool offer);
    void endTimelapseCommand(int mode) { endTimelapse(mode != 0); }
    const neet::CMangaTimeLapse& timelapse() const { return *lapse; }
    // The 100 ms tick's share: the always-record start, then a frame when one is due.
    void timelapseTick();
    // The overlay's recording mark at the time since the recording started.
    void drawRecordingIndicator();
    // The busy spinner at the view's top left while the service client waits for replies, timed
    // from startMs; skipped while a stroke or a command runs. clearBusyIndicator takes it away.
    void drawBusyIndicator(int64_t startMs);
    void clearBusyIndicator();
    bool busyIndicatorShown() const { return busyShown; }
    // After an MDP save that names the document: its thumbnail in the sub-folder beside it. code:
    // 0 written or switched off, 1 untitled, 2 folder not made, 3 picture not saved.
    bool saveAutoThumbnail(int& code);
    // The thumbnail of a document in a square of side n: the aspect kept, each side at least 1.
    static QSize autoThumbnailSize(int documentWidth, int documentHeight, int n);
    // The always-record file for a start at the time, not yet taken in the folder.
    static QString timelapseFileName(const QString& folder, const QDateTime& time);

    // --- The service button's menu (ui/canvas/widget_canvas_service.cpp) -------------------------
    // Pops the menu up at the last pointer position, its entries enabled for this canvas now.
    void showServiceMenu();
    // The menu, made on first use (null before); its entries in their order, separators included.
    QMenu* serviceMenu() const { return service; }
    // Asks for a PNG path and saves a picture of the whole main window there.
    void saveWorkspaceImage();
    // The sketch site's button (ui/canvas/widget_canvas_sketch.cpp): asks the window for the
    // site's token, then pops its menu up at the last pointer position; made on first use.
    void showSketchMenu();
    QMenu* sketchMenu() const { return sketch; }

    // --- Edge auto-scroll (ui/canvas/widget_canvas_edge.cpp) -------------------------------------
    // A drag of a rubber-band tool, the gradient or the two-point line, or a shape collecting
    // points with no key held: the pointer at the edge scrolls the view.
    bool edgeScrollWanted() const;
    // One tick: scrolls by step (design pixels) when the pointer is on an edge band; true when it
    // scrolled.
    bool edgeAutoScroll(int step);
    // The scroll of a tick for the pointer at (x, y) of a widget of the size: step toward each
    // edge the pointer is within 2 pixels of, the far edge winning.
    static void edgeScrollDelta(int x, int y, int width, int height, int step, int& dx, int& dy);

signals:
    void closed(WidgetCanvas* canvas);

public slots:
    void timerBrush();
    void onActKeshelBeginLapse();
    void onActKeshelEndLapse();
    void onActKeshelClear();
    void onActKeshelGetWeb();
    void onActKeshelWork();
    void onActKeshelSkrawlShare();
    void onActKeshelSkrawlWeb();
    void onScrollBarMoved(int value);
    void onScrollBarReleased();
    void onScrollAction(int action);
    void scrollBarChanged();

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class ScrollBarLink;

    void refresh(int flags);
    // A turn or mirror of the canvas (a kind of CMangaController::RotateCanvas) that keeps the
    // document point in the view's middle there.
    void turnCanvas(int kind, const char* label);
    // One step of the settings' view rotation, clockwise or back.
    void rotateViewStep(bool clockwise);
    void refreshUnlessQueued(int flags);
    void pointerEnter();
    void createScrollBars();
    // The mouse event as a pointer event, or false for one Qt made from a pen or a touch.
    bool mousePointer(const QMouseEvent* event, int type, int kind, neet::TPointerEvent& out) const;
    // A pen the settings leave to the mouse rules: its tablet event stands for the mouse event.
    void penAsMouse(QTabletEvent* event);
    // The controller's cursor id or the dispatcher's busy state differ from the applied ones.
    bool cursorChanged() const;
    int cursorHandleFor(int id) const;
    // Draws the rectangle of a view image onto the widget.
    void paintFrom(QPainter& painter, const neet::CImage32* source, const QRect& rect);
    // Writes the flattened document through the picture codec of that name after the layers
    // question and the format's options; false when cancelled (cancelled set) or failed (reason
    // set when there is more to say than "Failed to save").
    bool saveFlatPicture(const QString& path, const QString& format, bool& cancelled,
                         QString& reason);
    // The format's document writer after its size check and its questions (the options dialog
    // of a document written flat, the text-layer question), the quick writer on a save to the
    // document's own file when the settings ask for it; the same answers as saveFlatPicture
    // (ui/canvas/widget_canvas_document.cpp).
    bool saveDocument(const neet::TDocumentFormat& format, const QString& path, bool saveAs,
                      bool& cancelled, QString& reason);
    // The text tool: a release on a free place adds a text there, a double click on a text edits
    // it; true when the event was the text tool's (ui/canvas/widget_canvas_text.cpp).
    bool textToolRelease(const neet::TPointerEvent& event);
    bool textToolDoubleClick(const neet::TPointerEvent& event);
    static bool lapseAlwaysOn();

    // Declaration order follows the widget's record.
    bool penDown = false;
    // The pen's last press, for its double tap.
    bool penPressed = false;
    uint64_t lastPenPressTime = 0;
    double lastPenPressX = 0.0;
    double lastPenPressY = 0.0;
    bool attached = false;
    bool moved = false;
    int64_t timelapseStart = 0;
    std::vector<neet::TPenEvent> rawSamples;
    bool modified = false;
    neet::CMangaManager* core = nullptr;
    std::unique_ptr<neet::KeshelCanvas> keshel;
    std::unique_ptr<neet::KeshelCanvasThread> thread;
    std::unique_ptr<neet::CAutoSave> autoSave;
    bool recording = false;
    int viewWidth = 0;
    int viewHeight = 0;
    int timerId = 0;
    QTimer* strokeTimer = nullptr;
    neet::CImage32 serviceImage;
    neet::CImage32 sketchImage;
    neet::CImage32 indicatorImage;
    neet::CImage32 busyImage;
    bool busyShown = false;
    QPoint cursorGlobal;
    QPoint cursorLocal;
    bool pointerInside = false;
    bool cursorInView = false;
    int cursorId = -1;
    int cursorHandle = -1;  // the handle the cursor's shape was chosen for
    bool cursorBusy = false;
    bool curveHover = false;
    double lastMoveX = 0.0;
    double lastMoveY = 0.0;
    bool rightDrag = false;
    int64_t historyAtPress = 0;
    int64_t lastReleaseTime = 0;
    bool previewCentred = false;
    double previewSize = 0.0;
    neet::TRect previewRect;
    std::array<std::unique_ptr<QCursor>, kCursorCount> cursors;
    QScrollBar* hBar = nullptr;
    QScrollBar* vBar = nullptr;
    std::unique_ptr<ScrollBarLink> hLink;
    std::unique_ptr<ScrollBarLink> vLink;
    bool scrollPending = false;
    bool buttonHover = false;
    // The image a drained repaint paints from; null paints from the screen image.
    const neet::CImage32* paintSource = nullptr;
    QString savedFormat;
    std::unique_ptr<neet::CMangaTimeLapse> lapse;
    QMenu* service = nullptr;
    QMenu* sketch = nullptr;
};
