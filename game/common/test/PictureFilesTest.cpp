// Names from outside become file names only when they are one plain name.
#include "game/common/PictureFiles.h"

#include <gtest/gtest.h>

#include "engine/service/FileUtils.h"

namespace {

// Covers the rules of a plain name: letters, digits, underscore, hyphen and dot pass, while an
// empty name, a leading dot, a slash, a space, a query or a non-ASCII byte does not. The failing
// name is printed with the case.
TEST(PictureFiles, OnlyOnePlainNameBecomesAFileName) {
    struct Case {
        const char* name;
        bool plain;
    };
    const Case cases[] = {
        {"p_12", true},
        {"1000123456789", true},
        {"pic-1.large.jpg", true},
        {"A_b-C.9", true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden.png", false},
        {"a/b.png", false},
        {"..%2Fx", false},
        {"a b.png", false},
        {"pic.jpg?type=large", false},
        {"caf\xc3\xa9.png", false},
        {"back\\slash", false},
        {"tab\tname", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name;
    // The length is given so that the zero byte stays inside the name. Built from the literal
    // alone the view would end at "nul", which is plain.
    EXPECT_FALSE(isPlainFileName(std::string_view("nul\0x", 5)));
}

TEST(PictureFiles, CachePathsComeFromTheUrlsLastPartOrNothing) {
    // The expected cache paths start with this folder, so it is set before the first path is
    // built.
    engine::FileUtils::getInstance()->setWritablePath("/var/players/one/");
    EXPECT_EQ(fileNameFromUrl("https://cdn.test/events/ev_12.png"), "ev_12.png");
    EXPECT_EQ(fileNameFromUrl("ev_12.png"), "ev_12.png");
    EXPECT_EQ(cachedPicturePath("https://cdn.test/e/ev_12.png"),
              "/var/players/one/images/ev_12.png");
    for (const char* hostile :
         {"https://cdn.test/e/", "https://cdn.test/e/..", "https://cdn.test/e/.profile",
          "https://cdn.test/e/ev 1.png", "https://graph.test/1234/picture?type=large", ""}) {
        EXPECT_EQ(fileNameFromUrl(hostile), "") << hostile;
        EXPECT_EQ(cachedPicturePath(hostile), "") << hostile;
    }
    EXPECT_EQ(cachedFilePath("images/profile/", "p_3"), "/var/players/one/images/profile/p_3");
    // The folder is accepted on the line above; here the slash in the name alone empties the
    // result.
    EXPECT_EQ(cachedFilePath("images/", "../UserDefault.json"), "");
    // FileUtils is one shared instance, so the folder is reset for the tests that run after this
    // one.
    engine::FileUtils::getInstance()->setWritablePath("");
}

}  // namespace
