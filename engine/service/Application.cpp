// The language code from the locale, URL checks, and the desktop's URL opener.
#include "engine/service/Application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/base/Log.h"

// Picks the player's language from the locale variables and passes checked URLs to an opener
// program. One replaceable process-wide application serves callers, created on first use. Each
// openURL runs the same URL check before acting; the desktop version then starts a child process,
// watches it briefly and keeps the id of one still running so that a later call can collect it.
extern char** environ;

namespace engine {

namespace {

std::unique_ptr<Application>& instance() {
    static std::unique_ptr<Application> application;
    return application;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t length = std::strlen(prefix);
    if (text.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The URL as it may appear in a warning: printable, and not endless.
std::string printable(const std::string& url) {
    std::string shown = url.substr(0, 200);
    for (char& c : shown)
        if (c < 0x20 || c >= 0x7f) c = '?';
    // The dots appear only when something was cut, that is beyond 200 bytes.
    return url.size() > shown.size() ? shown + "..." : shown;
}

// Returns false so that a caller can warn and give up in one statement.
bool refuse(const std::string& url) {
    log::warn("not opening \"" + printable(url) +
              "\": only http, https and mailto URLs are opened");
    return false;
}

}  // namespace

Application* Application::getInstance() {
    if (!instance()) instance() = std::make_unique<DesktopApplication>();
    return instance().get();
}

// Destroys the previous application, so pointers from getInstance end here. Installing null makes
// the next getInstance create a desktop one.
void Application::setInstance(std::unique_ptr<Application> application) {
    instance() = std::move(application);
}

std::string Application::getCurrentLanguageCode() const {
    return languageCodeFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                  std::getenv("LANG"));
}

std::string Application::languageCodeFromLocale(const char* lcAll, const char* lcMessages,
                                                const char* lang) {
    const char* locale = nullptr;
    // The first non-empty value decides even if it names no language: "C" before "de_DE" gives
    // "en".
    for (const char* candidate : {lcAll, lcMessages, lang}) {
        if (candidate && *candidate) {
            locale = candidate;
            break;
        }
    }
    if (!locale) return "en";
    std::string name(locale);
    // "pt-BR" is cut at 2 to "pt"; without a separator the whole name is kept, so "deu" has three
    // letters and falls back to "en".
    std::size_t end = name.find_first_of("_.@-");
    std::string language = name.substr(0, end);
    if (language.size() != 2 || !std::all_of(language.begin(), language.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        }))
        return "en";  // also "C" and "POSIX"
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

bool Application::isOpenableUrl(const std::string& url) {
    if (url.size() > 8192) return false;
    if (!std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
        return false;
    for (const char* scheme : {"http://", "https://"}) {
        if (startsWithNoCase(url, scheme)) {
            std::size_t host = std::strlen(scheme);
            return url.size() > host && url[host] != '/' && url[host] != '?' && url[host] != '#';
        }
    }
    return startsWithNoCase(url, "mailto:") && url.size() > std::strlen("mailto:");
}

DesktopApplication::~DesktopApplication() {
    reapFinished();
}

void DesktopApplication::reapFinished() {
    // Zero means still running and keeps the id. A collected child, or one that can't be waited
    // for, is dropped. Nothing here blocks.
    std::erase_if(children_, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
}

// Blocks the caller until the opener ends or kOpenerVerdictSeconds pass, whichever is first.
bool DesktopApplication::openURL(const std::string& url) {
    reapFinished();
    if (!isOpenableUrl(url)) return refuse(url);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Gives the child an empty standard input, so it can't read from the game's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string opener = opener_;
    // The argument list needs writable characters, hence the copies.
    std::string argument = url;
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t child = 0;
    int error = ::posix_spawnp(&child, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        log::warn("cannot open " + printable(url) + ": cannot start " + opener_ + ": " +
                  std::strerror(error));
        return false;
    }
    // The opener's verdict: a quick failure means no program took the URL.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kOpenerVerdictSeconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            log::warn("cannot open " + printable(url) + ": " + opener_ + " failed");
            return false;
        }
        // No verdict can be had for this child, so it is treated like one still running.
        if (done < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Kept so that reapFinished can collect it; otherwise it would stay a zombie after ending.
    children_.push_back(child);
    return true;
}

bool RecordingApplication::openURL(const std::string& url) {
    if (!isOpenableUrl(url)) return refuse(url);
    openedUrls_.push_back(url);
    return true;
}

}  // namespace engine
