// Pixel tests of the SDL renderer in offscreen mode: what each kind of node puts on screen.
#include <cmath>

#include "engine/backend/sdl/test/OffscreenTest.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrame.h"
#include "engine/scene/LayerColor.h"

namespace engine::sdl::test {
namespace {

using RendererTest = OffscreenTest;

TEST_F(RendererTest, ColourLayerFillsItsRectangleAndNothingElse) {
    open(320, 200);
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(kRed, 120, 60);
    layer->setPosition(50, 40);
    scene->addChild(layer);
    show(scene);
    // Inside, on every edge.
    for (auto [x, y] : {std::pair{50, 40}, {169, 40}, {50, 99}, {169, 99}, {110, 70}})
        EXPECT_TRUE(near(pixel(x, y), kRed)) << x << "," << y << " " << describe(pixel(x, y));
    // Just outside every edge.
    for (auto [x, y] : {std::pair{49, 70}, {170, 70}, {110, 39}, {110, 100}})
        EXPECT_TRUE(near(pixel(x, y), kBlack)) << x << "," << y << " " << describe(pixel(x, y));
    EXPECT_EQ(countDifferent(Rect(0, 0, 320, 200), kBlack), 120 * 60);
}

TEST_F(RendererTest, OpacityBlendsAndCascades) {
    struct Case {
        const char* name;
        uint8_t parentOpacity;
        bool cascade;
        uint8_t childOpacity;
        int expected;  // grey level of white over black
    } cases[] = {
        {"own opacity 128", 255, false, 128, 128},
        {"cascading parent at 128", 128, true, 255, 128},
        {"both at 128 multiply", 128, true, 128, 64},
        {"parent that does not cascade", 128, false, 255, 255},
        {"opacity 0 draws nothing", 255, false, 0, 0},
    };
    open(100, 100);
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        Node* parent = Node::create();
        parent->setOpacity(c.parentOpacity);
        parent->setCascadeOpacityEnabled(c.cascade);
        LayerColor* layer = LayerColor::create(kWhite, 50, 50);
        layer->setOpacity(c.childOpacity);
        parent->addChild(layer);
        scene->addChild(parent);
        Director::getInstance()->replaceScene(scene);
        frame();
        auto level = static_cast<uint8_t>(c.expected);
        EXPECT_TRUE(near(pixel(25, 25), Color4B(level, level, level, 255), 3))
            << c.name << ": " << describe(pixel(25, 25));
    }
}

// A solid square sprite under a transform: each corner of it lands where the node's world
// transform puts it (pixels just inside are the sprite's, just outside are the background).
TEST_F(RendererTest, TransformedSpriteCornersLandWhereTheTransformSays) {
    struct Case {
        const char* name;
        float rotation, scaleX, scaleY;
        float parentRotation, parentScale;
    } cases[] = {
        {"unrotated, scaled", 0, 1.5f, 1.5f, 0, 1},
        {"rotated 30 degrees", 30, 2, 2, 0, 1},
        {"rotated, non-uniform scale", -20, 2.5f, 1.2f, 0, 1},
        {"inside a rotated, scaled parent", 15, 1, 2, 40, 1.25f},
        {"mirrored by a negative scale", 10, -2, 2, 0, 1},
    };
    open(400, 300);
    writeSolid("square.png", 40, 40, kGreen);
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        Node* parent = Node::create();
        parent->setPosition(200, 150);
        parent->setRotation(c.parentRotation);
        parent->setScale(c.parentScale);
        Sprite* sprite = Sprite::create("square.png");
        ASSERT_TRUE(sprite->getTexture());
        sprite->setPosition(10, -5);
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scaleX, c.scaleY);
        parent->addChild(sprite);
        scene->addChild(parent);
        Director::getInstance()->replaceScene(scene);
        frame();
        AffineTransform world = sprite->getNodeToWorldTransform();
        Vec2 centre = world.apply(Vec2(20, 20));
        auto at = [this, &world](float x, float y) {
            Vec2 p = world.apply(Vec2(x, y));
            return pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
        };
        // Four node units in from each corner along both edges, and four out.
        for (auto [x, y] : {std::pair{0.f, 0.f}, {40.f, 0.f}, {0.f, 40.f}, {40.f, 40.f}}) {
            float inX = x == 0 ? 4 : -4, inY = y == 0 ? 4 : -4;
            Vec2 corner = world.apply(Vec2(x, y));
            EXPECT_TRUE(near(at(x + inX, y + inY), kGreen, 40))
                << c.name << ": inside the corner at " << corner.x << "," << corner.y << " "
                << describe(at(x + inX, y + inY));
            EXPECT_TRUE(near(at(x - inX, y - inY), kBlack, 40))
                << c.name << ": outside the corner at " << corner.x << "," << corner.y << " "
                << describe(at(x - inX, y - inY));
        }
        EXPECT_TRUE(near(pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)), kGreen))
            << c.name;
    }
}

