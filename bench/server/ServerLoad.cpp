// Load client of the server benchmark (bench/server/run.sh), loopback only, every loop bounded
// in count and time:
//   ovantis_server_load urls N PREFIX                 N sign-in paths for wrk, one device each
//   ovantis_server_load connections PORT C SECONDS    C kept-alive connections signing in; fails
//                                                     unless every connection got answers
//   ovantis_server_load cycles PORT PLAYERS CYCLES THREADS SECONDS
//                                                     getGameInfo + finishGame cycles over PLAYERS
//   ovantis_server_load route-cycles URL PLAYERS THREADS SECONDS
//                                                     the same cycles through the routes without
//                                                     sockets (the write path alone)
//   ovantis_server_load sqlite-commits PATH N         SQLite's own single-row WAL commits per
//   second
#include <httplib.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/codec/Envelope.h"
#include "server/http/Routes.h"
#include "server/storage/Store.h"

namespace {

using Clock = std::chrono::steady_clock;
// The server under test has to use the same pair, otherwise it cannot open the envelopes sealed
// here.
const server::CipherKeys kKeys{"QuartzMelonTiger", "7c1e5b08d2a94f63"};
const char* kHost = "127.0.0.1";

// The fields are joined by "::", so "::::" holds an empty one and the closing "::" leaves another
// at the end. Only the device differs between callers, and that is what makes each of them a
// player of its own.
std::string loginPath(const std::string& device) {
    return "/Ovantis/user_new/loginUser?loginInfo=" +
           server::sealEnvelope(
               device + "::BenchPhone::14::en::com.corvane.Ovantis::1.33.1.2::::bench::", kKeys);
}

// This process's CPU use over a phase, in cores, so a run shows whether the client kept up.
class CpuMeter {
public:
    // Measuring starts at construction, so the meter is created right before the phase it covers;
    // cycles() makes it only after all sign-ins are done.
    CpuMeter() : cpu0_(cpuSeconds()), t0_(Clock::now()) {}
    double cores() const {
        // Three CPU seconds spent in two seconds of real time give 1.5 cores.
        return (cpuSeconds() - cpu0_) / std::chrono::duration<double>(Clock::now() - t0_).count();
    }

private:
    static double cpuSeconds() {
        rusage u{};
        // RUSAGE_SELF adds up all threads of the process, so the load threads are included.
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    double cpu0_;
    Clock::time_point t0_;
};

// Returns the game status of an answer, or -1 when there was no answer, the HTTP code was not 200
// or the field is missing; 0 is success. It reads the first "status": in the body, and 9 is the
// length of that text.
int status(const httplib::Result& r) {
    if (!r || r->status != 200) return -1;
    auto at = r->body.find("\"status\":");
    return at == std::string::npos ? -1 : std::atoi(r->body.c_str() + at + 9);
}

// Reads r without a check, so call it only after status(r) has returned 0. The id is a quoted
// number that starts 11 characters after the match; atoi stops at the closing quote, and 0 means
// no id was found.
int userIdOf(const httplib::Result& r) {
    auto at = r->body.find("\"user_id\":\"");
    return at == std::string::npos ? 0 : std::atoi(r->body.c_str() + at + 11);
}

int urls(int n, const std::string& prefix) {
    for (int i = 0; i < n; ++i) std::cout << loginPath(prefix + std::to_string(i)) << "\n";
    return 0;
}

int connections(int port, int count, int seconds) {
    // One counter per connection, so a connection that gets nothing can be told from a busy one.
    // The size is fixed here because atomics cannot be moved if a vector grows.
    std::vector<std::atomic<long>> answers(static_cast<size_t>(count));
    std::vector<std::atomic<long>> failures(static_cast<size_t>(count));
    auto until = Clock::now() + std::chrono::seconds(seconds);
    CpuMeter meter;
    std::vector<std::thread> threads;
    for (int c = 0; c < count; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client(kHost, port);
            client.set_keep_alive(true);
            // Longer than the whole phase: with 10 seconds the limit is 15. A connection the
            // server leaves waiting stays on its one request and ends with no answers, yet the
            // thread can still be joined.
            client.set_read_timeout(seconds + 5, 0);
            // Sealed once before the loop, so the client spends no time on enciphering between
            // requests.
            std::string path = loginPath("conn-" + std::to_string(c));
            // The clock is read only between requests; one already under way at the end is still
            // waited for and counted.
            while (Clock::now() < until) {
                if (status(client.Get(path.c_str())) == 0) {
                    ++answers[size_t(c)];
                } else {
                    ++failures[size_t(c)];
                }
            }
        });
    }
    // All threads have ended before the counters are added up, so the sums are final.
    for (auto& t : threads) t.join();
    long least = answers[0], most = answers[0], total = 0, failed = 0, starved = 0;
    for (int c = 0; c < count; ++c) {
        least = std::min(least, answers[size_t(c)].load());
        most = std::max(most, answers[size_t(c)].load());
        total += answers[size_t(c)];
        failed += failures[size_t(c)];
        if (answers[size_t(c)] == 0) ++starved;
    }
    std::printf(
        "connections %d: answers per connection min %ld max %ld, total %ld, failed %ld, starved "
        "%ld (client %.2f cores)\n",
        count, least, most, total, failed, starved, meter.cores());
    // A single failed request is enough for exit code 1, even if every connection also got good
    // answers.
    return starved == 0 && failed == 0 ? 0 : 1;
}

