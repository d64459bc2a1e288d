#pragma once

#include "engine/Node.h"

namespace engine {

// The root of what the director shows: as large as the window's design area.
class Scene : public Node {
  public:
    static Scene* create();
    Scene();
    bool init() override;
};

} // namespace engine
