// 1,000 GET requests to a loopback server through the engine's HTTP client, and the same 1,000
// through one run of curl's command-line tool (--parallel), with the same number of transfers at
// once (the argument). Prints the ratio of the two means for each at the end.
//
// At most 4 at once: the test server's listen backlog is 5 and it closes a kept-alive connection
// after 5 requests, so more simultaneous connections overflow the backlog, the kernel drops SYNs
// and both clients stall for the 1 s SYN retransmission, which measures the server, not a client.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/base/TaskQueue.h"
#include "engine/service/CurlHttpClient.h"
#include "engine/service/test/LoopbackServer.h"

extern char** environ;

namespace {

constexpr int kRequests = 1000;

testsupport::LoopbackServer& server() {
    static testsupport::LoopbackServer* instance = [] {
        auto* s = new testsupport::LoopbackServer();
        s->routes().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"status\":0,\"message\":\"pong\"}", "application/json");
        });
        if (!s->start()) std::fprintf(stderr, "cannot start the loopback server\n");
        return s;
    }();
    return *instance;
}

// Mean seconds per 1,000 requests, by (who, transfers at once).
std::map<std::pair<std::string, int>, double> meanSeconds;

void BM_EngineClient(benchmark::State& state) {
    engine::TaskQueue queue;
    engine::HttpClientOptions options;
    const int atOnce = static_cast<int>(state.range(0));
    options.maxConcurrentTransfers = static_cast<std::size_t>(atOnce);
    engine::CurlHttpClient client(queue, options);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int answered = 0, ok = 0;
        for (int i = 0; i < kRequests; ++i) {
            auto* request = engine::HttpRequest::create();
            request->setUrl(server().url("/ping?i=" + std::to_string(i)));
            request->setResponseCallback([&](engine::HttpClient*, engine::HttpResponse* response) {
                ++answered;
                ok += response->getResponseCode() == 200;
            });
            client.sendImmediate(request);
        }
        engine::AutoreleasePool::current().clear();
        // The frame loop, as fast as it goes; bounded at a minute.
        auto deadline = start + std::chrono::seconds(60);
        while (answered < kRequests && std::chrono::steady_clock::now() < deadline) {
            queue.drain();
            std::this_thread::yield();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ok != kRequests) {
            state.SkipWithError("not every request was answered with 200");
            return;
        }
    }
    meanSeconds[{"client", atOnce}] = total / static_cast<double>(state.iterations());
    state.counters["requests/s"] =
        benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CurlCommandLine(benchmark::State& state) {
    const std::string config = "/tmp/ovantis-bench-curl-" + std::to_string(::getpid()) + ".conf";
    {
        std::ofstream out(config);
        for (int i = 0; i < kRequests; ++i)
            out << "url = \"" << server().url("/ping?i=" + std::to_string(i))
                << "\"\noutput = \"/dev/null\"\n";
    }
    const int atOnce = static_cast<int>(state.range(0));
    std::vector<std::string> args = {
        "curl",       "--silent",       "--no-progress-meter",  "--fail",
        "--parallel", "--parallel-max", std::to_string(atOnce), "--config",
        config};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        int status = 0;
        if (::posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::remove(config.c_str());
    if (state.iterations())
        meanSeconds[{"curl", atOnce}] = total / static_cast<double>(state.iterations());
    state.counters["requests/s"] =
        benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EngineClient)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlCommandLine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int atOnce : {1, 4}) {
        auto client = meanSeconds.find({"client", atOnce});
        auto curl = meanSeconds.find({"curl", atOnce});
        if (client == meanSeconds.end() || curl == meanSeconds.end()) continue;
        std::printf(
            "1000 GETs, %d at once: engine client %.1f ms, curl --parallel %.1f ms, "
            "ratio client/curl %.2f\n",
            atOnce, client->second * 1e3, curl->second * 1e3, client->second / curl->second);
    }
    server().stop();
    return 0;
}