TEST_F(RendererTest, TintAndOpacityModulateThePicture) {
    open(100, 100);
    writeSolid("white.png", 20, 20, kWhite);
    Scene* scene = Scene::create();
    Sprite* tinted = Sprite::create("white.png");
    tinted->setPosition(20, 50);
    tinted->setColor(Color3B(255, 128, 0));
    Sprite* faded = Sprite::create("white.png");
    faded->setPosition(50, 50);
    faded->setOpacity(128);
    Sprite* both = Sprite::create("white.png");
    both->setPosition(80, 50);
    both->setColor(Color3B(0, 0, 255));
    both->setOpacity(128);
    both->setRotation(45);  // the triangle path modulates the same way
    for (Sprite* s : {tinted, faded, both}) scene->addChild(s);
    show(scene);
    EXPECT_TRUE(near(pixel(20, 50), Color4B(255, 128, 0, 255))) << describe(pixel(20, 50));
    EXPECT_TRUE(near(pixel(50, 50), Color4B(128, 128, 128, 255))) << describe(pixel(50, 50));
    EXPECT_TRUE(near(pixel(80, 50), Color4B(0, 0, 128, 255))) << describe(pixel(80, 50));
}

// Opaque pictures are copied without blending, and only those: a picture with a clear hole
// shows what lies below through it, and an opaque one still fades, at its own size, scaled
// (once its piece is prepared), mirrored and turned.
TEST_F(RendererTest, OnlyOpaquePicturesAtFullOpacityCoverWhatLiesBelow) {
    open(200, 100);
    writeSolid("solid.png", 20, 20, kGreen);
    writePicture("holed.png", 20, 20, [](int x, int y) {
        return x >= 8 && x < 12 && y >= 8 && y < 12 ? Color4B(0, 255, 0, 0) : kGreen;
    });
    struct Case {
        const char* name;
        const char* file;
        float scale;
        bool flip;
        float rotation;
        uint8_t opacity;
        Color4B centre;  // over red
    } cases[] = {
        {"opaque", "solid.png", 1, false, 0, 255, kGreen},
        {"opaque, faded", "solid.png", 1, false, 0, 128, Color4B(127, 128, 0, 255)},
        {"opaque, scaled", "solid.png", 2, false, 0, 255, kGreen},
        {"opaque, scaled and faded", "solid.png", 2, false, 0, 128, Color4B(127, 128, 0, 255)},
        {"opaque, mirrored and faded", "solid.png", 1, true, 0, 128, Color4B(127, 128, 0, 255)},
        {"opaque, turned and faded", "solid.png", 1, false, 30, 128, Color4B(127, 128, 0, 255)},
        {"with a hole", "holed.png", 1, false, 0, 255, kRed},
        {"with a hole, scaled", "holed.png", 2, false, 0, 255, kRed},
    };
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(kRed, 200, 100));
        // The same picture drawn first at full opacity elsewhere, as a frame draws many sprites.
        Sprite* other = Sprite::create(c.file);
        other->setPosition(170, 50);
        scene->addChild(other);
        Sprite* sprite = Sprite::create(c.file);
        sprite->setPosition(60, 50);
        sprite->setScale(c.scale);
        sprite->setFlippedX(c.flip);
        sprite->setRotation(c.rotation);
        sprite->setOpacity(c.opacity);
        scene->addChild(sprite);
        Director::getInstance()->replaceScene(scene);
        for (int i = 0; i < 3; ++i) frame();  // a scaled piece is prepared on its second frame
        EXPECT_TRUE(near(pixel(60, 50), c.centre, 4)) << c.name << ": " << describe(pixel(60, 50));
        EXPECT_TRUE(near(pixel(163, 50), kGreen)) << c.name;
    }
    const Picture* solid = renderer_->textures().find("solid.png", renderer_->frameCount());
    const Picture* holed = renderer_->textures().find("holed.png", renderer_->frameCount());
    ASSERT_TRUE(solid && holed);
    EXPECT_TRUE(solid->opaque);
    EXPECT_FALSE(holed->opaque);
}

