// Brush > Initialize Base Point through the real window: the current brush forgets its base point
// with a document open or without one, and the document records nothing.
#include <QAction>

#include "app/form/main_window_form.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"

namespace documents_test {
namespace {

// Triggers action_BrushInitBase and checks that both base coordinates of the manager's current
// brush become -1. One pass runs with a document open and also compares its history and digest;
// the other runs with none.
class BrushBaseWindowTest : public DocumentWindowTest {};

// Asked for again after the trigger, so the check reads whichever brush is current then, not an
// earlier pointer.
neet::CBrushInfo* CurrentBrush() {
    return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
}

TEST_F(BrushBaseWindowTest, TheEntryClearsTheCurrentBrushsBasePointAndRecordsNothing) {
    // The document pass comes first and ends with CloseAll, which leaves the second pass without
    // one.
    for (const bool withDocument : {true, false}) {
        SCOPED_TRACE(withDocument ? "with a document" : "without one");
        WidgetCanvas* canvas = withDocument ? NewDocument(64, 48, 72) : nullptr;
        if (withDocument) ASSERT_NE(canvas, nullptr);
        neet::CBrushInfo* brush = CurrentBrush();
        ASSERT_NE(brush, nullptr);
        // Both values differ from -1, so each coordinate has to be reset for the test to pass.
        brush->options.baseX = 12.5;
        brush->options.baseY = 0.0;
        const size_t steps = canvas ? HistorySteps(canvas).size() : 0;
        const neet::TDocumentDigest before = canvas ? DocDigest(canvas) : neet::TDocumentDigest();
        Trigger(window->form()->action_BrushInitBase);
        EXPECT_EQ(CurrentBrush()->options.baseX, -1.0);
        EXPECT_EQ(CurrentBrush()->options.baseY, -1.0);
        if (canvas) {
            EXPECT_EQ(HistorySteps(canvas).size(), steps);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
            CloseAll();
        }
    }
}

}  // namespace
}  // namespace documents_test
