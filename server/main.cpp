// ovantis-server: the game server (serve) and its admin commands.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "server/Settings.h"
#include "server/admin/Admin.h"
#include "server/http/HttpServer.h"
#include "server/http/Routes.h"
#include "server/log/Log.h"
#include "server/metrics/MetricsServer.h"
#include "server/storage/Store.h"

namespace {

// Writes the port through a temporary file renamed into place, so a reader never sees half of
// it. Returns what went wrong, or nothing.
std::string writePortFile(const std::string& path, int port) {
    std::string tmp = path + ".tmp";
    std::ofstream f(tmp);
    if (!f) return std::strerror(errno);
    f << port << "\n";
    f.close();
    if (!f) {
        std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return why;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return why;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    server::Settings settings;
    server::CommandLine cl = server::parseCommandLine(argc, argv, settings);
    if (cl.mode == server::CommandLine::Mode::Help) {
        std::cout << server::usageText();
        return 0;
    }
    if (!cl.error.empty()) {
        std::cerr << "ovantis-server: " << cl.error << "\n";
        return 2;
    }
    if (cl.mode == server::CommandLine::Mode::Admin)
        return server::runAdmin(settings, cl.adminArgs, std::cout, std::cerr);

    // SIGINT and SIGTERM go to one thread that stops the server cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string logProblem =
        server::Log::process().open({settings.logFile, settings.logMaxBytes, settings.logFiles,
                                     settings.logErrorLinesPerSecond});
    if (!logProblem.empty()) {
        std::cerr << "ovantis-server: " << logProblem << "\n";
        return 1;
    }

    std::string error;
    auto store = server::Store::open(
        settings.effectiveDatabaseUrl(), static_cast<size_t>(settings.poolSize),
        settings.sqliteBusyTimeoutMs,
        {settings.sqliteCacheKib, settings.sqliteWriterCacheKib, settings.sqliteMmapBytes}, error,
        settings.postgresLockTimeoutMs);
    if (!store) {
        std::cerr << "ovantis-server: cannot open the database: " << error << "\n";
        return 1;
    }
    // A database that opens but cannot be written would start and look healthy until the first
    // player's write.
    if (std::string unwritable = store->checkWritable(static_cast<int64_t>(std::time(nullptr)));
        !unwritable.empty()) {
        std::cerr << "ovantis-server: cannot open the database: " << unwritable << "\n";
        return 1;
    }
    store->setStateRefresh(std::chrono::milliseconds(settings.stateRefreshMs));
    // While another process holds SQLite's write lock, half the route threads may wait for it.
    store->setStalledWritesLimit(static_cast<size_t>(std::max(1, settings.routeThreads / 2)));
    store->setHealthLimits(std::chrono::milliseconds(settings.healthWindowMs),
                           std::chrono::milliseconds(settings.healthLockWaitMs));
    server::MillisecondClock wall{[] {
        using namespace std::chrono;
        return static_cast<int64_t>(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }};
    server::Router router(settings, *store, wall, "");
    if (!router.problem().empty()) {
        std::cerr << "ovantis-server: " << router.problem() << "\n";
        return 1;
    }
    for (const auto& w : router.warnings()) std::cerr << "ovantis-server: warning: " << w << "\n";
    // The metrics, on an address of their own, only when one is set.
    std::unique_ptr<server::Metrics> metrics;
    std::unique_ptr<server::MetricsServer> metricsServer;
    if (auto at = settings.metricsAddress()) {
        metrics = std::make_unique<server::Metrics>(settings.metricsLatencyBucketsMs);
        store->setObserver(metrics.get());
        metricsServer = std::make_unique<server::MetricsServer>(*metrics, at->first, at->second);
        int metricsPort = metricsServer->bind();
        if (metricsPort < 0) {
            std::cerr << "ovantis-server: cannot listen for metrics on " << settings.metricsListen
                      << "\n";
            return 1;
        }
        metricsServer->start();
        std::cout << "ovantis-server metrics on " << at->first << ":" << metricsPort << std::endl;
    }
    server::HttpServer http(settings, router, metrics.get());
    int port = http.bind();
    if (port < 0) {
        std::cerr << "ovantis-server: cannot listen on " << settings.listenHost << ":"
                  << settings.port << "\n";
        return 1;
    }
    router.setPublicUrl(settings.effectivePublicUrl(port));
    // A script waits for the port file: a file that cannot be written stops the start, or the
    // script would wait forever for a server that says it listens.
    if (!settings.portFile.empty()) {
        std::string error = writePortFile(settings.portFile, port);
        if (!error.empty()) {
            std::cerr << "ovantis-server: cannot write the port file " << settings.portFile << ": "
                      << error << "\n";
            return 1;
        }
    }
    std::cout << "ovantis-server listening on " << settings.listenHost << ":" << port << std::endl;

    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        http.stop();
    });
    bool ok = http.run();
    // Stopped by a signal: the waiter has returned. Stopped otherwise: wake it.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    if (metricsServer) metricsServer->stop();
    server::Log::process().flush();
    if (store->dialect() == server::Dialect::Sqlite) {
        // How the writers fared, for whoever tunes the server: grouped commits and how busy
        // the one writer was.
        auto w = store->writeCounts();
        std::cerr << "sqlite writes: " << w.transactions << " transactions in " << w.commits
                  << " commits, the writer busy " << std::chrono::duration<double>(w.busy).count()
                  << " s\n";
    } else {
        // Statements sent together in one pipeline share a round trip.
        std::cerr << "postgresql: " << store->poolTransactions() << " transactions in "
                  << server::postgresRoundTrips() << " round trips\n";
    }
    return ok ? 0 : 1;
}
