// The single-touch listener and the touch record.
#include "engine/input/EventListenerTouchOneByOne.h"

#include "engine/input/Touch.h"

namespace engine {

// Makes autoreleased listeners and touches; a new touch starts with its current, previous and
// start locations equal, so its delta is zero until it moves.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return makeAutoreleased<EventListenerTouchOneByOne>();
}

Touch* Touch::create(int id, const Vec2& location) {
    return makeAutoreleased<Touch>(id, location);
}

bool Touch::init(int id, const Vec2& location) {
    id_ = id;
    location_ = previous_ = start_ = location;
    return true;
}

}  // namespace engine
