// The called-number board.
#include "game/round/NumberStatusLayer.h"

#include <string>

#include "engine/draw/Sprite.h"
#include "game/card/GameMode.h"
#include "game/common/ResourceNames.h"
#include "game/common/StaticVars.h"
#include "game/common/TextUtils.h"

namespace {
// The %d takes the number of columns, so each board width has its own picture.
constexpr const char* kBackground = "images/bg_number_status_15x%d.png";
constexpr const char* kFont = ResourceNames::kSemiBoldFont;
constexpr float kFontSize = 18;
constexpr int kNumbersPerColumn = 15;
constexpr float kColumnSpacing = 31;
constexpr float kCentreX = 88;
constexpr float kTopY = 368;
constexpr float kRowSpacing = 24;

std::string backgroundFor(int columns) {
    return format(kBackground, columns);
}
}  // namespace

NumberStatusLayer* NumberStatusLayer::create(const engine::Size& size) {
    auto* layer = new NumberStatusLayer();
    if (!layer->init(size)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool NumberStatusLayer::init(const engine::Size& size) {
    if (!engine::LayerColor::initWithColor(engine::Color4B(0, 0, 0, 0), size.width, size.height))
        return false;
    // The mode is read once, here; the columns, the picture and the labels all follow from this
    // value, and a later change of mode does not alter a board already built.
    const int columns = cardGridSize(StaticVars::s_gameMode);

    engine::Sprite* background = engine::Sprite::create(backgroundFor(columns));
    background->setName("number_board_bg");
    background->setPosition(size.width / 2, size.height / 2);
    addChild(background, 0);

    labels_.clear();
    labels_.reserve(columns * kNumbersPerColumn);
    for (int c = 0; c < columns; ++c) {
        // Spreads the columns evenly about kCentreX for an odd or even count: five stand at x 26,
        // 57, 88, 119 and 150, four at 41.5, 72.5, 103.5 and 134.5.
        const float x =
            (static_cast<float>(c) - static_cast<float>(columns - 1) / 2) * kColumnSpacing +
            kCentreX;
        for (int k = 0; k < kNumbersPerColumn; ++k) {
            // Numbers run down a column and then on to the next: column 2, row 4 (both from 0)
            // holds 15 * 2 + 1 + 4 = 35.
            const int number = kNumbersPerColumn * c + 1 + k;
            engine::Label* label =
                engine::Label::createWithTTF(std::to_string(number), kFont, kFontSize);
            label->setName("number_" + std::to_string(number));
            label->setTextColor(engine::Color4B(kOpenColor));
            label->setAnchorPoint({0.5f, 0.5f});
            // The first row is at y 368 and the fifteenth at 368 - 24 * 14 = 32.
            label->setPosition(x, kTopY - kRowSpacing * static_cast<float>(k));
            addChild(label, 1);
            // Appended in rising order, so the label of number n sits at index n - 1;
            // getNumberLabel relies on this.
            labels_.emplace_back(label);
        }
    }
    return true;
}

// Takes an index from 0, not the number itself: 34 lights number 35. Marking the same index again
// just sets the same colour.
void NumberStatusLayer::markCalledNumber(int index) {
    if (engine::Label* label = getNumberLabel(index))
        label->setTextColor(engine::Color4B(kCalledColor));
}

engine::Label* NumberStatusLayer::getNumberLabel(int index) const {
    // The vector's [] does not check its range, so a bad index has to be turned into null before
    // it.
    if (index < 0 || index >= getNumberCount()) return nullptr;
    return labels_[index].get();
}
