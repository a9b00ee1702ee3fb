// The gallery scene. Resource names are the game's own, so the generated asset folder shows
// real pictures and fonts; without it every missing file is named once and the scene still runs.
#include "tools/gallery/GalleryScene.h"

#include "engine/action/Actions.h"
#include "engine/draw/ParticleSystem.h"
#include "engine/draw/ProgressTimer.h"
#include "engine/draw/Scale9Sprite.h"
#include "engine/draw/Sprite.h"
#include "engine/draw/SpriteFrameCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"

namespace gallery {

using namespace engine;

namespace {

// Fills one scene with sample nodes and keeps it moving through actions and timers. init loads the
// sprite sheets, then runs the add steps, which keep the labels, page view and edit box that later
// callbacks need in members. Clicks, page turns and edit box events come back as callbacks that
// rewrite those labels, while timers turn the pages, type a name and emit stars. The node names
// are part of the contract: the gallery program finds the nodes it taps by name, and showPopup
// uses one to see whether it is already open.
const char* const kTitleFont = "fonts/Macondo-Regular.ttf";
const char* const kBodyFont = "fonts/Rubik-Medium.ttf";
const char* const kButtonFont = "fonts/Rubik-SemiBold.ttf";
// Typed one letter at a time by typeNextLetter; its 7 letters stay under the edit box's limit of
// 12.
const char* const kTypedText = "Ovantis";

// Gives the purple buttons one look. The caller still sets the name, the position and the click
// listener, and adds the button to a parent.
Button* purpleButton(const std::string& title, const Size& size, float zoom) {
    Button* button = Button::create("images/CommonImages/btn_purple.png");
    button->setScale9Enabled(true);
    button->setCapInsets(Rect(30, 30, 30, 30));
    button->setContentSize(size);
    button->setZoomScale(zoom);
    button->setTitleFontName(kButtonFont);
    button->setTitleFontSize(30);
    button->setTitleText(title);
    button->getTitleLabel()->enableOutline(Color4B(64, 64, 64, 128), 2);
    return button;
}

// A layer that swallows every touch while it is on screen.
void makeModal(Node* layer) {
    // Returning true from onTouchBegan claims the touch, and swallowing then keeps it from
    // listeners further down. Priority follows the scene graph, so children drawn above the layer
    // are asked first; that is how the popup's CLOSE button still gets its tap.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    layer->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
}

}  // namespace

// The scene is autoreleased: the caller does not delete it but hands it on, as the gallery program
// does with runWithScene.
GalleryScene* GalleryScene::create() {
    return makeAutoreleased<GalleryScene>();
}

bool GalleryScene::init() {
    if (!Scene::init()) return false;
    setName("gallery");
    // Both sheets must be loaded before the add steps, which create sprites by frame name alone.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/loading.plist");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/Pack/numbers.plist");
    // Order -10 keeps the background behind the nodes that are added with the default order.
    addChild(LayerColor::create(Color4B(24, 32, 64, 255)), -10);
    addSprites();
    addLabels();
    addButtons();
    addViews();
    addEditBox();
    addProgressAndEffects();
    addActions();
    return true;
}

void GalleryScene::addSprites() {
    Sprite* picture = Sprite::create("images/CommonImages/icon_warning.png");
    picture->setName("file_sprite");
    picture->setPosition(60, 580);
    // A full turn ends at the angle where it began, so the repeat shows no jump.
    picture->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
    addChild(picture);

    // Shows only an 80 x 40 piece of the picture, mirrored by the flip below.
    Sprite* cut = Sprite::create("images/frame_popup_mini.png", Rect(0, 0, 80, 40));
    cut->setName("rect_sprite");
    cut->setPosition(140, 580);
    cut->setFlippedX(true);
    addChild(cut);

    Sprite* ball = Sprite::createWithSpriteFrameName("ball_3.png");
    ball->setName("sheet_sprite");
    ball->setPosition(220, 580);
    addChild(ball);

    // A frame animation: the loading spinner, twelve frames at 0.1 s, on its disc.
    Sprite* disc = Sprite::createWithSpriteFrameName("l_bg.png");
    disc->setName("spinner_disc");
    disc->setPosition(300, 580);
    addChild(disc);
    Sprite* spinner = Sprite::createWithSpriteFrameName("loading_01.png");
    spinner->setName("spinner");
    // A child's position is measured in its parent's space, so half the disc's size centres the
    // spinner on it, wherever the disc stands.
    spinner->setPosition(disc->getContentSize().width / 2, disc->getContentSize().height / 2);
    std::vector<std::string> frames;
    // Frame names start at 01 and are padded to two digits: 1 gives loading_01.png, 12 gives
    // loading_12.png. One round of the twelve frames takes 1.2 s.
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "loading_%02d.png", i);
        frames.push_back(name);
    }
    spinner->runAction(Animate::create(Animation::create(frames, 0.1f, 99999)));
    disc->addChild(spinner);
}

