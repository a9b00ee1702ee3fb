// Node search and tree description.
#include "engine/scene/NodeSearch.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine/scene/Node.h"

namespace engine {

namespace {

// Depth first in drawing order; `visit` returns true to stop.
bool walk(Node* node, const std::function<bool(Node*)>& visit) {
    // A null node counts as an empty branch, not as a reason to stop, so a search from a null root
    // simply finds nothing.
    if (!node) return false;
    if (visit(node)) return true;
    // Sorting is lazy, so without this call the children could still be out of drawing order and a
    // different match could be reached first.
    node->sortAllChildren();
    for (Node* child : node->getChildren())
        if (walk(child, visit)) return true;
    return false;
}

// Returning true from the inner lambda unwinds the whole walk, so nodes after the first match are
// not tested. `found` stays null when the walk runs to its end.
Node* findFirst(Node* root, const std::function<bool(const Node*)>& matches) {
    Node* found = nullptr;
    walk(root, [&](Node* node) {
        if (!matches(node)) return false;
        found = node;
        return true;
    });
    return found;
}

// %g keeps up to six significant digits and drops trailing zeros: 100.0f prints as "100", 0.5f as
// "0.5" and 1234567.0f as "1.23457e+06".
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Appends one line for the node, then recurses with depth + 1, which adds two spaces of indent per
// level. Parts at their defaults are left out, so a plain child may read `  Node pos=(10, 20)`,
// while the size appears as soon as either dimension is non-zero.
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
        // Never stops the walk, so the result holds all matches in the order they were reached.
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

NamedNodeIndex* NamedNodeIndex::current_ = nullptr;

// Empty names are dropped, so they are not watched. The older index must release its nodes before
// this one takes over, or their nameIndexed_ flags would claim membership in an index that does
// not list them.
NamedNodeIndex::NamedNodeIndex(std::vector<std::string> names) {
    for (std::string& name : names)
        if (!name.empty()) nodes_.emplace_back(std::move(name), std::vector<Node*>{});
    if (current_) current_->stopTracking();  // the older one walks from now on
    current_ = this;
}

NamedNodeIndex::~NamedNodeIndex() {
    stopTracking();
    // An older index may be destroyed after a newer one has replaced it; the check keeps it from
    // unregistering its successor.
    if (current_ == this) current_ = nullptr;
}

// Clears the flag on each held node before dropping the pointers. Once tracking_ is false, find()
// walks the tree instead of trusting the emptied lists. A second call finds empty lists and
// changes no node.
void NamedNodeIndex::stopTracking() {
    for (auto& [name, nodes] : nodes_) {
        for (Node* node : nodes) node->nameIndexed_ = false;
        nodes.clear();
    }
    tracking_ = false;
}

void NamedNodeIndex::named(Node* node) {
    for (auto& [name, nodes] : nodes_)
        if (name == node->getName()) {
            nodes.push_back(node);
            node->nameIndexed_ = true;
            return;
        }
}

// The list is looked up by the node's current name, so this has to run while the node still
// carries the name it was indexed under. The node must be in that list, because erase needs a
// valid position.
void NamedNodeIndex::forget(Node* node) {
    node->nameIndexed_ = false;
    for (auto& [name, nodes] : nodes_)
        if (name == node->getName()) {
            nodes.erase(std::find(nodes.begin(), nodes.end(), node));
            return;
        }
}

namespace {

// Where a node stands under `root` in depth-first drawing order: its ancestors' places among
// their sorted children, from the top; empty when it is not under `root`.
bool placeUnder(Node* root, Node* node, std::vector<std::size_t>& place) {
    place.clear();
    // Climbs from the node to `root`, recording each position on the way, so the indices come out
    // deepest first and are reversed afterwards. The root itself gets an empty place and true. On
    // false, `place` may hold a partial path and must not be used.
    for (Node* up = node; up != root; up = up->getParent()) {
        Node* parent = up->getParent();
        if (!parent) return false;
        parent->sortAllChildren();
        const auto& siblings = parent->getChildren();
        place.push_back(static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), up) -
                                                 siblings.begin()));
    }
    std::reverse(place.begin(), place.end());
    return true;
}

}  // namespace

Node* NamedNodeIndex::find(Node* within, const std::string& name) const {
    if (!within) return nullptr;
    if (!tracking_) return findNodeByName(within, name);
    for (const auto& [watched, nodes] : nodes_) {
        if (watched != name) continue;
        Node* first = nullptr;
        std::vector<std::size_t> firstPlace, place;
        for (Node* node : nodes) {
            // Watched nodes may live in other trees or outside `within`, so they are filtered here
            // and not when they are named.
            if (!placeUnder(within, node, place)) continue;
            // A prefix comes first: an ancestor before its descendants.
            if (!first || place < firstPlace) {
                // Vectors compare lexicographically: {0, 5} precedes {1}, which precedes its own
                // child {1, 0}. That is the order in which a depth-first walk meets them.
                first = node;
                firstPlace.swap(place);
            }
        }
        return first;
    }
    return findNodeByName(within, name);
}

bool isNodeShown(const Node* node) {
    if (!node || !node->isRunning()) return false;
    // Only the flags are checked along the chain: one hidden ancestor is enough to fail, while
    // opacity and position on screen play no part.
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

Vec2 nodeCentre(const Node* node) {
    const Size& size = node->getContentSize();
    // Node space starts at the bottom-left corner, so a 100 by 40 node converts (50, 20), whatever
    // its anchor is. The node must not be null.
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

std::string describeTree(Node* root) {
    std::string out;
    if (root) describe(root, 0, out);
    return out;
}

}  // namespace engine
