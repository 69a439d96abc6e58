/*
 * Drives the keyboard tracker with made-up Qt events and asks IsKeyDown, by virtual key code, what
 * it recorded. The tracker's state belongs to the process, so the test without a GUI application
 * has to run before the fixture creates one, and the fixture clears held keys after each test.
 * Events sent with sendEvent count as made by the program, while those marked spontaneous and
 * passed to notify count as the window system's, whose modifier flags are believed. The last test
 * checks the key code table alone.
 */
#include "base/system/key_state.h"

#include <atomic>
#include <thread>
#include <utility>

#include <QtTest/qtestspontaneevent.h>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

#include <gtest/gtest.h>

namespace key_state_test {

// Qt keeps a reference to argc and uses argv for as long as the application lives, so both need
// static storage; the array is writable because argv holds plain char pointers.
int g_argc = 1;
char g_arg0[] = "key_state_test";
char* g_argv[] = {g_arg0, nullptr};

// One application for the whole process: Qt's offscreen platform leaks its screens when an
// application object is destroyed.
QGuiApplication* GuiApp() {
    // Created at the first call and deliberately not deleted. The platform variable must be set
    // before the constructor, which loads the platform plugin.
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(g_argc, g_argv);
    }();
    return app;
}

// Gives each test the one GUI application with the tracker installed, and a plain object to
// receive events. Key events go to that object rather than to the application, so the tracker has
// to notice them on their way through.
class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = GuiApp();
        neet::InstallKeyStateTracker();
    }
    void TearDown() override {
        // Deactivation makes the tracker forget held keys, so a test may end with keys down
        // without affecting the next one.
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(app_, &deactivate);
    }

    // Key events as the application delivers them to whatever has the focus.
    void Send(QEvent::Type type, int key, bool autoRepeat = false) {
        // The event carries no modifier flags, even for a modifier key, so a tracked Shift comes
        // from the key code itself.
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&target_, &event);
    }

    QGuiApplication* app_ = nullptr;
    QObject target_;
};

// Comes first: once the GUI application exists it stays.
TEST(KeyStateNoAppTest, NoKeyIsDownWithoutAGuiApplication) {
    // The last two codes lie just outside the range 0 to 255 and must simply read as not down.
    for (int vk : {neet::kVkShift, neet::kVkControl, neet::kVkSpace, 0x41, -1, 256})
        EXPECT_FALSE(neet::IsKeyDown(vk)) << vk;
    // A core application has no keyboard, and installing the tracker on it must do no harm. It is
    // destroyed at the end of the test, which matters because Qt allows one application object at
    // a time and the fixture creates its own later.
    QCoreApplication app(g_argc, g_argv);
    neet::InstallKeyStateTracker();
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
}

TEST_F(KeyStateTest, KeysAreDownBetweenPressAndRelease) {
    const struct {
        int qtKey;
        int vk;
    } keys[] = {{Qt::Key_Space, neet::kVkSpace},
                {Qt::Key_Escape, neet::kVkEscape},
                {Qt::Key_Return, neet::kVkReturn},
                {Qt::Key_Enter, neet::kVkReturn},
                {Qt::Key_Delete, neet::kVkDelete},
                {Qt::Key_A, 0x41},
                {Qt::Key_Z, 0x5A},
                {Qt::Key_7, 0x37}};
    for (const auto& k : keys) {
        // Return and Enter share one code, so for Enter this also shows that the release of Return
        // cleared it.
        EXPECT_FALSE(neet::IsKeyDown(k.vk)) << k.vk;
        Send(QEvent::KeyPress, k.qtKey);
        EXPECT_TRUE(neet::IsKeyDown(k.vk)) << k.vk;
        Send(QEvent::KeyRelease, k.qtKey);
        EXPECT_FALSE(neet::IsKeyDown(k.vk)) << k.vk;
    }
}

