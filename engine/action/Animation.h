// A frame animation: sprite-frame names shown in turn, each for `delayPerUnit` seconds, `loops`
// times over.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

// Holds the data that Animate plays. Animate fixes its own length from the duration and loops in
// init but reads the names, delay and loops again at each update, so a change made during play
// alters the frames shown and not the running time.
class Animation : public Ref {
public:
    static Animation* create(const std::vector<std::string>& frameNames, float delayPerUnit,
                             unsigned loops = 1);
    bool init(const std::vector<std::string>& frameNames, float delayPerUnit, unsigned loops);

    const std::vector<std::string>& getFrameNames() const { return frameNames_; }
    // Lengthens getDuration() by one delay.
    void addSpriteFrameName(const std::string& name) { frameNames_.push_back(name); }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float delay) { delayPerUnit_ = delay; }
    // May be 0, which Animate plays as one loop.
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // One loop's length.
    double getDuration() const { return frameNames_.size() * static_cast<double>(delayPerUnit_); }

private:
    std::vector<std::string> frameNames_;
    float delayPerUnit_ = 0.1f;
    unsigned loops_ = 1;
};

}  // namespace engine
