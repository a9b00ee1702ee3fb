// The server's metrics in the Prometheus text format: requests by route and result, their
// latency, database time and pool waits, open connections, rounds by mode, refusals by reason and
// the economy's flows by ledger reason. A small writer of our own (Debian has no Prometheus client
// library for C++); it keeps every series in memory and renders them on each scrape.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "server/storage/Store.h"

namespace server {

class Metrics : public StoreObserver {
public:
    // Bucket bounds of the latency histograms, in milliseconds, rising.
    explicit Metrics(std::vector<double> latencyBucketsMs);

    // One answered request. `route` is a route's path, "images", "other" (no route) or "unread"
    // (refused before it was read whole); `result` the game answer's status, -1 for none;
    // `refusalReason` empty or why it was refused ("caps", "clock", "rate_limit"), or "budget"
    // for a result credited in part.
    void request(const std::string& route, int httpStatus, int result, double seconds,
                 const std::string& refusalReason);
    void connectionOpened();
    void connectionClosed();

    // StoreObserver
    void transactionDone(bool write, std::chrono::steady_clock::duration took, bool ok) override;
    void poolWaited(std::chrono::steady_clock::duration waited) override;
    void committed(const TxRecord& record) override;

    // Everything, in the text exposition format (version 0.0.4).
    std::string render() const;

    // The route label of a request that the log shows with `logPath`: a route's path as it is,
    // a served picture "images", anything cut to a known start "other".
    static std::string routeLabel(const std::string& logPath);

    static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

private:
    struct Histogram {
        std::vector<uint64_t> counts;  // per bucket (not cumulative), the last one +Inf
        double sum = 0;
        uint64_t count = 0;
    };
    void observe(Histogram& h, double seconds);
    void writeHistogram(std::string& out, const std::string& name, const std::string& labels,
                        const Histogram& h) const;

    std::vector<double> bounds_;  // seconds
    mutable std::mutex mutex_;
    std::map<std::tuple<std::string, int, int>, uint64_t> requests_;  // route, status, result
    std::map<std::string, Histogram> latency_;                        // by route
    std::map<std::string, uint64_t> refusals_;                        // by reason
    std::map<std::pair<bool, bool>, Histogram> transactions_;         // write, ok
    Histogram poolWaits_;
    std::map<std::string, uint64_t> roundsStarted_, roundsFinished_, roundsUnfinished_;  // mode
    // currency, source (the ledger reason) -> amount
    std::map<std::pair<std::string, std::string>, uint64_t> credited_, spent_;
    std::map<std::string, uint64_t> ledgerRows_;  // by reason
    std::atomic<int64_t> openConnections_{0};
    std::atomic<uint64_t> connections_{0};
};

}  // namespace server