TEST_F(KeyStateTest, AutoRepeatDoesNotReleaseAHeldKey) {
    Send(QEvent::KeyPress, Qt::Key_Space);
    // A held key can arrive as release and press pairs flagged as auto repeat. The key must still
    // be down after such a pair, and the unflagged release then ends the hold.
    Send(QEvent::KeyRelease, Qt::Key_Space, true);
    Send(QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_TRUE(neet::IsKeyDown(neet::kVkSpace));
    Send(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
}

TEST_F(KeyStateTest, LeavingTheApplicationForgetsHeldKeys) {
    Send(QEvent::KeyPress, Qt::Key_Space);
    // The release of a key held now would go to another program, so the tracker cannot wait for
    // it.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(app_, &deactivate);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
}

TEST_F(KeyStateTest, ModifierKeysAreDownBetweenTheirPressAndRelease) {
    // No window-system query: the key events alone say it, on the interface thread too.
    for (const auto& k : {std::pair<int, int>{Qt::Key_Shift, neet::kVkShift},
                          {Qt::Key_Control, neet::kVkControl},
                          {Qt::Key_Alt, neet::kVkAlt}}) {
        EXPECT_FALSE(neet::IsKeyDown(k.second)) << k.second;
        Send(QEvent::KeyPress, k.first);
        EXPECT_TRUE(neet::IsKeyDown(k.second)) << k.second;
        Send(QEvent::KeyRelease, k.first);
        EXPECT_FALSE(neet::IsKeyDown(k.second)) << k.second;
    }
}

// The window system's events carry the modifiers held at the time; the event's own modifier key
// follows its press or release whichever way the event counts it.
TEST_F(KeyStateTest, TheWindowSystemsEventsCarryTheModifiers) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // The steps run in order on one tracker, and the last three columns give the whole modifier
    // state after each step. In the third step the flags still count Shift although it is being
    // released: Shift must read as up, while Ctrl stays down.
    const struct {
        QEvent::Type type;
        int key;  // 0: a left-button event
        Qt::KeyboardModifiers mods;
        bool shift, ctrl, alt;
    } steps[] = {
        // Shift's own press without its flag and release with it; Ctrl the other way round.
        {QEvent::KeyPress, Qt::Key_Shift, none, true, false, false},
        {QEvent::KeyPress, Qt::Key_Control, shift | ctrl, true, true, false},
        {QEvent::KeyRelease, Qt::Key_Shift, shift | ctrl, false, true, false},
        {QEvent::KeyRelease, Qt::Key_Control, none, false, false, false},
        // Another key's event sets all three.
        {QEvent::KeyPress, Qt::Key_A, ctrl | alt, false, true, true},
        {QEvent::KeyRelease, Qt::Key_A, shift, true, false, false},
        // So do the pointer's button events: a release missed elsewhere is mended.
        {QEvent::MouseButtonPress, 0, alt, false, false, true},
        {QEvent::MouseButtonRelease, 0, shift | ctrl | alt, true, true, true},
        {QEvent::MouseButtonDblClick, 0, none, false, false, false},
    };
    // Delivered as the window system's events are (sendEvent would clear the flag).
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const auto& s = steps[i];
        if (s.key != 0) {
            QKeyEvent event(s.type, s.key, s.mods);
            // Marks the event as coming from the window system; without this its modifier flags
            // would be ignored.
            QSpontaneKeyEvent::setSpontaneous(&event);
            app_->notify(&target_, &event);
        } else {
            // The buttons argument is the state after the event, so a release has none left.
            QMouseEvent event(s.type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                              s.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              s.mods);
            QSpontaneKeyEvent::setSpontaneous(&event);
            app_->notify(&target_, &event);
        }
        EXPECT_EQ(neet::IsKeyDown(neet::kVkShift), s.shift) << i;
        EXPECT_EQ(neet::IsKeyDown(neet::kVkControl), s.ctrl) << i;
        EXPECT_EQ(neet::IsKeyDown(neet::kVkAlt), s.alt) << i;
    }
    // The A key went down and up within the steps, so the modifier changes after it must not have
    // brought it back.
    EXPECT_FALSE(neet::IsKeyDown(0x41));
    // Events the program made up carry no news about the keyboard.
    Send(QEvent::KeyPress, Qt::Key_Shift);
    QMouseEvent made(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                     Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(&target_, &made);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QCoreApplication::sendEvent(&target_, &typed);
    // Shift is down from its own press. The mouse event claims only Alt and the B press only Ctrl,
    // yet Shift stays down and the other two stay up.
    EXPECT_TRUE(neet::IsKeyDown(neet::kVkShift));
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkAlt));
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkControl));
}

