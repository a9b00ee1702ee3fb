// The runner a program's main() calls: reads the options (see AppOptions), and opens the view the
// application creates at launch (Director::createView: a window titled as the application names
// it, or, with --offscreen or without a display, an offscreen surface on virtual time; an
// application that creates none gets one titled as its AppIdentity says). It takes the safe-area
// insets from the safe_area_insets setting, hands the HTTP client the main-thread queue,
// installs the SDL audio engine and application, launches the delegate and runs the frame loop
// until the window closes, the run's time is up or the application ends the program
// (Director::end), writing the screenshots asked for.
//
//     int main(int argc, char** argv) {
//         engine::AppIdentity::set({"Gallery", "The Gallery"});
//         return engine::sdl::runApp(argc, argv, [] {
//             engine::Director::getInstance()->runWithScene(GalleryScene::create());
//         });
//     }
#pragma once

#include <functional>
#include <string>

#include "engine/base/Clock.h"

namespace engine {
class AppDelegate;
}

namespace engine::sdl {

// The exit status: 0 after a normal run (or --help), 1 when the launch failed or a screenshot
// could not be written, 2 for options it cannot use.
int runApp(int argc, char** argv, AppDelegate& delegate);
// The same, saying what an offscreen run dates things by: by default a fixed moment that moves
// with the frames (the same pictures every run); FrameDates::System for a player's run, whose
// frames still step on virtual time.
int runApp(int argc, char** argv, AppDelegate& delegate, FrameDates dates);
// The same with a delegate whose launch runs `startScene` and succeeds.
int runApp(int argc, char** argv, const std::function<void()>& startScene);

// Asks the running runner to write the frame it draws next (or the one being drawn, when asked
// from inside a frame) as a PNG, as a --screenshot file is written: a program's own moments, such
// as each new screen. False when no runner is running.
bool requestScreenshot(const std::string& file);

}  // namespace engine::sdl
