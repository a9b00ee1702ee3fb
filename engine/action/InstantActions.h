// Instant actions: a call-back, showing, hiding, placing, and removing the target.
#pragma once

#include <functional>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    bool init(std::function<void()> function);

protected:
    void execute() override;

private:
    std::function<void()> function_;
};

// A call-back given the target node.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> function);
    bool init(std::function<void(Node*)> function);

protected:
    void execute() override;

private:
    std::function<void(Node*)> function_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    bool init() { return true; }

protected:
    void execute() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    bool init() { return true; }

protected:
    void execute() override;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool init(const Vec2& position);

protected:
    void execute() override;

private:
    Vec2 position_;
};

// Removes the target from its parent; with cleanup (the default) its actions and schedules stop,
// including the sequence this may be part of.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);

protected:
    void execute() override;

private:
    bool cleanup_ = true;
};

}  // namespace engine
