/*
 * Saves and restores the main window's geometry and dock layout, both in the user's settings and
 * in a separate file that keeps one initial layout per screen. restore applies the saved state at
 * once and again after the window has stopped moving and resizing; a non-null restoreTimer marks
 * the time between the two, and eventFilter pushes the second pass back while the window still
 * changes. Layout bytes go through TLayoutWalker before they reach restoreState. The version 0
 * given to saveState, restoreState and the walker must stay the same in all places.
 */
#include "ui/settings/window_state_manager.h"

#include <QDataStream>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include "base/io/settings_file.h"
#include "ui/settings/setting_values.h"

namespace {

const char* const kGeometryKey = "main/geometry2";
const char* const kStateKey = "main/windowState2";

// The toolkit's own check of a dock layout indexes its four dock areas with a position it does
// not bound, and loops over counts it does not bound: a damaged layout would crash or freeze the
// start. This walks the same structure with every position, count and nesting bounded.
class TLayoutWalker {
public:
    explicit TLayoutWalker(const QByteArray& bytes) : stream(bytes), size(bytes.size()) {
        stream.setVersion(QDataStream::Qt_5_0);
    }

    // Reads the header and then one section after another up to the last byte. Empty input fails
    // on the header, because the first reads run past the end.
    bool Walk(int version) {
        int marker = 0, stored = 0;
        stream >> marker >> stored;
        if (!Ok() || marker != 0xff || stored != version) return false;
        while (!stream.atEnd()) {
            uchar section = 0;
            stream >> section;
            bool ok = false;
            switch (section) {
                case 0xfd:  // dock areas
                    ok = DockAreas();
                    sawDocks = true;
                    break;
                case 0xf9:  // a floating group of tabbed docks
                    // Four 4-byte numbers stand before the group's own dock info.
                    ok = Skip(16) && DockInfo(0);
                    break;
                case 0xfe:  // tool bars, the old form
                case 0xfc:  // tool bars
                    ok = ToolBars(section == 0xfc);
                    sawBars = true;
                    break;
                default:
                    // Sections carry no length, so an unknown one cannot be skipped and the whole
                    // layout is refused.
                    return false;
            }
            if (!ok || !Ok()) return false;
        }
        // A layout cut short after a whole section reads as one without docks or bars.
        return Ok() && sawDocks && sawBars;
    }

private:
    static constexpr int kAreas = 4;
    static constexpr int kMaxDepth = 16;

    // A QDataStream keeps its first error, so one check after several reads covers them all.
    bool Ok() const { return stream.status() == QDataStream::Ok; }
    qint64 Left() const { return size - stream.device()->pos(); }
    bool Skip(int bytes) { return Left() >= bytes && stream.skipRawData(bytes) == bytes; }
    // Refuses a count whose items could not fit in the bytes left, which bounds the caller's loop.
    // With 20 bytes left and items of at least 8, 2 passes and 3 does not. The product is taken in
    // 64 bits so that a large count cannot overflow.
    bool Count(int& n, int smallestItem) {
        stream >> n;
        return Ok() && n >= 0 && qint64(n) * smallestItem <= Left();
    }
    // A serialized QString is a byte length followed by UTF-16 text, so the length must be even;
    // 0xffffffff marks a null string with no text after it.
    bool Name() {
        quint32 bytes = 0;
        stream >> bytes;
        if (!Ok()) return false;
        return bytes == 0xffffffffu || (bytes % 2 == 0 && Skip(int(bytes)));
    }

    bool DockAreas() {
        int areas = 0;
        // An area takes at least 13 bytes: 4 for its position, 8 for its size and 1 for the marker
        // that opens its dock info.
        if (!Count(areas, 13) || areas > kAreas) return false;
        for (int i = 0; i < areas; ++i) {
            int position = -1;
            stream >> position;
            if (!Ok() || position < 0 || position >= kAreas || !Skip(8) || !DockInfo(0))
                return false;
        }
        return Skip(8 + 4 * 4);  // central size, four corners
    }

