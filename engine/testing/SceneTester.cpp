// SceneTester: boot, find, touch and dump.
#include "engine/testing/SceneTester.h"

#include "engine/scene/NodeSearch.h"
#include "engine/scene/Scene.h"
#include "engine/service/HttpClient.h"

namespace engine {

namespace {
// Resets the director before the backend is built, so the backend's settings survive.
const Size& afterReset(const Size& frameSize) {
    Director::getInstance()->reset();
    return frameSize;
}
}  // namespace

SceneTester::SceneTester(const Size& visibleSize)
    : SceneTester(visibleSize, visibleSize, ResolutionPolicy::NO_BORDER) {}

SceneTester::SceneTester(const Size& frameSize, const Size& designSize, ResolutionPolicy policy)
    : backend_(afterReset(frameSize)) {
    Director* director = Director::getInstance();
    director->setDesignResolutionSize(designSize.width, designSize.height, policy);
    // As a program's main() does: the HTTP client answers through the director's queue.
    HttpClient::setMainThreadQueue(&director->getMainThreadQueue());
    liveCountAtBoot_ = Ref::liveCount();
}

// The body runs before the members are destroyed, so the director is reset while backend_ still
// exists.
SceneTester::~SceneTester() {
    Director::getInstance()->reset();
}

void SceneTester::run(Scene* scene) {
    Director::getInstance()->runWithScene(scene);
}

Scene* SceneTester::scene() const {
    return Director::getInstance()->getShownScene();
}

// The result is still null when no root is given and no scene is shown, so callers must cope with
// that.
Node* SceneTester::rootOr(Node* root) const {
    return root ? root : scene();
}

Node* SceneTester::findByName(const std::string& name, Node* root) const {
    return findNodeByName(rootOr(root), name);
}

std::vector<Node*> SceneTester::findAllByName(const std::string& name, Node* root) const {
    return findNodesByName(rootOr(root), name);
}

// Each step looks only among the direct children of the node reached so far. The check before each
// lookup turns a tag missing midway into null, and an empty list returns the starting node itself.
Node* SceneTester::findByTagPath(std::initializer_list<int> tags, Node* root) const {
    Node* node = rootOr(root);
    for (int tag : tags) {
        if (!node) return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

Node* SceneTester::findByText(const std::string& text, Node* root) const {
    return findNodeByText(rootOr(root), text);
}

Node* SceneTester::findByTextContaining(const std::string& text, Node* root) const {
    return findNodeByTextContaining(rootOr(root), text);
}

bool SceneTester::isShown(const Node* node) {
    return isNodeShown(node);
}

Vec2 SceneTester::centreOf(const Node* node) {
    return nodeCentre(node);
}

bool SceneTester::tap(Node* node) {
    if (!isShown(node)) return false;
    return tapAt(centreOf(node));
}

// The result comes from the press alone; the release follows whether or not a listener claimed it,
// so no finger stays down.
bool SceneTester::tapAt(const Vec2& location) {
    bool claimed = pressAt(location);
    release();
    return claimed;
}

bool SceneTester::press(Node* node) {
    if (!isShown(node)) return false;
    return pressAt(centreOf(node));
}

bool SceneTester::pressAt(const Vec2& location) {
    // There is one finger, so a press still held is ended at its last position before the new one
    // begins.
    if (pressed_) release();
    pressed_ = true;
    fingerAt_ = location;
    return backend_.touchBegan(location);
}

void SceneTester::moveTo(Node* node) {
    if (node) moveTo(centreOf(node));
}

void SceneTester::moveTo(const Vec2& location) {
    if (!pressed_) return;
    fingerAt_ = location;
    backend_.touchMoved(location);
}

void SceneTester::release() {
    if (!pressed_) return;
    // Cleared before the backend is told, so a handler that calls release() or cancel() in turn
    // does not end the same touch twice.
    pressed_ = false;
    backend_.touchEnded(fingerAt_);
}

void SceneTester::release(Node* node) {
    // The move is sent first, so listeners hear a move to the node's centre and then the end
    // there. A null node lifts the finger where it is.
    if (node) moveTo(node);
    release();
}

void SceneTester::cancel() {
    if (!pressed_) return;
    pressed_ = false;
    backend_.touchCancelled(fingerAt_);
}

std::string SceneTester::dumpTree(Node* root) const {
    Node* start = rootOr(root);
    return start ? describeTree(start) : "(no scene)\n";
}

}  // namespace engine
