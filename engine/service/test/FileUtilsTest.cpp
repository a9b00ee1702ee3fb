// Files on a real temporary folder: the writable path, search paths, atomic writes and reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"
#include "engine/service/test/TestSupport.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WarningCapture;

// Runs FileUtils on real files, with put() and std::filesystem playing the outside world. They
// change the disk without FileUtils noticing, whereas writeStringToFile and removeFile go through
// it, and the lookup tests rest on that difference: a relative name is answered from memory until
// something makes FileUtils forget it. The write tests look for leftover temporary files with
// tempFilesIn and stop one write halfway through the hook of writeFileAtomically. Each test has
// its own temporary folder.
void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The unnamed stream is closed at the end of the statement, so the text can be read as soon as
    // put returns.
    std::ofstream(path, std::ios::binary) << text;
}

// Looks at one level only and returns full paths in no fixed order. The folder must exist, since
// directory_iterator throws otherwise.
std::vector<std::string> tempFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            names.push_back(entry.path().string());
    return names;
}

TEST(FileUtils, WritablePathFollowsDataDirThenXdgThenHomeAndIsCreated) {
    TempDir dir;
    struct Case {
        std::optional<std::string> dataDir, xdgDataHome, home;
        std::string expected;
    };
    // OVANTIS_DATA_DIR is used as it stands, while the other two get "ovantis/" below them. An
    // empty XDG_DATA_HOME counts as unset, and the closing slash is added only where it is absent.
    const Case cases[] = {
        {dir / "custom", dir / "xdg", dir / "home", dir / "custom/"},
        {dir / "custom/", std::nullopt, std::nullopt, dir / "custom/"},
        {std::nullopt, dir / "xdg", dir / "home", dir / "xdg/ovantis/"},
        {std::nullopt, std::string(), dir / "home", dir / "home/.local/share/ovantis/"},
    };
    for (const Case& c : cases) {
        ScopedEnv dataDir("OVANTIS_DATA_DIR", c.dataDir);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        // A new object for each row, so that no path worked out under the previous environment can
        // be carried over.
        engine::FileUtils files;
        EXPECT_EQ(files.getWritablePath(), c.expected);
        EXPECT_TRUE(files.isDirectoryExist(c.expected)) << c.expected;
    }
    engine::FileUtils files;
    files.setWritablePath(dir / "set");
    EXPECT_EQ(files.getWritablePath(), dir / "set/");
}

TEST(FileUtils, SearchPathsResolveInOrderAndAMissingNameWarnsOnce) {
    TempDir dir;
    put(dir / "first/sounds/click.mp3", "first");
    put(dir / "second/sounds/click.mp3", "second");
    put(dir / "second/only.txt", "only");
    engine::FileUtils files;
    files.setSearchPaths({dir / "first"});
    files.addSearchPath(dir / "second");
    WarningCapture warnings;
    EXPECT_EQ(files.fullPathForFilename("sounds/click.mp3"), dir / "first/sounds/click.mp3");
    EXPECT_EQ(files.fullPathForFilename("only.txt"), dir / "second/only.txt");
    // An absolute name is not looked up in the search paths; it comes back unchanged when the file
    // exists.
    EXPECT_EQ(files.fullPathForFilename(dir / "second/only.txt"), dir / "second/only.txt");
    // The flag puts the folder in front. It already stands second in the list, and the name
    // resolved from "first" a moment ago must now resolve to "second".
    files.addSearchPath(dir / "second", true);
    EXPECT_EQ(files.fullPathForFilename("sounds/click.mp3"), dir / "second/sounds/click.mp3");
    EXPECT_EQ(warnings.count(), 0u);

    EXPECT_EQ(files.fullPathForFilename("sounds/missing.mp3"), "");
    EXPECT_EQ(files.fullPathForFilename("sounds/missing.mp3"), "");
    EXPECT_FALSE(files.isFileExist("sounds/missing.mp3"));
    EXPECT_EQ(files.fullPathForFilename("sounds"), "") << "a folder is not a file";
    EXPECT_EQ(files.fullPathForFilename(""), "");
    // Five questions give two warnings: the repeated name warns once, isFileExist stays quiet, and
    // the folder and the empty name add one between them.
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.any("sounds/missing.mp3"));
}

