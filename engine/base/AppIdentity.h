// Who the application is: the name that names its data and settings folders, its environment
// variables and its store's format, and the title of its view. main() passes it in before it uses
// any service, as SDL's pref-path call takes the application's name; the engine names nothing
// of its own.
#pragma once

#include <string>

namespace engine {

struct AppIdentity {
    // Letters, digits, '-' and '_', starting with a letter or digit ("Ovantis").
    std::string name;
    // The view's (window's) title when the application does not name its view itself; empty
    // means the name.
    std::string title;

    // The folder under the user's data and configuration folders: the name in lower case
    // ("ovantis").
    std::string folderName() const;
    // What every environment variable of the application starts with: the name in upper case,
    // '-' as '_', then '_' ("OVANTIS_").
    std::string environmentPrefix() const;

    // Names the process; call it first thing in main(). A name that cannot name a folder and an
    // environment variable is refused with a warning (false) and the identity stays as it was.
    static bool set(AppIdentity identity);
    // The identity set, else one made from the program file's name, so that a program that never
    // named itself (a test, a tool) reads and writes folders of its own, not another program's.
    static const AppIdentity& get();
    // Back to the program file's name (tests).
    static void reset();
};

}  // namespace engine