    // Calls itself for nested sequences, and the depth limit keeps crafted or damaged nesting from
    // using up the stack. Callers start at 0, so depths 0 to 16 are walked and the next is
    // refused.
    bool DockInfo(int depth) {
        if (depth > kMaxDepth) return false;
        uchar marker = 0;
        stream >> marker;
        if (!Ok() || (marker != 0xfa && marker != 0xfc)) return false;
        if (marker == 0xfa && !Skip(4)) return false;  // current tab
        int items = 0;
        if (!Skip(1) || !Count(items, 1)) return false;  // orientation, items
        for (int i = 0; i < items; ++i) {
            uchar kind = 0;
            stream >> kind;
            if (!Ok()) return false;
            if (kind == 0xfb) {  // a dock: name, flags, four numbers
                if (!Name() || !Skip(1 + 16)) return false;
            } else if (kind == 0xfc) {  // a nested sequence
                if (!Skip(16) || !DockInfo(depth + 1)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // A line needs at least 8 bytes, its position and bar count. A bar needs at least 13: 4 for
    // the name's length, 1 for flags and 8 for numbers; the newer form adds 8 more.
    bool ToolBars(bool extended) {
        int lines = 0;
        if (!Count(lines, 8)) return false;
        for (int j = 0; j < lines; ++j) {
            int position = -1, bars = 0;
            stream >> position;
            if (!Ok() || position < 0 || position >= kAreas || !Count(bars, 13)) return false;
            for (int k = 0; k < bars; ++k) {
                if (!Name() || !Skip(1 + 8 + (extended ? 8 : 0))) return false;
            }
        }
        return true;
    }

    QDataStream stream;
    qint64 size;
    bool sawDocks = false;
    bool sawBars = false;
};

}  // namespace

bool windowLayoutIsSane(const QByteArray& state, int version) {
    return TLayoutWalker(state).Walk(version);
}

// Stamped into the initial-state file. Changing it makes the constructor clear that file, with the
// layouts of all screens, on the next start.
const char* const WindowStateManager::kVersion = "2.16.3";

WindowStateManager::WindowStateManager(QSettings* settings, QMainWindow* window,
                                       const QString& initialStatePath)
    : QObject(window), settings(settings), window(window), initialStatePath(initialStatePath) {
    const std::unique_ptr<QSettings> initial = openInitialState();
    if (settingToText(initial->value("main/version")) != QLatin1String(kVersion)) {
        initial->clear();
        initial->setValue("main/version", QString::fromLatin1(kVersion));
        return;
    }
    // Only a layout stored for the present screen sets the flag. The signal goes out during
    // construction, before a caller can connect, so nobody should wait for it to learn the
    // starting state.
    initial->beginGroup(screenKey());
    if (initial->contains("geometry2") && initial->contains("windowState2"))
        setHasInitialState(true);
}

// The file has always been Qt's escaped Latin-1 text.
std::unique_ptr<QSettings> WindowStateManager::openInitialState() const {
    // Each call opens its own object, and QSettings writes pending changes when destroyed, so
    // callers store their values simply by letting the pointer go out of scope.
    return neet::NewLatin1IniSettings(initialStatePath.toStdWString());
}

WindowStateManager::~WindowStateManager() {
    // The timer has no parent, so it is deleted here if a restore is still under way; otherwise
    // the pointer is null.
    delete restoreTimer;
}

// Gives for example "1920x1040_96". The available area leaves out task bars and docks of the
// desktop, so moving or resizing those can change the key. Without a screen the key is empty.
QString WindowStateManager::screenKey() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QString();
    const QRect area = screen->availableGeometry();
    return QString("%1x%2_%3")
        .arg(area.width())
        .arg(area.height())
        .arg(screen->logicalDotsPerInch(), 0, 'g', 6);
}

void WindowStateManager::save() {
    if (!settings || !window) return;
    settings->setValue(kGeometryKey, window->saveGeometry());
    settings->setValue(kStateKey, window->saveState(0));
}

// Runs once directly from restore and once as the timer's slot. Geometry is applied only in the
// first run, while restoreTimer is null; the layout is applied in both. Both keys must be present,
// or neither is used.
void WindowStateManager::loadState() {
    if (settings && window) {
        const QVariant geometry = settings->value(kGeometryKey);
        const QVariant state = settings->value(kStateKey);
        if (geometry.isValid() && state.isValid()) {
            // Garbage bytes are refused by the toolkit's own readers and restore nothing.
            if (!restoreTimer) window->restoreGeometry(settingToBytes(geometry));
            const QByteArray layout = settingToBytes(state);
            if (windowLayoutIsSane(layout, 0)) window->restoreState(layout, 0);
        }
    }
    if (!restoreTimer) return;
    // deleteLater is needed because this runs inside the timer's own timeout signal. The pointer
    // is cleared before restoreFinished goes out, so a slot may call restore again.
    restoreTimer->deleteLater();
    restoreTimer = nullptr;
    if (window) window->removeEventFilter(this);
    emit restoreFinished();
}

void WindowStateManager::restore() {
    if (restoreTimer) return;
    // Must come before the timer is created: loadState takes a non-null restoreTimer as the final
    // pass and would end the restore at once.
    loadState();
    restoreTimer = new QTimer;
    restoreTimer->setSingleShot(true);
    restoreTimer->setInterval(kSettleMs);
    connect(restoreTimer, &QTimer::timeout, this, &WindowStateManager::loadState);
    if (window) window->installEventFilter(this);
    restoreTimer->start();
}

// Starting a running timer begins its interval anew, so the second pass waits for kSettleMs
// without a move or resize. The event is only observed and still reaches the window.
bool WindowStateManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && restoreTimer &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        restoreTimer->start();
    return QObject::eventFilter(watched, event);
}

void WindowStateManager::saveInitialState() {
    if (!window) return;
    const std::unique_ptr<QSettings> initial = openInitialState();
    initial->beginGroup(screenKey());
    initial->setValue("geometry2", window->saveGeometry());
    initial->setValue("windowState2", window->saveState(0));
    initial->endGroup();
    setHasInitialState(true);
}

void WindowStateManager::restoreInitialState() {
    if (!initialState || !window) return;
    const QString key = screenKey();
    if (key.isEmpty()) return;
    const std::unique_ptr<QSettings> initial = openInitialState();
    QStringList groups = initial->childGroups();
    // The "main" group holds the version, so what remains are screen keys. A layout from another
    // screen is used when the present one has none.
    groups.removeAll(QStringLiteral("main"));
    if (groups.isEmpty()) return;
    initial->beginGroup(groups.contains(key) ? key : groups.first());
    const QByteArray geometry = settingToBytes(initial->value("geometry2"));
    const QByteArray layout = settingToBytes(initial->value("windowState2"));
    // Both parts must be there before the window is touched. Geometry is then applied even if the
    // layout fails its check.
    if (geometry.isEmpty() || layout.isEmpty()) return;
    window->restoreGeometry(geometry);
    if (windowLayoutIsSane(layout, 0)) window->restoreState(layout, 0);
}

void WindowStateManager::setHasInitialState(bool value) {
    // Saving again over an existing initial layout sends no second signal.
    if (initialState == value) return;
    initialState = value;
    emit hasInitialStateChanged(value);
}
