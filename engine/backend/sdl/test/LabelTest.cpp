// Labels on the SDL renderer: where their text lands, their effects and the label cache.
#include <fstream>

#include "engine/backend/sdl/FontResolver.h"
#include "engine/backend/sdl/test/OffscreenTest.h"
#include "engine/base/Log.h"
#include "engine/draw/FontLibrary.h"
#include "engine/draw/Label.h"

namespace engine::sdl::test {
namespace {

using LabelTest = OffscreenTest;

// Draws labels into an offscreen surface and judges them by the pixels read back, through ink
// boxes and colour counts with some slack rather than exact glyph shapes. A drawing test opens a
// frame, puts labels in a scene, runs at least one frame and only then measures. Other tests read
// the label cache's render count, collect warnings through a log sink, or check how FontResolver
// parses its table and finds a font file. This one family is used wherever the font itself is not
// what is tested.
constexpr const char* kFont = "DejaVu Sans";

// Whatever the box and style, every pixel the label draws lies inside its box.
TEST_F(LabelTest, TextDrawsInsideItsBox) {
    // A 0 in dimensions leaves that side to the text: Size(150, 0) wraps at 150 and grows as tall
    // as it must. The name appears only in failure messages.
    struct Case {
        const char* name;
        const char* text;
        Size dimensions;
        TextHAlignment h;
        TextVAlignment v;
        int outline;
        float lineSpacing;
    } cases[] = {
        {"one line", "Bingo 75", Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
        {"wrapped and centred", "the quick brown fox jumps over the lazy dog", Size(150, 0),
         TextHAlignment::CENTER, TextVAlignment::TOP, 0, 0},
        {"outlined, right, spaced", "gold\nand lapis", Size(200, 0), TextHAlignment::RIGHT,
         TextVAlignment::TOP, 2, 6},
        {"too tall for its box (clipped)", "one\ntwo\nthree\nfour\nfive", Size(120, 40),
         TextHAlignment::LEFT, TextVAlignment::TOP, 1, 0},
        {"bottom of a tall box", "low", Size(100, 120), TextHAlignment::CENTER,
         TextVAlignment::BOTTOM, 0, 0},
    };
    open(400, 300);
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        Label* label = Label::createWithSystemFont(c.text, kFont, 24, c.dimensions, c.h, c.v);
        if (c.outline > 0) label->enableOutline(Color4B(0, 0, 255, 255), c.outline);
        label->setLineSpacing(c.lineSpacing);
        label->setPosition(200, 150);
        scene->addChild(label);
        // Replacing the scene takes the previous case's label out of the picture, so the ink
        // measured below belongs to this case alone.
        Director::getInstance()->replaceScene(scene);
        frame();
        Rect box = label->getWorldBoundingBox();
        Rect ink = inkBox(Rect(0, 0, 400, 300), kBlack);
        // Shows that something was drawn at all. With no ink inkBox returns Rect::ZERO, whose
        // upper edges of 0 would pass the last two checks.
        EXPECT_GT(countDifferent(box, kBlack), 40) << c.name;
        // Ink comes in whole pixels while the box may have fractional edges, so the box is rounded
        // outwards: a left edge at 124.5 allows ink from 124.
        EXPECT_GE(ink.getMinX(), std::floor(box.getMinX())) << c.name;
        EXPECT_GE(ink.getMinY(), std::floor(box.getMinY())) << c.name;
        EXPECT_LE(ink.getMaxX(), std::ceil(box.getMaxX())) << c.name;
        EXPECT_LE(ink.getMaxY(), std::ceil(box.getMaxY())) << c.name;
    }
}

TEST_F(LabelTest, AlignmentPlacesTheTextInTheBox) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
    } cases[] = {{TextHAlignment::LEFT, TextVAlignment::TOP},
                 {TextHAlignment::CENTER, TextVAlignment::CENTER},
                 {TextHAlignment::RIGHT, TextVAlignment::BOTTOM}};
    open(400, 300);
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        Label* label = Label::createWithSystemFont("Ankh", kFont, 20, Size(300, 200), c.h, c.v);
        label->setPosition(200, 150);  // the box spans 50..350 × 50..250
        scene->addChild(label);
        Director::getInstance()->replaceScene(scene);
        frame();
        Rect ink = inkBox(Rect(0, 0, 400, 300), kBlack);
        // An empty ink box has its edges at 0, which would pass the LEFT and BOTTOM checks below.
        ASSERT_GT(ink.size.width, 0);
        float midX = ink.getMidX(), midY = ink.getMidY();
        switch (c.h) {
            case TextHAlignment::LEFT:
                // The box starts at 50; the 6 points of slack leave room for the blank margin
                // beside the first letter.
                EXPECT_LT(ink.getMinX(), 56);
                break;
            case TextHAlignment::CENTER:
                EXPECT_NEAR(midX, 200, 4);
                break;
            case TextHAlignment::RIGHT:
                EXPECT_GT(ink.getMaxX(), 344);
                break;
        }
        switch (c.v) {
            case TextVAlignment::TOP:
                // The box ends at 250. The slack is larger than at the sides because a line
                // reserves height above its letters.
                EXPECT_GT(ink.getMaxY(), 236);
                break;
            case TextVAlignment::CENTER:
                // Looser than the check across, since "Ankh" has no descenders and its ink
                // therefore sits a little above the middle of the line.
                EXPECT_NEAR(midY, 150, 6);
                break;
            case TextVAlignment::BOTTOM:
                // The box starts at 50, and the descender space that "Ankh" leaves empty keeps its
                // ink some points above that.
                EXPECT_LT(ink.getMinY(), 60);
                break;
        }
    }
}

