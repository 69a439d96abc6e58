// The main window's geometry and bar-and-dock layout from one run to the next: the current
// layout in the main settings file, and the layout the window had on its first run on each
// screen configuration in a file of its own, to return to later.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QByteArray;
class QMainWindow;
class QSettings;
class QTimer;

// Whether a saved bar-and-dock layout of the version can be handed to the toolkit safely: the
// structure whole, every area position and count within bounds.
bool windowLayoutIsSane(const QByteArray& state, int version);

class WindowStateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasInitialState READ hasInitialState NOTIFY hasInitialStateChanged)

public:
    // The layout version: an initial-layout file of another version is emptied.
    static const char* const kVersion;
    // Restoring again waits until the window has not moved or resized for this long.
    static constexpr int kSettleMs = 60;

    // settings (the main settings file) and window stay the caller's; initialStatePath names
    // the initial-layout file, checked here.
    WindowStateManager(QSettings* settings, QMainWindow* window, const QString& initialStatePath);
    ~WindowStateManager() override;

    bool hasInitialState() const { return initialState; }
    bool restorePending() const { return restoreTimer != nullptr; }
    // The group of the primary screen: "<available width>x<available height>_<logical dpi>";
    // empty without a screen.
    static QString screenKey();

signals:
    void restoreFinished();
    void hasInitialStateChanged(bool hasInitialState);

public slots:
    void save();
    void restore();
    void saveInitialState();
    // The initial layout of this screen configuration, else of the first one stored; nothing
    // without one or when its geometry or layout is empty.
    void restoreInitialState();

private slots:
    void loadState();
    void setHasInitialState(bool value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QSettings> openInitialState() const;

    QSettings* settings;
    QMainWindow* window;
    QTimer* restoreTimer = nullptr;
    QString initialStatePath;
    bool initialState = false;
};
