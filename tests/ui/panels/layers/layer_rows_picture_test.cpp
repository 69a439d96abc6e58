// The layer list's rows against reviewed pictures, dark and light, at UI scales 1 and 2: eye
// dots and label colours, lock and draft marks, the 1, 8 and 16-bit badges, masks with their
// link box, folders open and closed, clipping marks, name suffixes, the gear and the plus
// toggle under the pointer, and during a drag the faded rows with the insertion line or the
// folder glow, a folder's composite beside its icon under the pointer, and the debug view's
// texts. Set BRELVANE_WRITE_REFERENCES=1 to write the pictures anew (then review them).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QScrollBar>
#include <string>

#include "base/system/ui_scale.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "image/qt/screen_image.h"
#include "tests/engine/command/command_fixture.h"
#include "ui/panels/layers/layer_icons.h"
#include "ui/panels/layers/layer_list_view.h"

namespace layer_rows_picture_test {

using neet::command_test::TCommandDoc;

constexpr int kListWidthDesign = 320;

// Bottom to top: L0 (red label, locked), M8 (8-bit, 50 %, 60 lines, draft), B1 (1-bit, hidden),
// H16, P (pen), K (8-bit masking), C (clipping, with an edited mask, link on), A inside F (open,
// with a disabled mask), Gc inside G (closed), T (current).
struct TPictureDoc {
    TCommandDoc d{neet::kLayer32bpp};

    neet::CMangaLayer* Add(int32_t kind, const wchar_t* name, int32_t parent = -1) {
        neet::CMangaLayer* l = d.Append(kind, parent);
        l->SetName(name);
        return l;
    }

    TPictureDoc() {
        neet::CMangaLayer* l0 = d.Layer(0);
        l0->SetName(L"L0");
        l0->SetUiColor(0xffe05050u);
        l0->SetLocked(1);
        neet::CMangaLayer* m8 = Add(neet::kLayer8bpp, L"M8");
        m8->SetAlpha(128);
        m8->SetHalftone(1, 60, false);
        m8->SetColor(0xff2040c0u);
        m8->SetDraft(1);
        Add(neet::kLayer1bpp, L"B1")->SetVisible(0);
        Add(neet::kLayer16bpp, L"H16");
        Add(neet::kLayerPen, L"P");
        Add(neet::kLayer8bpp, L"K")->SetMasking(1);
        neet::CMangaLayer* c = Add(neet::kLayer32bpp, L"C");
        c->SetClipping(1);
        c->AddMask();
        c->SetMaskLink(1);
        neet::CMangaLayer* a = Add(neet::kLayer32bpp, L"A");
        neet::CMangaLayer* f = Add(neet::kLayerFolder, L"F");
        f->AddMask(0);
        f->GetMask()->SetEnabled(false);
        a->SetParentId(f->GetId());
        neet::CMangaLayer* gc = Add(neet::kLayer32bpp, L"Gc");
        neet::CMangaLayer* g = Add(neet::kLayerFolder, L"G");
        g->SetFolderOpen(0);
        gc->SetParentId(g->GetId());
        Add(neet::kLayer32bpp, L"T");
        d.doc.RebuildParentIndices();
        // Some pixels so the thumbnails show content.
        for (int y = 40; y < 200; ++y)
            for (int x = 60; x < 300; ++x) a->GetImage32().SetPixel(x, y, 0xff30a050u);
        for (int i = 0; i < d.doc.layers.GetCount(); ++i) d.doc.GetLayer(i)->RefreshAll(true);
        d.doc.SetActiveLayer(d.doc.layers.GetCount() - 1);
    }
};

class LayerRowsPictureTest : public ::testing::TestWithParam<std::tuple<bool, double>> {
protected:
    void TearDown() override {
        neet::SetUIScale(1.0);
        neet::SetDarkTheme(false);
        neet::SetDebugLayerView(false);
    }