TEST_F(LabelTest, OutlineAndShadowDrawInTheirColours) {
    open(300, 150);
    Scene* scene = Scene::create();
    Label* label = Label::createWithSystemFont("HOTEP", kFont, 40);
    // Text, outline and shadow each get a pure primary colour, so countNear and inkBoxOf can tell
    // them apart even with a tolerance of 40.
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->enableOutline(Color4B(0, 0, 255, 255), 3);
    label->enableShadow(Color4B(0, 255, 0, 255), Size(6, -6));
    label->setPosition(150, 75);
    scene->addChild(label);
    show(scene);
    Rect box = label->getWorldBoundingBox();
    EXPECT_GT(countNear(box, kRed), 50);
    EXPECT_GT(countNear(box, kBlue), 50);
    // The shadow is the outlined text moved 6 right and 6 down, under it.
    Rect all(0, 0, 300, 150);
    // Measured over the whole frame, so a shadow reaching past the label's box would still be seen
    // in full.
    Rect outline = inkBoxOf(all, kBlue), shadow = inkBoxOf(all, kGreen);
    EXPECT_GT(countNear(all, kGreen), 50);
    // The right and bottom edges are compared because the shadow sticks out there; its left and
    // top edges lie under the outlined text. The 1.5 allows for blended edge pixels that fall
    // outside the colour tolerance.
    EXPECT_NEAR(shadow.getMaxX() - outline.getMaxX(), 6, 1.5);
    EXPECT_NEAR(shadow.getMinY() - outline.getMinY(), -6, 1.5);
}

// The game's fonts, from the generated asset folder.
constexpr const char* kGameFonts[] = {"fonts/Rubik-Medium.ttf", "fonts/Rubik-SemiBold.ttf",
                                      "fonts/EncodeSansCondensed-SemiBold.ttf",
                                      "fonts/Macondo-Regular.ttf", "fonts/Quicksand-Bold.ttf"};

// A label sized by its text draws all of it: the same pixels as the same text in a roomy box.
// Long lines in the game's fonts, plain and outlined, ending in a narrow "!".
TEST_F(LabelTest, ALabelSizedByItsTextDrawsWhole) {
    FileUtils::getInstance()->addSearchPath(std::string(OVANTIS_ASSETS_DIR) + "/");
    const char* kText = "Buy Coins to Purchase Power Items & Keys!";
    open(700, 120);
    for (const char* font : kGameFonts)
        for (int outline : {0, 2}) {
            SCOPED_TRACE(std::string(font) + " outline " + std::to_string(outline));
            Scene* scene = Scene::create();
            auto place = [&](Label* label, float y) {
                label->setTextColor(Color4B(255, 255, 192, 255));
                if (outline > 0) label->enableOutline(Color4B(110, 60, 10, 255), outline);
                label->setAnchorPoint(Vec2(0, 0.5f));
                label->setPosition(20, y);
                scene->addChild(label);
                return label;
            };
            Label* sized = place(Label::createWithTTF(kText, font, 24), 90);
            ASSERT_TRUE(sized->isMeasuredWithFont());
            float width = sized->getContentSize().width;
            place(Label::createWithTTF(kText, font, 24, Size(width + 100, 0)), 30);
            Director::getInstance()->replaceScene(scene);
            frame();
            Rect whole = inkBox(Rect(0, 0, 700, 60), kBlack);
            Rect drawn = inkBox(Rect(0, 60, 700, 60), kBlack);
            ASSERT_GT(whole.size.width, 0);
            EXPECT_EQ(drawn.getMinX(), whole.getMinX());
            EXPECT_EQ(drawn.getMaxX(), whole.getMaxX()) << "the end of the text is cut";
            EXPECT_EQ(countDifferent(Rect(0, 60, 700, 60), kBlack),
                      countDifferent(Rect(0, 0, 700, 60), kBlack));
        }
}

