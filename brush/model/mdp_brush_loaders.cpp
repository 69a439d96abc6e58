// The installed MDP readers of the brush code.
#include "brush/model/mdp_brush_loaders.h"

#include <mutex>

namespace neet {
namespace {

std::mutex& LoadersLock() {
    static std::mutex lock;
    return lock;
}

TMdpBrushLoaders& Loaders() {
    static TMdpBrushLoaders loaders;
    return loaders;
}

}  // namespace

void SetMdpBrushLoaders(const TMdpBrushLoaders& loaders) {
    std::lock_guard<std::mutex> hold(LoadersLock());
    Loaders() = loaders;
}

TMdpBrushLoaders GetMdpBrushLoaders() {
    std::lock_guard<std::mutex> hold(LoadersLock());
    return Loaders();
}

}  // namespace neet
