// One open document as a session holds it: the document, its history, a headless view that
// hears of its changes and the command frame that runs commands on it. Windows, filters and
// codecs reach the document through its session; a canvas window adds its own view on top.
#pragma once

#include <cstdint>
#include <memory>

namespace neet {

class CMangaController;
class CMangaDocumentView;
class CMangaEngine;
class CMangaUndo;

class CMangaSession {
public:
    // A session over the document; IsValid is false when engine is null or memory ran out on
    // the way, and such a session holds nothing usable.
    explicit CMangaSession(std::unique_ptr<CMangaEngine> engine);
    ~CMangaSession();
    CMangaSession(const CMangaSession&) = delete;
    CMangaSession& operator=(const CMangaSession&) = delete;

    bool IsValid() const { return engine && undo && view && controller; }
    CMangaEngine* GetEngine() const { return engine.get(); }
    CMangaUndo* GetUndo() const { return undo.get(); }
    // The headless view: the engine-side refresh of a change, with no window to redraw.
    CMangaDocumentView* GetDocumentView() const { return view.get(); }
    // The command frame over the headless view and the history.
    CMangaController* GetController() const { return controller.get(); }
    // Names the document's auto-save files.
    int64_t GetId() const { return id; }
    void SetId(int64_t v) { id = v; }

private:
    // Declared in the order they are made: each later one refers to the earlier ones and is
    // deleted first.
    std::unique_ptr<CMangaEngine> engine;
    std::unique_ptr<CMangaUndo> undo;
    std::unique_ptr<CMangaDocumentView> view;
    std::unique_ptr<CMangaController> controller;
    int64_t id = 0;
};

}  // namespace neet
