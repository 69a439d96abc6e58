#include "engine/command/session.h"

#include <new>

#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"

namespace neet {

CMangaSession::CMangaSession(std::unique_ptr<CMangaEngine> e) : engine(std::move(e)) {
    if (!engine) return;
    undo.reset(new (std::nothrow) CMangaUndo(engine.get()));
    if (!undo) return;
    view.reset(new (std::nothrow) CMangaDocumentView(engine.get()));
    if (!view) return;
    controller.reset(new (std::nothrow) CMangaController(view.get(), undo.get()));
}

CMangaSession::~CMangaSession() {
    // The frame and the view point at the history and the document; the history at the document.
    controller.reset();
    view.reset();
    undo.reset();
    engine.reset();
}

}  // namespace neet
