// Drawing nodes on a running director: what they measure, what they hand a renderer, and the
// particle system's lifetime.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "engine/action/Actions.h"
#include "engine/draw/ImageDraw.h"
#include "engine/draw/Label.h"
#include "engine/draw/ParticleFileCache.h"
#include "engine/draw/ParticleSystem.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Resources.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/draw/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/ProcessReset.h"

namespace {

using drawtest::ResourceFolder;
using drawtest::WarningLog;
using namespace engine;

// Records what the nodes ask to draw.
class RecordingRenderer : public Renderer {
public:
    // Filled rectangles are ignored; the tests look only at images and label texts.
    void fillRect(const AffineTransform&, const Rect&, const Color4B&) override {}
    // Stores copies, so the records can be read after the frame has ended. Both lists grow
    // together: worlds[i] is the transform of images[i].
    void drawImage(const AffineTransform& world, const ImageDraw& image) override {
        images.push_back(image);
        worlds.push_back(world);
    }
    void drawLabel(const AffineTransform&, const Label& label, uint8_t) override {
        labels.push_back(label.getString());
    }
    std::vector<ImageDraw> images;
    std::vector<AffineTransform> worlds;
    std::vector<std::string> labels;
};

// Gives each test an empty running scene, a resource folder and a warning log. The folder and the
// log are constructed before SetUp and destroyed after TearDown, so they exist for as long as
// nodes and caches are in use.
class DrawNodes : public ::testing::Test {
protected:
    void SetUp() override {
        // The director is a singleton, so it is reset before the new scene is made and started.
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    // Runs after the test body, also when an assertion has left it early, so each test hands over
    // a reset process.
    void TearDown() override { resetProcessState(); }
    // Steps the main loop by hand with a fixed time instead of a clock: 30 calls at the default
    // step are 0.5 s. That makes the timing checks repeatable.
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) Director::getInstance()->mainLoop(dt);
    }
    ResourceFolder folder;
    WarningLog warnings;
    Scene* scene = nullptr;
};