// The text is drawn as wide as it was measured, so centred text sits in the middle of its box
// and right-aligned text ends at its edge: kerning, ligatures and hinting agree. Written twice,
// a text's ink grows by what its second copy measures (the side bearings at the ends cancel).
TEST_F(LabelTest, TextDrawsAsWideAsItIsMeasured) {
    FileUtils::getInstance()->addSearchPath(std::string(OVANTIS_ASSETS_DIR) + "/");
    const std::string kTexts[] = {"Buy Coins to Purchase Power Items & Keys!",
                                  "AWAY TO VAULT, Wizard? fi ffl"};
    open(1300, 100);
    for (const char* font : kGameFonts)
        for (const std::string& text : kTexts) {
            SCOPED_TRACE(std::string(font) + ": " + text);
            Scene* scene = Scene::create();
            auto place = [&](const std::string& shown, float y) {
                Label* label = Label::createWithTTF(shown, font, 24);
                label->setAnchorPoint(Vec2(0, 0.5f));
                label->setPosition(10, y);
                scene->addChild(label);
                return label;
            };
            Label* once = place(text, 75);
            Label* twice = place(text + " " + text, 25);
            Director::getInstance()->replaceScene(scene);
            frame();
            float inkOnce = inkBox(Rect(0, 50, 1300, 50), kBlack).size.width;
            float inkTwice = inkBox(Rect(0, 0, 1300, 50), kBlack).size.width;
            ASSERT_GT(inkOnce, 100);
            EXPECT_NEAR(inkTwice - inkOnce, twice->getLayout().width - once->getLayout().width, 2);
        }
}

// A label's picture is made at the size it is drawn, so drawing it is a plain copy: no scaled
// piece of it is prepared, whatever fraction of a pixel its measured width ends in.
TEST_F(LabelTest, ALabelsPictureIsDrawnUnscaled) {
    open(400, 200);
    Scene* scene = Scene::create();
    const char* texts[] = {"Nile", "Ankh and lapis", "Scarab!", "1,234,567", "Osiris"};
    float y = 20;
    for (const char* text : texts) {
        Label* label = Label::createWithSystemFont(text, kFont, 21);
        label->setPosition(200, y += 30);
        scene->addChild(label);
    }
    show(scene);
    frame();
    frame();
    EXPECT_EQ(renderer_->pieces().size(), 0u);
}

// Text is rendered once per change of text or style, not every frame; tint, opacity and moves
// reuse the picture.
TEST_F(LabelTest, EachLabelIsRenderedOncePerChange) {
    open(300, 200);
    Scene* scene = Scene::create();
    Label* a = Label::createWithSystemFont("first", kFont, 20);
    Label* b = Label::createWithSystemFont("second", kFont, 20);
    a->setPosition(100, 100);
    b->setPosition(200, 100);
    scene->addChild(a);
    scene->addChild(b);
    show(scene);
    // Together with show this makes eleven frames; rendering both labels each time would count 22
    // instead of 2.
    for (int i = 0; i < 10; ++i) frame();
    // The count starts from nothing, as open makes a new renderer for the test.
    EXPECT_EQ(renderer_->labels().renderCount(), 2u);

    a->setPosition(120, 60);
    a->setColor(Color3B(0, 255, 0));
    b->setOpacity(100);
    frame();
    EXPECT_EQ(renderer_->labels().renderCount(), 2u);
    // An unchanged count could also mean that the tint was ignored, so this checks that the green
    // reached the screen.
    EXPECT_GT(countNear(a->getWorldBoundingBox(), kGreen, 60), 10);

    a->setString("changed");
    // One change of text and one of style, each on a different label, add one rendering apiece: 2
    // + 2 = 4. The second frame below would raise the count further if the new pictures were not
    // kept.
    b->enableOutline(Color4B::BLACK, 2);
    frame();
    frame();
    EXPECT_EQ(renderer_->labels().renderCount(), 4u);
}

