// The counting number label.
#include "game/round/NumberLabel.h"

#include <cstdint>

#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/action/Sequence.h"
#include "game/common/TextUtils.h"

namespace {
// What a step adds for the distance still to go.
int countStepFor(int64_t remaining) {
    // Each step is smaller than the least distance of its tier (321 below 1001, 21 below 101, 3
    // below 11), so a count never passes its target. From 0 to 1500 it adds 321 twice (858 left),
    // 21 thirty-seven times (81 left), 3 twenty-four times (9 left) and 1 nine times: 72 steps.
    if (remaining >= 1001) return 321;
    if (remaining >= 101) return 21;
    if (remaining > 10) return 3;
    return 1;
}
}  // namespace

NumberLabel* NumberLabel::create(int number, const std::string& fontPath, int fontSize,
                                 const engine::Color4B& color, bool separators) {
    auto* label = new NumberLabel();
    if (!label->init(number, fontPath, fontSize, color, separators)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool NumberLabel::init(int number, const std::string& fontPath, int fontSize,
                       const engine::Color4B& color, bool separators) {
    if (!engine::Label::init()) return false;
    setTTFConfig({fontPath, static_cast<float>(fontSize)});
    target_ = displayed_ = number;
    separators_ = separators;
    setTextColor(color);
    // Comes after the number and the separator flag are set, because the text is built from both.
    show();
    return true;
}

std::string NumberLabel::toString(int number, bool separators) {
    return separators ? toScoreString(number) : itoa(number);
}

void NumberLabel::setNumber(int number) {
    stopAllActionsByTag(kCountActionTag);
    target_ = displayed_ = number;
    show();
}

void NumberLabel::setNumberWithAnimate(int number) {
    // Only the pending step is dropped; `displayed_` stays where the old count had got to, and the
    // new count goes on from there.
    stopAllActionsByTag(kCountActionTag);
    target_ = number;
    if (displayed_ < target_) {
        scheduleCountStep();
        return;
    }
    // The value shown is the displayed one, so that a later count starts from it.
    displayed_ = target_;
    show();
}

void NumberLabel::scheduleCountStep() {
    // A single delayed call, not a repeating action: countStep schedules the next one itself, so
    // the step size is chosen anew each time and the chain ends without a separate stop.
    auto* step = engine::Sequence::create(engine::DelayTime::create(kStepDelay),
                                          engine::CallFunc::create([this] { countStep(); }));
    step->setTag(kCountActionTag);
    runAction(step);
}

void NumberLabel::countStep() {
    // Widened to 64 bits before subtracting, since the distance between two ints can exceed an
    // int: from -2000000000 to 2000000000 it is 4000000000.
    displayed_ += countStepFor(int64_t{target_} - displayed_);
    show();
    if (displayed_ < target_) scheduleCountStep();
}

void NumberLabel::show() {
    setString(toString(displayed_, separators_));
}
