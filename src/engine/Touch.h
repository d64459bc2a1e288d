#pragma once

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

// One finger (or the left mouse button, id 0) from press to release. Locations are in design
// coordinates.
class Touch : public Ref {
  public:
    Touch() = default;
    int getID() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previousLocation_; }
    Vec2 getStartLocation() const { return startLocation_; }
    Vec2 getDelta() const { return location_ - previousLocation_; }

    void setTouchInfo(int id, const Vec2& location) {
        id_ = id;
        previousLocation_ = location_;
        location_ = location;
        if (!started_) {
            started_ = true;
            startLocation_ = location;
            previousLocation_ = location;
        }
    }

  private:
    int id_ = 0;
    bool started_ = false;
    Vec2 location_;
    Vec2 previousLocation_;
    Vec2 startLocation_;
};

} // namespace engine