TEST_F(DrawNodes, SpriteTakesItsSizeFromTheFileTheRectangleOrTheFrame) {
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    Sprite* file = Sprite::create("sheet.png");
    EXPECT_EQ(file->getContentSize(), Size(64, 32));
    EXPECT_EQ(file->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    // The second argument cuts a 10 × 6 piece out of the 64 × 32 picture, and the sprite takes the
    // size of the piece.
    Sprite* cut = Sprite::create("sheet.png", Rect(8, 4, 10, 6));
    EXPECT_EQ(cut->getContentSize(), Size(10, 6));
    EXPECT_EQ(cut->getTextureRect(), Rect(8, 4, 10, 6));

    // ball_1 is trimmed: 20 × 30 of an untrimmed 24 × 34, its centre moved by (1, −2).
    Sprite* framed = Sprite::createWithSpriteFrameName("ball_1.png");
    EXPECT_EQ(framed->getContentSize(), Size(24, 34));
    // The trimmed picture is centred in the untrimmed box and then moved by the offset: x = (24 −
    // 20) / 2 + 1 = 3 and y = (34 − 30) / 2 − 2 = 0.
    EXPECT_EQ(framed->getPictureRect(), Rect(3, 0, 20, 30));
    EXPECT_EQ(framed->getTextureName(), "sheet.png");

    framed->setSpriteFrameByName("ball_2.png");
    EXPECT_EQ(framed->getContentSize(), Size(30, 16));
    EXPECT_TRUE(framed->isTextureRectRotated());
    framed->setSpriteFrameByName("no_such_frame.png");
    EXPECT_EQ(framed->getContentSize(), Size(30, 16)) << "a missing frame keeps the picture";
    EXPECT_EQ(warnings.count("no_such_frame.png"), 1);

    // A missing file empties the sprite, unlike the missing frame name above, which leaves the
    // picture alone.
    file->setTexture("images/absent.png");
    EXPECT_EQ(file->getContentSize(), Size::ZERO);
    EXPECT_EQ(file->getTexture(), nullptr);
}

TEST_F(DrawNodes, FrameAnimationsShowLoosePictureFilesInTurn) {
    // As the level-up burst names them: "p_ray_01.png", then "p_ray_0%d.png" for 2 and 3.
    std::string png;
    ASSERT_TRUE(resources::read("sheet.png", png));
    for (int i = 1; i <= 3; ++i)
        folder.write("images/LevelupImages/p_ray_0" + std::to_string(i) + ".png", png);
    Sprite* burst = Sprite::create("images/LevelupImages/p_ray_01.png");
    scene->addChild(burst);
    // Each picture lasts 0.12 s and the sequence plays twice. With the missing file that makes
    // four steps, so 2 × 4 × 0.12 = 0.96 s.
    Animation* rays = Animation::createWithFiles({"images/LevelupImages/p_ray_01.png"}, 0.12f, 2);
    for (int i = 2; i <= 3; ++i)
        rays->addSpriteFrameWithFile("images/LevelupImages/p_ray_0" + std::to_string(i) + ".png");
    rays->addSpriteFrameWithFile("images/LevelupImages/p_ray_09.png");  // missing: kept as it was
    burst->runAction(Animate::create(rays));

    std::vector<std::string> shown;
    // 70 frames are about 1.17 s, enough for both rounds to end. A name is noted only when it
    // changes, so the missing step, during which p_ray_03 stays on screen, adds no entry.
    for (int frame = 0; frame < 70; ++frame) {
        frames(1);
        if (shown.empty() || shown.back() != burst->getResourceName())
            shown.push_back(burst->getResourceName());
    }
    const std::vector<std::string> expected = {
        "images/LevelupImages/p_ray_01.png", "images/LevelupImages/p_ray_02.png",
        "images/LevelupImages/p_ray_03.png", "images/LevelupImages/p_ray_01.png",
        "images/LevelupImages/p_ray_02.png", "images/LevelupImages/p_ray_03.png"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(burst->getContentSize(), Size(64, 32));
    // The last picture stays after the animation has ended; the sprite does not return to its
    // first one.
    EXPECT_EQ(burst->getTextureName(), "images/LevelupImages/p_ray_03.png");
    EXPECT_EQ(warnings.count("p_ray_09.png"), 1) << "named once, though shown twice";

    // Sheet frames and files in one animation.
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    // The names given to create are frames of a loaded sheet, while addSpriteFrameWithFile adds
    // loose files. Each step lasts 0.1 s.
    Animation* mixed = Animation::create({"ball_1.png"}, 0.1f);
    mixed->addSpriteFrameWithFile("images/LevelupImages/p_ray_02.png");
    burst->runAction(Animate::create(mixed));
    // Three frames are 0.05 s, inside the first step. Six more make 0.15 s, inside the second.
    frames(3);
    EXPECT_EQ(burst->getContentSize(), Size(24, 34)) << "the sheet frame";
    frames(6);
    EXPECT_EQ(burst->getResourceName(), "images/LevelupImages/p_ray_02.png");
}

TEST_F(DrawNodes, CompressedTexturesRecordThePremultipliedSwitchAsItWasWhenMade) {
    std::string png;
    ASSERT_TRUE(resources::read("sheet.png", png));
    // The files all hold the same PNG bytes, so only the names can tell compressed textures from
    // plain ones.
    for (const char* name : {"Pack/a.pvr.ccz", "Pack/b.pvr.ccz", "Pack/c.pvr", "Pack/d.png"})
        folder.write(name, png);
    Texture2D* before = TextureCache::getInstance()->addImage("Pack/a.pvr.ccz");
    // The switch is static and applies to textures made while it is on. The first texture was made
    // before this, and each name is used once so that no texture comes from the cache.
    Texture2D::setPVRImagesHavePremultipliedAlpha(true);
    Texture2D* after = TextureCache::getInstance()->addImage("Pack/b.pvr.ccz");
    Texture2D* raw = TextureCache::getInstance()->addImage("Pack/c.pvr");
    Texture2D* plain = TextureCache::getInstance()->addImage("Pack/d.png");
    // Switched off before the checks, which therefore read what each texture recorded and not the
    // current setting. It also keeps the static value from reaching other tests.
    Texture2D::setPVRImagesHavePremultipliedAlpha(false);
    ASSERT_TRUE(before && after && raw && plain);
    EXPECT_FALSE(before->hasPremultipliedAlpha());
    EXPECT_TRUE(after->hasPremultipliedAlpha());
    EXPECT_TRUE(raw->hasPremultipliedAlpha());
    EXPECT_FALSE(plain->hasPremultipliedAlpha()) << "only compressed textures";
}

TEST_F(DrawNodes, MissingPicturesGiveEmptySpritesAndOneWarningPerName) {
    // Each round asks for images/none.png twice, as a sprite and as a nine-slice sprite, so six
    // requests must share one warning.
    for (int i = 0; i < 3; ++i) {
        Sprite* byFile = Sprite::create("images/none.png");
        Sprite* byFrame = Sprite::createWithSpriteFrameName("none_frame.png");
        Scale9Sprite* nine = Scale9Sprite::create("images/none.png", Rect(1, 1, 1, 1));
        for (Node* node :
             {static_cast<Node*>(byFile), static_cast<Node*>(byFrame), static_cast<Node*>(nine)}) {
            // A creator given a missing picture still returns a node of size zero, so callers can
            // add it to a scene without a check.
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->getContentSize(), Size::ZERO);
            scene->addChild(node);
        }
    }
    RecordingRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    frames(1);
    // The renderer is a local object and the director outlives it, so the pointer is withdrawn
    // before the test ends.
    Director::getInstance()->setRenderer(nullptr);
    EXPECT_TRUE(renderer.images.empty());
    EXPECT_EQ(warnings.count("images/none.png"), 1);
    EXPECT_EQ(warnings.count("none_frame.png"), 1);
    // Together with the two counts above, this proves that nothing else was reported, not even
    // while the empty nodes were visited for drawing.
    EXPECT_EQ(warnings.messages.size(), 2u);
}

TEST_F(DrawNodes, SpriteHandsTheRendererItsPictureColourAndFlips) {
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    Sprite* sprite = Sprite::createWithSpriteFrameName("ball_2.png");
    // The sprite is 30 × 16 with its anchor in the centre, so its lower-left corner is expected at
    // (100 − 15, 50 − 8) = (85, 42).
    sprite->setPosition(100, 50);
    sprite->setColor(Color3B(10, 20, 30));
    sprite->setOpacity(128);
    sprite->setFlippedX(true);
    Sprite* hidden = Sprite::create("sheet.png");
    // An invisible node must not reach the renderer, which is why exactly one image is expected
    // below.
    hidden->setVisible(false);
    scene->addChild(sprite);
    scene->addChild(hidden);
    RecordingRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    frames(1);
    Director::getInstance()->setRenderer(nullptr);
    ASSERT_EQ(renderer.images.size(), 1u);
    const ImageDraw& image = renderer.images[0];
    EXPECT_EQ(image.texture, "sheet.png");
    // Two coordinate systems meet here: picture is the frame's place in the sheet, while part is
    // measured inside that frame and so starts at (0, 0).
    EXPECT_EQ(image.picture, Rect(20, 0, 30, 16));
    EXPECT_TRUE(image.rotated);
    EXPECT_EQ(image.part, Rect(0, 0, 30, 16));
    EXPECT_EQ(image.destination, Rect(0, 0, 30, 16));
    // The colour's three channels come from setColor and the fourth from setOpacity.
    EXPECT_EQ(image.color, Color4B(10, 20, 30, 128));
    EXPECT_TRUE(image.flipX);
    EXPECT_FALSE(image.flipY);
    // The anchor is the centre: the picture's corner lands at the position minus half its size.
    EXPECT_EQ(renderer.worlds[0].apply(Vec2(0, 0)), Vec2(85, 42));
}

TEST_F(DrawNodes, LabelGrowsWithItsTextAndWrapsAtItsWidth) {
    // No font file here: the approximate metric (0.55 em per character, 1.2 em lines) applies.
    Label* label = Label::createWithTTF("", "fonts/Absent-Label.ttf", 20);
    // An empty string measures zero in both directions, not one line high.
    EXPECT_EQ(label->getContentSize(), Size::ZERO);
    label->setString("Hello");
    Size five = label->getContentSize();
    label->setString("Hello, world");
    Size twelve = label->getContentSize();
    EXPECT_GT(twelve.width, five.width);
    EXPECT_FLOAT_EQ(twelve.height, five.height);
    EXPECT_FLOAT_EQ(five.width, 5 * 0.55f * 20);
    EXPECT_FLOAT_EQ(five.height, 1.2f * 20);

    // A height of 0 leaves the height to the text. At a width of 80 the 132 wide text breaks at
    // its space into "Hello," (66) and "world" (55), giving two lines and a height of 48.
    label->setDimensions(80, 0);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 80);
    EXPECT_EQ(label->getLayout().lines.size(), 2u);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 2 * 1.2f * 20);
    // The spacing is added between lines only, so two lines gain it once: 48 + 3 = 51.
    label->setLineSpacing(3);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 2 * 1.2f * 20 + 3);
    label->setDimensions(80, 100);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 100) << "a fixed height wins";

    Label* outlined = Label::createWithTTF("Hello", "fonts/Absent-Label.ttf", 20);
    // The outline surrounds the text, so a width of 2 adds 4 in each direction: 59 × 28.
    outlined->enableOutline(Color4B(64, 64, 64, 128), 2);
    EXPECT_FLOAT_EQ(outlined->getContentSize().width, five.width + 4);
    EXPECT_FLOAT_EQ(outlined->getContentSize().height, five.height + 4);
    EXPECT_EQ(outlined->getOutlineColor(), Color4B(64, 64, 64, 128));
    outlined->enableShadow(Color4B(0, 0, 0, 128), Size(0, -2));
    EXPECT_TRUE(outlined->isShadowEnabled());
    EXPECT_EQ(outlined->getShadowOffset(), Size(0, -2));
    EXPECT_EQ(outlined->getString(), "Hello");
    // Two labels asked for the missing font, but its name is reported once.
    EXPECT_EQ(warnings.count("Absent-Label.ttf"), 1);
}

