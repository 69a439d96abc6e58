// Vector layers through File > Open and File > Save on the real window: the hand-written file
// with a shape of every stored kind opens without a message, its vector layer is a row of the
// Layers panel that takes the clicks, and a save after painting another layer writes the shapes
// back element for element and bitmap for bitmap.
#include <tinyxml.h>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "formats/mdp/mdp_file.h"
#include "tests/app/documents/documents_support.h"
#include "tests/formats/mdp/mdp_vector_fixture.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/layers/layer_list_view.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace documents_test {
namespace vector_file_window_test {

// The printed "Layer" element of that name in an MDP file's XML part.
std::string LayerElement(const std::string& xml, const char* name) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    const TiXmlElement* root = doc.FirstChildElement("Zaduda");
    const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
    for (const TiXmlElement* e = layers ? layers->FirstChildElement("Layer") : nullptr; e;
         e = e->NextSiblingElement("Layer")) {
        const char* n = e->Attribute("name");
        if (!n || std::string(n) != name) continue;
        TiXmlPrinter printer;
        e->Accept(&printer);
        return printer.Str();
    }
    return std::string();
}

std::string XmlPart(const QString& path) {
    const std::string bytes = ReadBytes(path);
    neet::TMDPHeader header;
    if (!neet::ReadMDPHeader(path.toStdWString(), header)) return std::string();
    return bytes.substr(neet::kMDPHeaderSize, header.xmlSize);
}

class VectorFileWindow : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
        QDockWidget* dock = window->dock(kDockLayer);
        ASSERT_NE(dock, nullptr);
        dock->show();
        window->resizeDocks({dock}, {400}, Qt::Vertical);
        Settle();
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }
    WidgetCanvas* OpenByMenu(const QString& path) {
        chooser.answers << path;
        Trigger(window->form()->action_FileOpen);
        Settle();
        return window->canvasList().empty() ? nullptr : window->canvasList().back();
    }
    // A click in the middle of the Layers panel's row (0 at the top).
    void ClickRow(int row) {
        WidgetLayerList* list = window->layerPanel()->list();
        const int y = LayerListView::rowHeight() * row + LayerListView::rowHeight() / 2;
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(list->width() / 2, y));
        Settle();
    }
    QueuedOpenChooser chooser;
};

TEST_F(VectorFileWindow, OpenShowsTheVectorLayerAndSaveWritesItBack) {
    const QString path = TempPath("kinds.mdp");
    ASSERT_TRUE(neet::vectorfixture::WriteFixtureFile(path.toStdWString()));
    WidgetCanvas* canvas = OpenByMenu(path);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    neet::CMangaEngine* doc = canvas->engine();
    ASSERT_EQ(doc->GetLayers()->GetCount(), 2);
    neet::CMangaLayer* shapes = doc->GetLayer(1);
    ASSERT_EQ(shapes->GetKind(), neet::kLayerVector);
    EXPECT_EQ(shapes->GetVectorList().GetCount(), 11);

    // Rows from the top: Shapes, then Paper; each click makes its layer current.
    ClickRow(1);
    EXPECT_EQ(doc->GetLayers()->GetCurrent(), 0);
    ClickRow(0);
    EXPECT_EQ(doc->GetLayers()->GetCurrent(), 1);
    ClickRow(1);
    ASSERT_EQ(doc->GetLayers()->GetCurrent(), 0);

    // Paint the paper so that the save has something to write; the shapes go out unchanged.
    PlaceAtOrigin(canvas);
    Stroke(canvas, QPointF(20, 140), QPointF(180, 140), 12);
    EXPECT_TRUE(canvas->hasUnsavedEdits());
    Trigger(window->form()->action_FileSave);
    EXPECT_FALSE(canvas->hasUnsavedEdits());
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    const std::string fixtureShapes = LayerElement(neet::vectorfixture::FixtureXml(), "Shapes");
    ASSERT_FALSE(fixtureShapes.empty());
    EXPECT_EQ(LayerElement(XmlPart(path), "Shapes"), fixtureShapes);

    // Opened again, the saved file has every shape and its bitmaps.
    CloseAll();
    WidgetCanvas* again = OpenByMenu(path);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    neet::CMangaLayerVector& list = again->engine()->GetLayer(1)->GetVectorList();
    ASSERT_EQ(list.GetCount(), 11);
    EXPECT_EQ(list.GetItem(2)->image32.GetPixel(4, 3), neet::vectorfixture::Bitmap32At(4, 3));
    EXPECT_EQ(list.GetItem(9)->image1.GetPixel(1, 0), neet::vectorfixture::Bitmap1At(1, 0));
}

}  // namespace vector_file_window_test
}  // namespace documents_test
