// Files on a real temporary folder: the writable path, search paths, atomic writes and reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/service/FileUtils.h"
#include "engine/service/Settings.h"
#include "engine/service/test/TestSupport.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WarningCapture;

// Creates the parent folders first, because an ofstream does not make them. The stream is a
// temporary that closes at the end of its statement, so the text is in the file on return.
void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Finds leftovers of atomic writes by the ".tmp-" in their names. It looks at this folder only,
// not below it, and returns full paths so they can be compared with the path a hook receives.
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
    // OVANTIS_DATA_DIR is used as it stands, while the other two bases get an "ovantis" folder
    // below them. An empty XDG_DATA_HOME counts as unset, and the result ends in exactly one slash
    // whether or not the variable did.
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
        // Created after the three variables are in place, and anew for each row, so no path from
        // an earlier row can be reused.
        engine::FileUtils files;
        EXPECT_EQ(files.getWritablePath(), c.expected);
        // The test itself never makes these folders, so finding them shows that FileUtils did.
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
    // Both folders hold this name, so the contents of the search list alone do not decide; its
    // order does.
    EXPECT_EQ(files.fullPathForFilename("sounds/click.mp3"), dir / "first/sounds/click.mp3");
    EXPECT_EQ(files.fullPathForFilename("only.txt"), dir / "second/only.txt");
    // An absolute path comes back unchanged, without being joined to a search path.
    EXPECT_EQ(files.fullPathForFilename(dir / "second/only.txt"), dir / "second/only.txt");
    // The flag puts the folder at the front even though it is already in the list, and the same
    // name now resolves to the other file.
    files.addSearchPath(dir / "second", true);
    EXPECT_EQ(files.fullPathForFilename("sounds/click.mp3"), dir / "second/sounds/click.mp3");
    EXPECT_EQ(warnings.count(), 0u);

    EXPECT_EQ(files.fullPathForFilename("sounds/missing.mp3"), "");
    EXPECT_EQ(files.fullPathForFilename("sounds/missing.mp3"), "");
    EXPECT_FALSE(files.isFileExist("sounds/missing.mp3"));
    EXPECT_EQ(files.fullPathForFilename("sounds"), "") << "a folder is not a file";
    EXPECT_EQ(files.fullPathForFilename(""), "");
    // Five failed lookups leave two warnings, because a name that has been warned about stays
    // quiet when asked for again.
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.any("sounds/missing.mp3"));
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
    EXPECT_FALSE(files.createDirectory(dir / "images/p_1")) << "a file stands there";
    // The refused createDirectory() must leave the file in its place.
    EXPECT_TRUE(files.isFileExist(dir / "images/p_1"));
    EXPECT_FALSE(files.isDirectoryExist(dir / "images/p_1"));
}

TEST(FileUtils, WritesReplaceAtomicallyAndReadBackByteForByte) {
    TempDir dir;
    engine::FileUtils files;
    const std::string path = dir / "images/event.png";
    files.createDirectory(dir / "images");
    // The zero bytes, 0xff and newline would expose text handling: treated as a C string, the data
    // would end after "PNG".
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xff, '\n', 0};
    ASSERT_TRUE(files.writeDataToFile(bytes, path));
    // Starts false, so the true checked below can only come from the read.
    bool ok = false;
    EXPECT_EQ(files.getDataFromFile(path, &ok), bytes);
    EXPECT_TRUE(ok);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits. A rename keeps the temporary file's mode, so a private
    // mode such as 0600 there would show up here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_TRUE(files.writeStringToFile("", path));
    EXPECT_EQ(files.getStringFromFile(path, &ok), "");
    EXPECT_TRUE(ok) << "an empty file is read, not a failure";
    // After successful writes the temporary file has become the target, so none may remain.
    EXPECT_TRUE(tempFilesIn(dir / "images").empty());
}

TEST(FileUtils, AnInterruptedWriteLeavesTheOldFile) {
    TempDir dir;
    engine::FileUtils files;
    const std::string path = dir / "store.json";
    ASSERT_TRUE(files.writeStringToFile("old", path));
    std::string tempSeen;
    // The hook runs once the temporary file is written and before the rename. Returning false
    // stops there, leaving the same files as a crash at that moment.
    EXPECT_FALSE(engine::writeFileAtomically(path, "new", [&](const std::string& temp) {
        tempSeen = temp;
        return false;
    }));
    EXPECT_EQ(files.getStringFromFile(path), "old");
    // Exactly one leftover is expected, and it is the file whose path the hook was given.
    ASSERT_EQ(tempFilesIn(dir.path()), std::vector<std::string>{tempSeen});
    EXPECT_EQ(files.getStringFromFile(tempSeen), "new") << "the new bytes were complete on disk";
    // The leftover must not block the next write to the same path.
    ASSERT_TRUE(files.writeStringToFile("newer", path));
    EXPECT_EQ(files.getStringFromFile(path), "newer");
}

TEST(FileUtils, FailuresAreWarningsNotCrashes) {
    TempDir dir;
    engine::FileUtils files;
    WarningCapture warnings;
    // Writing does not create missing parent folders; callers have to call createDirectory()
    // first.
    EXPECT_FALSE(files.writeStringToFile("x", dir / "no/such/folder/file"));
    EXPECT_TRUE(warnings.any("no/such/folder/file"));
    // Starts true, so the failed read has to clear it. The empty result alone could also mean an
    // empty file.
    bool ok = true;
    EXPECT_TRUE(files.getDataFromFile(dir / "absent", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(files.removeFile(dir / "absent"));
}

}  // namespace
