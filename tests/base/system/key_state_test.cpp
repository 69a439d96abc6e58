#include "base/system/key_state.h"

#include <atomic>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>

#include <gtest/gtest.h>

namespace key_state_test {

int g_argc = 1;
char g_arg0[] = "key_state_test";
char* g_argv[] = {g_arg0, nullptr};

// One application for the whole process: Qt's offscreen platform leaks its screens when an
// application object is destroyed.
QGuiApplication* GuiApp() {
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(g_argc, g_argv);
    }();
    return app;
}

class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = GuiApp();
        neet::InstallKeyStateTracker();
    }
    void TearDown() override {
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(app_, &deactivate);
    }

    // Key events as the application delivers them to whatever has the focus.
    void Send(QEvent::Type type, int key, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&target_, &event);
    }

    QGuiApplication* app_ = nullptr;
    QObject target_;
};

// Comes first: once the GUI application exists it stays.
TEST(KeyStateNoAppTest, NoKeyIsDownWithoutAGuiApplication) {
    for (int vk : {neet::kVkShift, neet::kVkControl, neet::kVkSpace, 0x41, -1, 256})
        EXPECT_FALSE(neet::IsKeyDown(vk)) << vk;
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
        EXPECT_FALSE(neet::IsKeyDown(k.vk)) << k.vk;
        Send(QEvent::KeyPress, k.qtKey);
        EXPECT_TRUE(neet::IsKeyDown(k.vk)) << k.vk;
        Send(QEvent::KeyRelease, k.qtKey);
        EXPECT_FALSE(neet::IsKeyDown(k.vk)) << k.vk;
    }
}

TEST_F(KeyStateTest, AutoRepeatDoesNotReleaseAHeldKey) {
    Send(QEvent::KeyPress, Qt::Key_Space);
    Send(QEvent::KeyRelease, Qt::Key_Space, true);
    Send(QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_TRUE(neet::IsKeyDown(neet::kVkSpace));
    Send(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
}

TEST_F(KeyStateTest, LeavingTheApplicationForgetsHeldKeys) {
    Send(QEvent::KeyPress, Qt::Key_Space);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(app_, &deactivate);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkSpace));
}

TEST_F(KeyStateTest, ModifiersComeFromTheWindowSystemOnTheGuiThread) {
    // A key event sent by hand does not move the window system's modifier state.
    Send(QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkShift));
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkControl));
    EXPECT_FALSE(neet::IsKeyDown(neet::kVkAlt));
    Send(QEvent::KeyRelease, Qt::Key_Shift);
}

TEST_F(KeyStateTest, OtherThreadsSeeTheTrackedKeys) {
    Send(QEvent::KeyPress, Qt::Key_Control);
    Send(QEvent::KeyPress, Qt::Key_Space);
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
