// A vertical list: items stacked from the top with a margin between them and padding around,
// inside a scroll view whose inner container grows to hold them all.
#pragma once

#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class ListView : public ScrollView {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL };

    static ListView* create();
    bool init() override;
    std::string getTypeName() const override { return "ListView"; }

    // Lists run top to bottom; other directions are not offered.
    void setDirection(Direction direction) override;
    void setContentSize(const Size& size) override;

    void pushBackCustomItem(Node* item);
    void insertCustomItem(Node* item, std::size_t index);
    void removeItem(std::size_t index);
    void removeLastItem();
    void removeAllItems();
    const std::vector<RefPtr<Node>>& getItems() const { return items_; }
    Node* getItem(std::size_t index) const;
    std::size_t getIndex(const Node* item) const;  // npos when not listed

    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    void setPadding(float left, float top, float right, float bottom);
    void setLeftPadding(float padding);
    void setTopPadding(float padding);
    void setRightPadding(float padding);
    void setBottomPadding(float padding);
    float getLeftPadding() const { return padLeft_; }
    float getTopPadding() const { return padTop_; }
    float getRightPadding() const { return padRight_; }
    float getBottomPadding() const { return padBottom_; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return gravity_; }

    // Places the items again (items that changed size after they were added need it).
    void doLayout();
    void forceDoLayout() { doLayout(); }

private:
    std::vector<RefPtr<Node>> items_;
    float margin_ = 0;
    float padLeft_ = 0, padTop_ = 0, padRight_ = 0, padBottom_ = 0;
    Gravity gravity_ = Gravity::CENTER_HORIZONTAL;
};

}  // namespace engine
