// The called-number board of the side panel: every number of the mode in its column of fifteen,
// lit once called.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/draw/Label.h"
#include "engine/scene/LayerColor.h"

class NumberStatusLayer : public engine::LayerColor {
public:
    static constexpr engine::Color3B kOpenColor{192, 135, 103};
    static constexpr engine::Color3B kCalledColor{255, 221, 0};

    // A transparent board of `size` (176 x 420) for the current game mode: 75 numbers in five
    // columns, 60 in four in special room 1.
    static NumberStatusLayer* create(const engine::Size& size);
    bool init(const engine::Size& size);
    std::string getTypeName() const override { return "NumberStatusLayer"; }

    // Lights number index + 1; an index without a number on the board is ignored.
    void markCalledNumber(int index);

    // The label of number index + 1 ("number_<n>"), or null.
    engine::Label* getNumberLabel(int index) const;
    int getNumberCount() const { return static_cast<int>(labels_.size()); }

private:
    std::vector<engine::RefPtr<engine::Label>> labels_;
};
