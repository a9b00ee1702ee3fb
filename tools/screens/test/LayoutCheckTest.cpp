// The layout check on small scenes of one panel drawn offscreen: each kind of fault is found
// where it is and nowhere else, and the contrast figures are the web's accessibility ratios.
#include "tools/screens/LayoutCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/Screen.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/draw/Label.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/service/FileUtils.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace {

using engine::Color4B;
using engine::Label;
using engine::Vec2;

constexpr const char* kPanel = "images/CommonImages/pop_bg_s.png";  // light parchment, 750 x 540
constexpr const char* kFont = "fonts/Rubik-Medium.ttf";
constexpr const char* kButton = "images/CommonImages/btn_close.png";
constexpr const char* kCard = "images/MainImages/theme_bg.png";  // 300 x 470
constexpr Color4B kDark{43, 43, 43, 255};

TEST(ContrastRatio, IsTheWebsRatioOfRelativeLuminances) {
    EXPECT_DOUBLE_EQ(shots::relativeLuminance(255, 255, 255), 1.0);
    EXPECT_DOUBLE_EQ(shots::relativeLuminance(0, 0, 0), 0.0);
    EXPECT_NEAR(shots::contrastRatio(1.0, 0.0), 21.0, 1e-9);
    EXPECT_NEAR(shots::contrastRatio(0.0, 1.0), 21.0, 1e-9);
    // #777 on white: 4.48:1, the usual example of grey text just too light for body text.
    EXPECT_NEAR(shots::contrastRatio(shots::relativeLuminance(0x77, 0x77, 0x77), 1.0), 4.48, 0.01);
}

class LayoutCheckTest : public engine::EngineTest {
public:
    // A label of `text` on the panel at `position` (the panel's own space).
    Label* addLabel(const std::string& text, const Vec2& position, const Color4B& colour = kDark,
                    float size = 24) {
        Label* label = Label::createWithTTF(text, kFont, size);
        label->setTextColor(colour);
        label->setPosition(position);
        panel_->addChild(label);
        return label;
    }

    // A button standing on the screen beside the panel (drawn under it when `z` is negative), its
    // centre `x` on the screen, 300 high.
    static float buttonWidth() { return engine::Button::create(kButton)->getContentSize().width; }
    // A button standing on the screen, its centre at `x` across and 300 up: in a group of the
    // screen's own buttons, drawn under the panel when `z` is negative; or the panel's sibling.
    void addScreenButton(float x, int z = 0, bool sibling = false) {
        engine::Button* button = engine::Button::create(kButton);
        button->setName("screen_button");
        button->setPosition(x, 300);
        if (sibling) return panel_->getParent()->addChild(button, z);
        engine::Node* group = engine::Node::create();
        group->setName("screen_buttons");
        group->addChild(button);
        panel_->getParent()->addChild(group, z);
    }
    // A strip (a scrolling view as large as the screen) holding one card centred 200 across,
    // spanning 50..350; `scrolledBy` moves the strip's content as the player's scroll does.
    void addStrip(float scrolledBy) {
        engine::ScrollView* strip = engine::ScrollView::create();
        strip->setName("strip");
        strip->setContentSize({1136, 640});
        strip->setInnerContainerSize({2000, 640});
        engine::Sprite* card = engine::Sprite::create(kCard);
        card->setName("strip_card");
        card->setPosition(200, 320);
        strip->addChild(card);
        strip->setInnerContainerPosition({scrolledBy, 0});
        panel_->getParent()->addChild(strip, -1);
    }

protected:
    void SetUp() override {
        engine::EngineTest::SetUp();
        engine::FileUtils::getInstance()->setSearchPaths({OVANTIS_ASSETS_DIR});
        backend_ = std::make_unique<engine::HeadlessBackend>(engine::Size(1136, 640));
    }
    void TearDown() override {
        backend_.reset();
        engine::Director::getInstance()->reset();
        engine::TextureCache::getInstance()->removeAllTextures();  // the panel's picture
        engine::EngineTest::TearDown();
    }

    // Builds the panel (centred), lets `fill` put texts on it, draws it and gives the kinds found.
    std::vector<std::string> check(const std::function<void()>& fill) {
        engine::Scene* scene = engine::Scene::create();
        panel_ = engine::Sprite::create(kPanel);
        panel_->setName("panel");
        panel_->setPosition(568, 320);
        scene->addChild(panel_);
        fill();
        engine::Director* director = engine::Director::getInstance();
        director->runWithScene(scene);
        backend_->frame(0);

        auto screen = engine::sdl::Screen::offscreen(1136, 640);
        EXPECT_NE(screen, nullptr);
        if (!screen) return {};
        engine::sdl::SdlRenderer renderer(screen->renderer());
        shots::LayoutCheck layout(renderer, screen->renderer());
        director->setRenderer(&layout);
        director->mainLoop(0);
        director->setRenderer(&backend_->renderer());
        std::vector<std::string> kinds;
        for (const shots::Finding& f : layout.inspect(scene)) kinds.push_back(f.kind);
        return kinds;
    }