void GalleryScene::addLabels() {
    Label* title = Label::createWithTTF("Ovantis Gallery", kTitleFont, 40);
    title->setName("title");
    title->setTextColor(Color4B(254, 213, 29, 255));
    title->enableOutline(Color4B::WHITE, 1);
    title->enableShadow(Color4B(0, 0, 0, 128), Size(0, -2));
    title->setPosition(600, 600);
    addChild(title);

    // The box fixes the width at 300 and leaves the height open with 0, so the text may take as
    // many lines as it needs.
    Label* message = Label::createWithTTF(
        "Every node, widget and action of the engine on one screen. This text wraps inside "
        "its box, left and top aligned.",
        kBodyFont, 18, Size(300, 0), TextHAlignment::LEFT, TextVAlignment::TOP);
    message->setName("wrapped_text");
    message->setLineSpacing(3);
    message->setTextColor(Color4B(230, 230, 230, 255));
    // With the anchor in the top left corner, the text grows downwards from (440, 570) however
    // many lines it wraps to.
    message->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    message->setPosition(440, 570);
    addChild(message);

    // Asks for the font by family name, where the other labels give a font file.
    Label* system = Label::createWithSystemFont("Guest", "Arial Rounded MT Bold", 20);
    system->setName("system_font_label");
    system->setColor(Color3B(233, 208, 160));  // sand on the lapis background
    system->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    system->setPosition(780, 600);
    addChild(system);
}

void GalleryScene::addButtons() {
    Button* tap = purpleButton("TAP ME", Size(232, 74), 0.1f);
    tap->setName("tap_button");
    tap->setPosition(Vec2(140, 470));
    addChild(tap);
    // The scene keeps the label as its child; the member is only a plain pointer for the click
    // listener, so the label must stay in the scene as long as the button can be clicked.
    tapLabel_ = Label::createWithTTF("Taps: 0", kButtonFont, 24);
    tapLabel_->setName("tap_count");
    tapLabel_->setPosition(140, 410);
    addChild(tapLabel_);
    tap->addClickEventListener([this](Ref*) {
        ++taps_;
        tapLabel_->setString("Taps: " + std::to_string(taps_));
        // A second tap may come while the last pulse still runs. Stopping it and resetting the
        // scale makes each pulse start from size 1, with no two of them pulling at the scale
        // together.
        tapLabel_->stopAllActions();
        tapLabel_->setScale(1);
        // Grows to 1.3 in 0.15 s and returns in 0.2 s; the back-out ease swings slightly past 1.0
        // before it settles. The nullptr ends the argument list and must stay last.
        tapLabel_->runAction(Sequence::create(ScaleTo::create(0.15f, 1.3f),
                                              EaseBackOut::create(ScaleTo::create(0.2f, 1.0f)),
                                              nullptr));
    });

    Button* popup = Button::create("images/CommonImages/btn_gray.png");
    popup->setScale9Enabled(true);
    popup->setCapInsets(Rect(30, 30, 30, 30));
    popup->setContentSize(Size(180, 60));
    popup->setName("popup_button");
    popup->setZoomScale(-0.1f);
    popup->setTitleFontName(kButtonFont);
    popup->setTitleFontSize(24);
    popup->setTitleText("POPUP");
    popup->setPosition(Vec2(140, 350));
    popup->addClickEventListener([this](Ref*) { showPopup(); });
    addChild(popup);

    Button* off = purpleButton("DISABLED", Size(180, 60), -0.1f);
    off->setName("disabled_button");
    // Gives the button a grey picture for its disabled state, which setEnabled(false) then
    // selects.
    off->loadTextureDisabled("images/CommonImages/btn_gray.png");
    off->setEnabled(false);
    off->setPosition(Vec2(140, 280));
    addChild(off);
}