TEST_F(RendererTest, CompressedTexturesDrawPremultipliedWhenTheSwitchSaysSo) {
    open(100, 40);
    // Red at half alpha, premultiplied: (128, 0, 0, 128). Over black it shows as 128 red when
    // read as premultiplied, 64 when read as straight alpha.
    const Color4B half(128, 0, 0, 128);
    struct Case {
        const char* file;
        bool premultipliedSwitch;
        int red;
    };
    const Case cases[] = {
        {"Pack/sheet.pvr.ccz", true, 128},
        {"Pack/other.pvr.ccz", false, 64},
        {"Pack/plain.png", true, 64},  // only compressed textures follow the switch
        {"Pack/raw.pvr", true, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Texture2D::setPVRImagesHavePremultipliedAlpha(c.premultipliedSwitch);
        writeSolid(c.file, 20, 20, half);
        Scene* scene = Scene::create();
        Sprite* sprite = Sprite::create(c.file);
        sprite->setPosition(50, 20);
        scene->addChild(sprite);
        EXPECT_EQ(sprite->getTexture()->hasPremultipliedAlpha(), c.red == 128);
        Director::getInstance()->replaceScene(scene);
        frame();
        EXPECT_TRUE(near(pixel(50, 20), Color4B(static_cast<uint8_t>(c.red), 0, 0, 255)))
            << describe(pixel(50, 20));
    }
    Texture2D::setPVRImagesHavePremultipliedAlpha(false);
}

TEST_F(RendererTest, ZOrderDecidesOverlap) {
    open(100, 100);
    Scene* scene = Scene::create();
    // Added first but drawn later: the higher z-order wins.
    LayerColor* red = LayerColor::create(kRed, 60, 60);
    LayerColor* blue = LayerColor::create(kBlue, 60, 60);
    blue->setPosition(30, 30);
    scene->addChild(red, 2);
    scene->addChild(blue, 1);
    // A child of negative z-order goes under its parent's own fill.
    LayerColor* green = LayerColor::create(kGreen, 20, 20);
    green->setPosition(70, 0);
    LayerColor* under = LayerColor::create(kRed, 20, 20);
    green->addChild(under, -1);
    LayerColor* over = LayerColor::create(kYellow, 5, 5);
    green->addChild(over, 1);
    scene->addChild(green, 3);
    // An invisible layer on top of everything draws nothing.
    LayerColor* hidden = LayerColor::create(kWhite, 100, 100);
    hidden->setVisible(false);
    scene->addChild(hidden, 10);
    show(scene);
    EXPECT_TRUE(near(pixel(45, 45), kRed)) << describe(pixel(45, 45));
    EXPECT_TRUE(near(pixel(75, 75), kBlue)) << describe(pixel(75, 75));
    EXPECT_TRUE(near(pixel(85, 10), kGreen)) << describe(pixel(85, 10));
    EXPECT_TRUE(near(pixel(72, 2), kYellow)) << describe(pixel(72, 2));
    // Equal z-orders: the later arrival is on top; reordering changes it.
    blue->setLocalZOrder(2);
    frame();
    EXPECT_TRUE(near(pixel(45, 45), kBlue)) << describe(pixel(45, 45));
}

// A 30 × 30 picture with 10-pixel corners of four colours, grey edges and a white centre.
Color4B ninePatch(int x, int y) {
    bool left = x < 10, right = x >= 20, top = y < 10, bottom = y >= 20;
    if (top && left) return kRed;
    if (top && right) return kGreen;
    if (bottom && left) return kBlue;
    if (bottom && right) return kYellow;
    if (left || right || top || bottom) return Color4B(128, 128, 128, 255);
    return kWhite;
}

TEST_F(RendererTest, NineSliceKeepsItsCornersUnstretched) {
    open(300, 200);
    writePicture("panel.png", 30, 30, ninePatch);
    Scene* scene = Scene::create();
    Scale9Sprite* panel = Scale9Sprite::create("panel.png", Rect(10, 10, 10, 10));
    panel->setPreferredSize(Size(200, 120));
    panel->setAnchorPoint(Vec2(0, 0));
    panel->setPosition(50, 40);
    scene->addChild(panel);
    show(scene);
    frame();  // the stretched pieces are prepared on their second frame: both ways must agree
    for (int pass = 0; pass < 2; ++pass) {
        // Each corner is 10 × 10 (inner pixel 9 is the corner's colour, pixel 11 is the edge).
        EXPECT_TRUE(near(pixel(50 + 9, 160 - 1 - 9), kRed)) << pass;
        EXPECT_TRUE(near(pixel(50 + 11, 160 - 1 - 5), Color4B(128, 128, 128, 255))) << pass;
        EXPECT_TRUE(near(pixel(250 - 1 - 9, 160 - 1 - 9), kGreen)) << pass;
        EXPECT_TRUE(near(pixel(250 - 1 - 5, 160 - 1 - 11), Color4B(128, 128, 128, 255))) << pass;
        EXPECT_TRUE(near(pixel(50 + 9, 40 + 9), kBlue)) << pass;
        EXPECT_TRUE(near(pixel(250 - 1 - 9, 40 + 9), kYellow)) << pass;
        EXPECT_TRUE(near(pixel(150, 100), kWhite)) << pass;
        EXPECT_TRUE(near(pixel(49, 100), kBlack)) << pass;
        EXPECT_TRUE(near(pixel(250, 100), kBlack)) << pass;
        frame();
    }
    EXPECT_GT(renderer_->pieces().size(), 0u);
}

// A sheet frame stored a quarter turn clockwise (as sprite packers store them) shows upright:
// the 20 × 10 picture is red on its left half and blue on its right.
TEST_F(RendererTest, TurnedSheetFrameShowsUpright) {
    // Stored 10 wide and 20 high at (5, 3) of a 32 × 32 texture: the picture's left half is
    // the stored top half.
    writePicture("sheet.png", 32, 32, [](int x, int y) {
        if (x < 5 || x >= 15 || y < 3 || y >= 23) return Color4B(0, 0, 0, 0);
        return y < 13 ? kRed : kBlue;
    });
    open(200, 100);
    struct Case {
        const char* name;
        float scale, rotation;
        bool flipX;
        Color4B left, right;
    } cases[] = {
        {"as is", 1, 0, false, kRed, kBlue},
        {"scaled", 3, 0, false, kRed, kBlue},
        {"flipped", 2, 0, true, kBlue, kRed},
        {"turned half round", 2, 180, false, kBlue, kRed},
        {"turned a little", 2, 5, false, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SpriteFrame* frameOfSheet =
            SpriteFrame::create("sheet.png", Rect(5, 3, 20, 10), true, Vec2::ZERO, Size(20, 10));
        Sprite* sprite = Sprite::createWithSpriteFrame(frameOfSheet);
        ASSERT_TRUE(sprite->getTexture());
        sprite->setPosition(100, 50);
        sprite->setScale(c.scale);
        sprite->setRotation(c.rotation);
        sprite->setFlippedX(c.flipX);
        Scene* scene = Scene::create();
        scene->addChild(sprite);
        Director::getInstance()->replaceScene(scene);
        for (int pass = 0; pass < 3; ++pass) {
            frame();
            float quarter = 5 * c.scale;
            EXPECT_TRUE(near(pixel(static_cast<int>(100 - quarter), 50), c.left, 30))
                << c.name << " pass " << pass << " "
                << describe(pixel(static_cast<int>(100 - quarter), 50));
            EXPECT_TRUE(near(pixel(static_cast<int>(100 + quarter), 50), c.right, 30))
                << c.name << " pass " << pass << " "
                << describe(pixel(static_cast<int>(100 + quarter), 50));
        }
    }
}

// A scaled frame of a sheet shows its own pixels up to its edges: the sheet's pixels beside it
// never blend into it, whether it is stretched straight from the sheet or turned or flipped
// first.
TEST_F(RendererTest, AScaledSheetFrameTakesNothingFromItsNeighbours) {
    writePicture("sheet.png", 32, 32, [&](int x, int y) {
        return x >= 8 && x < 18 && y >= 8 && y < 18 ? kRed : kGreen;
    });
    open(200, 100);
    struct Case {
        const char* name;
        bool rotated, flipX;
    } cases[] = {{"stretched", false, false}, {"flipped", false, true}, {"turned", true, false}};
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::createWithSpriteFrame(SpriteFrame::create(
            "sheet.png", Rect(8, 8, 10, 10), c.rotated, Vec2::ZERO, Size(10, 10)));
        sprite->setPosition(100, 50);
        sprite->setScale(3);
        sprite->setFlippedX(c.flipX);
        Scene* scene = Scene::create();
        scene->addChild(sprite);
        Director::getInstance()->replaceScene(scene);
        for (int pass = 0; pass < 3; ++pass) {  // drawn scaled, then as a prepared piece
            frame();
            for (auto [x, y] : {std::pair{85, 50}, {114, 50}, {100, 35}, {100, 64}})
                EXPECT_TRUE(near(pixel(x, y), kRed, 30))
                    << c.name << " pass " << pass << " at " << x << "," << y << " "
                    << describe(pixel(x, y));
        }
    }
}

TEST_F(RendererTest, ProgressBarShowsItsLeftPart) {
    open(200, 100);
    writeSolid("bar.png", 100, 20, kGreen);
    Scene* scene = Scene::create();
    ProgressTimer* bar = ProgressTimer::create(Sprite::create("bar.png"));
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(30);
    bar->setPosition(100, 50);
    scene->addChild(bar);
    show(scene);
    EXPECT_TRUE(near(pixel(52, 50), kGreen)) << describe(pixel(52, 50));
    EXPECT_TRUE(near(pixel(78, 50), kGreen)) << describe(pixel(78, 50));
    EXPECT_TRUE(near(pixel(81, 50), kBlack)) << describe(pixel(81, 50));
    EXPECT_EQ(countDifferent(Rect(0, 0, 200, 100), kBlack), 30 * 20);
}

// A picture is loaded once and drawn from the store; when the engine's texture cache lets the
// texture go, the store lets its pixels go too.
TEST_F(RendererTest, PicturesFollowTheTextureCache) {
    open(100, 100);
    writeSolid("a.png", 10, 10, kRed);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create("a.png");
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    show(scene);
    EXPECT_EQ(renderer_->textures().size(), 1u);
    sprite->removeFromParent();
    TextureCache::getInstance()->removeTextureForKey("a.png");
    for (int i = 0; i < 30; ++i) frame();  // caches are swept now and then
    EXPECT_EQ(renderer_->textures().size(), 0u);
    EXPECT_TRUE(near(pixel(50, 50), kBlack));
}

// A sprite growing step by step (a popup scaling in) keeps the piece of the size it ends at, not
// one per step; two sprites of one picture drawn at two sizes keep both.
TEST_F(RendererTest, AGrowingSpriteKeepsOnlyItsLastSize) {
    open(300, 300);
    writeSolid("d.png", 10, 10, kRed);
    Scene* scene = Scene::create();
    Sprite* growing = Sprite::create("d.png");
    growing->setPosition(150, 150);
    scene->addChild(growing);
    show(scene);
    for (int scale = 2; scale <= 11; ++scale) {
        growing->setScale(static_cast<float>(scale));
        frame();
        frame();  // each size is prepared on its second frame
    }
    EXPECT_EQ(renderer_->pieces().pixelCount(), 110u * 110u);
    EXPECT_TRUE(near(pixel(150 + 54, 150), kRed)) << describe(pixel(150 + 54, 150));

    Sprite* other = Sprite::create("d.png");
    other->setScale(3);
    other->setPosition(20, 20);
    scene->addChild(other);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(renderer_->pieces().pixelCount(), 110u * 110u + 30u * 30u);
}

// A picture not drawn for a while goes even while the engine keeps its texture (a scene left
// behind), and is read again when it is drawn again.
TEST_F(RendererTest, PicturesNotDrawnForAWhileGo) {
    open(100, 100);
    writeSolid("c.png", 10, 10, kRed);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create("c.png");
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    show(scene);
    EXPECT_EQ(renderer_->textures().size(), 1u);
    sprite->setVisible(false);
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(renderer_->textures().size(), 1u) << "a picture stays a while after its last draw";
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_EQ(renderer_->textures().size(), 0u);
    ASSERT_NE(TextureCache::getInstance()->getTextureForKey("c.png"), nullptr);
    sprite->setVisible(true);
    frame();
    EXPECT_EQ(renderer_->textures().size(), 1u);
    EXPECT_TRUE(near(pixel(50, 50), kRed)) << describe(pixel(50, 50));
}

// A picture wholly off the frame (a card scrolled away) is not loaded until it comes into
// view, even partly.
TEST_F(RendererTest, PicturesOffTheFrameAreNotLoaded) {
    open(100, 100);
    writeSolid("far.png", 10, 10, kRed);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create("far.png");
    sprite->setPosition(-6, 50);
    scene->addChild(sprite);
    show(scene);
    frame();
    EXPECT_EQ(renderer_->textures().size(), 0u);
    sprite->setPosition(-4, 50);  // its right edge one pixel into the frame
    frame();
    EXPECT_EQ(renderer_->textures().size(), 1u);
    EXPECT_TRUE(near(pixel(0, 50), kRed)) << describe(pixel(0, 50));
}

// Pictures no longer drawn (the scene just left) stay within their budget, the longest idle
// going first; a picture being drawn stays whatever the budget.
TEST_F(RendererTest, IdlePicturesStayWithinTheirBudget) {
    open(100, 100);
    const int side = 800;  // 2.5 MB each: two idle ones are over the 4 MB budget
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    for (const char* name : {"first.png", "second.png", "third.png", "shown.png"}) {
        writeSolid(name, side, side, kRed);
        Sprite* sprite = Sprite::create(name);
        sprite->setPosition(50, 50);
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    show(scene);
    ASSERT_EQ(renderer_->textures().size(), 4u);
    for (int i = 0; i < 3; ++i) {
        sprites[static_cast<std::size_t>(i)]->setVisible(false);
        for (int f = 0; f < 5; ++f) frame();
    }
    for (int f = 0; f < 60; ++f) frame();
    EXPECT_FALSE(renderer_->textures().holds("first.png"));
    EXPECT_FALSE(renderer_->textures().holds("second.png"));
    EXPECT_TRUE(renderer_->textures().holds("third.png")) << "the last idle fits the budget";
    EXPECT_TRUE(renderer_->textures().holds("shown.png"));
}

// A picture is kept as its texture only. Where the renderer's textures cannot be read (a
// graphics card's), a scaled piece of it is cut from its pixels read from the file again, which
// go once no piece has needed them for a while; the piece stays drawn.
TEST_F(RendererTest, PicturesKeepOnlyTheirTextureAndReadPixelsAgainForPieces) {
    open(100, 100, PixelHome::Separate);
    writeSolid("b.png", 10, 10, kRed);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create("b.png");
    sprite->setScale(3);
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    show(scene);
    EXPECT_EQ(renderer_->textures().pixelsHeld(), 0u) << "a picture is held once, as its texture";
    frame();  // the piece is prepared on its second frame
    EXPECT_EQ(renderer_->pieces().pixelCount(), 30u * 30u);
    EXPECT_EQ(renderer_->textures().pixelsHeld(), 1u);
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(renderer_->textures().pixelsHeld(), 0u);
    EXPECT_EQ(renderer_->pieces().pixelCount(), 30u * 30u);
    EXPECT_TRUE(near(pixel(50 + 14, 50), kRed)) << describe(pixel(50 + 14, 50));
    EXPECT_TRUE(near(pixel(50 + 16, 50), kBlack)) << describe(pixel(50 + 16, 50));
}

// On the software renderer a picture's pixels are its texture's: a scaled piece is cut from
// them, with no copy beside the texture and without reading the file again (gone here).
TEST_F(RendererTest, OnTheSoftwareRendererPiecesAreCutFromTheTextureItself) {
    open(100, 100);
    writeSolid("b.png", 10, 10, kRed);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create("b.png");
    sprite->setScale(3);
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    show(scene);
    std::filesystem::remove(folder_ / "b.png");
    frame();  // the piece is prepared on its second frame
    EXPECT_EQ(renderer_->pieces().pixelCount(), 30u * 30u);
    EXPECT_EQ(renderer_->textures().pixelsHeld(), 0u);
    EXPECT_TRUE(near(pixel(50 + 14, 50), kRed)) << describe(pixel(50 + 14, 50));
    EXPECT_TRUE(near(pixel(50 + 16, 50), kBlack)) << describe(pixel(50 + 16, 50));
}

// A frame larger than the design: the design is scaled up to fill it, as the director says.
TEST_F(RendererTest, DesignResolutionScalesOntoTheFrame) {
    open(400, 200);
    Director::getInstance()->setDesignResolutionSize(200, 100, ResolutionPolicy::NO_BORDER);
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(kRed, 50, 25);
    layer->setPosition(100, 50);
    scene->addChild(layer);
    show(scene);
    // Design (100..150, 50..75) is pixels (200..300, 100..150) from the bottom.
    EXPECT_TRUE(near(pixel(201, 101), kRed));
    EXPECT_TRUE(near(pixel(298, 148), kRed));
    EXPECT_TRUE(near(pixel(199, 120), kBlack));
    EXPECT_TRUE(near(pixel(301, 120), kBlack));
    EXPECT_EQ(countDifferent(Rect(0, 0, 400, 200), kBlack), 100 * 50);
}

}  // namespace
}  // namespace engine::sdl::test

