// The language code from the locale, which URLs may be opened, and the desktop opener started
// without a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/service/Application.h"
#include "engine/service/test/TestSupport.h"

namespace {

using engine::Application;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WarningCapture;

// Feeds tables of inputs to the static rules of Application and then runs the same rules through
// its two concrete forms. RecordingApplication keeps the URLs it was asked to open in a list,
// while DesktopApplication starts the program whose path it is given. That program is a small
// shell script written into a temporary folder, so a test decides what the opener does and can
// read back what it received. Refusals are checked twice, by the false result and by the captured
// warnings.
TEST(Application, LanguageCodeComesFromTheFirstSetLocaleVariable) {
    struct Case {
        const char *lcAll, *lcMessages, *lang, *expected;
    };
    // An empty variable counts as unset, so two empty texts let "ja_JP.UTF-8" through, but "C"
    // counts as set and ends the search with "en" although LANG names German. Codes that are not
    // two letters, such as "fil", "1x" or nothing before the underscore, fall back to "en".
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en"},       {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, "fr_FR", "de_DE.UTF-8", "fr"}, {"ko_KR.eucKR", "fr_FR", "de_DE", "ko"},
        {"", "", "ja_JP.UTF-8", "ja"},           {"C", nullptr, "de_DE.UTF-8", "en"},
        {nullptr, nullptr, "POSIX", "en"},       {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "PT_br", "pt"},       {nullptr, nullptr, "sr@latin", "sr"},
        {nullptr, nullptr, "zh-Hans", "zh"},     {nullptr, nullptr, "es", "es"},
        {nullptr, nullptr, "fil_PH", "en"},      {nullptr, nullptr, "1x_XX", "en"},
        {nullptr, nullptr, "_US", "en"},
    };
    for (const Case& c : cases) {
        // A null pointer must not be streamed as a C string, so an unset variable prints as a
        // dash.
        EXPECT_EQ(Application::languageCodeFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // LC_ALL outranks LC_MESSAGES, so it has to be cleared or the value of the machine running the
    // test would win. LANG can stay, as it is asked last.
    ScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", "it_IT.UTF-8");
    EXPECT_EQ(engine::RecordingApplication().getCurrentLanguageCode(), "it");
}

TEST(Application, OnlyWebAndMailUrlsAreOpened) {
    struct Case {
        std::string url;
        bool openable;
    };
    const Case cases[] = {
        {"https://play.example.test/privacy", true},
        {"HTTP://example.test", true},
        {"https://example.test/a?b=c&d=%20e#top", true},
        {"mailto:support@example.test?subject=Support%20id%2012", true},
        {"", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"http://?q", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/", false},
        {"--help", false},
        {"example.test", false},
        {"https://example.test/with space", false},
        {"https://example.test/\nsecond", false},
        {"https://example.test/\xc3\xa4", false},
        {"https://example.test/" + std::string(9000, 'a'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Application::isOpenableUrl(c.url), c.openable) << c.url;
        // Made anew for each row and after the direct isOpenableUrl call, so the count covers
        // openURL alone: one warning for a refused URL, none for an opened one.
        WarningCapture warnings;
        engine::RecordingApplication app;
        EXPECT_EQ(app.openURL(c.url), c.openable) << c.url;
        EXPECT_EQ(app.getOpenedUrls().size(), c.openable ? 1u : 0u) << c.url;
        EXPECT_EQ(warnings.count(), c.openable ? 0u : 1u) << c.url;
    }
}

TEST(Application, KeepScreenOnIsRecorded) {
    engine::RecordingApplication app;
    EXPECT_FALSE(app.isKeepScreenOn());
    app.setKeepScreenOn(true);
    EXPECT_TRUE(app.isKeepScreenOn());
    app.setKeepScreenOn(false);
    EXPECT_FALSE(app.isKeepScreenOn());
}

// Waits up to five seconds (1000 turns of 5 ms) for the ".done" marker and not for the file
// itself, which exists before its text is complete. After a time-out it returns whatever is there,
// so the caller's comparison fails instead of hanging.
std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 1000 && !std::filesystem::exists(path + ".done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Application, TheDesktopOpenerGetsTheUrlAsOneArgumentWithoutAShell) {
    TempDir dir;
    const std::string opener = dir / "opener";
    const std::string out = dir / "args";
    {
        // The inner scope closes the stream before the script is started; Linux refuses to execute
        // a file that is still open for writing.
        std::ofstream script(opener);
        // Prints the argument count and then the first argument, so a URL passed whole gives "1",
        // a line break and the URL. The marker is touched last.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$OPENER_OUT\"\n"
                  "touch \"$OPENER_OUT.done\"\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ScopedEnv env("OPENER_OUT", out);
    // Every shell-special character here is legal in a URL.
    const std::string url =
        "https://example.test/a;b$(touch${IFS}" + dir.path() + "/pwned)`id`'x'&c=|d>e";
    engine::DesktopApplication app(opener);
    ASSERT_TRUE(app.openURL(url));
    EXPECT_EQ(waitForFile(out), "1\n" + url + "\n");
    // A shell expanding the URL would run the touch and create this file; ${IFS} stands in for the
    // blank that a URL cannot hold.
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    WarningCapture warnings;
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    // The URL is legal here, so the failure comes from starting the program and not from the URL
    // rule.
    EXPECT_FALSE(engine::DesktopApplication(dir / "no-such-opener").openURL(url));
    EXPECT_TRUE(warnings.any("cannot start"));
}

// With no browser, xdg-open fails at once: openURL said it had opened the page, and the player
// was left with nothing.
TEST(Application, AnOpenerThatFailsAtOnceMakesOpenUrlFalse) {
    TempDir dir;
    struct Case {
        const char* what;
        const char* body;
        bool opened;
    };
    // The exit status decides the first three rows. The last opener is still alive for three
    // seconds, and that has to count as opened too.
    const Case cases[] = {
        {"no browser (xdg-open's 3)", "exit 3", false},
        {"the action failed (4)", "exit 4", false},
        {"handed to the browser", "exit 0", true},
        {"the browser itself, still running", "sleep 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string opener = dir / "opener";
        {
            std::ofstream script(opener);
            script << "#!/bin/sh\n" << c.body << "\n";
        }
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        WarningCapture warnings;
        EXPECT_EQ(engine::DesktopApplication(opener).openURL("https://example.test/privacy"),
                  c.opened);
        EXPECT_EQ(warnings.any("failed"), !c.opened);
    }
}

}  // namespace
