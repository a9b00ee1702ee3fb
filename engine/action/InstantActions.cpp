// Instant actions.
#include "engine/action/InstantActions.h"

#include "engine/scene/Node.h"

namespace engine {

// Holds actions that do their whole work in a single execute() call on the target. The create
// functions hand their arguments to makeAutoreleased, init stores them where there are any, and
// execute() uses them later. Those that change the node test target_ first and do nothing without
// one.
CallFunc* CallFunc::create(std::function<void()> function) {
    return makeAutoreleased<CallFunc>(std::move(function));
}

bool CallFunc::init(std::function<void()> function) {
    function_ = std::move(function);
    return true;
}

void CallFunc::execute() {
    // A copy: the call-back may stop the action that holds it.
    if (auto function = function_) function();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    return makeAutoreleased<CallFuncN>(std::move(function));
}

bool CallFuncN::init(std::function<void(Node*)> function) {
    function_ = std::move(function);
    return true;
}

void CallFuncN::execute() {
    // Copied for the same reason as in CallFunc; target_ is passed on as it stands, null included.
    if (auto function = function_) function(target_);
}

Show* Show::create() {
    return makeAutoreleased<Show>();
}

void Show::execute() {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    return makeAutoreleased<Hide>();
}

void Hide::execute() {
    if (target_) target_->setVisible(false);
}

Place* Place::create(const Vec2& position) {
    return makeAutoreleased<Place>(position);
}

bool Place::init(const Vec2& position) {
    position_ = position;
    return true;
}

void Place::execute() {
    if (target_) target_->setPosition(position_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return makeAutoreleased<RemoveSelf>(cleanup);
}

bool RemoveSelf::init(bool cleanup) {
    cleanup_ = cleanup;
    return true;
}

void RemoveSelf::execute() {
    // Removal can stop this action and release its node, so no member is read after the call.
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

}  // namespace engine
