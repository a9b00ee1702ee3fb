// The collections overview: fifteen collection tiles on three pages over a dimmed screen, each
// with its owned pieces as a bar and "n / 16", locked by the player's level; a tile opens that
// collection's detail in view mode. The lobby opens it through the navigation module:
//     Navigation::showCollections(parent, 2000);
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/Widget.h"

namespace engine {
class Button;
class PageView;
class Sprite;
}  // namespace engine

class CollectionLayer : public engine::LayerColor {
public:
    static CollectionLayer* create();
    bool init() override;
    std::string getTypeName() const override { return "CollectionLayer"; }

    // The collection ids in tile order: the two special rooms, the tournament, then the twelve
    // themes.
    static constexpr int kTileCount = 15;
    static int tileCollectionId(int tile);
    // Whether a player of `level` finds the collection locked.
    static bool isLocked(int collectionId, int level);

    engine::PageView* getPageView() const { return pages_.get(); }

    // Installs the builder behind Navigation::showCollections.
    static void installNavigation();

    CollectionLayer() = default;

protected:
    ~CollectionLayer() override = default;

private:
    void addTile(int tile, int level);
    void onTileTouched(engine::Button* tile, int collectionId, engine::Widget::TouchEventType type);
    void menuActionPrevious();
    void menuActionNext();
    void menuActionClose();
    // "previous" exactly when not on the first page, "next" exactly when not on the last.
    void refreshArrows();
    static void setArrowEnabled(engine::Button* arrow, bool enabled);

    engine::RefPtr<engine::Sprite> panel_;
    engine::RefPtr<engine::PageView> pages_;
    engine::RefPtr<engine::Button> previousArrow_, nextArrow_;
};
