// The central widget: its strips, dropped files, the double click on the empty area, the stroke
// log and the timeline frame.
#include "ui/central/widget_central.h"
#include "ui/panels/transform/widget_transform.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/screen_image.h"
#include "ui/central/widget_processing.h"
#include "ui/central/widget_stroke_debug.h"
#include "ui/central/widget_timeline.h"

namespace central_test {

// The layout order is checked against the accessors, so a strip inserted or moved in the column
// breaks this test even when each accessor still returns the right widget.
TEST(WidgetCentral, AreaAboveHiddenStrips) {
    WidgetCentral central;
    EXPECT_EQ(central.mdiArea()->viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(central.acceptDrops());
    auto* layout = qobject_cast<QVBoxLayout*>(central.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins());
    const QWidget* order[] = {central.mdiArea(),    central.transformStrip(), central.meshStrip(),
                              central.processing(), central.timeline(),       central.strokeLog()};
    ASSERT_EQ(layout->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(layout->itemAt(i)->widget(), order[i]) << i;
        // With stretch 100 against 1, nearly all spare height goes to the document area even while
        // strips are showing.
        EXPECT_EQ(layout->stretch(i), i == 0 ? 100 : 1) << i;
        // isHidden() reads the widget's own flag. isVisible() would be false for all six here,
        // because the central widget itself is never shown.
        EXPECT_EQ(order[i]->isHidden(), i > 0) << i;
    }
    EXPECT_EQ(processingBar(), central.processing());
    EXPECT_FALSE(central.isProcessing());
}

// The hooks count what the drop asks of the main window.
struct DropRecord {
    // Total capacity, not what remains: hasFreeSlot compares it with the number of files opened so
    // far.
    int freeSlots = 0;
    QStringList opened;
    QStringList log;
    int relayouts = 0;
};

// The hooks keep a reference to the record, so the record must still exist whenever the widget
// calls one of them.
TCentralHooks recordingHooks(DropRecord& record) {
    TCentralHooks hooks;
    // Each opened path uses up a slot. With freeSlots at 2 the answer is yes at 0 and 1 opened
    // files and no at 2, so the drop has to ask again before each file.
    hooks.hasFreeSlot = [&record] { return record.freeSlots > int(record.opened.size()); };
    hooks.openFileInNewCanvas = [&record](const QString& path) { record.opened << path; };
    hooks.debugLog = [&record](const QString& line) { record.log << line; };
    hooks.relayoutActive = [&record] { ++record.relayouts; };
    return hooks;
}

// Calls the handler directly, without the drag enter and move events that come before a real drop.
// The event only points at the mime data, which stays with the caller.
void drop(WidgetCentral& central, QMimeData* data) {
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    central.dropEvent(&event);
}

TEST(WidgetCentral, DropOpensWhileSlotsAreFree) {
    const struct {
        int free;
        int files;
        int opened;
    } cases[] = {{2, 5, 2}, {32, 5, 5}, {0, 3, 0}, {5, 5, 5}, {1, 1, 1}};
    for (const auto& c : cases) {
        WidgetCentral central;
        DropRecord record;
        record.freeSlots = c.free;
        central.setHooks(recordingHooks(record));
        QMimeData data;
        QList<QUrl> urls;
        for (int i = 0; i < c.files; ++i) {
            // The space in the name would read %20 in an encoded URL, so the comparisons below
            // also prove that the hook and the log get decoded paths. The number shows that files
            // open in the order they were dropped.
            urls << QUrl::fromLocalFile(QString("/tmp/picture %1.png").arg(i));
        }
        data.setUrls(urls);
        drop(central, &data);
        ASSERT_EQ(record.opened.size(), c.opened) << c.free << " " << c.files;
        for (int i = 0; i < c.opened; ++i) {
            EXPECT_EQ(record.opened[i], QString("/tmp/picture %1.png").arg(i));
        }
        // Two debug lines per opened file: the decoded path, then the local path.
        ASSERT_EQ(record.log.size(), 2 * c.opened);
        if (c.opened) {
            EXPECT_EQ(record.log[0], "/tmp/picture 0.png");
            EXPECT_EQ(record.log[1], "/tmp/picture 0.png");
        }
        // No document window is active, so nothing is laid out again.
        EXPECT_EQ(record.relayouts, 0);
    }
}

// Text that merely looks like a path is not a dropped file, and a web address has no local path.
// Slots are free in both cases, so a lack of room cannot be what keeps the list empty.
TEST(WidgetCentral, DropWithoutFilesDoesNothing) {
    WidgetCentral central;
    DropRecord record;
    record.freeSlots = 32;
    central.setHooks(recordingHooks(record));
    QMimeData text;
    text.setText("/tmp/picture.png");
    drop(central, &text);
    QMimeData web;
    web.setUrls({QUrl("https://example.com/picture.png")});
    drop(central, &web);
    EXPECT_TRUE(record.opened.isEmpty());
}

TEST(WidgetCentral, DropRelaysOutTheActiveWindow) {
    WidgetCentral central;
    // The area wraps the plain widget in a subwindow and owns it from here on, so nothing has to
    // be deleted. Showing it gives the drop an active window to lay out again.
    central.mdiArea()->addSubWindow(new QWidget)->show();
    DropRecord record;
    record.freeSlots = 32;
    central.setHooks(recordingHooks(record));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.mdp")});
    drop(central, &data);
    EXPECT_EQ(record.opened, QStringList{"/tmp/a.mdp"});
    EXPECT_EQ(record.relayouts, 1);
}

TEST(WidgetCentral, DoubleClickOpensOnlyWithoutADocument) {
    WidgetCentral central;
    int dialogs = 0;
    TCentralHooks hooks;
    hooks.openFileDialog = [&dialogs] { ++dialogs; };
    central.setHooks(hooks);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    central.mouseDoubleClickEvent(&click);
    EXPECT_EQ(dialogs, 1);
    central.mdiArea()->addSubWindow(new QWidget)->show();
    // The same event is sent again with a subwindow present, and the count must stay at 1.
    central.mouseDoubleClickEvent(&click);
    EXPECT_EQ(dialogs, 1);
}

// Hooks are optional, so each one has to be tested before it is called. There is no result to
// compare: getting to the end without a crash or an exception is the check.
TEST(WidgetCentral, UnsetHooksDoNothing) {
    WidgetCentral central;
    central.setHooks(TCentralHooks{});
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    central.mouseDoubleClickEvent(&click);
    TCentralHooks noSlots;
    // Reports room, so the drop is not turned away for want of a slot and has to cope with the
    // missing open and log hooks.
    noSlots.hasFreeSlot = [] { return true; };
    central.setHooks(noSlots);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.mdp")});
    drop(central, &data);
    SUCCEED();
}

TEST(WidgetStrokeDebug, HeaderByTabletInterface) {
    const struct {
        int api;
        const char* text;
    } cases[] = {{0, "TabletAPI: 0 (Both)\n"},
                 {1, "TabletAPI: 1 (Wintab)\n"},
                 {2, "TabletAPI: 2 (TabletPC)\n"},
                 {3, ""},
                 {-1, ""}};
    WidgetStrokeDebug log;
    // The log takes lines only while it is shown, as HiddenLogWritesNothing checks, so without
    // this the comparisons would see empty text.
    log.show();
    for (const auto& c : cases) {
        // Gives writeHeader something to remove: the text must equal the header alone, also for
        // values 3 and -1, which have no header text.
        log.appendLine("old line");
        log.writeHeader(c.api);
        EXPECT_EQ(log.log()->toPlainText(), c.text) << c.api;
        // The empty line ends the header: the next line starts below it.
        log.appendLine("x");
        // After a known header the text ends in an empty paragraph and x becomes another one,
        // hence two line breaks. After an unknown value the document is empty and x is its first
        // paragraph, with no break before it.
        EXPECT_TRUE(log.log()->toPlainText().endsWith(*c.text ? "\n\nx" : "x")) << c.api;
    }
}

TEST(WidgetStrokeDebug, HiddenLogWritesNothing) {
    WidgetStrokeDebug log;
    log.show();
    log.appendLine("kept");
    log.hide();
    log.appendLine("dropped");
    EXPECT_EQ(log.log()->toPlainText(), "kept");
    // On a hidden log the header call still clears the old text but does not write the new header.
    log.writeHeader(1);
    EXPECT_TRUE(log.log()->toPlainText().isEmpty());
}

TEST(WidgetStrokeDebug, ButtonsClearAndCopy) {
    WidgetStrokeDebug log;
    log.show();
    log.appendLine("first");
    log.appendLine("second");
    log.onCopy(false);
    EXPECT_EQ(QApplication::clipboard()->text(), "first\nsecond");
    // Clearing writes the header anew, so the log ends up with that line and not empty.
    log.onClear(false);
    // The settings' tablet interface starts at 0.
    EXPECT_EQ(log.log()->toPlainText(), "TabletAPI: 0 (Both)\n");
}

TEST(WidgetStrokeDebug, SizeHintAndPolicy) {
    WidgetStrokeDebug log;
    EXPECT_EQ(log.sizeHint(), QSize(neet::ScaleUI(1), neet::ScaleUI(250)));
    EXPECT_EQ(log.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(log.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

// Reads the timeline's own picture, not a grab of the widget, so the scroll bars on top do not
// hide the pixels under them.
uint32_t pixel(const WidgetTimeline& timeline, int x, int y) {
    return timeline.picture().Image()->pixel(x, y);
}

TEST(WidgetTimeline, FrameAtScaleOne) {
    // The interface scale is global, and the pixel positions below hold only at 1.0. A test that
    // changes the scale must put it back.
    ASSERT_EQ(neet::GetUIScale(), 1.0);
    WidgetTimeline timeline;
    EXPECT_EQ(timeline.sizeHint(), QSize(0, 200));
    EXPECT_EQ(timeline.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(timeline.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(timeline.horizontalBar()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(timeline.verticalBar()->focusPolicy(), Qt::NoFocus);
    timeline.resize(400, 200);
    // Qt holds back the resize event of a hidden widget until it is shown, so the bars and the
    // picture are checked only after this.
    timeline.show();
    EXPECT_EQ(timeline.horizontalBar()->geometry(), QRect(0, 180, 400, 20));
    // The vertical bar stops at y 180, where the horizontal one begins, so the corner belongs to
    // the horizontal bar.
    EXPECT_EQ(timeline.verticalBar()->geometry(), QRect(380, 0, 20, 180));
    ASSERT_EQ(timeline.picture().Width(), 400);
    ASSERT_EQ(timeline.picture().Height(), 200);

    const uint32_t back = 0xff404040, first = 0xffe0e0e0, other = 0xff808080;
    // Rows begin at x 151 and repeat every 30 pixels, 28 of them filled: the first covers y 1 to
    // 28, the second starts at 31, and the sixth covers 151 to 178. Probes on both sides of an
    // edge catch a shift of one pixel.
    const struct {
        int x, y;
        uint32_t colour;
    } cases[] = {
        {0, 0, back},      {150, 1, back},   {151, 0, back},   {151, 1, first}, {151, 28, first},
        {151, 29, back},   {151, 30, back},  {151, 31, other}, {399, 1, first}, {200, 151, other},
        {200, 178, other}, {200, 179, back}, {200, 199, back}, {10, 100, back},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(timeline, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
}

// Every length is in design pixels: at scale 1.5 the bars are 30 pixels and the rows 45.
TEST(WidgetTimeline, FrameScalesWithTheInterface) {
    const double saved = neet::GetUIScale();
    neet::SetUIScale(1.5);
    WidgetTimeline timeline;
    EXPECT_EQ(timeline.sizeHint(), QSize(0, 300));
    timeline.resize(500, 300);
    timeline.show();
    EXPECT_EQ(timeline.horizontalBar()->geometry(), QRect(0, 270, 500, 30));
    EXPECT_EQ(timeline.verticalBar()->geometry(), QRect(470, 0, 30, 270));
    const struct {
        int x, y;
        uint32_t colour;
    } cases[] = {
        {225, 1, 0xff404040},   {226, 1, 0xffe0e0e0},  {226, 43, 0xffe0e0e0},
        {226, 44, 0xff404040},  {226, 46, 0xff808080}, {300, 268, 0xff808080},
        {300, 269, 0xff404040},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(timeline, c.x, c.y), c.colour) << c.x << "," << c.y;
    }
    // The checks above are EXPECTs, which do not leave the function, so the scale is restored even
    // when one of them fails.
    neet::SetUIScale(saved);
}

TEST(WidgetTimeline, SqueezedToNothingKeepsWorking) {
    WidgetTimeline timeline;
    timeline.resize(0, 0);
    timeline.show();
    timeline.resize(3, 3);
    EXPECT_EQ(timeline.picture().Width(), 3);
    // The last pixel of a picture far narrower than the 151 pixels before the rows, so only
    // background can be there.
    EXPECT_EQ(pixel(timeline, 2, 2), 0xff404040u);
    timeline.resize(0, 0);
    timeline.repaint();
}

}  // namespace central_test
