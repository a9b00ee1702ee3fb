// Node search and tree description.
#include "engine/scene/NodeSearch.h"

#include <cstdio>
#include <functional>

#include "engine/scene/Node.h"

namespace engine {

namespace {

// Depth first in drawing order; `visit` returns true to stop.
bool walk(Node* node, const std::function<bool(Node*)>& visit) {
    if (!node) return false;
    if (visit(node)) return true;
    node->sortAllChildren();
    for (Node* child : node->getChildren())
        if (walk(child, visit)) return true;
    return false;
}

Node* findFirst(Node* root, const std::function<bool(const Node*)>& matches) {
    Node* found = nullptr;
    walk(root, [&](Node* node) {
        if (!matches(node)) return false;
        found = node;
        return true;
    });
    return found;
}

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

void describe(Node* node, int depth, std::string& out) {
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
    for (Node* child : node->getChildren()) describe(child, depth + 1, out);
}

}  // namespace

Node* findNodeByName(Node* root, const std::string& name) {
    return findFirst(root, [&](const Node* node) { return node->getName() == name; });
}

std::vector<Node*> findNodesByName(Node* root, const std::string& name) {
    std::vector<Node*> found;
    walk(root, [&](Node* node) {
        if (node->getName() == name) found.push_back(node);
        return false;
    });
    return found;
}

Node* findNodeByText(Node* root, const std::string& text) {
    return findFirst(root, [&](const Node* node) { return node->getString() == text; });
}

Node* findNodeByTextContaining(Node* root, const std::string& text) {
    return findFirst(
        root, [&](const Node* node) { return node->getString().find(text) != std::string::npos; });
}

bool isNodeShown(const Node* node) {
    if (!node || !node->isRunning()) return false;
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

Vec2 nodeCentre(const Node* node) {
    const Size& size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

std::string describeTree(Node* root) {
    std::string out;
    if (root) describe(root, 0, out);
    return out;
}

}  // namespace engine
