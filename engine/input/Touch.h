// One finger on the screen, in design coordinates (origin bottom left).
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

// Keeps a touch's id with its start, previous and current locations, which the dispatcher advances
// through moveTo before handlers read them.
class Touch : public Ref {
public:
    static Touch* create(int id, const Vec2& location);
    bool init(int id, const Vec2& location);

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void moveTo(const Vec2& location) {
        // Saved before the overwrite, so getDelta spans the latest step only: 50 to 60 gives 10.
        previous_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

}  // namespace engine
