// The layer panel's frame: the bars above and below the list with their stretch, the scaled size
// hint, and the list's disabled state without a canvas.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/screen_image.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace widget_layer_panel_test {

TEST(WidgetLayerPanel, BarsGoAboveAndBelowTheList) {
    WidgetLayer panel;
    auto* top = new QLabel("properties");
    auto* bottom = new QLabel("buttons");
    panel.setBars(top, bottom);
    auto* box = qobject_cast<QVBoxLayout*>(panel.layout());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemAt(0)->widget(), top);
    EXPECT_EQ(box->itemAt(1)->widget(), panel.list());
    EXPECT_EQ(box->itemAt(2)->widget(), bottom);
    EXPECT_EQ(box->stretch(0), 1);
    EXPECT_EQ(box->stretch(1), 100);
    EXPECT_EQ(box->stretch(2), 1);
    EXPECT_EQ(box->spacing(), 0);
    EXPECT_EQ(box->contentsMargins(), QMargins(2, 2, 2, 2));
    // A second call keeps the bars in place.
    panel.setBars(new QLabel("again"), nullptr);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(panel.objectName(), QStringLiteral("WidgetLayer"));
}

TEST(WidgetLayerPanel, SizeHintFollowsTheScale) {
    for (const auto& [scale, hint] :
         {std::make_pair(1.0, QSize(260, 240)), std::make_pair(1.5, QSize(390, 360))}) {
        neet::SetUIScale(scale);
        WidgetLayer panel;
        EXPECT_EQ(panel.sizeHint(), hint) << scale;
    }
    neet::SetUIScale(1.0);
}

TEST(WidgetLayerPanel, WithoutACanvasTheListHasNoRows) {
    WidgetLayer panel;
    panel.resize(300, 400);
    panel.show();
    WidgetLayerList* list = panel.list();
    list->updateScrollBar();
    EXPECT_EQ(list->scrollBar()->maximum(), 0);
    EXPECT_EQ(list->scrollBar()->width(), 20);
    EXPECT_EQ(list->view().image().Width(), list->width() - 20);
    EXPECT_EQ(list->canvas(), nullptr);
}

}  // namespace widget_layer_panel_test
