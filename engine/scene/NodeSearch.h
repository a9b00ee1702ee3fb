// Finding nodes in a tree by the names and texts a player or a bot knows them by, and a
// one-line-per-node description of a tree: what test harnesses, bots and scripted runs use.
#pragma once

#include <string>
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

// Running and visible along all its ancestors: what a player could see and touch.
bool isNodeShown(const Node* node);
// The centre of a node's content in world (design) coordinates: where a finger taps it.
Vec2 nodeCentre(const Node* node);

// One line per node, children indented under their parent: type, "name", [tag], position,
// size, z-order, hidden, "text".
std::string describeTree(Node* root);

}  // namespace engine
