// Page views.
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Lays pages side by side in the inner container and shows one by moving the container left by
// whole view widths. current_ is the page shown or being turned to, and it changes as soon as a
// turn starts. A released drag picks a target and goes through scrollToPage, whose timed scroll
// ends in onAutoScrollFinished, where the listener is told. turning_ and turnFrom_ carry the state
// of the turn between those calls.
PageView* PageView::create() {
    return makeAutoreleased<PageView>();
}

bool PageView::init() {
    if (!ScrollView::init()) return false;
    ScrollView::setDirection(Direction::HORIZONTAL);
    return true;
}

void PageView::setDirection(Direction) {
    ScrollView::setDirection(Direction::HORIZONTAL);
}

void PageView::setContentSize(const Size& size) {
    ScrollView::setContentSize(size);
    layoutPages();
}

// With a view 300 wide, page 2 shows when the container is at x = -600.
Vec2 PageView::positionOfPage(std::size_t index) const {
    return {-static_cast<float>(index) * getContentSize().width, 0};
}

void PageView::layoutPages() {
    const Size& view = getContentSize();
    setInnerContainerSize({view.width * static_cast<float>(pages_.size()), view.height});
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Node* page = pages_[i];
        page->setContentSize(view);
        Vec2 anchor = page->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : page->getAnchorPoint();
        // The anchor is a share of the page: width 300, page 1 and anchor 0.5 give x = 450.
        page->setPosition(view.width * (static_cast<float>(i) + anchor.x), view.height * anchor.y);
    }
    // With no pages, size() - 1 would wrap round to a huge index, so that case is set apart.
    if (!pages_.empty())
        current_ = std::min(current_, pages_.size() - 1);
    else
        current_ = 0;
    // A running turn or a drag keeps its position; otherwise the container snaps to the current
    // page.
    if (!isAutoScrolling() && !isDragging()) setInnerContainerPosition(positionOfPage(current_));
}

void PageView::addPage(Node* page) {
    insertPage(page, pages_.size());
}

void PageView::insertPage(Node* page, std::size_t index) {
    if (!page || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
    index = std::min(index, pages_.size());
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), page);
    if (!page->getParent()) ScrollView::addChild(page);
    layoutPages();
}

void PageView::removePage(Node* page) {
    auto found = std::find(pages_.begin(), pages_.end(), page);
    if (found == pages_.end()) return;
    removePageAtIndex(static_cast<std::size_t>(found - pages_.begin()));
}

void PageView::removePageAtIndex(std::size_t index) {
    if (index >= pages_.size()) return;
    RefPtr<Node> page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    page->removeFromParent();
    layoutPages();
}

void PageView::removeAllPages() {
    for (auto& page : pages_) page->removeFromParent();
    pages_.clear();
    layoutPages();
}

Node* PageView::getItem(std::size_t index) const {
    return index < pages_.size() ? pages_[index].get() : nullptr;
}

void PageView::setCurrentPageIndex(std::size_t index) {
    if (pages_.empty()) return;
    current_ = std::min(index, pages_.size() - 1);
    // Clearing the turn and stopping its scroll keeps update from moving the container away again;
    // the scrolling event still fires.
    turning_ = false;
    stopAutoScroll();
    setInnerContainerPosition(positionOfPage(current_));
}

void PageView::scrollToPage(std::size_t index, float time) {
    if (pages_.empty()) return;
    // A turn that replaces an unfinished one keeps the first starting page, so going 0 to 1 and
    // back to 0 before settling reports nothing. The flag is set before the scroll starts because
    // a time of 0 finishes inside startAutoScroll.
    if (!turning_) turnFrom_ = current_;
    turning_ = true;
    current_ = std::min(index, pages_.size() - 1);
    startAutoScroll(positionOfPage(current_), time, true);
}

void PageView::onDragReleased() {
    if (pages_.empty()) return;
    float width = getContentSize().width;
    // How far the container was dragged from the current page's place (negative: to the left,
    // which brings the next page in).
    float offset = getInnerContainerPosition().x - positionOfPage(current_).x;
    // A view 300 wide needs 50 points, one 80 wide needs 40. From page 1 at -300, a release at
    // -360 gives offset -60 and turns to page 2; at -330 it returns to page 1.
    float threshold = std::min(kSwipeDistance, width / 2);
    std::size_t target = current_;
    if (offset <= -threshold && current_ + 1 < pages_.size()) target = current_ + 1;
    if (offset >= threshold && current_ > 0) target = current_ - 1;
    scrollToPage(target, kPageTurnTime);
}

void PageView::onAutoScrollFinished() {
    if (!turning_) return;
    // Cleared before the callback, so a turn started by the listener records its own starting
    // page.
    turning_ = false;
    if (current_ == turnFrom_ || !pageCallback_) return;
    RefPtr<PageView> keep = this;
    auto callback = pageCallback_;
    callback(this, EventType::TURNING);
}

}  // namespace engine
