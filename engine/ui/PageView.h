// A horizontal page view: pages side by side, each as large as the view. A drag released at
// least kSwipeDistance points (or half a page, for narrow pages) from where its page started
// turns one page that way; a shorter one returns to the page. scrollToPage turns over a given
// time. The page-turn event fires when a turn by swipe or by scrollToPage has settled on
// another page.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class PageView : public ScrollView {
public:
    enum class EventType { TURNING };
    using PageCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kSwipeDistance = 50;
    static constexpr float kPageTurnTime = 0.3f;

    static PageView* create();
    bool init() override;
    std::string getTypeName() const override { return "PageView"; }

    // Pages run left to right; vertical pages are not offered.
    void setDirection(Direction direction) override;
    void setContentSize(const Size& size) override;

    void addPage(Node* page);
    void insertPage(Node* page, std::size_t index);
    void removePage(Node* page);
    void removePageAtIndex(std::size_t index);
    void removeAllPages();
    const std::vector<RefPtr<Node>>& getItems() const { return pages_; }
    Node* getItem(std::size_t index) const;
    std::size_t getPageCount() const { return pages_.size(); }

    // The page shown, or being turned to (0 with no pages).
    std::size_t getCurrentPageIndex() const { return current_; }
    // Shows a page at once (no event).
    void setCurrentPageIndex(std::size_t index);
    // Turns to a page (clamped to the last) over `time` seconds.
    void scrollToPage(std::size_t index, float time = kPageTurnTime);
    void scrollToItem(std::size_t index, float time = kPageTurnTime) { scrollToPage(index, time); }

    void addEventListener(PageCallback callback) { pageCallback_ = std::move(callback); }

protected:
    void onDragReleased() override;
    void onAutoScrollFinished() override;

private:
    void layoutPages();
    Vec2 positionOfPage(std::size_t index) const;

    std::vector<RefPtr<Node>> pages_;
    std::size_t current_ = 0;
    std::size_t turnFrom_ = 0;
    bool turning_ = false;
    PageCallback pageCallback_;
};

}  // namespace engine
