// The scene-test harness. A SceneTester boots the director on the headless backend with a screen
// size (and a design resolution), runs a scene, moves virtual time, touches nodes at their centre
// as a player would, finds nodes by name, tag path or text, and prints the tree for failure
// messages. It hands the HTTP client the director's main-thread queue, as main() does. Its
// destructor resets the director, so each test starts and ends clean:
//
//     engine::SceneTester tester({1280, 720});
//     tester.run(MyScene::create());
//     tester.advance(0.5);
//     ASSERT_TRUE(tester.tap("ok_button")) << tester.dumpTree();
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace engine {

class AppDelegate;
class Scene;

class SceneTester {
public:
    // A screen of `visibleSize` whose design resolution is the same size.
    explicit SceneTester(const Size& visibleSize = {960, 640});
    // A screen of `frameSize` pixels showing a design of `designSize` under `policy`.
    SceneTester(const Size& frameSize, const Size& designSize,
                ResolutionPolicy policy = ResolutionPolicy::NO_BORDER);
    ~SceneTester();
    SceneTester(const SceneTester&) = delete;
    SceneTester& operator=(const SceneTester&) = delete;

    HeadlessBackend& backend() { return backend_; }
    ManualClock& clock() { return backend_.clock(); }
    NullRenderer& renderer() { return backend_.renderer(); }
    Director* director() const { return Director::getInstance(); }
    // Objects alive once booted; a test may compare Ref::liveCount() with it before it ends.
    long liveCountAtBoot() const { return liveCountAtBoot_; }

    // ---- Running ----
    // Runs `scene` (replacing the running one at the next frame, if there is one).
    void run(Scene* scene);
    // The scene a player sees (during a fade: the old one, then the new one).
    Scene* scene() const;
    bool launch(AppDelegate& delegate) { return backend_.launch(delegate); }
    void enterBackground() { backend_.enterBackground(); }
    void enterForeground() { backend_.enterForeground(); }
    // Moves virtual time in frames of the animation interval; returns the frames run.
    int advance(double seconds) { return backend_.advance(seconds); }
    void frame() { backend_.frame(); }

    // ---- Finding (from the shown scene unless a root is given; depth first, drawing order) ----
    Node* findByName(const std::string& name, Node* root = nullptr) const;
    template <typename T>
    T* find(const std::string& name, Node* root = nullptr) const {
        return dynamic_cast<T*>(findByName(name, root));
    }
    std::vector<Node*> findAllByName(const std::string& name, Node* root = nullptr) const;
    // The child with the first tag, then its child with the second tag, and so on.
    Node* findByTagPath(std::initializer_list<int> tags, Node* root = nullptr) const;
    // The first node whose getString() equals `text`.
    Node* findByText(const std::string& text, Node* root = nullptr) const;
    // The first node whose getString() contains `text`.
    Node* findByTextContaining(const std::string& text, Node* root = nullptr) const;
    // Running and visible along all its ancestors: what a player could see and touch.
    static bool isShown(const Node* node);
    // The centre of a node's content in world (design) coordinates.
    static Vec2 centreOf(const Node* node);

    // ---- Touching (single finger) ----
    // Press and release at the node's centre; false when the node is missing or not shown, or
    // when no listener claimed the touch.
    bool tap(Node* node);
    bool tap(const std::string& name) { return tap(findByName(name)); }
    bool tapAt(const Vec2& location);
    bool press(Node* node);
    bool press(const std::string& name) { return press(findByName(name)); }
    bool pressAt(const Vec2& location);
    // Moves the pressed finger to a node's centre or a point.
    void moveTo(Node* node);
    void moveTo(const Vec2& location);
    // Lifts the finger where it is, or at a node's centre.
    void release();
    void release(Node* node);
    void cancel();
    bool isPressed() const { return pressed_; }

    // ---- Output ----
    // One line per node: type, "name", [tag], position, z-order, hidden, "text".
    std::string dumpTree(Node* root = nullptr) const;

private:
    Node* rootOr(Node* root) const;

    HeadlessBackend backend_;
    long liveCountAtBoot_ = 0;
    bool pressed_ = false;
    Vec2 fingerAt_;
};

}  // namespace engine