TEST_F(DrawNodes, LabelLinesAreAlignedInTheirBox) {
    const float ch = 0.55f * 20, line = 1.2f * 20;
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Vec2 firstLine;  // lower-left corner of "ab" in a 100 × 100 box
    };
    // y grows upwards, so the first line lies above the second. At the top its lower edge is 100 −
    // 24 = 76. Centred, the block covers 26 to 74 and the first line starts at 50, with x = (100 −
    // 22) / 2 = 39. At the bottom right it starts at (78, 24), one line above the floor.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, {0, 100 - line}},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, {(100 - 2 * ch) / 2, 50 + line - line}},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, {100 - 2 * ch, line}},
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF("ab\nabcd", "fonts/Absent-Label.ttf", 20,
                                            Size(100, 100), c.h, c.v);
        Vec2 first = label->getLineOrigin(0);
        EXPECT_NEAR(first.x, c.firstLine.x, 1e-3);
        EXPECT_NEAR(first.y, c.firstLine.y, 1e-3);
        EXPECT_NEAR(label->getLineOrigin(1).y, first.y - line, 1e-3);
    }
}

TEST_F(DrawNodes, SystemFontLabelsMeasureWithAMatchedFont) {
    Label* label = Label::createWithSystemFont("Guest", "Arial Rounded MT Bold", 20);
    EXPECT_TRUE(label->isSystemFont());
    // The label reports the name it was asked for, whichever font was matched to measure it.
    EXPECT_EQ(label->getFontName(), "Arial Rounded MT Bold");
    // The matched font depends on the machine, so no exact width can be expected, only a positive
    // one.
    EXPECT_GT(label->getContentSize().width, 0);
    label->setSystemFontSize(40);
    EXPECT_FLOAT_EQ(label->getFontSize(), 40);
}

