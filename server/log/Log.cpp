// The log on spdlog: a stderr sink (lines exactly as written) or a rotating file sink (each line
// after its UTC time). Each sink takes its own lock around formatting and writing a line, so
// lines of many threads never interleave; every line is flushed at once.
#include "server/log/Log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>

namespace server {
namespace {

std::shared_ptr<spdlog::logger> makeLogger(spdlog::sink_ptr sink, const char* pattern) {
    sink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::utc));
    auto logger = std::make_shared<spdlog::logger>("ovantis-server", std::move(sink));
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
    // A sink that cannot write (a full disk) must not throw into a request.
    logger->set_error_handler([](const std::string&) {});
    return logger;
}

}  // namespace

Log::Log() : logger_(makeLogger(std::make_shared<spdlog::sinks::stderr_sink_mt>(), "%v")) {}

Log::~Log() {
    flush();
}

Log& Log::process() {
    static Log log;
    return log;
}

std::string Log::open(const LogSettings& settings) {
    std::shared_ptr<spdlog::logger> logger;
    if (settings.file.empty()) {
        logger = makeLogger(std::make_shared<spdlog::sinks::stderr_sink_mt>(), "%v");
    } else {
        try {
            logger = makeLogger(
                std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                    settings.file, settings.maxBytes, static_cast<size_t>(settings.files)),
                "%Y-%m-%dT%H:%M:%S.%fZ %v");
        } catch (const std::exception& e) {
            return "cannot open the log file " + settings.file + ": " + oneLine(e.what());
        }
    }
    flush();
    std::lock_guard<std::mutex> lock(mutex_);
    logger_ = std::move(logger);
    errorLinesPerSecond_ = settings.errorLinesPerSecond;
    return "";
}

std::string Log::oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            while (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r' ||
                                           text[i + 1] == ' ' || text[i + 1] == '\t'))
                ++i;
            if (i + 1 < text.size()) out += " | ";
            continue;
        }
        unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    return out;
}

// Under the lock: starts a new one-second window when the last one is over, and returns the
// line that says what the last windows dropped, if they dropped anything.
std::string Log::rollWindow(Clock::time_point now) {
    if (now - windowStart_ < std::chrono::seconds(1)) return "";
    windowStart_ = now;
    inWindow_ = 0;
    if (dropped_ == 0) return "";
    double secs = std::chrono::duration<double>(now - droppedSince_).count();
    char line[160];
    std::snprintf(line, sizeof line,
                  "ovantis-server: %llu error lines dropped in the last %.1f s (more than %d a "
                  "second)",
                  static_cast<unsigned long long>(dropped_), secs, errorLinesPerSecond_);
    dropped_ = 0;
    hasDropped_.store(false, std::memory_order_relaxed);
    return line;
}

bool Log::admitError() {
    std::string said;
    bool admit = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto now = Clock::now();
        said = rollWindow(now);
        if (inWindow_ < errorLinesPerSecond_) {
            ++inWindow_;
            admit = true;
        } else if (dropped_++ == 0) {
            droppedSince_ = now;
            hasDropped_.store(true, std::memory_order_relaxed);
        }
    }
    if (!said.empty()) write(said);
    return admit;
}

void Log::write(const std::string& line) {
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logger = logger_;
    }
    logger->info(line);
}

void Log::request(const std::string& method, const std::string& path, int status, int result,
                  double ms, int64_t user) {
    if (status >= 400 || result == 9) {
        if (!admitError()) return;
    } else if (hasDropped_.load(std::memory_order_relaxed)) {
        // A flood that ended: the next line says what it dropped, once its second is over.
        std::string said;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            said = rollWindow(Clock::now());
        }
        if (!said.empty()) write(said);
    }
    char line[512];
    std::snprintf(line, sizeof line, "%s %s %d %s %.2fms user=%lld", oneLine(method).c_str(),
                  oneLine(path).c_str(), status, result >= 0 ? std::to_string(result).c_str() : "-",
                  ms, static_cast<long long>(user));
    write(line);
}

void Log::error(const std::string& what) {
    if (!admitError()) return;
    write("ovantis-server: " + oneLine(what));
}

void Log::notice(const std::string& what) {
    write("ovantis-server: " + oneLine(what));
}

void Log::flush() {
    std::string said;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dropped_ > 0) {
            said = "ovantis-server: " + std::to_string(dropped_) +
                   " error lines dropped (more than " + std::to_string(errorLinesPerSecond_) +
                   " a second)";
            dropped_ = 0;
            hasDropped_.store(false, std::memory_order_relaxed);
        }
    }
    if (!said.empty()) write(said);
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logger = logger_;
    }
    logger->flush();
}

}  // namespace server
