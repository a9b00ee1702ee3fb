// Eases: run an interval action on a curved clock. Each maps progress 0..1 to 0..1 (back and
// elastic eases swing past the ends on the way).
#pragma once

#include "engine/action/Action.h"

namespace engine {

class ActionEase : public ActionInterval {
public:
    bool init(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_; }
    // The curve; ease(0) is 0 and ease(1) is 1.
    virtual float ease(float t) const = 0;

protected:
    RefPtr<ActionInterval> inner_;
};

// An ease with a rate (the exponent of the curve).
class EaseRateAction : public ActionEase {
public:
    bool init(ActionInterval* action, float rate);
    float getRate() const { return rate_; }

protected:
    float rate_ = 2;
};

#define OVANTIS_DECLARE_EASE(Name)                   \
    class Name : public ActionEase {                 \
    public:                                          \
        static Name* create(ActionInterval* action); \
        float ease(float t) const override;          \
    };
#define OVANTIS_DECLARE_RATE_EASE(Name)                          \
    class Name : public EaseRateAction {                         \
    public:                                                      \
        static Name* create(ActionInterval* action, float rate); \
        float ease(float t) const override;                      \
    };

// t^rate: slow start.
OVANTIS_DECLARE_RATE_EASE(EaseIn)
// t^(1/rate): slow end.
OVANTIS_DECLARE_RATE_EASE(EaseOut)
// Slow at both ends.
OVANTIS_DECLARE_RATE_EASE(EaseInOut)
OVANTIS_DECLARE_EASE(EaseSineIn)
OVANTIS_DECLARE_EASE(EaseSineOut)
OVANTIS_DECLARE_EASE(EaseSineInOut)
// Backs off below the start before going (a back swing).
OVANTIS_DECLARE_EASE(EaseBackIn)
// Overshoots the end and settles back.
OVANTIS_DECLARE_EASE(EaseBackOut)
OVANTIS_DECLARE_EASE(EaseBackInOut)

#undef OVANTIS_DECLARE_EASE
#undef OVANTIS_DECLARE_RATE_EASE

// Springs past the end and rings down; `period` sets how fast (0.3 by default).
class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    bool init(ActionInterval* action, float period);
    float ease(float t) const override;

private:
    float period_ = 0.3f;
};

class EaseElasticIn : public ActionEase {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    bool init(ActionInterval* action, float period);
    float ease(float t) const override;

private:
    float period_ = 0.3f;
};

}  // namespace engine
