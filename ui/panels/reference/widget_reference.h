// The reference dock: up to eight pictures kept beside the documents (image files, MDP documents
// flattened, the clipboard), copied into the reference folder as PNG files and listed in its
// list file, each shown with its own pan, zoom and turn, with an eyedropper into the foreground.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/panels/reference/reference_view.h"
#include "ui/panels/widget_panel_frame.h"

class QAction;
class QToolBar;
class WidgetReferenceMain;

// The tool bar above the view.
class WidgetReferencePanel : public QWidget {
    Q_OBJECT

public:
    explicit WidgetReferencePanel(QWidget* parent = nullptr);
    // The view the buttons act on; set once, before any button is used.
    void setView(WidgetReferenceMain* view) { main = view; }

    // Enabled states from the view's rules.
    void updateButtons();
    // The import menu's entries as the add button shows them now, without opening it.
    void prepareAddMenu();

    QAction* addAction() const { return actAdd; }
    QAction* removeAction() const { return actRemove; }
    QAction* zoomInAction() const { return actZoomIn; }
    QAction* zoomOutAction() const { return actZoomOut; }
    QAction* fitAction() const { return actFit; }
    QAction* eyedropperAction() const { return actEyedropper; }
    QAction* leftAction() const { return actLeft; }
    QAction* norotAction() const { return actNorot; }
    QAction* rightAction() const { return actRight; }
    QAction* flipAction() const { return actFlip; }
    QAction* importFileAction() const { return actPopFile; }
    QAction* importClipboardAction() const { return actPopClipboard; }
    QToolBar* toolBar() const { return bar; }

public slots:
    void onAdd();
    void onAddRandom();
    void onRemove();
    void onZoomIn();
    void onZoomOut();
    void onZoomInit();
    void onLeft();
    void onNorot();
    void onRight();
    void onFlip();
    void onPopFile();
    void onPopClipboard();

private:
    WidgetReferenceMain* main = nullptr;
    QToolBar* bar = nullptr;
    QAction* actAdd = nullptr;
    QAction* actRandom = nullptr;
    QAction* actRemove = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actFit = nullptr;
    QAction* actEyedropper = nullptr;
    QAction* actLeft = nullptr;
    QAction* actNorot = nullptr;
    QAction* actRight = nullptr;
    QAction* actFlip = nullptr;
    QAction* actPopFile = nullptr;
    QAction* actPopClipboard = nullptr;
};

// The view: the picture list and its drawing.
class WidgetReferenceMain : public QWidget {
    Q_OBJECT

public:
    // canDo kinds, one per tool-bar button.
    enum EKind : int {
        kAdd,
        kRemove,
        kZoomIn,
        kZoomOut,
        kFit,
        kEyedropper,
        kLeft,
        kNorot,
        kRight,
        kFlip,
    };
    // The picture squares along the top edge, in design pixels.
    static constexpr int kSquareSide = 20;
    static constexpr int kSquareMargin = 4;
    // The first layout passes after the list was read keep the picture fitted for this long.
    static constexpr int64_t kFitWhileSettlingMs = 5000;

    explicit WidgetReferenceMain(QWidget* parent = nullptr);
    ~WidgetReferenceMain() override;

    // The reference folder and the data folder, each ending with "/".
    void setFolders(const QString& referenceFolder, const QString& dataFolder);
    QString listFile() const { return refFolder + QStringLiteral("ReferenceNew.ini"); }
    QString clipboardFile() const { return dataRoot + QStringLiteral("reference_clipboard.png"); }
    void setPanel(WidgetReferencePanel* value) { panel = value; }
    // Whether the active document's view is mirrored and the picture follows it; asked at
    // every paint.
    void setCanvasFlip(std::function<bool()> query) { canvasFlip = std::move(query); }
    // The copy names' clock: seconds since 1970 and milliseconds (tests fix it).
    void setClock(std::function<int64_t()> seconds, std::function<int64_t()> milliseconds);

    // Imports a file as a new picture; false when nothing was added.
    bool addImage(const QString& path);
    // Imports files in order while fewer than kReferenceMaxPictures pictures are held; the
    // number added.
    int addImages(const QStringList& paths);
    // Shows a picture; see the panel's rules for the flags. False when it could not be shown.
    bool loadImage(const QString& path, bool isNew, bool copyToFolder, bool storeFirst, int index);
    void removeImage();
    void importFile();
    void importClipboard();
    void loadList();
    void saveList();
    void updateCursor();
    bool canDo(int kind) const;

    // The view commands of the tool bar.
    void zoomIn();
    void zoomOut();
    void fit();
    void rotateLeft();
    void rotateRight();
    void clearRotation();
    void flipChanged();
    // The horizontal mirror the picture is shown with now.
    bool shownFlipped() const;

    int pictureCount() const { return int(ref.entries.size()); }
    int currentIndex() const { return ref.current; }
    const TReferenceEntry& entry(int index) const { return ref.entries[size_t(index)]; }
    ReferenceView& referenceView() { return ref; }
    // Square i in widget pixels.
    QRect squareRect(int index) const;
    bool listLoaded() const { return !firstShowPending; }

signals:
    // The eyedropper set the main manager's foreground colour.
    void foregroundPicked();
    // A line for the debug window.
    void debugLine(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool eyedropperOn() const;
    int squareAt(const QPoint& p) const;
    void storeViewInfo();
    void restoreViewInfo();
    void warn(const QString& text);

    ReferenceView ref;
    QImage offscreen;
    QCursor spoitCursor;
    WidgetReferencePanel* panel = nullptr;
    std::function<bool()> canvasFlip;
    std::function<int64_t()> clockSeconds;
    std::function<int64_t()> clockMilliseconds;
    QString refFolder;
    QString dataRoot;
    bool firstShowPending = true;
    // Set while the list loads inside a show event, where a message box's loop must not run.
    bool inShowEvent = false;
    bool panning = false;
    int64_t listLoadTime = 0;
    QPoint lastPos;
    bool switched = false;
};

// The dock's content: the tool bar above the view.
class WidgetReference : public WidgetPanelFrame {
    Q_OBJECT

public:
    explicit WidgetReference(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    WidgetReferencePanel* panel() const { return bar; }
    WidgetReferenceMain* view() const { return main; }

private:
    WidgetReferencePanel* bar;
    WidgetReferenceMain* main;
};
