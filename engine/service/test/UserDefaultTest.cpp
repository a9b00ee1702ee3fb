// The persistent store on real files: every type through a flush and a reopen, absent defaults,
// a crash between write and rename, and damaged or foreign files kept aside.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/service/FileUtils.h"
#include "engine/service/UserDefault.h"
#include "engine/service/test/TestSupport.h"

namespace {

using engine::UserDefault;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WarningCapture;

// Writes stores to real files in a temporary folder, opens the same path again with a new
// UserDefault and checks what came back. The constructor loads the file and also moves a damaged
// one aside, so a WarningCapture must be alive before the store is opened to see its warnings.
// Changes are expected on disk only after flush() succeeds. The two raw file helpers work in
// binary mode, which lets the tests plant broken files and compare contents byte for byte.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes when the statement ends, so a store opened next sees the whole text.
// Writing a std::string uses its length, so nul bytes are kept.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(UserDefault, EveryTypeSurvivesFlushAndReopen) {
    TempDir dir;
    const std::string path = dir / "player/UserDefault.json";  // the folder is created on flush
    // The explicit length is needed because construction from the pointer alone would stop at the
    // nul byte. Quotes, control characters, a backslash and a byte that is not valid UTF-8 must
    // all survive the JSON file.
    const std::string awkward = std::string("two words \"quoted\"\n\t\\ nul:\0 end \xff\xfe ü", 33);
    {
        UserDefault store(path);
        store.setIntegerForKey("playcount", 7);
        store.setIntegerForKey("min", INT_MIN);
        store.setIntegerForKey("max", INT_MAX);
        store.setIntegerForKey("time_from_background", -1);
        store.setBoolForKey("isMusicOn", false);
        store.setBoolForKey("isSoundOn", true);
        store.setFloatForKey("volume", 0.7f);
        // A whole number stored as a float must keep its type in the file. Reopened as a plain 3
        // it would be taken for an integer, and the integer read below would return 3 instead of
        // its default.
        store.setFloatForKey("whole", 3.0f);
        store.setDoubleForKey("tiny", 1e-300);
        // JSON has no literal for NaN or infinity, so these two values need a form of their own in
        // the file.
        store.setDoubleForKey("nan", std::nan(""));
        store.setDoubleForKey("inf", -std::numeric_limits<double>::infinity());
        store.setStringForKey("name", awkward);
        store.setStringForKey("empty", "");
        store.setStringForKey("key with \"odd\" chars\n", "x");
        store.setStringForKey("replaced", "text");
        store.setIntegerForKey("replaced", 5);  // a write replaces the type too
        store.setBoolForKey("deleted", true);
        store.deleteValueForKey("deleted");
        ASSERT_TRUE(store.flush());
    }
    WarningCapture warnings;
    UserDefault store(path);
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(store.getIntegerForKey("playcount"), 7);
    EXPECT_EQ(store.getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(store.getIntegerForKey("max"), INT_MAX);
    // The default differs from the stored -1, so a lost key could not pass for the right value.
    EXPECT_EQ(store.getIntegerForKey("time_from_background", 99), -1);
    EXPECT_FALSE(store.getBoolForKey("isMusicOn", true));
    EXPECT_TRUE(store.getBoolForKey("isSoundOn", false));
    // The comparison is exact, so the file has to carry enough digits of 0.7f to restore the same
    // float.
    EXPECT_EQ(store.getFloatForKey("volume"), 0.7f);
    EXPECT_EQ(store.getFloatForKey("whole"), 3.0f);
    EXPECT_EQ(store.getIntegerForKey("whole", -5), -5) << "a float is not an integer";
    EXPECT_EQ(store.getDoubleForKey("tiny"), 1e-300);
    // NaN is not equal to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(store.getDoubleForKey("nan")));
    EXPECT_EQ(store.getDoubleForKey("inf"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(store.getStringForKey("name"), awkward);
    EXPECT_EQ(store.getStringForKey("empty", "default"), "");
    EXPECT_EQ(store.getStringForKey("key with \"odd\" chars\n"), "x");
    EXPECT_EQ(store.getIntegerForKey("replaced"), 5);
    EXPECT_EQ(store.getStringForKey("replaced", "gone"), "gone");
    EXPECT_TRUE(store.getBoolForKey("deleted", true)) << "a deleted key reads as the default";
}

TEST(UserDefault, AbsentOrOtherlyTypedKeysReadAsTheDefault) {
    TempDir dir;
    UserDefault store(dir / "store.json");
    store.setStringForKey("text", "12");
    store.setIntegerForKey("number", 1);
    store.setBoolForKey("flag", true);
    // Reads each key through the getters of the other types. "text" holds "12" and still gives the
    // integer default, so strings are not converted to numbers.
    for (const char* key : {"absent", "text", "number", "flag"}) {
        // The copy makes the comparisons below look at characters; comparing const char* values
        // would compare addresses.
        std::string k = key;
        if (k != "flag") {
            EXPECT_TRUE(store.getBoolForKey(key, true)) << key;
            EXPECT_FALSE(store.getBoolForKey(key, false)) << key;
        }
        // "number" is left out for the float read too, because integers are accepted there, as
        // checked after the loop.
        if (k != "number") {
            EXPECT_EQ(store.getIntegerForKey(key, -1), -1) << key;
            EXPECT_EQ(store.getFloatForKey(key, 0.25f), 0.25f) << key;
        }
        if (k != "text") {
            EXPECT_EQ(store.getStringForKey(key, "dflt"), "dflt") << key;
        }
    }
    EXPECT_EQ(store.getFloatForKey("number", 9), 1.0f) << "a float read accepts an integer";
    EXPECT_EQ(store.getIntegerForKey("absent"), 0);
    EXPECT_FALSE(store.getBoolForKey("absent"));
    EXPECT_EQ(store.getStringForKey("absent"), "");

    WarningCapture warnings;
    store.setIntegerForKey("", 3);
    EXPECT_EQ(store.getIntegerForKey("", -1), -1);
    EXPECT_EQ(warnings.count(), 1u);
}

TEST(UserDefault, ACrashBetweenWriteAndRenameLeavesTheOldStore) {
    TempDir dir;
    const std::string path = dir / "UserDefault.json";
    {
        UserDefault store(path);
        store.setIntegerForKey("playcount", 1);
        ASSERT_TRUE(store.flush());
    }
    const std::string before = readFile(path);
    {
        UserDefault store(path);
        store.setIntegerForKey("playcount", 2);
        store.setBoolForKey("didTutorial", true);
        std::string temp;
        // The hook runs once the temporary file is written and before it replaces the store. It
        // receives that file's path, and returning false makes flush() stop and report failure.
        store.setBeforeRenameHook([&](const std::string& written) {
            temp = written;
            return false;  // the process dies here
        });
        WarningCapture warnings;
        EXPECT_FALSE(store.flush());
        EXPECT_TRUE(warnings.any("not saved"));
        EXPECT_NE(readFile(temp).find("didTutorial"), std::string::npos)
            << "the new store was complete in the temporary file";
    }
    // Compared after the second store has been destroyed, so neither the failed flush nor the
    // destructor may have touched the old file.
    EXPECT_EQ(readFile(path), before);
    WarningCapture warnings;
    UserDefault reopened(path);
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(reopened.getIntegerForKey("playcount"), 1);
    EXPECT_FALSE(reopened.getBoolForKey("didTutorial"));

    reopened.setIntegerForKey("playcount", 3);
    ASSERT_TRUE(reopened.flush()) << "a temporary file left by a crash is no obstacle";
    // A new store is opened so that the value comes from disk and not from the memory of the one
    // that wrote it.
    EXPECT_EQ(UserDefault(path).getIntegerForKey("playcount"), 3);
}

TEST(UserDefault, DamagedAndForeignFilesAreKeptAsideAndTheStoreStartsEmpty) {
    // The cases run from text that is not JSON, or is cut short, to valid JSON of the wrong shape:
    // another format name, version 2, a version given as a string, values that is not an object,
    // and entries of an unsupported kind. The last number is 2^64 - 1, beyond a signed 64-bit
    // integer. The garbage string has an explicit length because it starts with a nul byte.
    const std::string cases[] = {
        "",
        std::string("\0\x01\x02garbage\xff", 11),
        "{\"format\": \"ovantis-store\", \"version\": 1, \"values\": {\"playcount\": 3",
        "<?xml version=\"1.0\"?><plist><dict><key>playcount</key><integer>3</integer></dict>",
        "[1, 2, 3]",
        R"({"values": {"playcount": 3}})",
        R"({"format": "some-other-app", "version": 1, "values": {}})",
        R"({"format": "ovantis-store", "version": 2, "values": {}})",
        R"({"format": "ovantis-store", "version": "1", "values": {}})",
        R"({"format": "ovantis-store", "version": 1, "values": []})",
        R"({"format": "ovantis-store", "version": 1, "values": {"a": [1]}})",
        R"({"format": "ovantis-store", "version": 1, "values": {"a": null}})",
        R"({"format": "ovantis-store", "version": 1, "values": {"a": 18446744073709551615}})",
    };
    for (const std::string& text : cases) {
        TempDir dir;
        const std::string path = dir / "UserDefault.json";
        writeFile(path, text);
        WarningCapture warnings;
        UserDefault store(path);
        ASSERT_EQ(warnings.count(), 1u) << text;
        EXPECT_TRUE(warnings.any(path + ".damaged")) << warnings.warnings()[0];
        // Nothing is salvaged: several of these texts contain a playcount of 3, yet the read gives
        // the default.
        EXPECT_EQ(store.getIntegerForKey("playcount", -1), -1) << text;
        EXPECT_EQ(readFile(path + ".damaged"), text) << "the old file is kept byte for byte";
        // The file was moved, not copied, so the flush below creates a new store at this path and
        // leaves the damaged copy alone.
        EXPECT_FALSE(std::filesystem::exists(path));
        store.setIntegerForKey("playcount", 1);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(UserDefault(path).getIntegerForKey("playcount"), 1) << text;
    }
}

TEST(UserDefault, AnEarlierDamagedCopyIsNotOverwritten) {
    TempDir dir;
    const std::string path = dir / "UserDefault.json";
    WarningCapture warnings;
    writeFile(path, "first");
    // Opens the store and destroys it at once. The braces matter: with parentheses the statement
    // would declare a variable named path.
    UserDefault{path};
    // The first open moved the file away, so the path is free for a second damaged file.
    writeFile(path, "second");
    UserDefault{path};
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_EQ(readFile(path + ".damaged"), "first");
    // As .damaged is already taken, the next copy gets a numbered name, starting at 2.
    EXPECT_EQ(readFile(path + ".damaged-2"), "second");
}

TEST(UserDefault, AnIntegerBeyondIntReadsAsTheDefault) {
    TempDir dir;
    const std::string path = dir / "UserDefault.json";
    writeFile(path, R"({"format": "ovantis-store", "version": 1, "values": {"big": 5000000000}})");
    UserDefault store(path);
    // 5000000000 is above INT_MAX (2147483647). The default is returned rather than a value cut to
    // 32 bits, which would be 705032704. The file itself is still valid, and the double read gets
    // the full number.
    EXPECT_EQ(store.getIntegerForKey("big", -1), -1);
    EXPECT_EQ(store.getDoubleForKey("big"), 5e9);
}

TEST(UserDefault, TheStoreFollowsTheSettingOrTheDataFolder) {
    TempDir dir;
    {
        ScopedEnv store("OVANTIS_STORE", dir / "second-player.json");
        EXPECT_EQ(UserDefault::defaultPath(), dir / "second-player.json");
    }
    // Unset for the rest of the test, because a value from the surrounding environment would win
    // over the data folder.
    ScopedEnv noStore("OVANTIS_STORE", std::nullopt);
    engine::FileUtils::getInstance()->setWritablePath(dir / "data");
    EXPECT_EQ(UserDefault::defaultPath(), dir / "data/UserDefault.json");
    // The FileUtils instance is shared by the whole process, so the path set above would otherwise
    // carry over to later tests, after its temporary folder has been removed.
    engine::FileUtils::getInstance()->setWritablePath("");
}

}  // namespace