int cycles(int port, int players, int cycleCount, int threadCount, int seconds) {
    // Filled by this thread before the workers start and only read by them, so it needs no lock.
    std::vector<int> ids(static_cast<size_t>(players));
    {
        httplib::Client client(kHost, port);
        client.set_keep_alive(true);
        for (int p = 0; p < players; ++p) {
            auto r = client.Get(loginPath("player-" + std::to_string(p)).c_str());
            // Without every id the cycles cannot run, so the first failed sign-in ends the whole
            // phase.
            if (status(r) != 0) {
                std::fprintf(stderr, "sign-in of player %d failed\n", p);
                return 1;
            }
            ids[size_t(p)] = userIdOf(r);
        }
    }
    // next hands out cycles across all threads; done and refused count how they ended.
    std::atomic<int> next{0}, done{0}, refused{0};
    CpuMeter meter;
    auto start = Clock::now();
    auto until = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client(kHost, port);
            client.set_keep_alive(true);
            // Each thread owns the players p with p % threads == t, so one player's cycles never
            // overlap.
            int mine = 0;
            while (Clock::now() < until) {
                // Each thread takes a number of its own. With 100 cycles the numbers 0 to 99 are
                // played, and a thread that draws 100 or more stops.
                if (next++ >= cycleCount) break;
                // The division rounds up to the number of players this thread owns, and mine goes
                // round them. With 10 players and 4 threads, thread 1 owns (10 - 1 + 3) / 4 = 3
                // players: 1, 5, 9, then 1 again. max keeps the remainder from dividing by zero.
                int p =
                    t + threadCount *
                            (mine++ % std::max(1, (players - t + threadCount - 1) / threadCount));
                int uid = ids[size_t(p)];
                std::string u = std::to_string(uid);
                auto s = client.Get(("/Ovantis/user_new/getGameInfo?playInfo=" +
                                     server::sealEnvelope(u + "::2::0::0::1.33.1.2", kKeys))
                                        .c_str());
                // Sent only after getGameInfo has been answered, so the two requests of a cycle
                // stay in order. It goes out even if the first was refused, and the cycle counts
                // as done only when both succeeded.
                auto f = client.Get(
                    ("/Ovantis/user_new/finishGame?finishInfo=" +
                     server::sealEnvelope(u + "::15::40::2::0::0::0::0::0::0::0::-2", kKeys))
                        .c_str());
                if (status(s) == 0 && status(f) == 0) {
                    ++done;
                } else {
                    ++refused;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "cycles: %d players, %d threads, %d cycles in %.2f s = %.0f cycles/s (%d refused; client "
        "%.2f cores)\n",
        players, threadCount, done.load(), secs, done / secs, refused.load(), meter.cores());
    // Running out of time before all cycles are played is not a failure; only refused cycles are.
    return refused == 0 ? 0 : 1;
}

// The reference: single-row commits with the server's own journal mode and synchronous setting
// (read back from SQLite and printed, so the comparison states what it compares).
int sqliteCommits(const std::string& path, int n) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
    // WAL mode is stored in the database file, while synchronous belongs to this connection alone.
    // The table is kept if it exists, so a second run on the same path adds to its rows.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE IF NOT EXISTS t "
                 "(id INTEGER PRIMARY KEY, v INTEGER)",
                 nullptr, nullptr, nullptr);
    // Returns the first column of the first row as text, or "?" if the query gives none. The text
    // is copied into v before the statement is finalized, because SQLite's pointer ends with it.
    auto pragma = [&](const char* sql) {
        sqlite3_stmt* q = nullptr;
        std::string v = "?";
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            v = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
        return v;
    };
    std::string journal = pragma("PRAGMA journal_mode");
    std::string sync = pragma("PRAGMA synchronous");  // 1 is NORMAL
    std::string autocheckpoint = pragma("PRAGMA wal_autocheckpoint");
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    // Prepared once, so the timed loop runs the statements without parsing SQL again.
    sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (?1)", -1, &st, nullptr);
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        // Each row gets a transaction of its own; one around the whole loop would time inserts
        // instead of commits. IMMEDIATE takes the write lock at the start, not at the insert.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_int(st, 1, i);
        sqlite3_step(st);
        // A statement has to be reset before it can be bound again for the next row.
        sqlite3_reset(st);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    // sqlite3_close refuses to close a connection that still has open statements, so they go
    // first.
    sqlite3_finalize(st);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_close(db);
    std::printf(
        "sqlite single-row commits (journal_mode=%s, synchronous=%s%s, checkpoints in the commit "
        "every %s pages; the server checkpoints on a thread of its own): %d in %.2f s = %.0f "
        "commits/s\n",
        journal.c_str(), sync.c_str(), sync == "1" ? " NORMAL" : "", autocheckpoint.c_str(), n,
        secs, n / secs);
    return 0;
}

