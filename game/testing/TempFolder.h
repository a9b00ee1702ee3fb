// A new empty folder for one test's files, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace gametest {

// Made under $TMPDIR (or /tmp); its path is empty when the folder could not be made.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends in "/".
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace gametest