// Resolved names are remembered; every change made through a FileUtils (this one or another)
// and every change of the search paths is seen at the next lookup.
TEST(FileUtils, RememberedNamesFollowEveryChangeMadeThroughFileUtils) {
    TempDir dir;
    // The closing slashes matter, because the names below are joined with a plain +.
    const std::string first = dir / "first/", second = dir / "second/";
    put(second + "images/p_1.png", "packaged");
    struct Case {
        const char* change;
        std::function<void(engine::FileUtils& files, engine::FileUtils& other)> apply;
        std::string expected;  // for "images/p_1.png" after the change
    };
    const Case cases[] = {
        {"nothing changed", [](auto&, auto&) {}, second + "images/p_1.png"},
        {"a download written into the first folder",
         [&](engine::FileUtils& files, auto&) {
             files.writeStringToFile("downloaded", first + "images/p_1.png");
         },
         first + "images/p_1.png"},
        {"written by another FileUtils",
         [&](auto&, engine::FileUtils& other) {
             // The writer is a different object with no search paths set, so forgetting has to
             // reach beyond the instance that made the change.
             other.writeStringToFile("downloaded", first + "images/p_1.png");
         },
         first + "images/p_1.png"},
        {"the resolved file removed",
         [&](engine::FileUtils& files, auto&) { files.removeFile(second + "images/p_1.png"); }, ""},
        {"the search paths replaced",
         [&](engine::FileUtils& files, auto&) { files.setSearchPaths({first}); }, ""},
        {"a search path put in front",
         [&](engine::FileUtils& files, auto&) {
             // put alone would go unnoticed; it is the new search path that makes the name be
             // looked up again.
             put(dir / "front/images/p_1.png", "front");
             files.addSearchPath(dir / "front", true);
         },
         dir / "front/images/p_1.png"},
    };
    for (const Case& c : cases) {
        // Every row starts from the same disk: the picture only in "second", and an empty
        // "first/images", which must exist because writing does not create folders.
        std::filesystem::remove_all(first);
        std::filesystem::remove_all(dir / "front");
        put(second + "images/p_1.png", "packaged");
        std::filesystem::create_directories(first + "images");
        engine::FileUtils files, other;
        files.setSearchPaths({first, second});
        // Puts the name into memory before the change. Without this lookup a stale answer could
        // never show, and the row would pass for the wrong reason.
        ASSERT_EQ(files.fullPathForFilename("images/p_1.png"), second + "images/p_1.png");
        ASSERT_FALSE(files.isFileExist("images/p_2.png"));
        c.apply(files, other);
        EXPECT_EQ(files.fullPathForFilename("images/p_1.png"), c.expected) << c.change;
        EXPECT_EQ(files.isFileExist("images/p_1.png"), !c.expected.empty()) << c.change;
    }
}

// What changes behind FileUtils' back is seen for absolute names at once, and for relative names
// once the remembered names are forgotten.
TEST(FileUtils, ChangesMadeElsewhereNeedForgettingForRelativeNamesOnly) {
    TempDir dir;
    engine::FileUtils files;
    files.setSearchPaths({dir.path()});
    const std::string path = dir / "sounds/daub.mp3";
    // The relative question leaves a remembered miss behind, the absolute one leaves nothing. That
    // is why the two disagree after put has created the file.
    EXPECT_FALSE(files.isFileExist("sounds/daub.mp3"));
    EXPECT_FALSE(files.isFileExist(path));
    put(path, "daub");
    EXPECT_TRUE(files.isFileExist(path));
    EXPECT_EQ(files.fullPathForFilename(path), path);
    EXPECT_FALSE(files.isFileExist("sounds/daub.mp3")) << "remembered as missing";
    files.forgetResolvedNames();
    EXPECT_EQ(files.fullPathForFilename("sounds/daub.mp3"), path);
    // Removed behind FileUtils, so the relative name keeps resolving to a file that is gone until
    // the names are forgotten.
    std::filesystem::remove(path);
    EXPECT_FALSE(files.isFileExist(path));
    EXPECT_EQ(files.fullPathForFilename("sounds/daub.mp3"), path) << "remembered as found";
    files.forgetResolvedNames();
    EXPECT_FALSE(files.isFileExist("sounds/daub.mp3"));
}

// A name first tested quietly still gets its one warning when it is looked up.
TEST(FileUtils, AMissingNameTestedFirstStillWarnsOnceWhenLookedUp) {
    TempDir dir;
    engine::FileUtils files;
    files.setSearchPaths({dir.path()});
    WarningCapture warnings;
    // This quiet test already remembers the miss, so whether a name has been warned about must be
    // kept apart from whether it has been resolved.
    EXPECT_FALSE(files.isFileExist("sounds/never-there.mp3"));
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(files.fullPathForFilename("sounds/never-there.mp3"), "");
    EXPECT_EQ(files.fullPathForFilename("sounds/never-there.mp3"), "");
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.any("sounds/never-there.mp3"));
}

