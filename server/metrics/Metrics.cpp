// The series and their text exposition. Every update takes one lock for a few map operations;
// a scrape renders under the same lock.
#include "server/metrics/Metrics.h"

#include <cstdio>

#include "server/http/Routes.h"

namespace server {
namespace {

// The constructor seeds the round counters through this same function, so the series shown at 0
// are the ones committed() later raises. A room class outside the three cases falls into "other",
// which keeps the mode label to four values at most.
const char* modeName(int roomClass) {
    switch (roomClass) {
        case kRoomNormal:
            return "normal";
        case kRoomTournament:
            return "tournament";
        case kRoomSpecial:
            return "special";
        default:
            return "other";
    }
}

// A label value with backslash, quote and line break escaped.
std::string escaped(const std::string& v) {
    std::string out;
    for (char c : v) {
        // A bare quote would end the label value early and a bare backslash would start an escape,
        // so each gets a backslash in front: a"b becomes a\"b.
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Fifteen significant digits hide the binary rounding of a double: a bound of 10 ms, held as 0.01,
// prints as "0.01", and the le labels depend on that text staying the same.
std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Call it once per metric name, ahead of that metric's samples. The help text is written as it is,
// so it must hold no backslash or line break.
void header(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// The labels arrive already joined and escaped. The name ovantis_refusals_total with reason="caps"
// and 2 gives ovantis_refusals_total{reason="caps"} 2, while empty labels drop the braces.
void sample(std::string& out, const std::string& name, const std::string& labels,
            const std::string& value) {
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += ' ';
    out += value;
    out += '\n';
}

// The order is that of the values array in committed(), where index i here names values[i]. A
// currency added or moved in one must be changed in the other too.
const char* const kCurrencies[] = {"exp",          "coins",      "chips",       "keys",
                                   "item_coins",   "item_chips", "item_single", "item_double",
                                   "item_instant", "item_chest"};

}  // namespace

Metrics::Metrics(std::vector<double> latencyBucketsMs) {
    // The histograms work in seconds, so 250 ms becomes 0.25. The bounds must come in rising,
    // because observe() stops at the first one that is not exceeded.
    for (double ms : latencyBucketsMs) bounds_.push_back(ms / 1000.0);
    // The series an operator alerts on are there from the start, at 0.
    for (const char* reason : {"caps", "clock", "rate_limit"}) refusals_[reason] = 0;
    for (int room : {kRoomNormal, kRoomTournament, kRoomSpecial}) {
        roundsStarted_[modeName(room)] = 0;
        roundsFinished_[modeName(room)] = 0;
        roundsUnfinished_[modeName(room)] = 0;
    }
    // One slot more than there are bounds, the last being +Inf: two bounds make three counters.
    // This has to follow the loop that fills bounds_.
    poolWaits_.counts.assign(bounds_.size() + 1, 0);
}

// Folds paths into a small set of labels, since each new label value is a new series held in
// memory. The images test comes first, so a cut picture path such as /Ovantis/images/... counts as
// "images" and not "other".
std::string Metrics::routeLabel(const std::string& logPath) {
    static const std::string kImages = std::string(Router::kPrefix) + "/images/";
    if (logPath.compare(0, kImages.size(), kImages) == 0) return "images";
    // The length test must come first: on a path shorter than three characters, size() - 3 would
    // wrap round and compare() would throw.
    if (logPath.size() >= 3 && logPath.compare(logPath.size() - 3, 3, "...") == 0) return "other";
    return logPath;
}

// Takes no lock itself, so the caller must hold mutex_.
void Metrics::observe(Histogram& h, double seconds) {
    // A histogram just created by a map's operator[] has no counters yet and gets them on its
    // first value.
    if (h.counts.empty()) h.counts.assign(bounds_.size() + 1, 0);
    // Finds the first bound the value does not exceed, so a value equal to a bound belongs to it.
    // With bounds 0.001 and 0.01, 0.002 lands in slot 1 and 0.02 runs past both into slot 2, +Inf.
    size_t i = 0;
    while (i < bounds_.size() && seconds > bounds_[i]) ++i;
    ++h.counts[i];
    h.sum += seconds;
    ++h.count;
}

void Metrics::request(const std::string& route, int httpStatus, int result, double seconds,
                      const std::string& refusalReason) {
    // One lock covers all three updates, so a scrape never shows a request counted without its
    // latency or its refusal.
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{route, httpStatus, result}];
    observe(latency_[route], seconds);
    if (!refusalReason.empty()) ++refusals_[refusalReason];
}

// These two counters are atomics and need no lock. The total only rises, while the open count must
// get one connectionClosed() for each call here or the gauge drifts.
void Metrics::connectionOpened() {
    ++connections_;
    ++openConnections_;
}

void Metrics::connectionClosed() {
    --openConnections_;
}

// Failed transactions get a histogram of their own, so their times do not blur those of the ones
// that committed.
void Metrics::transactionDone(bool write, std::chrono::steady_clock::duration took, bool ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    observe(transactions_[{write, ok}], std::chrono::duration<double>(took).count());
}

void Metrics::poolWaited(std::chrono::steady_clock::duration waited) {
    std::lock_guard<std::mutex> lock(mutex_);
    observe(poolWaits_, std::chrono::duration<double>(waited).count());
}

void Metrics::committed(const TxRecord& record) {
    // The whole record is counted under one lock, so a scrape sees all of a transaction's rows and
    // rounds or none of them.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : record.ledger) {
        ++ledgerRows_[entry.reason];
        const Balances& d = entry.delta;
        int64_t values[10] = {d.exp,      d.coins,    d.chips,    d.keys,     d.items[0],
                              d.items[1], d.items[2], d.items[3], d.items[4], d.items[5]};
        for (size_t i = 0; i < 10; ++i) {
            // A counter may only rise, so a signed change is split in two: -1000 coins adds 1000
            // to spent_ and leaves credited_ alone. A zero change creates no series.
            if (values[i] > 0) credited_[{kCurrencies[i], entry.reason}] += uint64_t(values[i]);
            if (values[i] < 0) spent_[{kCurrencies[i], entry.reason}] += uint64_t(-values[i]);
        }
    }
    for (int room : record.roundsOpened) ++roundsStarted_[modeName(room)];
    for (int room : record.roundsFinished) ++roundsFinished_[modeName(room)];
    for (int room : record.roundsUnfinished) ++roundsUnfinished_[modeName(room)];
}

// The stored counts are per bucket but the format wants running totals, so they are summed on the
// way out: counts 0, 1, 1 print as 0, 1, 2. The caller holds mutex_.
void Metrics::writeHistogram(std::string& out, const std::string& name, const std::string& labels,
                             const Histogram& h) const {
    // The comma is added only when there are other labels, so the pool's histogram, which has
    // none, does not start its label list with one.
    std::string sep = labels.empty() ? "" : labels + ",";
    uint64_t cumulative = 0;
    for (size_t i = 0; i <= bounds_.size(); ++i) {
        // A histogram that has seen no value may have no counters, and it then prints zeros.
        cumulative += i < h.counts.size() ? h.counts[i] : 0;
        std::string le = i < bounds_.size() ? number(bounds_[i]) : "+Inf";
        sample(out, name + "_bucket", sep + "le=\"" + le + "\"", std::to_string(cumulative));
    }
    sample(out, name + "_sum", labels, number(h.sum));
    sample(out, name + "_count", labels, std::to_string(h.count));
}

std::string Metrics::render() const {
    std::string out;
    // Held until the page is complete, so the locked series all belong to one moment. Updates from
    // other threads wait meanwhile, so nothing slow belongs in here.
    std::lock_guard<std::mutex> lock(mutex_);

    header(out, "ovantis_requests_total", "counter",
           "Requests answered, by route, HTTP status and game result (-1: no game answer).");
    for (const auto& [key, n] : requests_) {
        const auto& [route, status, result] = key;
        sample(out, "ovantis_requests_total",
               "route=\"" + escaped(route) + "\",status=\"" + std::to_string(status) +
                   "\",result=\"" + std::to_string(result) + "\"",
               std::to_string(n));
    }
    header(out, "ovantis_request_duration_seconds", "histogram",
           "Time from a request's first byte to its answer, by route.");
    for (const auto& [route, h] : latency_)
        writeHistogram(out, "ovantis_request_duration_seconds", "route=\"" + escaped(route) + "\"",
                       h);

    header(out, "ovantis_refusals_total", "counter",
           "Requests refused for a limit beyond their status: caps, clock, rate_limit.");
    for (const auto& [reason, n] : refusals_)
        sample(out, "ovantis_refusals_total", "reason=\"" + escaped(reason) + "\"",
               std::to_string(n));

    header(out, "ovantis_open_connections", "gauge", "Player connections open now.");
    // The two connection counters are read outside what mutex_ protects and may be a moment apart
    // from each other.
    sample(out, "ovantis_open_connections", "", std::to_string(openConnections_.load()));
    header(out, "ovantis_connections_total", "counter", "Player connections accepted.");
    sample(out, "ovantis_connections_total", "", std::to_string(connections_.load()));

    header(out, "ovantis_db_transaction_seconds", "histogram",
           "Database transactions from asking for one to its commit or failure, by kind and "
           "outcome (a SQLite write includes its wait for the one writer).");
    for (const auto& [key, h] : transactions_)
        writeHistogram(out, "ovantis_db_transaction_seconds",
                       std::string("kind=\"") + (key.first ? "write" : "read") + "\",ok=\"" +
                           (key.second ? "true" : "false") + "\"",
                       h);
    header(out, "ovantis_db_pool_wait_seconds", "histogram",
           "Waits for a connection of the database pool.");
    writeHistogram(out, "ovantis_db_pool_wait_seconds", "", poolWaits_);

    header(out, "ovantis_rounds_started_total", "counter", "Rounds opened, by mode.");
    for (const auto& [mode, n] : roundsStarted_)
        sample(out, "ovantis_rounds_started_total", "mode=\"" + mode + "\"", std::to_string(n));
    header(out, "ovantis_rounds_finished_total", "counter",
           "Rounds closed with an accepted result, by mode.");
    for (const auto& [mode, n] : roundsFinished_)
        sample(out, "ovantis_rounds_finished_total", "mode=\"" + mode + "\"", std::to_string(n));
    header(out, "ovantis_rounds_unfinished_total", "counter",
           "Rounds replaced by the next start without a result, by mode.");
    for (const auto& [mode, n] : roundsUnfinished_)
        sample(out, "ovantis_rounds_unfinished_total", "mode=\"" + mode + "\"", std::to_string(n));

    header(out, "ovantis_ledger_rows_total", "counter", "Ledger rows committed, by reason.");
    for (const auto& [reason, n] : ledgerRows_)
        sample(out, "ovantis_ledger_rows_total", "reason=\"" + escaped(reason) + "\"",
               std::to_string(n));
    header(out, "ovantis_economy_credited_total", "counter",
           "Balances credited by committed ledger rows, by currency and source (ledger reason).");
    // The currency comes from kCurrencies and needs no escaping. The ledger reason comes from the
    // record, so it is escaped.
    for (const auto& [key, n] : credited_)
        sample(out, "ovantis_economy_credited_total",
               "currency=\"" + key.first + "\",source=\"" + escaped(key.second) + "\"",
               std::to_string(n));
    header(out, "ovantis_economy_spent_total", "counter",
           "Balances spent by committed ledger rows, by currency and source (ledger reason).");
    for (const auto& [key, n] : spent_)
        sample(out, "ovantis_economy_spent_total",
               "currency=\"" + key.first + "\",source=\"" + escaped(key.second) + "\"",
               std::to_string(n));
    return out;
}

}  // namespace server