void GalleryScene::showPopup() {
    // The dim layer's name is the only record that the popup is open, so a second call does
    // nothing until CLOSE has removed the layer. Renaming the layer means changing this check too.
    if (getChildByName("popup_dim")) return;
    LayerColor* dim = LayerColor::create(Color4B(0, 0, 0, 127));
    dim->setName("popup_dim");
    makeModal(dim);
    // Order 1000 puts the popup above everything else in the scene, including the stars at 100.
    addChild(dim, 1000);
    const Size win = Director::getInstance()->getVisibleSize();
    Sprite* frame = Sprite::create("images/frame_popup_message.png");
    frame->setName("popup_frame");
    frame->setPosition(win.width / 2, win.height / 2);
    dim->addChild(frame);
    // The title and the button are children of the frame, so they are placed by the frame's own
    // size, not the screen's.
    Size box = frame->getContentSize();
    Label* title = Label::createWithTTF("Hello!", kTitleFont, 40);
    title->setTextColor(Color4B(254, 213, 29, 255));
    title->enableOutline(Color4B::WHITE, 1);
    title->enableShadow(Color4B(0, 0, 0, 128), Size(0, -2));
    title->setPosition(box.width / 2, box.height - 55);
    frame->addChild(title);
    Button* close = purpleButton("CLOSE", Size(200, 66), -0.1f);
    close->setName("popup_close");
    close->setPosition(Vec2(box.width / 2, 66));
    // The raw pointer to dim is good here because the button lives inside that layer: while the
    // button can be clicked, the layer exists.
    close->addClickEventListener([dim](Ref* sender) {
        // Disabled first, so that no further click can start the removal again.
        static_cast<Button*>(sender)->setEnabled(false);
        // Takes the frame and this very button out along with the layer, so it stays the last step
        // of the listener.
        dim->removeFromParent();
    });
    frame->addChild(close);
    // Pops in: fade in while growing past its size and settling.
    frame->setScale(0);
    frame->setOpacity(0);
    // Passes the frame's opacity on to the title and the button; without it they would show at
    // full strength while the frame is still fading in.
    frame->setCascadeOpacityEnabled(true);
    // Both parts start together: the fade takes 0.3 s, the three scale steps 0.15 + 0.1 + 0.1 =
    // 0.35 s, so the popup is fully opaque just before it stops moving.
    frame->runAction(
        Spawn::create(FadeIn::create(0.3f),
                      Sequence::create(ScaleTo::create(0.15f, 1.1f), ScaleTo::create(0.1f, 0.95f),
                                       ScaleTo::create(0.1f, 1.0f), nullptr),
                      nullptr));
}

void GalleryScene::addViews() {
    // Pages turn by themselves every second; the label follows the page-turn event.
    pages_ = PageView::create();
    pages_->setName("page_view");
    pages_->setContentSize(Size(260, 120));
    pages_->setPosition(300, 300);
    // Each page is as large as the view, with its text at the centre (130, 60). The red part goes
    // 60, 120, 180, so that a turn is easy to see.
    for (int i = 1; i <= 3; ++i) {
        LayerColor* page = LayerColor::create(Color4B(60 * i, 40, 120, 255), 260, 120);
        Label* text = Label::createWithTTF("Page " + std::to_string(i), kButtonFont, 32);
        text->setPosition(130, 60);
        page->addChild(text);
        pages_->addPage(page);
    }
    addChild(pages_);
    // The first text is written by hand, as no page has turned yet; it must agree with the number
    // of pages added above.
    pageLabel_ = Label::createWithTTF("Page 1/3", kBodyFont, 18);
    pageLabel_->setName("page_label");
    pageLabel_->setPosition(430, 285);
    addChild(pageLabel_);
    // Page indexes start at 0, so the label adds 1.
    pages_->addEventListener([this](Ref*, PageView::EventType) {
        pageLabel_->setString("Page " + std::to_string(pages_->getCurrentPageIndex() + 1) + "/" +
                              std::to_string(pages_->getPageCount()));
    });
    // The remainder leads from the last page back to the first: index 2 gives 3 % 3 = 0. The
    // division needs at least one page, which the loop above provides. A turn takes 0.3 s and so
    // ends well before the next one, a second later.
    schedule(
        [this](float) {
            pages_->scrollToPage((pages_->getCurrentPageIndex() + 1) % pages_->getPageCount(),
                                 0.3f);
        },
        1.0f, "turn_page");

    ListView* list = ListView::create();
    list->setName("list_view");
    list->setContentSize(Size(200, 180));
    list->setPosition(600, 260);
    // Six rows of 40, five gaps of 5 and the padding of 10 above and below make 285, more than the
    // view's height of 180, so the list has something to scroll.
    list->setItemsMargin(5);
    list->setPadding(10, 10, 10, 10);
    list->setBounceEnabled(true);
    for (int i = 1; i <= 6; ++i) {
        Scale9Sprite* row =
            Scale9Sprite::create("images/frame_box_inner.png", Rect(20, 20, 10, 10));
        row->setPreferredSize(Size(180, 40));
        Label* text =
            Label::createWithTTF(std::to_string(i) + getOrdinal(i) + " place", kBodyFont, 18);
        text->setTextColor(Color4B(43, 43, 43, 255));
        text->setPosition(90, 20);
        row->addChild(text);
        list->pushBackCustomItem(row);
    }
    // Comes after the rows, since where the bottom lies depends on them.
    list->jumpToBottom();
    addChild(list);

    ScrollView* strip = ScrollView::create();
    strip->setName("scroll_view");
    strip->setDirection(ScrollView::Direction::HORIZONTAL);
    strip->setBounceEnabled(true);
    strip->setContentSize(Size(520, 90));
    // The content is 1200 wide in a view of 520, which leaves 680 to scroll.
    strip->setInnerContainerSize(Size(1200, 90));
    strip->setPosition(300, 150);
    for (int i = 0; i < 12; ++i) {
        // Cycles through the five ball pictures: i = 4 gives ball_5, i = 5 starts again with
        // ball_1. Centres run from 50 to 1150, half a step from either end of the strip.
        Sprite* ball =
            Sprite::createWithSpriteFrameName("ball_" + std::to_string(i % 5 + 1) + ".png");
        ball->setPosition(50 + 100 * i, 45);
        strip->addChild(ball);
    }
    strip->scrollToRight(2.5f, true);
    addChild(strip);
}