TEST(NineSlice, CornersKeepTheirSizeAndTheMiddleStretches) {
    // A 100 × 60 picture with a 30-point frame on every side: inner rectangle (30, 30, 40, 0)
    // leaves the caps 30 wide and 30 high.
    const Size picture(100, 60);
    // The widths add up as 30 + 40 + 30 = 100 and the heights as 30 + 0 + 30 = 60. The middle row
    // therefore has no source height of its own, yet must still cover its share of the drawn size.
    const Rect insets(30, 30, 40, 0);
    struct Case {
        Size size;
        float capW, capH;  // drawn corner size
    };
    // In the third case the two caps use up the whole width and the middle column becomes 0 wide.
    // In the fourth the caps need 60 × 60 but get 30 × 20, so each is scaled to 30 × 30 / 60 = 15
    // wide and 30 × 20 / 60 = 10 high.
    const Case cases[] = {
        {{232, 74}, 30, 30}, {{100, 60}, 30, 30}, {{60, 60}, 30, 30},
        {{30, 20}, 15, 10},  // smaller than both caps: they shrink in proportion
        {{0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        // The nine pieces come row by row from the top left: 0, 2, 6 and 8 are the corners and 4
        // is the middle.
        auto s = sliceNine(picture, insets, c.size);
        // Corners: the picture part is always the full cap; the drawn size is the cap's.
        for (int corner : {0, 2, 6, 8}) {
            EXPECT_EQ(s[corner].part.size, Size(30, 30));
            EXPECT_FLOAT_EQ(s[corner].destination.size.width, c.capW);
            EXPECT_FLOAT_EQ(s[corner].destination.size.height, c.capH);
        }
        // Destinations are measured from the bottom, so the top row starts at the height minus the
        // cap. For 232 × 74 that is 44.
        EXPECT_EQ(s[0].destination.origin, Vec2(0, c.size.height - c.capH)) << "top left";
        EXPECT_EQ(s[8].destination.origin, Vec2(c.size.width - c.capW, 0)) << "bottom right";
        EXPECT_EQ(s[4].part, Rect(30, 30, 40, 0));
        // The middle gets what the caps leave: 232 − 60 = 172 wide and 74 − 60 = 14 high in the
        // first case.
        EXPECT_FLOAT_EQ(s[4].destination.size.width, c.size.width - 2 * c.capW);
        EXPECT_FLOAT_EQ(s[4].destination.size.height, c.size.height - 2 * c.capH);
        float area = 0;
        for (const auto& slice : s)
            area += slice.destination.size.width * slice.destination.size.height;
        // Equal areas, together with the corner positions, catch gaps and overlaps. The tolerance
        // allows for rounding in the float sum.
        EXPECT_NEAR(area, c.size.width * c.size.height, 1e-2) << "the pieces tile the size";
    }
}

TEST(NineSlice, ZeroInsetsTakeTheMiddleThirdAndOversizedInsetsAreCut) {
    auto thirds = sliceNine(Size(90, 30), Rect::ZERO, Size(180, 60));
    // A zero rectangle stands for no insets given, and the picture is cut into thirds: 90 / 3 = 30
    // and 30 / 3 = 10.
    EXPECT_EQ(thirds[0].part, Rect(0, 0, 30, 10));
    EXPECT_EQ(thirds[4].part, Rect(30, 10, 30, 10));
    // The caps are drawn at their own size, so the middle covers 180 − 2 × 30 = 120 by 60 − 2 × 10
    // = 40.
    EXPECT_EQ(thirds[4].destination, Rect(30, 10, 120, 40));
    // Cap insets from a layout of a 200 × 66 button applied to a picture that is smaller.
    auto cut = sliceNine(Size(120, 50), Rect(50, 0, 101, 66), Size(200, 66));
    // The inset starts at 50 and asks for 101 of a width of 120, so it is cut to 70; its height of
    // 66 is cut to 50. Nothing remains for the right-hand column, which gets width 0 and not −31.
    EXPECT_EQ(cut[4].part, Rect(50, 0, 70, 50));
    EXPECT_EQ(cut[5].part.size.width, 0);
    // No piece may have a negative size or reach outside the 120 × 50 picture, whatever the insets
    // were.
    for (const auto& slice : cut) {
        EXPECT_GE(slice.part.size.width, 0);
        EXPECT_GE(slice.part.size.height, 0);
        EXPECT_LE(slice.part.getMaxX(), 120);
        EXPECT_LE(slice.part.getMaxY(), 50);
    }
}

TEST_F(DrawNodes, NineSliceSpriteDrawsItsPiecesAtItsPreferredSize) {
    // The inner rectangle leaves caps of 10 on each side: 10 + 44 + 10 = 64 and 10 + 12 + 10 = 32.
    // Until a preferred size is set, the node has the picture's size.
    Scale9Sprite* nine = Scale9Sprite::create("sheet.png", Rect(10, 10, 44, 12));
    EXPECT_EQ(nine->getContentSize(), Size(64, 32));
    nine->setPreferredSize(Size(232, 74));
    EXPECT_EQ(nine->getContentSize(), Size(232, 74));
    EXPECT_EQ(nine->getOriginalSize(), Size(64, 32));
    // Setting a texture reloads the picture but must not bring the size back to 64 × 32.
    nine->setTexture("sheet.png");
    EXPECT_EQ(nine->getContentSize(), Size(232, 74)) << "a new picture keeps the preferred size";
    scene->addChild(nine);
    RecordingRenderer renderer;
    Director::getInstance()->setRenderer(&renderer);
    frames(1);
    Director::getInstance()->setRenderer(nullptr);
    // One node draws nine images, in the order sliceNine returns them, so index 0 is the top left
    // and 4 the middle.
    ASSERT_EQ(renderer.images.size(), 9u);
    EXPECT_EQ(renderer.images[0].part, Rect(0, 0, 10, 10));
    // The top left cap sits at y = 74 − 10 = 64, and the middle is 232 − 20 = 212 by 74 − 20 = 54.
    EXPECT_EQ(renderer.images[0].destination, Rect(0, 64, 10, 10));
    EXPECT_EQ(renderer.images[4].destination, Rect(10, 10, 212, 54));
    for (const auto& image : renderer.images) EXPECT_EQ(image.texture, "sheet.png");
}

TEST_F(DrawNodes, ProgressBarShowsItsShareFromTheMidpoint) {
    ProgressTimer* bar = ProgressTimer::create(Sprite::create("sheet.png"));
    bar->setType(ProgressTimer::Type::BAR);
    // Midpoint x = 0 anchors the bar at its left edge, and the change rate (1, 0) lets the
    // percentage act on the width alone; the height stays 32.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    EXPECT_EQ(bar->getContentSize(), Size(64, 32));
    struct Case {
        float percent;
        float shown;  // expected percentage after clamping
        Rect visible;
    };
    // 25 percent of 64 is 16. Values outside 0 to 100 are clamped when set, so 150 reads back as
    // 100 and −5 as 0.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 32}},      {25, 25, {0, 0, 16, 32}}, {100, 100, {0, 0, 64, 32}},
        {150, 100, {0, 0, 64, 32}}, {-5, 0, {0, 0, 0, 32}},
    };
    for (const Case& c : cases) {
        bar->setPercentage(c.percent);
        EXPECT_FLOAT_EQ(bar->getPercentage(), c.shown);
        EXPECT_EQ(bar->getVisibleRect(), c.visible) << c.percent;
    }
    bar->setPercentage(25);
    ImageDraw image = bar->getImageDraw(255);
    // The source part and the destination shrink together, so the visible share is cut off and not
    // squeezed.
    EXPECT_EQ(image.part, Rect(0, 0, 16, 32));
    EXPECT_EQ(image.destination, Rect(0, 0, 16, 32));
    // From the right (midpoint x = 1) the same share is the right-hand quarter.
    bar->setMidpoint(Vec2(1, 0.5f));
    // The visible part now ends at the right edge: 64 − 16 = 48.
    EXPECT_EQ(bar->getVisibleRect(), Rect(48, 0, 16, 32));
    EXPECT_EQ(bar->getImageDraw(255).part, Rect(48, 0, 16, 32));
}

// A particle file is read once: the second system from it reads no file (it is gone by then)
// and shares the first one's settings. Dropped from the cache, the file is read again, while the
// systems already made keep their settings.
TEST_F(DrawNodes, AParticleFileIsReadOnceForEverySystemMadeFromIt) {
    folder.write("fx/stars.plist",
                 "<plist><dict><key>duration</key><real>0.25</real>"
                 "<key>maxParticles</key><integer>12</integer>"
                 "<key>particleLifespan</key><real>0.5</real></dict></plist>");
    // These systems never join a scene, so the references held here are what keeps them alive
    // through the test.
    RefPtr<ParticleSystem> first = ParticleSystem::create("fx/stars.plist");
    std::filesystem::remove(folder.path / "fx/stars.plist");
    RefPtr<ParticleSystem> second = ParticleSystem::create("fx/stars.plist");
    ASSERT_NE(second->getProperties(), nullptr) << "the second system read the file again";
    // The same pointer means that the settings are shared, not parsed twice into equal copies.
    EXPECT_EQ(second->getProperties(), first->getProperties());
    EXPECT_FLOAT_EQ(second->getDuration(), 0.25f);
    EXPECT_EQ(second->getTotalParticles(), 12);
    EXPECT_EQ(warnings.count("fx/stars.plist"), 0);

    ParticleFileCache::getInstance()->removeAllFiles();
    EXPECT_EQ(ParticleFileCache::getInstance()->fileCount(), 0u);
    // The first system still holds its settings after the cache has let go of them, so emptying
    // the cache does not disturb running systems.
    ASSERT_NE(first->getProperties(), nullptr);
    EXPECT_EQ(first->getTotalParticles(), 12);
    EXPECT_EQ(first->getProperties()->find("maxParticles")->asInt(), 12);
    // A system whose file is missing is still created, only without properties, and the miss is
    // reported once.
    RefPtr<ParticleSystem> third = ParticleSystem::create("fx/stars.plist");
    EXPECT_EQ(third->getProperties(), nullptr) << "read again, and the file is gone";
    EXPECT_EQ(warnings.count("fx/stars.plist"), 1);
    // A file that appears after a miss is found.
    folder.write("fx/stars.plist",
                 "<plist><dict><key>maxParticles</key><integer>3</integer>"
                 "</dict></plist>");
    // The earlier miss must not be remembered as an answer, or the new file would go unnoticed.
    // The temporary reference owns the system for the length of this statement.
    EXPECT_EQ(RefPtr<ParticleSystem>(ParticleSystem::create("fx/stars.plist"))->getTotalParticles(),
              3);
}

TEST_F(DrawNodes, ParticleSystemRemovesItselfWhenItsDurationRunsOut) {
    folder.write("fx/burst.plist",
                 "<plist><dict><key>duration</key><real>0.5</real>"
                 "<key>maxParticles</key><integer>40</integer>"
                 "<key>particleLifespan</key><real>0.8</real>"
                 "<key>textureFileName</key><string>burst.png</string></dict></plist>");
    folder.write("fx/endless.plist",
                 "<plist><dict><key>duration</key><real>-1</real></dict></plist>");
    // Four systems cover the ways to end: removed when done, done but kept, endless, and made from
    // a missing file.
    ParticleSystem* burst = ParticleSystem::create("fx/burst.plist");
    burst->setAutoRemoveOnFinish(true);
    ParticleSystem* kept = ParticleSystem::create("fx/burst.plist");  // no auto-remove
    ParticleSystem* endless = ParticleSystem::create("fx/endless.plist");
    endless->setAutoRemoveOnFinish(true);
    ParticleSystem* missing = ParticleSystem::create("fx/none.plist");
    // Held here so that the test can look at them after they have left the scene.
    RefPtr<ParticleSystem> watchMissing = missing, watchEndless = endless;
    EXPECT_FLOAT_EQ(burst->getDuration(), 0.5f);
    EXPECT_EQ(burst->getTotalParticles(), 40);
    // The rate is not in the file; it follows from 40 particles that live 0.8 s each: 40 / 0.8 =
    // 50 per second.
    EXPECT_FLOAT_EQ(burst->getEmissionRate(), 50);
    // The file says only "burst.png", and the name is joined to the folder of the particle file.
    EXPECT_EQ(burst->getTextureName(), "fx/burst.png");
    EXPECT_EQ(missing->getContentSize(), Size::ZERO);
    for (Node* node : {static_cast<Node*>(burst), static_cast<Node*>(kept),
                       static_cast<Node*>(endless), static_cast<Node*>(missing)})
        scene->addChild(node);

    frames(2);
    // Nobody asked this system to remove itself, yet one without a file leaves the scene on its
    // own.
    EXPECT_EQ(watchMissing->getParent(), nullptr) << "a missing file finishes at once";
    frames(26);  // 28 frames: 0.4667 s
    EXPECT_EQ(burst->getParent(), scene);
    EXPECT_TRUE(burst->isActive());
    // Taken while the scene still holds the node. The removal two frames later could otherwise
    // destroy it, and the check after it would read a dead object.
    RefPtr<ParticleSystem> watch = burst;
    frames(2);  // 30 frames: 0.5 s
    // The duration alone decides: the node goes at 0.5 s, although particles with a lifespan of
    // 0.8 s could still be alive.
    EXPECT_EQ(watch->getParent(), nullptr);
    EXPECT_EQ(kept->getParent(), scene);
    // Without automatic removal the finished system turns inactive but stays a child of the scene.
    EXPECT_FALSE(kept->isActive());
    // Ten more seconds; a duration of −1 never runs out.
    frames(600);
    EXPECT_EQ(endless->getParent(), scene);
    EXPECT_TRUE(endless->isActive());
    // Stopping by hand counts as finishing, so automatic removal takes effect in the next frame.
    endless->stopSystem();
    frames(1);
    EXPECT_EQ(watchEndless->getParent(), nullptr);
    EXPECT_EQ(warnings.count("fx/none.plist"), 1);
    // Two systems were made from the same file, but the missing texture is named once.
    EXPECT_EQ(warnings.count("fx/burst.png"), 1);
}

}  // namespace
