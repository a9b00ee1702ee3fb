// A number label that can count up to a new value in small steps (the treasure chests' coins and
// experience count up with it), with or without thousands separators.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/draw/Label.h"

class NumberLabel : public engine::Label {
public:
    // One counting step every 0.05 s.
    static constexpr float kStepDelay = 0.05f;
    // The tag of the running count on the label.
    static constexpr int kCountActionTag = 0x4e4c;

    static NumberLabel* create(int number, const std::string& fontPath, int fontSize,
                               const engine::Color4B& color, bool separators);
    bool init(int number, const std::string& fontPath, int fontSize, const engine::Color4B& color,
              bool separators);
    std::string getTypeName() const override { return "NumberLabel"; }

    // "%d"; with separators a "," before every third digit from the right, as toScoreString.
    static std::string toString(int number, bool separators);

    // Shows `number` at once (a count still running stops).
    void setNumber(int number);
    // Counts up to `number`: a step every 0.05 s adds 321 while at least 1001 remain, 21 while
    // at least 101, 3 while more than 10, else 1. A number not above the one shown is shown at
    // once. A count still running is replaced by the new one, never run beside it.
    void setNumberWithAnimate(int number);

    int getTargetNumber() const { return target_; }
    int getDisplayedNumber() const { return displayed_; }
    bool isCounting() const { return getActionByTag(kCountActionTag) != nullptr; }

private:
    void scheduleCountStep();
    void countStep();
    void show();

    int target_ = 0;
    int displayed_ = 0;
    bool separators_ = false;
};