namespace engine::sdl::test {
namespace {

// A node that clips its children to its content box, as a scroll view does.
class ClippingNode : public Node {
public:
    static ClippingNode* create() { return makeAutoreleased<ClippingNode>(); }
    void visit(Renderer& renderer, const AffineTransform& parentWorld,
               uint8_t parentOpacity) override {
        renderer.pushClip(parentWorld.after(getNodeToParentTransform()),
                          Rect(Vec2::ZERO, getContentSize()));
        Node::visit(renderer, parentWorld, parentOpacity);
        renderer.popClip();
    }
};

TEST_F(RendererTest, ClipsNestAndEndWithTheirNode) {
    open(200, 100);
    Scene* scene = Scene::create();
    ClippingNode* outer = ClippingNode::create();
    outer->setContentSize(Size(100, 60));
    outer->setPosition(20, 20);
    outer->addChild(LayerColor::create(kRed, 200, 100));  // larger than its clip
    ClippingNode* inner = ClippingNode::create();
    inner->setContentSize(Size(150, 10));  // reaches out of the outer clip
    inner->setPosition(50, 5);
    inner->addChild(LayerColor::create(kBlue, 200, 100));
    outer->addChild(inner);
    scene->addChild(outer);
    LayerColor* after = LayerColor::create(kGreen, 10, 10);  // drawn after both clips ended
    after->setPosition(185, 85);
    scene->addChild(after);
    show(scene);
    EXPECT_EQ(countNear(Rect(0, 0, 200, 100), kRed, 10), 100 * 60 - 50 * 10);
    EXPECT_EQ(countNear(Rect(0, 0, 200, 100), kBlue, 10), 50 * 10);
    EXPECT_TRUE(near(pixel(190, 90), kGreen));
    EXPECT_TRUE(near(pixel(125, 30), kBlack));  // blue beyond the outer clip stays hidden
}

}  // namespace
}  // namespace engine::sdl::test