    // The list rendered with the pointer and press given in design pixels.
    QImage Render(TPictureDoc& doc, const std::vector<QPoint>& moves, bool press) {
        MakeLayerListIcons(icons);
        GiveLayerListIcons(view, icons);
        view.attach(&bar, 0);
        const int rows = doc.d.doc.layers.GetCount() - 1;  // Gc is hidden in G
        view.resize(&doc.d.controller, neet::ScaleUI(kListWidthDesign),
                    rows * LayerListView::rowHeight());
        const TLayerListKeys none;
        auto at = [](QPoint p) { return QPoint(neet::ScaleUI(p.x()), neet::ScaleUI(p.y())); };
        for (size_t i = 0; i < moves.size(); ++i) {
            const QPoint p = at(moves[i]);
            view.mouseMove(&doc.d.controller, p.x(), p.y(), none);
            view.paintRows(nullptr, &doc.d.controller, none);
            if (press && i == 0) {
                TLayerListAction action;
                view.mousePress(nullptr, &doc.d.controller, p.x(), p.y(), 1, none, action);
            }
        }
        view.paintRows(nullptr, &doc.d.controller, none);
        return view.image().Image()->copy();
    }

    void Check(const QImage& image, const std::string& scene) {
        const auto [dark, scale] = GetParam();
        const QString name = QString::fromStdString(scene) + (dark ? "_dark" : "_light") +
                             (scale >= 2 ? "_x2" : "_x1") + ".png";
        const QString path =
            QStringLiteral(BRELVANE_TESTDATA_DIR) + "/../ui/panels/layers/reference/" + name;
        if (qEnvironmentVariableIntValue("BRELVANE_WRITE_REFERENCES") == 1) {
            ASSERT_TRUE(image.convertToFormat(QImage::Format_RGB32).save(path))
                << path.toStdString();
            return;
        }
        QImage want(path);
        ASSERT_FALSE(want.isNull()) << "missing " << path.toStdString();
        want = want.convertToFormat(QImage::Format_RGB32);
        const QImage got = image.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), want.size()) << name.toStdString();
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                differing += got.pixel(x, y) != want.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << name.toStdString();
    }

    QScrollBar bar{Qt::Vertical};
    TLayerListIcons icons;
    LayerListView view;
};

TEST_P(LayerRowsPictureTest, Rows) {
    const auto [dark, scale] = GetParam();
    neet::SetUIScale(scale);
    neet::SetDarkTheme(dark);
    // The pictures hold the text of the font this machine's font configuration picks.
    const QString family = QFontInfo(neet::CTextRenderer().MakeFont()).family();
    if (family != QStringLiteral("DejaVu Sans"))
        GTEST_SKIP() << "the reference text is DejaVu Sans; this machine draws "
                     << family.toStdString();
    {
        TPictureDoc doc;  // the pointer on L0's plus toggle (the bottom row)
        const int plusX = kListWidthDesign - 18 - 4 - 18 - 4 + 18 / 2;
        Check(Render(doc, {QPoint(plusX, 10 * 40 + 20)}, false), "rows");
    }
    {
        TPictureDoc doc;  // T dragged to the top band of C's row: faded T and the line
        Check(Render(doc, {QPoint(150, 20), QPoint(150, 60), QPoint(150, 4 * 40 + 5)}, true),
              "drag_line");
    }
    {
        TPictureDoc doc;  // T dragged onto the centre of F's row: the folder glow
        Check(Render(doc, {QPoint(150, 20), QPoint(150, 60), QPoint(150, 2 * 40 + 20)}, true),
              "drag_glow");
    }
    {
        TPictureDoc doc;  // the pointer on F's icon: F's composite beside it
        Check(Render(doc, {QPoint(40, 2 * 40 + 20)}, false), "folder_preview");
    }
    {
        TPictureDoc doc;  // the debug layer view: each row's tree text instead of its name
        neet::SetDebugLayerView(true);
        const QImage debug = Render(doc, {QPoint(150, 20)}, false);
        neet::SetDebugLayerView(false);
        Check(debug, "debug_text");
    }
}

INSTANTIATE_TEST_SUITE_P(ThemesAndScales, LayerRowsPictureTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1.0, 2.0)));

}  // namespace layer_rows_picture_test
