// Finding nodes in a tree by the names and texts a player or a bot knows them by, and a
// one-line-per-node description of a tree: what test harnesses, bots and scripted runs use.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class Node;

// Depth first in drawing order, the root included; null (or empty) when none matches or the
// root is null.
Node* findNodeByName(Node* root, const std::string& name);
std::vector<Node*> findNodesByName(Node* root, const std::string& name);
// The first node whose getString() equals `text`, or contains it.
Node* findNodeByText(Node* root, const std::string& text);
Node* findNodeByTextContaining(Node* root, const std::string& text);

// The live nodes that carry one of a few watched names, kept as nodes are named and go: what
// asks for the same names after every frame (a robot looking for the buttons of the popups)
// finds them without walking the tree. While it lives, naming a node compares the name with the
// watched ones; only nodes named since are known to it. One index tracks at a time: an older
// one walks the tree once a newer one is made.
class NamedNodeIndex {
public:
    explicit NamedNodeIndex(std::vector<std::string> names);
    ~NamedNodeIndex();
    NamedNodeIndex(const NamedNodeIndex&) = delete;
    NamedNodeIndex& operator=(const NamedNodeIndex&) = delete;

    // What findNodeByName(within, name) finds, for a watched name (the first in drawing order
    // when several match); any other name is searched for by walking.
    Node* find(Node* within, const std::string& name) const;

private:
    friend class Node;
    static NamedNodeIndex* current_;
    // Node's hooks: a node took its name, or is losing it (renamed or destroyed).
    void named(Node* node);
    void forget(Node* node);
    void stopTracking();

    std::vector<std::pair<std::string, std::vector<Node*>>> nodes_;
    bool tracking_ = true;
};

// Running and visible along all its ancestors: what a player could see and touch.
bool isNodeShown(const Node* node);
// The centre of a node's content in world (design) coordinates: where a finger taps it.
Vec2 nodeCentre(const Node* node);

// One line per node, children indented under their parent: type, "name", [tag], position,
// size, z-order, hidden, "text".
std::string describeTree(Node* root);

}  // namespace engine
