// Posting the current canvas to the maker's gallery: the options (period, transparent
// background), the memory test, the picture made as PNG bytes in memory, and the posting dialog
// that sends it from its web view and shows the service's answer page.
#pragma once

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QShowEvent;
class QUrl;
class QWebView;
class WidgetCanvas;

class DialogPostKeshelParam : public QDialog {
    Q_OBJECT

public:
    explicit DialogPostKeshelParam(QWidget* parent);
    // The publication period in seconds: 180, 10800, 259200 or 2851200 by the combo's index;
    // any other index gives 180.
    int period() const;
    static int periodSeconds(int index);
    bool isTransparent() const;
    QSize sizeHint() const override;

    QComboBox* periodBox() const { return periods; }
    QCheckBox* transparentBox() const { return transparent; }

private:
    QComboBox* periods = nullptr;
    QCheckBox* transparent = nullptr;
};

// Whether width x height x 16 bytes can be had for the current canvas; warns over parent when
// not. False without a canvas, silently.
bool shareToKeshel(QWidget* parent);
// The canvas's picture as PNG bytes: the export drawing with the show-active-layer-only mode,
// over the document's background (white for the checker), or transparent; the document's
// resolution recorded. False when memory or the encoder failed.
bool RenderSharePng(WidgetCanvas* canvas, bool transparent, QByteArray& png);

#if BRELVANE_HAVE_WEBKIT

class DialogPostKeshel : public QDialog {
    Q_OBJECT

public:
    explicit DialogPostKeshel(QWidget* parent);
    ~DialogPostKeshel() override;
    QSize sizeHint() const override;
    // Sends the current canvas's picture; false (with a warning for memory) when nothing was sent.
    bool postCanvas(int seconds);

    int period = 180;
    bool transparent = false;

    QWebView* view() const { return web; }
    int postsSent() const { return sent; }

public slots:
    void onLink(const QUrl& url);
    void onPostDone(bool b);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWebView* web = nullptr;
    bool tried = false;
    int sent = 0;
};

#endif

// The share sequence of the service menu's entry: options, memory test, posting dialog.
void RunGalleryShare();
