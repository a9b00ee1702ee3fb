// The gallery as a player meets it, without any resource files: its buttons answer, the popup's
// modal layer keeps taps from what lies below, and the widgets move on by themselves.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/draw/Label.h"
#include "engine/service/FileUtils.h"
#include "engine/testing/SceneTester.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/PageView.h"
#include "tools/gallery/GalleryScene.h"

namespace {

using namespace engine;
using gallery::GalleryScene;

TEST(Gallery, ButtonsPopupAndWidgetsWorkWithNoResources) {
    FileUtils::getInstance()->setSearchPaths({});
    log::setSink([](std::string_view, std::string_view) {});  // the missing files are expected
    SceneTester tester({960, 640});
    GalleryScene* gallery = GalleryScene::create();
    tester.run(gallery);
    tester.frame();

    ASSERT_TRUE(tester.tap("tap_button")) << tester.dumpTree();
    ASSERT_TRUE(tester.tap("tap_button"));
    EXPECT_EQ(gallery->getTapCount(), 2);
    EXPECT_TRUE(tester.findByText("Taps: 2"));
    EXPECT_FALSE(tester.tap("disabled_button")) << "nothing under it takes the tap either";

    ASSERT_TRUE(tester.tap("popup_button"));
    ASSERT_TRUE(tester.findByName("popup_dim"));
    tester.advance(0.4);
    EXPECT_TRUE(tester.tap("tap_button")) << "the modal layer takes it";
    EXPECT_EQ(gallery->getTapCount(), 2);
    ASSERT_TRUE(tester.tap("popup_close"));
    tester.frame();
    EXPECT_EQ(tester.findByName("popup_dim"), nullptr);
    ASSERT_TRUE(tester.tap("tap_button"));
    EXPECT_EQ(gallery->getTapCount(), 3);

    tester.advance(2.5);
    EXPECT_EQ(tester.find<PageView>("page_view")->getCurrentPageIndex(), 2u);
    EXPECT_TRUE(tester.findByText("Page 3/3"));
    EXPECT_EQ(tester.find<EditBox>("edit_box")->getText(), "Ovantis");
    EXPECT_TRUE(tester.findByText("Hello, Ovantis!"));
    EXPECT_EQ(tester.findByName("blink"), nullptr) << "removed by its own actions";
    log::setSink(nullptr);
}

}  // namespace
