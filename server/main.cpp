// ovantis-server: the game server (serve) and its admin commands.
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "server/Settings.h"
#include "server/admin/Admin.h"
#include "server/http/HttpServer.h"
#include "server/http/Routes.h"
#include "server/storage/Store.h"

// Turns the command line into settings, then prints help, runs one admin command or serves until a
// signal comes. Serving builds up in order: the store, the router that uses it, the HTTP server
// that uses the router, then the bound port that completes the public URL. The main thread stays
// in run() while a second thread waits for the signal. The exit code is 2 for a bad command line
// and 1 when the database, the port or the run fails; an admin command returns its own.
int main(int argc, char** argv) {
    server::Settings settings;
    server::CommandLine cl = server::parseCommandLine(argc, argv, settings);
    if (cl.mode == server::CommandLine::Mode::Help) {
        std::cout << server::usageText();
        return 0;
    }
    if (!cl.error.empty()) {
        std::cerr << "ovantis-server: " << cl.error << "\n" << server::usageText();
        return 2;
    }
    if (cl.mode == server::CommandLine::Mode::Admin)
        return server::runAdmin(settings, cl.adminArgs, std::cout, std::cerr);

    // SIGINT and SIGTERM go to one thread that stops the server cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this must come before any
    // thread starts. sigwait() also needs the signals blocked, or their default action would end
    // the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto store =
        server::Store::open(settings.effectiveDatabaseUrl(), static_cast<size_t>(settings.poolSize),
                            settings.sqliteBusyTimeoutMs, error);
    if (!store) {
        std::cerr << "ovantis-server: cannot open the database: " << error << "\n";
        return 1;
    }
    store->setStateRefresh(std::chrono::milliseconds(settings.stateRefreshMs));
    auto wall = [] { return static_cast<int64_t>(std::time(nullptr)); };
    server::Router router(settings, *store, wall, "");
    server::HttpServer http(settings, router);
    int port = http.bind();
    if (port < 0) {
        std::cerr << "ovantis-server: cannot listen on " << settings.listenHost << ":"
                  << settings.port << "\n";
        return 1;
    }
    // The public URL depends on the port that bind() returned, so it can only be set here, before
    // run().
    router.setPublicUrl(settings.effectivePublicUrl(port));
    if (!settings.portFile.empty()) {
        std::ofstream f(settings.portFile + ".tmp");
        f << port << "\n";
        f.close();
        // The rename puts the finished file in place in one step, so a reader polling for the port
        // does not see a half-written one.
        std::rename((settings.portFile + ".tmp").c_str(), settings.portFile.c_str());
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
    return ok ? 0 : 1;
}