std::string GalleryScene::getOrdinal(int place) {
    // The teens take "th" whatever their last digit, so they are caught before the switch: 11 and
    // 112 give "th", while 21 and 121 go on to "st".
    if (place % 100 >= 10 && place % 100 <= 19) return "th";
    switch (place % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

void GalleryScene::addEditBox() {
    editBox_ = EditBox::create(Size(345, 45), "images/CommonImages/editbox.png");
    editBox_->setName("edit_box");
    editBox_->setPosition(Vec2(480, 60));
    editBox_->setPlaceHolder("Type your name");
    editBox_->setPlaceholderFont(kBodyFont, 20);
    editBox_->setPlaceholderFontColor(Color3B(128, 128, 128));
    editBox_->setFont(kBodyFont, 26);
    editBox_->setFontColor(Color3B::BLACK);
    editBox_->setMaxLength(12);
    // The scene is its own delegate: text changes and the return key arrive in editBoxTextChanged
    // and editBoxReturn. Both write to echoLabel_, which is created below, before the timer types
    // the first letter.
    editBox_->setDelegate(this);
    addChild(editBox_);
    echoLabel_ = Label::createWithTTF("You typed: ", kBodyFont, 18);
    echoLabel_->setName("echo_label");
    echoLabel_->setAnchorPoint(Vec2::ANCHOR_MIDDLE_LEFT);
    echoLabel_->setPosition(670, 60);
    addChild(echoLabel_);
    // Headless there is no keyboard: the gallery types a letter every 0.2 s.
    schedule([this](float dt) { typeNextLetter(dt); }, 0.2f, "type_letter");
}

void GalleryScene::typeNextLetter(float) {
    std::string word = kTypedText;
    // typed_ is the index of the next letter. Seven calls type "Ovantis", one letter each; the
    // eighth finds none left, sends the return and ends the timer.
    if (typed_ < word.size()) {
        editBox_->insertText(word.substr(typed_++, 1));
        return;
    }
    editBox_->sendReturn();
    // The key must be the one given to schedule in addEditBox; otherwise the timer would go on and
    // send a return at every tick.
    unschedule("type_letter");
}

void GalleryScene::editBoxTextChanged(EditBox*, const std::string& text) {
    echoLabel_->setString("You typed: " + text);
}

void GalleryScene::editBoxReturn(EditBox* box) {
    // Replaces the echoed text, so after the last letter the label reads "Hello, Ovantis!".
    echoLabel_->setString("Hello, " + box->getText() + "!");
}

void GalleryScene::addProgressAndEffects() {
    LayerColor* barBack = LayerColor::create(Color4B(0, 0, 0, 160), 204, 26);
    barBack->setName("progress_back");
    // The layer is placed by its lower left corner, so half of its 204 x 26 is taken off to centre
    // it on the bar at (140, 200).
    barBack->setPosition(140 - 102, 200 - 13);
    addChild(barBack);
    ProgressTimer* bar = ProgressTimer::create(Sprite::create("images/UserDataImages/exp_bar.png"));
    bar->setName("progress_bar");
    bar->setType(ProgressTimer::Type::BAR);
    // The midpoint at the left edge and a change rate in x only make the bar fill from left to
    // right at full height.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(0);
    bar->setPosition(140, 200);
    addChild(bar);
    // One round lasts 3 s: fill, wait, empty. Running back to 0 lets the next round start from an
    // empty bar.
    bar->runAction(RepeatForever::create(
        Sequence::create(ProgressTo::create(2.0f, 100), DelayTime::create(0.5f),
                         ProgressFromTo::create(0.5f, 100, 0), nullptr)));
    // The first burst comes after 0.1 s, later ones every 1.5 s.
    schedule([this](float dt) { emitStars(dt); }, 1.5f, Node::REPEAT_FOREVER, 0.1f, "stars");
}

void GalleryScene::emitStars(float) {
    ParticleSystem* stars = ParticleSystem::create("images/Particle/particle_star.plist");
    stars->setName("stars");
    // Each call adds a new system, so finished ones must remove themselves or they would pile up
    // in the scene.
    stars->setAutoRemoveOnFinish(true);
    // Bursts over the TAP ME button, which stands at the same position.
    stars->setPosition(140, 470);
    addChild(stars, 100);
}

void GalleryScene::addActions() {
    // Eases side by side: a back-out slide, an elastic drop, a jump, a spline and a tint cycle.
    Sprite* slide = Sprite::createWithSpriteFrameName("ball_1.png");
    slide->setName("ease_back_out");
    slide->setPosition(860, 500);
    // The two moves are relative and cancel out, -80 and then +80, so the ball does not drift
    // however often the sequence repeats.
    slide->runAction(RepeatForever::create(Sequence::create(
        EaseBackOut::create(MoveBy::create(0.6f, Vec2(0, -80))), DelayTime::create(0.2f),
        EaseBackIn::create(MoveBy::create(0.6f, Vec2(0, 80))), nullptr)));
    addChild(slide);

    Sprite* drop = Sprite::createWithSpriteFrameName("ball_2.png");
    drop->setName("ease_elastic_out");
    drop->setPosition(920, 500);
    // Starts at nothing, so that the scale to 1.0 has a growth to show; this one runs only once.
    drop->setScale(0);
    drop->runAction(EaseElasticOut::create(ScaleTo::create(1.0f, 1.0f)));
    addChild(drop);

    Sprite* jumper = Sprite::createWithSpriteFrameName("ball_4.png");
    jumper->setName("jump");
    jumper->setPosition(860, 300);
    // Each round jumps 40 to the right and 40 back in 1 s; after four rounds the ball rests where
    // it began.
    jumper->runAction(
        Repeat::create(Sequence::create(JumpBy::create(0.5f, Vec2(40, 0), 40, 1),
                                        JumpBy::create(0.5f, Vec2(-40, 0), 40, 1), nullptr),
                       4));
    addChild(jumper);

    Sprite* spline = Sprite::createWithSpriteFrameName("ball_5.png");
    spline->setName("spline");
    spline->setPosition(860, 200);
    // The first and last points are the sprite's own position, so the path starts without a jump
    // and closes on itself.
    spline->runAction(CardinalSplineTo::create(
        2.0f, {Vec2(860, 200), Vec2(900, 240), Vec2(940, 200), Vec2(900, 160), Vec2(860, 200)},
        0.5f));
    addChild(spline);

    Sprite* tint = Sprite::create("images/CommonImages/icon_warning.png");
    tint->setName("tint_fade");
    tint->setPosition(920, 120);
    // Each round undoes its own changes, back to white and to full opacity, so the next one starts
    // from the same look.
    tint->runAction(RepeatForever::create(
        Sequence::create(TintTo::create(0.5f, Color3B::RED), FadeTo::create(0.3f, 128),
                         TintTo::create(0.5f, Color3B::WHITE), FadeIn::create(0.3f), nullptr)));
    addChild(tint);

    // Shown, hidden and finally removed by its own actions.
    Label* blink = Label::createWithTTF("blink", kButtonFont, 20);
    blink->setName("blink");
    blink->setPosition(860, 60);
    // Four blinks of 0.5 s take 2 s, each ending with the label shown, so "gone" can be read for
    // the next 0.5 s. RemoveSelf comes last because it takes the label out of the scene, about 2.5
    // s after the start.
    blink->runAction(Sequence::create(
        Repeat::create(Sequence::create(Hide::create(), DelayTime::create(0.25f), Show::create(),
                                        DelayTime::create(0.25f), nullptr),
                       4),
        CallFunc::create([blink] { blink->setString("gone"); }), DelayTime::create(0.5f),
        RemoveSelf::create(), nullptr));
    addChild(blink);
}

}  // namespace gallery