// getGameInfo + finishGame cycles through the routes, without sockets, on THREADS threads
// (each owns a share of the players): what cycles cost the server's write path alone, and how
// many transactions each SQLite commit carried.
int routeCycles(const std::string& url, int players, int threadCount, int seconds) {
    std::string error;
    auto store = server::Store::open(url, size_t(threadCount), 5000, error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The cycles finish each round the moment it starts, from no address, far beyond a
    // player's pace: a round-time slack lets their results through (the check still runs on
    // each) and the rate limits are off.
    server::Settings settings;
    settings.roundTimeSlackSeconds = 30;
    settings.requestsPerUserPerSecond = 0;
    settings.requestsPerAddressPerSecond = 0;
    settings.guestAccountsPerAddressPerMinute = 0;
    server::Router router(
        settings, *store, [] { return int64_t(std::time(nullptr)); }, "");
    auto request = [](const char* path, const char* key, const std::string& fields) {
        server::HttpRequest r;
        r.method = "GET";
        r.path = std::string("/Ovantis/user_new/") + path;
        r.query.emplace(key, server::sealEnvelope(fields, kKeys));
        return r;
    };
    auto code = [](const server::HttpResponse& r) {
        auto at = r.body.find("\"status\":");
        return at == std::string::npos ? -1 : std::atoi(r.body.c_str() + at + 9);
    };
    // The requests are sealed beforehand: the loop measures the server's side only.
    std::vector<std::pair<server::HttpRequest, server::HttpRequest>> cycle;
    for (int p = 0; p < players; ++p) {
        auto a = router.handle(request("loginUser", "loginInfo",
                                       "route-" + std::to_string(p) +
                                           "::BenchPhone::14::en::com.corvane.Ovantis::1.33.1.2::"
                                           "::bench::"));
        auto at = a.body.find("\"user_id\":\"");
        if (code(a) != 0 || at == std::string::npos) {
            std::fprintf(stderr, "sign-in of player %d failed\n", p);
            return 1;
        }
        std::string u = std::to_string(std::atoi(a.body.c_str() + at + 11));
        cycle.emplace_back(
            request("getGameInfo", "playInfo", u + "::2::0::0::1.33.1.2"),
            request("finishGame", "finishInfo", u + "::15::40::2::0::0::0::0::0::0::0::-2"));
    }
    auto before = store->writeCounts();
    uint64_t trips0 = server::postgresRoundTrips(), pooled0 = store->poolTransactions();
    std::atomic<long> done{0}, refused{0};
    CpuMeter meter;
    auto start = Clock::now();
    auto until = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = size_t(t); Clock::now() < until;) {
                for (int k = 0; k < 16; ++k) {
                    const auto& [s, f] = cycle[i];
                    if (code(router.handle(s)) == 0 && code(router.handle(f)) == 0) {
                        ++done;
                    } else {
                        ++refused;
                    }
                    i += size_t(threadCount);
                    if (i >= cycle.size()) i = size_t(t);
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    auto after = store->writeCounts();
    if (store->dialect() == server::Dialect::Postgres) {
        double cycles = std::max(1.0, double(done));
        std::printf(
            "route cycles (no sockets, %d threads): %ld in %.2f s = %.0f cycles/s (%ld refused; "
            "%.2f cores); %.2f round trips and %.2f transactions per cycle\n",
            threadCount, done.load(), secs, double(done) / secs, refused.load(), meter.cores(),
            double(server::postgresRoundTrips() - trips0) / cycles,
            double(store->poolTransactions() - pooled0) / cycles);
        return refused == 0 ? 0 : 1;
    }
    uint64_t tx = after.transactions - before.transactions;
    uint64_t commits = after.commits - before.commits;
    double busy = std::chrono::duration<double>(after.busy - before.busy).count();
    std::printf(
        "route cycles (no sockets, %d threads): %ld in %.2f s = %.0f cycles/s (%ld refused; "
        "%.2f cores); %.2f transactions per SQLite commit; the writer busy %.0f %% of the time, "
        "%.1f us per transaction\n",
        threadCount, done.load(), secs, double(done) / secs, refused.load(), meter.cores(),
        commits ? double(tx) / double(commits) : 0.0, 100 * busy / secs,
        tx ? 1e6 * busy / double(tx) : 0.0);
    return refused == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    auto arg = [&](size_t i) { return std::atoi(a.at(i).c_str()); };
    try {
        if (a.size() == 3 && a[0] == "urls") return urls(arg(1), a[2]);
        if (a.size() == 4 && a[0] == "connections")
            return connections(arg(1), arg(2), std::min(arg(3), 120));
        if (a.size() == 6 && a[0] == "cycles")
            return cycles(arg(1), arg(2), arg(3), std::clamp(arg(4), 1, 256),
                          std::min(arg(5), 300));
        if (a.size() == 5 && a[0] == "route-cycles")
            return routeCycles(a[1], std::max(arg(2), 1), std::clamp(arg(3), 1, 256),
                               std::min(arg(4), 300));
        if (a.size() == 3 && a[0] == "sqlite-commits")
            return sqliteCommits(a[1], std::min(arg(2), 10000000));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: see the top of bench/server/ServerLoad.cpp\n");
    return 2;
}