TEST(FileUtils, CreatesNestedFoldersAndTellsFilesFromFolders) {
    TempDir dir;
    engine::FileUtils files;
    std::string nested = dir / "images/profile/";
    EXPECT_FALSE(files.isDirectoryExist(nested));
    EXPECT_TRUE(files.createDirectory(nested));
    EXPECT_TRUE(files.createDirectory(nested)) << "an existing folder is success";
    EXPECT_TRUE(files.isDirectoryExist(nested));
    EXPECT_FALSE(files.isFileExist(nested));
    put(dir / "images/p_1", "x");
    // A regular file in the way is a failure and is left as it was; only an existing folder counts
    // as success.
    EXPECT_FALSE(files.createDirectory(dir / "images/p_1")) << "a file stands there";
    EXPECT_TRUE(files.isFileExist(dir / "images/p_1"));
    EXPECT_FALSE(files.isDirectoryExist(dir / "images/p_1"));
}

TEST(FileUtils, WritesReplaceAtomicallyAndReadBackByteForByte) {
    TempDir dir;
    engine::FileUtils files;
    const std::string path = dir / "images/event.png";
    files.createDirectory(dir / "images");
    // The zero in the middle, the zero at the end and the 0xff would expose any step that treats
    // the data as a C string or as text.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xff, '\n', 0};
    ASSERT_TRUE(files.writeDataToFile(bytes, path));
    bool ok = false;
    EXPECT_EQ(files.getDataFromFile(path, &ok), bytes);
    EXPECT_TRUE(ok);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A rename keeps the mode of the temporary file, so that file must already be readable by
    // others and not by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_TRUE(files.writeStringToFile("", path));
    // Empty text is also what a failed read gives; only the flag tells the two apart.
    EXPECT_EQ(files.getStringFromFile(path, &ok), "");
    EXPECT_TRUE(ok) << "an empty file is read, not a failure";
    EXPECT_TRUE(tempFilesIn(dir / "images").empty());
}

TEST(FileUtils, ReadsLargeFilesAndFilesThatTellNoSizeWhole) {
    TempDir dir;
    engine::FileUtils files;
    // The pattern repeats every 251 bytes, a prime, so a block of a usual buffer size that was
    // lost, doubled or swapped would shift it and break the comparison.
    std::string large(300'001, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
    ASSERT_TRUE(files.writeStringToFile(large, dir / "sheet.png"));
    bool ok = false;
    EXPECT_EQ(files.getStringFromFile(dir / "sheet.png", &ok), large);
    EXPECT_TRUE(ok);
    // The kernel's files stand at size 0 and still have a text.
    struct stat info;
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0);
    // A reader that asked for the size first and read that many bytes would return nothing here;
    // it has to read on to the end of the file.
    const std::string status = files.getStringFromFile("/proc/self/status", &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(status.find("Name:"), std::string::npos) << status;
}

TEST(FileUtils, AnInterruptedWriteLeavesTheOldFile) {
    TempDir dir;
    engine::FileUtils files;
    const std::string path = dir / "store.json";
    ASSERT_TRUE(files.writeStringToFile("old", path));
    std::string tempSeen;
    // The hook runs when the temporary file is complete and its false stops the write before the
    // rename, so the old text stays and the temporary file is left behind.
    EXPECT_FALSE(engine::writeFileAtomically(path, "new", [&](const std::string& temp) {
        tempSeen = temp;
        return false;
    }));
    EXPECT_EQ(files.getStringFromFile(path), "old");
    ASSERT_EQ(tempFilesIn(dir.path()), std::vector<std::string>{tempSeen});
    EXPECT_EQ(files.getStringFromFile(tempSeen), "new") << "the new bytes were complete on disk";
    // The leftover does not block the next write to the same path.
    ASSERT_TRUE(files.writeStringToFile("newer", path));
    EXPECT_EQ(files.getStringFromFile(path), "newer");
}

TEST(FileUtils, FailuresAreWarningsNotCrashes) {
    TempDir dir;
    engine::FileUtils files;
    WarningCapture warnings;
    EXPECT_FALSE(files.writeStringToFile("x", dir / "no/such/folder/file"));
    EXPECT_TRUE(warnings.any("no/such/folder/file"));
    // Starts as true, so that a false afterwards shows the read has set it.
    bool ok = true;
    EXPECT_TRUE(files.getDataFromFile(dir / "absent", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(files.removeFile(dir / "absent"));
}

}  // namespace
