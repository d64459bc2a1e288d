/*
 * Keeps the installed backend in a file-local pointer it does not own; installing another simply
 * replaces it.
 */
#include "engine/GraphicsBackend.h"

namespace engine {

namespace {
GraphicsBackend* currentBackend = nullptr;
}

void setGraphicsBackend(GraphicsBackend* backend) {
    currentBackend = backend;
}
GraphicsBackend* getGraphicsBackend() {
    return currentBackend;
}

} // namespace engine
