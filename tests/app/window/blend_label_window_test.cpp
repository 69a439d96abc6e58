// The brush dock's rows name a brush's blend mode after its name, in the interface language:
// "Name [Multiply]", nothing for normal, "[Linear Dodge]" for mode 16, and no empty brackets for
// the mode without a name.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "app/window/main_window.h"
#include "text/language/ui_language.h"
#include "text/messages/layer_text.h"
#include "ui/panels/brush/brush_list_view.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace blend_label_window_test {

TEST(BrushRowBlendLabel, RowsNameTheBlendModeInTheInterfaceLanguage) {
    UILanguage* language = UILanguage::instance();
    const int savedId = language->languageId();
    const bool savedTranslate = language->translate();
    auto window = std::make_unique<MainWindow>();
    window->show();
    WidgetBrushList* list = window->brushPanel()->list();
    auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
    ASSERT_FALSE(brushes.empty());
    brushes[0].name = L"Name";
    BrushListView& view = list->view();
    const struct {
        int language;
        int mode;
        QString label;
    } cases[] = {
        {kLangEnglish, 2, "Name [Multiply]"},
        {kLangEnglish, 1, "Name"},
        {kLangEnglish, 16, "Name [Linear Dodge]"},
        {kLangEnglish, 0, "Name [Pass Through]"},
        {kLangEnglish, 6, "Name"},
        {kLangEnglish, 99, "Name"},
        // Other languages take the layer table's names for the modes.
        {kLangJapanese, 2, "Name [%1]"},
        {kLangGerman, 16, "Name [%1]"},
        {kLangJapanese, 6, "Name"},
    };
    for (const auto& c : cases) {
        language->setLanguageId(c.language);
        language->setTranslate(c.language != kLangEnglish);
        brushes[0].blend = c.mode;
        QString expected = c.label;
        if (expected.contains("%1")) expected = expected.arg(uiTextLayer(c.mode == 2 ? 311 : 332));
        EXPECT_EQ(view.rowLabel(0), expected) << c.language << " " << c.mode;
        // The row is drawn with that text (and drawing it does not fail on any mode).
        QImage image(200, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        view.paint(&painter);
    }
    EXPECT_TRUE(view.rowLabel(-1).isEmpty());
    EXPECT_TRUE(view.rowLabel(int(brushes.size())).isEmpty());
    language->setLanguageId(savedId);
    language->setTranslate(savedTranslate);
}

}  // namespace blend_label_window_test