// Losing the keyboard to another program releases every key; focus moving within the
// application keeps them.
TEST_F(KeyStateTest, LosingTheKeyboardReleasesEveryKey) {
    // Holds an ordinary key and a modifier, so that both kinds are checked for release.
    auto hold = [this] {
        Send(QEvent::KeyPress, Qt::Key_Space);
        Send(QEvent::KeyPress, Qt::Key_Shift);
    };
    // True only while both keys are down. Its being false would not prove that both were released,
    // so the release checks below ask for each key separately.
    auto held = [] { return neet::IsKeyDown(neet::kVkSpace) && neet::IsKeyDown(neet::kVkShift); };
    hold();
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&target_, &tab);
    // Focus that moves by Tab stays within the application, so the release will still arrive here.
    EXPECT_TRUE(held());
    // No window of ours has the focus (there is none here).
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    // This reason means that the active window changed. Together with no focus window of our own,
    // it tells that the keyboard went elsewhere.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&target_, &away);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkShift));
    for (Qt::ApplicationState state :
         {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        // The previous loss released the keys, so each state needs them pressed again.
        hold();
        QApplicationStateChangeEvent change(state);
        QCoreApplication::sendEvent(app_, &change);
        EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace)) << state;
        EXPECT_FALSE(neet::IsKeyDown(neet::kVkShift)) << state;
    }
    hold();
    // Becoming active is no loss of the keyboard, so this change of state must leave the keys
    // alone.
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(app_, &active);
    EXPECT_TRUE(held());
}

TEST_F(KeyStateTest, OtherThreadsSeeTheTrackedKeys) {
    Send(QEvent::KeyPress, Qt::Key_Control);
    Send(QEvent::KeyPress, Qt::Key_Space);
    // Each flag starts at the opposite of its expected value, so the checks pass only if the
    // thread really stored its answers.
    std::atomic<bool> ctrl{false}, space{false}, alt{true};
    std::thread reader([&] {
        ctrl = neet::IsKeyDown(neet::kVkControl);
        space = neet::IsKeyDown(neet::kVkSpace);
        alt = neet::IsKeyDown(neet::kVkAlt);
    });
    reader.join();
    EXPECT_TRUE(ctrl);
    EXPECT_TRUE(space);
    EXPECT_FALSE(alt);
    Send(QEvent::KeyRelease, Qt::Key_Control);
    Send(QEvent::KeyRelease, Qt::Key_Space);
}

// Letters and digits map to their ASCII codes, with letters in upper case, and F1 to F12 run from
// 0x70 to 0x7B. Keys without a code here, such as F13 and Home, and numbers that are no key give
// -1, which IsKeyDown reads as not down.
TEST(VirtualKeys, QtKeysMapToTheirCodes) {
    const std::pair<int, int> cases[] = {{Qt::Key_A, 0x41},
                                         {Qt::Key_Z, 0x5A},
                                         {Qt::Key_0, 0x30},
                                         {Qt::Key_9, 0x39},
                                         {Qt::Key_F1, 0x70},
                                         {Qt::Key_F12, 0x7B},
                                         {Qt::Key_F13, -1},
                                         {Qt::Key_Enter, 0x0D},
                                         {Qt::Key_Return, 0x0D},
                                         {Qt::Key_Space, 0x20},
                                         {Qt::Key_Left, 0x25},
                                         {Qt::Key_Down, 0x28},
                                         {Qt::Key_Semicolon, 0xBA},
                                         {Qt::Key_Plus, 0xBB},
                                         {Qt::Key_Minus, 0xBD},
                                         {Qt::Key_BracketLeft, 0xDB},
                                         {Qt::Key_BracketRight, 0xDD},
                                         {Qt::Key_Home, -1},
                                         {0, -1},
                                         {-5, -1}};
    for (const auto& c : cases) EXPECT_EQ(neet::VirtualKeyOf(c.first), c.second) << c.first;
}

}  // namespace key_state_test
