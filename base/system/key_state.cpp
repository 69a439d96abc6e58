// Held-key state from an application-wide filter of key, pointer and activation events.
#include "base/system/key_state.h"

#include <atomic>

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QThread>

namespace neet {

namespace {

const int kKeyCount = 256;

// Written on the GUI thread by the filter, read from any thread.
std::atomic<bool> g_held[kKeyCount];

void ClearAll() {
    for (auto& held : g_held) held.store(false, std::memory_order_relaxed);
}

// Shift, Ctrl and Alt as the window system reported them with an input event. The key of the
// event itself is left to its press or release: window systems differ in whether a modifier's
// own event already counts it.
void TakeModifiers(Qt::KeyboardModifiers mods, int ownKey) {
    const struct {
        int vk;
        Qt::KeyboardModifier flag;
    } modifiers[] = {{kVkShift, Qt::ShiftModifier},
                     {kVkControl, Qt::ControlModifier},
                     {kVkAlt, Qt::AltModifier}};
    for (const auto& m : modifiers) {
        if (m.vk != ownKey) g_held[m.vk].store(mods.testFlag(m.flag), std::memory_order_relaxed);
    }
}

class CKeyStateFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                const bool press = event->type() == QEvent::KeyPress;
                // Auto-repeat sends release/press pairs while the key stays down.
                if (!press && key->isAutoRepeat()) break;
                const int vk = VirtualKeyOf(key->key());
                // Events the program makes up carry whatever modifiers their maker chose.
                if (event->spontaneous()) TakeModifiers(key->modifiers(), vk);
                if (vk >= 0) g_held[vk].store(press, std::memory_order_relaxed);
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
                // A modifier released while another program had the keyboard comes back right.
                if (event->spontaneous())
                    TakeModifiers(static_cast<QInputEvent*>(event)->modifiers(), -1);
                break;
            case QEvent::ApplicationDeactivate:
                // Releases that happen in other programs never reach us.
                ClearAll();
                break;
            case QEvent::ApplicationStateChange:
                if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
                    Qt::ApplicationActive)
                    ClearAll();
                break;
            case QEvent::FocusOut:
                // The keyboard went to a window that is not ours.
                if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason &&
                    !QGuiApplication::focusWindow())
                    ClearAll();
                break;
            default:
                break;
        }
        return false;
    }
};

std::atomic<QObject*> g_filter{nullptr};

}  // namespace

int VirtualKeyOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace:
            return kVkBack;
        case Qt::Key_Tab:
            return kVkTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Shift:
            return kVkShift;
        case Qt::Key_Control:
            return kVkControl;
        case Qt::Key_Alt:
            return kVkAlt;
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_Space:
            return kVkSpace;
        case Qt::Key_Delete:
            return kVkDelete;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Semicolon:
            return 0xBA;
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Minus:
            return 0xBD;
        case Qt::Key_BracketLeft:
            return 0xDB;
        case Qt::Key_BracketRight:
            return 0xDD;
        default:
            return -1;
    }
}

void InstallKeyStateTracker() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    if (g_filter.load() && g_filter.load()->parent() == app) return;
    ClearAll();
    // Owned by the application, so it goes away with it.
    auto* filter = new CKeyStateFilter(app);
    QObject::connect(filter, &QObject::destroyed, [filter] {
        QObject* expected = filter;
        g_filter.compare_exchange_strong(expected, nullptr);
    });
    app->installEventFilter(filter);
    g_filter.store(filter);
}

bool IsKeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return false;
    if (QThread::currentThread() == app->thread()) InstallKeyStateTracker();
    return g_held[virtualKey].load(std::memory_order_relaxed);
}

}  // namespace neet
