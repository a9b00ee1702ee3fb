// SceneTester: boot, find, touch and dump.
#include "engine/testing/SceneTester.h"

#include <cstdio>
#include <functional>

#include "engine/scene/Scene.h"

namespace engine {

namespace {
// Resets the director before the backend is built, so the backend's settings survive.
const Size& afterReset(const Size& frameSize) {
    Director::getInstance()->reset();
    return frameSize;
}

// Depth first in drawing order; `visit` returns true to stop.
bool walk(Node* node, const std::function<bool(Node*)>& visit) {
    // A null node counts as an empty subtree, so a search made while no scene is shown simply
    // finds nothing.
    if (!node) return false;
    if (visit(node)) return true;
    // The node is visited before its children are sorted and read, so when several nodes match, a
    // parent wins over its descendants and siblings are met in sorted order. A true from any depth
    // unwinds through the callers without visiting later siblings.
    node->sortAllChildren();
    for (Node* child : node->getChildren())
        if (walk(child, visit)) return true;
    return false;
}

// %g keeps six significant digits and drops trailing zeros, so 640 prints as "640" and 1137.78f as
// "1137.78". Expected dumps in tests depend on this short form.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Appends the node's line and then recurses with depth + 1, two spaces of indent per level. Tag,
// size, z-order, name and text are left out at their default or empty value, while the position is
// written even at (0, 0).
void dump(Node* node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node->getTypeName();
    if (!node->getName().empty()) out += " \"" + node->getName() + "\"";
    if (node->getTag() != Node::INVALID_TAG) out += " [" + std::to_string(node->getTag()) + "]";
    out += " pos=(" + number(node->getPositionX()) + ", " + number(node->getPositionY()) + ")";
    const Size& size = node->getContentSize();
    if (size.width != 0 || size.height != 0)
        out += " size=" + number(size.width) + "x" + number(size.height);
    if (node->getLocalZOrder() != 0) out += " z=" + std::to_string(node->getLocalZOrder());
    if (!node->isVisible()) out += " hidden";
    std::string text = node->getString();
    if (!text.empty()) out += " text=\"" + text + "\"";
    out += '\n';
    node->sortAllChildren();
    for (Node* child : node->getChildren()) dump(child, depth + 1, out);
}
}  // namespace

SceneTester::SceneTester(const Size& visibleSize)
    : SceneTester(visibleSize, visibleSize, ResolutionPolicy::NO_BORDER) {}

// backend_ is initialised through afterReset(), so the order is reset, backend, design resolution.
// The live count is read last, which puts objects made while booting into the baseline.
SceneTester::SceneTester(const Size& frameSize, const Size& designSize, ResolutionPolicy policy)
    : backend_(afterReset(frameSize)) {
    Director::getInstance()->setDesignResolutionSize(designSize.width, designSize.height, policy);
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
    Node* found = nullptr;
    walk(rootOr(root), [&](Node* node) {
        if (node->getName() != name) return false;
        found = node;
        return true;
    });
    return found;
}

std::vector<Node*> SceneTester::findAllByName(const std::string& name, Node* root) const {
    std::vector<Node*> found;
    walk(rootOr(root), [&](Node* node) {
        if (node->getName() == name) found.push_back(node);
        return false;
    });
    return found;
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
    Node* found = nullptr;
    walk(rootOr(root), [&](Node* node) {
        if (node->getString() != text) return false;
        found = node;
        return true;
    });
    return found;
}

Node* SceneTester::findByTextContaining(const std::string& text, Node* root) const {
    Node* found = nullptr;
    walk(rootOr(root), [&](Node* node) {
        if (node->getString().find(text) == std::string::npos) return false;
        found = node;
        return true;
    });
    return found;
}

// Only the node itself is asked whether it runs, but visibility is checked up to the top, because
// hiding a parent leaves the child's own flag set.
bool SceneTester::isShown(const Node* node) {
    if (!node || !node->isRunning()) return false;
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The node must not be null. The midpoint is taken in the node's own space and then converted, so
// for a 100 x 50 node the local point (50, 25) is what becomes the world position.
Vec2 SceneTester::centreOf(const Node* node) {
    const Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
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
    std::string out;
    if (Node* start = rootOr(root)) {
        dump(start, 0, out);
    } else {
        out = "(no scene)\n";
    }
    return out;
}

}  // namespace engine
