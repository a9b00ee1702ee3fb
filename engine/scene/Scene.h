// The root of a tree the director runs; it covers the design area.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    std::string getTypeName() const override { return "Scene"; }
};

}  // namespace engine
