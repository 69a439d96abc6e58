// A document session: the document, its history, its headless view and its command frame made
// together, commands run through the frame without any window, and a session without a document.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "engine/command/controller.h"
#include "engine/command/session.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"

namespace neet {
namespace session_test {

// Wraps a 64 by 48 document with one 32-bit layer in a session and checks its links, a command
// with its undo, and the session made from null. MakeSession moves the engine into the session, so
// the tests reach the document through the session's getters, and the session has to outlive the
// pointers they return.
std::unique_ptr<CMangaSession> MakeSession() {
    std::unique_ptr<CMangaEngine> engine(new CMangaEngine());
    EXPECT_TRUE(engine->Initialize(64, 48, kLayer32bpp));
    return std::make_unique<CMangaSession>(std::move(engine));
}

TEST(Session, LinksFrameViewAndHistoryToItsDocument) {
    const std::unique_ptr<CMangaSession> session = MakeSession();
    ASSERT_TRUE(session->IsValid());
    CMangaController* frame = session->GetController();
    EXPECT_EQ(frame->GetEngine(), session->GetEngine());
    EXPECT_EQ(frame->GetUndo(), session->GetUndo());
    EXPECT_EQ(frame->GetView(), session->GetDocumentView());
    EXPECT_EQ(session->GetDocumentView()->GetEngine(), session->GetEngine());
    // The id is 0 until SetId gives it a value.
    EXPECT_EQ(session->GetId(), 0);
    session->SetId(1700000000);
    EXPECT_EQ(session->GetId(), 1700000000);
}

TEST(Session, CommandRunsThroughTheFrameAndItsStepUndoes) {
    const std::unique_ptr<CMangaSession> session = MakeSession();
    ASSERT_TRUE(session->IsValid());
    CMangaEngine& doc = *session->GetEngine();
    ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
    session->GetController()->AddLayer(kAdd8bpp, false);
    ASSERT_EQ(doc.GetLayers()->GetCount(), 2);
    // The kind is read through the current index, so this also checks that the added layer became
    // the current one.
    EXPECT_EQ(doc.GetLayer(doc.GetLayers()->GetCurrent())->GetKind(), kLayer8bpp);
    ASSERT_TRUE(session->GetUndo()->CanUndo());
    int code = -1;
    // The step was recorded by the frame, so undoing it here shows that the frame writes to the
    // session's own history.
    session->GetUndo()->Undo(&doc, session->GetDocumentView(), &code);
    EXPECT_EQ(doc.GetLayers()->GetCount(), 1);
}

TEST(Session, WithoutADocumentIsNotValid) {
    const CMangaSession session(nullptr);
    // A session without an engine can still be built, and the getters below answer null, so
    // callers can test IsValid first.
    EXPECT_FALSE(session.IsValid());
    EXPECT_EQ(session.GetEngine(), nullptr);
    EXPECT_EQ(session.GetUndo(), nullptr);
    EXPECT_EQ(session.GetController(), nullptr);
}

}  // namespace session_test
}  // namespace neet
