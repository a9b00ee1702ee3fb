// A frame animation: pictures shown in turn, each for `delayPerUnit` seconds, `loops` times over.
// A picture is a sprite frame of a loaded sheet ("loading_01.png") or a loose picture file
// ("images/LevelupImages/p_ray_01.png"); one animation may mix both.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Animation : public Ref {
public:
    struct Frame {
        std::string name;
        bool file = false;  // a picture file rather than a sheet's frame name
    };

    // Sheet frames by name.
    static Animation* create(const std::vector<std::string>& frameNames, float delayPerUnit,
                             unsigned loops = 1);
    // Loose picture files.
    static Animation* createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                      unsigned loops = 1);
    bool init(const std::vector<std::string>& frameNames, float delayPerUnit, unsigned loops);

    const std::vector<Frame>& getFrames() const { return frames_; }
    void addSpriteFrameName(const std::string& name) { frames_.push_back({name, false}); }
    void addSpriteFrameWithFile(const std::string& file) { frames_.push_back({file, true}); }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float delay) { delayPerUnit_ = delay; }
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // One loop's length.
    double getDuration() const { return frames_.size() * static_cast<double>(delayPerUnit_); }

private:
    std::vector<Frame> frames_;
    float delayPerUnit_ = 0.1f;
    unsigned loops_ = 1;
};

}  // namespace engine
