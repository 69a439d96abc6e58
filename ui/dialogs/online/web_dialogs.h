// The dialogs that show the service's pages in an embedded web view: the start-up page, the
// credits page, the brush store with its search bar and the template store. Only built with the
// web view; online_dialogs.h is what the rest of the program calls.
#pragma once

#if BRELVANE_HAVE_WEBKIT

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebView;
class DialogBrushStore;

// The view of every page dialog: the service-only page and network access, no plugins, no Java,
// no local files, every link delegated, and the UI scale as zoom when asked.
QWebView* MakeServiceView(QWidget* parent, bool zoomToScale);

// What a store page reaches under the name "dialogStore": the two download slots and nothing
// else of the dialog (no accept, reject or close).
class StoreScriptObject : public QObject {
    Q_OBJECT

public:
    StoreScriptObject(QObject* parent, bool brushStore);

public slots:
    QObject* brush_dl(int id);
    QObject* template_dl(int id);

private:
    bool brushStore;
};

class DialogAd : public QDialog {
    Q_OBJECT

public:
    explicit DialogAd(QWidget* parent);
    ~DialogAd() override;
    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWebView* view() const { return web; }
    QLabel* addressLabel() const { return address; }
    // The random text this dialog's request carries.
    QString randomText() const { return random; }

public slots:
    void onLink(const QUrl& url);

private:
    QLabel* address = nullptr;
    QWebView* web = nullptr;
    QString random;
};

class WidgetBrushStoreSearch : public QWidget {
    Q_OBJECT

public:
    WidgetBrushStoreSearch(QWidget* parent, DialogBrushStore* store);
    QSize sizeHint() const override;
    QString text() const;

    QLineEdit* edit() const { return line; }
    QPushButton* searchButton() const { return search; }
    QPushButton* clearButton() const { return clear; }

public slots:
    void onButtonSearch(bool b);
    void onButtonClear(bool b);
    void onEdit(const QString& s);

private:
    void updateButton();

    DialogBrushStore* store;
    QLineEdit* line = nullptr;
    QPushButton* search = nullptr;
    QPushButton* clear = nullptr;
};

class DialogBrushStore : public QDialog {
    Q_OBJECT

public:
    explicit DialogBrushStore(QWidget* parent);
    ~DialogBrushStore() override;
    QSize sizeHint() const override;
    // Loads the store page with the search bar's text.
    void loadStorePage();

    QWebView* view() const { return web; }
    WidgetBrushStoreSearch* searchBar() const { return bar; }
    QUrl pageUrl() const { return lastUrl; }

public slots:
    void onBroswer(const QUrl& url);

private:
    WidgetBrushStoreSearch* bar = nullptr;
    QWebView* web = nullptr;
    QPointer<StoreScriptObject> script;
    QUrl lastUrl;
};

class DialogStaff : public QDialog {
    Q_OBJECT

public:
    explicit DialogStaff(QWidget* parent);
    ~DialogStaff() override;
    QSize sizeHint() const override;
    QWebView* view() const { return web; }

public slots:
    void onLink(const QUrl& url);

private:
    QWebView* web = nullptr;
};

class DialogNewTemplate : public QDialog {
    Q_OBJECT

public:
    explicit DialogNewTemplate(QWidget* parent);
    ~DialogNewTemplate() override;
    QSize sizeHint() const override;
    QWebView* view() const { return web; }
    QUrl pageUrl() const { return lastUrl; }

public slots:
    void onLink(const QUrl& url);

private:
    QWebView* web = nullptr;
    QPointer<StoreScriptObject> script;
    QUrl lastUrl;
};

#endif