// Labels of one font at several sizes, outlined or not, each draw at their own size, and a size
// drawn again after another draws as it did before.
TEST_F(LabelTest, OneFontAtSeveralSizesDrawsEachAtItsOwn) {
    open(900, 300);
    Scene* scene = Scene::create();
    // Plain in the lower row, outlined in the upper: 20, 40, then 20 again.
    const float sizes[] = {20, 40, 20};
    std::vector<Label*> labels;
    for (int row = 0; row < 2; ++row)
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            Label* label = Label::createWithSystemFont("Scarab", kFont, sizes[i]);
            if (row == 1) label->enableOutline(Color4B(0, 0, 255, 255), 2);
            label->setPosition(150 + 300 * static_cast<float>(i), 75 + 150 * row);
            scene->addChild(label);
            labels.push_back(label);
        }
    show(scene);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row == 0 ? "plain" : "outlined");
        Label** three = &labels[static_cast<std::size_t>(row) * 3];
        Rect first = inkBox(three[0]->getWorldBoundingBox(), kBlack);
        Rect larger = inkBox(three[1]->getWorldBoundingBox(), kBlack);
        Rect again = inkBox(three[2]->getWorldBoundingBox(), kBlack);
        EXPECT_EQ(first.size.width, again.size.width);
        EXPECT_EQ(first.size.height, again.size.height);
        EXPECT_EQ(countDifferent(three[0]->getWorldBoundingBox(), kBlack),
                  countDifferent(three[2]->getWorldBoundingBox(), kBlack));
        EXPECT_GT(larger.size.width, 1.7f * first.size.width);
        EXPECT_GT(larger.size.height, 1.7f * first.size.height);
    }
}

// A font that cannot be had is drawn in DejaVu Sans, named once in a warning.
TEST_F(LabelTest, MissingFontFallsBackWithOneWarning) {
    std::vector<std::string> warnings;
    // Clears the memory of messages already given once, so that a fallback warning from an earlier
    // test cannot silence this one.
    log::resetOnce();
    log::setSink([&warnings](std::string_view level, std::string_view message) {
        // Keeps only warnings that name the fallback font, so unrelated messages do not upset the
        // count.
        if (level == "warning" && message.find("DejaVu") != std::string_view::npos)
            warnings.emplace_back(message);
    });
    open(300, 100);
    Scene* scene = Scene::create();
    Label* label = Label::createWithTTF("Still here", "fonts/NoSuchFont.ttf", 24);
    label->setPosition(150, 50);
    scene->addChild(label);
    show(scene);
    // A second frame gives the warning a chance to repeat.
    frame();
    // The sink refers to the local warnings vector, so it has to be removed before the test
    // returns.
    log::setSink(nullptr);
    EXPECT_GT(countDifferent(label->getWorldBoundingBox(), kBlack), 40);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(FontResolverTest, ReadsTheSystemFontTable) {
    // Two of the six lines make entries. The comment line, the line without an equals sign, the
    // one without a name and the one without a value are skipped; blanks around names and values
    // and a trailing comment are cut off.
    auto table = FontResolver::parseTable(
        "# System font names\n"
        "Arial Rounded MT Bold = fonts/Rounded.ttf\n"
        "  Spaced Name   =   fonts/Spaced.ttf   # a comment\n"
        "no equals sign here\n"
        " = fonts/NoName.ttf\n"
        "Empty =\n");
    // Counted before the [] lookups, which on a standard map would add a missing key.
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table["Arial Rounded MT Bold"], "fonts/Rounded.ttf");
    EXPECT_EQ(table["Spaced Name"], "fonts/Spaced.ttf");
}

// A system font named in the packaged table is drawn with the packaged file.
TEST_F(LabelTest, SystemFontTableChoosesThePackagedFont) {
    std::string mono = FontLibrary::getInstance().system("DejaVu Sans Mono").path();
    ASSERT_FALSE(mono.empty());
    std::filesystem::create_directories(folder_ / "fonts");
    std::filesystem::copy_file(mono, folder_ / "fonts" / "Stand-In.ttf");
    std::ofstream(folder_ / "fonts" / "system-fonts.txt")
        << "Pharaoh Rounded = fonts/Stand-In.ttf\n";
    FileUtils::getInstance()->forgetResolvedNames();  // the files came after the font lookup
    FontResolver resolver;
    EXPECT_EQ(std::filesystem::path(resolver.resolve("Pharaoh Rounded", true)),
              folder_ / "fonts" / "Stand-In.ttf");
    // A family the table does not name goes to fontconfig as before.
    EXPECT_NE(std::filesystem::path(resolver.resolve("DejaVu Serif", true)),
              folder_ / "fonts" / "Stand-In.ttf");
}

}  // namespace
}  // namespace engine::sdl::test