    std::unique_ptr<engine::HeadlessBackend> backend_;
    engine::Sprite* panel_ = nullptr;
};

using Kinds = std::vector<std::string>;

TEST_F(LayoutCheckTest, FindsEachFaultWhereItIs) {
    struct Case {
        const char* what;
        std::function<void(LayoutCheckTest&)> fill;
        Kinds found;
    };
    const Case cases[] = {
        {"dark text inside its panel",
         [](LayoutCheckTest& t) {
             t.addLabel("Settings", {375, 270});
         },
         {}},
        {"a text 10 points past the panel's right edge",
         [](LayoutCheckTest& t) {
             Label* label = t.addLabel("Version", {0, 270});
             label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
             label->setPositionX(760);
         },
         {"outside its panel"}},
        // Well past the panel the dark text stands on the screen's black: too little contrast.
        {"a text 60 points past the panel's right edge",
         [](LayoutCheckTest& t) {
             Label* label = t.addLabel("Version", {0, 270});
             label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
             label->setPositionX(760);
         },
         {"outside its panel", "contrast"}},
        {"a text just inside the edge (within the tolerance)",
         [](LayoutCheckTest& t) {
             Label* label = t.addLabel("Edge", {0, 270});
             label->setAnchorPoint(Vec2::ANCHOR_MIDDLE_RIGHT);
             label->setPositionX(751);
         },
         {}},
        {"a text below the screen's bottom",
         [](LayoutCheckTest& t) {
             Label* label = t.addLabel("Low", {375, 0});
             label->setPositionY(-40);  // the panel's bottom is at 50 on the screen: -10
         },
         {"off the screen", "outside its panel", "contrast"}},
        {"two texts on one another",
         [](LayoutCheckTest& t) {
             t.addLabel("12 / 16", {375, 270});
             t.addLabel("16 / 16", {395, 272});
         },
         {"overlap"}},
        {"two texts side by side",
         [](LayoutCheckTest& t) {
             t.addLabel("Left", {300, 270});
             t.addLabel("Right", {450, 270});
         },
         {}},
        {"white text on the parchment",
         [](LayoutCheckTest& t) {
             t.addLabel("Rewards", {375, 270}, Color4B::WHITE);
         },
         {"contrast"}},
        {"white text with a dark edge a tenth of its size",
         [](LayoutCheckTest& t) {
             t.addLabel("Rewards", {375, 270}, Color4B::WHITE, 30)
                 ->enableOutline(Color4B::BLACK, 3);
         },
         {}},
        {"white text with a thin dark edge",
         [](LayoutCheckTest& t) {
             t.addLabel("Rewards", {375, 270}, Color4B::WHITE, 30)
                 ->enableOutline(Color4B::BLACK, 1);
         },
         {"contrast"}},
        {"grey body text that reaches 3:1 but not 4.5:1",
         [](LayoutCheckTest& t) {
             t.addLabel("Support", {375, 270}, {120, 110, 100, 255}, 16);
         },
         {"contrast"}},
        {"the same grey as large text",
         [](LayoutCheckTest& t) {
             t.addLabel("Support", {375, 270}, {120, 110, 100, 255}, 30);
         },
         {}},
        // The panel spans 193..943 across the screen.
        {"a button of the screen across the panel's edge",
         [](LayoutCheckTest& t) { t.addScreenButton(193); },
         {"over another panel"}},
        {"a button of the screen touching the panel's edge",
         [](LayoutCheckTest& t) { t.addScreenButton(193 - t.buttonWidth() / 2 + 8); },
         {}},
        {"a button of the screen standing wholly on the panel",
         [](LayoutCheckTest& t) { t.addScreenButton(250); },
         {}},
        {"a button of the screen across the edge of a panel drawn over it, as a popup",
         [](LayoutCheckTest& t) { t.addScreenButton(193, -1); },
         {}},
        {"a button across the edge of its sibling, as a card's BINGO button on its board",
         [](LayoutCheckTest& t) { t.addScreenButton(193, 0, true); },
         {}},
        {"a button of the screen across the first card of a strip at its start",
         [](LayoutCheckTest& t) {
             t.addStrip(0);
             t.addScreenButton(50);
         },
         {"over another panel"}},
        {"the same once the player scrolled the strip",
         [](LayoutCheckTest& t) {
             t.addStrip(-20);
             t.addScreenButton(30);
         },
         {}},
        {"a hidden text",
         [](LayoutCheckTest& t) {
             t.addLabel("Hidden", {900, 270}, Color4B::WHITE)->setVisible(false);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check([&] { c.fill(*this); }), c.found);
    }
}

}  // namespace
