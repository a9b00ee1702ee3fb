// List views.
#include "engine/ui/ListView.h"

#include <algorithm>

namespace engine {

// Stacks items from top to bottom in the scroll view's inner container. Changes to the items,
// margin, padding or gravity end in doLayout, which sizes the container first and then places the
// items from its top edge down. The items_ vector sets the order and holds references to the
// nodes; an item without a parent is also added to the container. A size or scale changed on an
// item itself shows in the stacking at the next layout.
ListView* ListView::create() {
    return makeAutoreleased<ListView>();
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    ScrollView::setDirection(Direction::VERTICAL);
    return true;
}

void ListView::setDirection(Direction) {
    ScrollView::setDirection(Direction::VERTICAL);
}

void ListView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    // A size may be set before init has made the inner container, which doLayout needs.
    if (getInnerContainer()) doLayout();
}

void ListView::pushBackCustomItem(Node* item) {
    insertCustomItem(item, items_.size());
}

// A null or already listed item is ignored, and an index past the end appends.
void ListView::insertCustomItem(Node* item, std::size_t index) {
    if (!item || getIndex(item) != static_cast<std::size_t>(-1)) return;
    index = std::min(index, items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    if (!item->getParent()) ScrollView::addChild(item);
    doLayout();
}

void ListView::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    // This reference keeps the item alive after the erase drops the list's own.
    RefPtr<Node> item = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    item->removeFromParent();
    doLayout();
}

void ListView::removeLastItem() {
    if (!items_.empty()) removeItem(items_.size() - 1);
}

void ListView::removeAllItems() {
    for (auto& item : items_) item->removeFromParent();
    items_.clear();
    doLayout();
}

Node* ListView::getItem(std::size_t index) const {
    return index < items_.size() ? items_[index].get() : nullptr;
}

std::size_t ListView::getIndex(const Node* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return i;
    return static_cast<std::size_t>(-1);
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    doLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom) {
    padLeft_ = left;
    padTop_ = top;
    padRight_ = right;
    padBottom_ = bottom;
    doLayout();
}

void ListView::setLeftPadding(float p) {
    setPadding(p, padTop_, padRight_, padBottom_);
}
void ListView::setTopPadding(float p) {
    setPadding(padLeft_, p, padRight_, padBottom_);
}
void ListView::setRightPadding(float p) {
    setPadding(padLeft_, padTop_, p, padBottom_);
}
void ListView::setBottomPadding(float p) {
    setPadding(padLeft_, padTop_, padRight_, p);
}

void ListView::setGravity(Gravity gravity) {
    gravity_ = gravity;
    doLayout();
}

void ListView::doLayout() {
    float total = padTop_ + padBottom_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        total += items_[i]->getContentSize().height * items_[i]->getScaleY();
        if (i > 0) total += margin_;
    }
    const Size& view = getContentSize();
    setInnerContainerSize({view.width, total});
    // The container is never smaller than the view, so the height is read back: short lists then
    // start at the view's top. With two items 40 high, margin 10, top and bottom padding 5 and a
    // view 60 high, the container is 100 high and the items span 55 to 95 and 5 to 45.
    const Size& inner = getInnerContainerSize();
    float top = inner.height - padTop_;
    for (const auto& item : items_) {
        Size size(item->getContentSize().width * item->getScaleX(),
                  item->getContentSize().height * item->getScaleY());
        float left = padLeft_;
        if (gravity_ == Gravity::RIGHT) left = inner.width - padRight_ - size.width;
        // Centred between the paddings: width 200, left padding 20 and an item 80 wide give 20 +
        // 100 / 2 = 70.
        if (gravity_ == Gravity::CENTER_HORIZONTAL)
            left = padLeft_ + (inner.width - padLeft_ - padRight_ - size.width) / 2;
        Vec2 anchor = item->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : item->getAnchorPoint();
        item->setPosition(left + anchor.x * size.width, top - size.height + anchor.y * size.height);
        top -= size.height + margin_;
    }
}

}  // namespace engine
