// The application object: the player's language, opening a URL, keeping the screen on.
#pragma once

#include <sys/types.h>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Application {
public:
    virtual ~Application() = default;

    // The process-wide application: a DesktopApplication unless one was installed.
    static Application* getInstance();
    static void setInstance(std::unique_ptr<Application> application);

    // The two-letter code of the player's language ("de" for de_DE.UTF-8), from the locale.
    virtual std::string getCurrentLanguageCode() const;
    // Hands an http, https or mailto URL to the system; false (with a warning) for anything else
    // or when it cannot be handed over.
    virtual bool openURL(const std::string& url) = 0;
    // Recorded here; the window backend acts on it.
    virtual void setKeepScreenOn(bool keepOn) { keepScreenOn_ = keepOn; }
    bool isKeepScreenOn() const { return keepScreenOn_; }

    // The language of a locale: the first non-empty of LC_ALL, LC_MESSAGES and LANG decides;
    // "en" when none is set, for "C" and "POSIX", and for anything without a two-letter language.
    static std::string languageCodeFromLocale(const char* lcAll, const char* lcMessages,
                                              const char* lang);
    // http:// or https:// with a host, or mailto: with an address; printable ASCII only.
    static bool isOpenableUrl(const std::string& url);

private:
    bool keepScreenOn_ = false;
};

// Opens URLs with the desktop's opener (xdg-open), started directly with the URL as its one
// argument: no shell ever reads the URL. An opener that cannot start, or that ends within
// kOpenerVerdictSeconds with a failure (xdg-open with no browser to hand the URL to), makes
// openURL false, so the caller can say where the page is; one still running then, or ending
// well, has taken the URL.
class DesktopApplication : public Application {
public:
    static constexpr double kOpenerVerdictSeconds = 0.5;
    explicit DesktopApplication(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    ~DesktopApplication() override;
    bool openURL(const std::string& url) override;

private:
    void reapFinished();

    std::string opener_;
    std::vector<pid_t> children_;
};

// Records the URLs it is asked to open, for tests.
class RecordingApplication : public Application {
public:
    bool openURL(const std::string& url) override;
    const std::vector<std::string>& getOpenedUrls() const { return openedUrls_; }

private:
    std::vector<std::string> openedUrls_;
};

}  // namespace engine
