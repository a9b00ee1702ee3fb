// The admin commands.
#include "server/admin/Admin.h"

#include <ctime>
#include <map>
#include <optional>

#include "server/admin/Backup.h"
#include "server/codec/Envelope.h"
#include "server/rules/Economy.h"
#include "server/storage/Store.h"

namespace server {
namespace {

// The numbers are slots that grant() decodes: 0 to 3 pick the four plain balances and 4 to 9
// become index 0 to 5 of the items array, so item_chest (9) lands in items[5]. Renumbering an
// entry or adding one means changing the selection in grant() too.
const std::map<std::string, int> kGrantFields = {
    {"exp", 0},          {"coins", 1},      {"chips", 2},       {"keys", 3},
    {"item_coins", 4},   {"item_chips", 5}, {"item_single", 6}, {"item_double", 7},
    {"item_instant", 8}, {"item_chest", 9},
};

// The account, and the cost of a round it has open: charged when that round is closed (by its
// result or the next start), and already off the balance the game shows.
void showAccount(const Account& a, int64_t openRoundCost, std::ostream& out) {
    out << "user_id " << a.id << "\nuser_code " << a.userCode << "\nauth_type " << a.authType
        << "\nsocial_name " << a.socialName << "\nlevel " << a.level << "\nexp " << a.balances.exp
        << "\ncoins " << a.balances.coins << "\nchips " << a.balances.chips << "\nkeys "
        << a.balances.keys << "\nitems (coins chips single double instant chest)";
    // The values follow the label on the same line, in array order, so the names in the label must
    // keep the order of the items array.
    for (auto v : a.balances.items) out << " " << v;
    out << "\nbonus_due_at " << a.bonusDueAt << "\nnew_game " << (a.newGame ? "ON" : "OFF")
        << "\nopen_round_cost " << openRoundCost << "\n";
}

// One command's words and where it writes.
struct AdminCall {
    // These are references to what runAdmin was given, so a call must not outlive that function's
    // arguments.
    const Settings& settings;
    const std::vector<std::string>& args;  // args[0] is the command
    std::ostream& out;
    std::ostream& err;

    // Returns the exit code for wrong usage, so a handler can refuse with a single return
    // statement. Handlers call it before they write anything to the store or to out.
    int usage() const {
        err << "admin: wrong usage; see ovantis-server --help\n";
        return 2;
    }
};

// A backup reads the file directly: opening the store would run its quick check over every
// page and take the write lock for the migrations, both of which the running server feels.
int backup(const AdminCall& c) {
    if (c.args.size() != 2) return c.usage();
    std::string url = c.settings.effectiveDatabaseUrl();
    // rfind with position 0 tests the prefix only, so "sqlite:" further along in a URL does not
    // match.
    if (url.rfind("sqlite:", 0) != 0) {
        c.err << "admin: backup copies a SQLite database; for PostgreSQL use pg_dump (see "
                 "server/README.md)\n";
        return 1;
    }
    // Drops the seven characters of "sqlite:", so "sqlite:data/ovantis.db" becomes
    // "data/ovantis.db".
    std::string source = url.substr(7);
    BackupResult b =
        backupSqlite(source, c.args[1], c.settings.backupStepPages, c.settings.backupPauseMs);
    if (!b.error.empty()) {
        c.err << "admin: backup: " << b.error << "\n";
        return 1;
    }
    c.out << "backup of " << source << " written to " << c.args[1] << ": " << b.pages
          << " pages in " << b.steps << " steps, " << b.seconds << " s\n";
    return 0;
}

int maintenance(const AdminCall& c, Store& store) {
    const auto& args = c.args;
    // The notice must be one argument, so several words need shell quotes. An empty one is refused
    // because the empty string is what "off" stores, and the two states could not be told apart.
    if (args.size() == 3 && args[1] == "on" && !args[2].empty()) {
        store.transact([&](Tx& tx) { tx.setState("maintenance", args[2]); });
        c.out << "maintenance on\n";
        return 0;
    }
    if (args.size() == 2 && args[1] == "off") {
        store.transact([&](Tx& tx) { tx.setState("maintenance", ""); });
        c.out << "maintenance off\n";
        return 0;
    }
    return c.usage();
}

int version(const AdminCall& c, Store& store) {
    const auto& args = c.args;
    if (args.size() == 2 && args[1] == "clear") {
        // The three values change in one transaction, so a version is not stored without the
        // address and force flag that belong to it.
        store.transact([&](Tx& tx) {
            tx.setState("latest_version", "");
            tx.setState("latest_version_url", "");
            tx.setState("force_upgrade", "0");
        });
        c.out << "latest version cleared\n";
        return 0;
    }
    if (args.size() < 2 || args.size() > 4) return c.usage();
    // Force is recognised only as the fourth word, so forcing an upgrade requires the URL to be
    // given as well.
    bool force = args.size() == 4 && args[3] == "force";
    if (args.size() == 4 && !force) return c.usage();
    std::string url = args.size() >= 3 ? args[2] : c.settings.latestVersionUrl;
    store.transact([&](Tx& tx) {
        tx.setState("latest_version", args[1]);
        tx.setState("latest_version_url", url);
        // Written as "0" too when not forced; otherwise the flag of an earlier forced version
        // would carry over to this one.
        tx.setState("force_upgrade", force ? "1" : "0");
    });
    c.out << "latest version " << args[1] << (force ? " (forced)" : "") << "\n";
    return 0;
}

int userShow(const AdminCall& c, Store& store) {
    const auto& args = c.args;
    if (args.size() < 3 || args[1] != "show") return c.usage();
    // "--id N" or "--code CODE"; a bare argument only where it can be one of them alone:
    // support ids may be all digits (2 to 9), so "23456789" could be either.
    std::optional<int> id;
    // Each branch below either returns or leaves exactly one of id and code set. The lookup
    // depends on that, as it dereferences code whenever id is empty.
    std::optional<std::string> code;
    if (args.size() == 4 && args[2] == "--id") {
        id = parseInt32(args[3]);
        if (!id) return c.usage();
    } else if (args.size() == 4 && args[2] == "--code") {
        // The code's form is not checked here: a malformed one simply finds no account and ends
        // with exit 1, not with the usage error.
        code = args[3];
    } else if (args.size() == 3 && args[2].rfind("--", 0) != 0) {
        // The guard above keeps words starting with "--" out of this branch, so "user show --id"
        // without a value gets the usage error instead of a search for the code "--id".
        id = parseInt32(args[2]);
        bool codeToo = isUserCode(args[2]);
        if (id && codeToo) {
            c.err << "admin: " << args[2]
                  << " could be a user id or a support id; say which with --id or --code\n";
            return 2;
        }
        if (!id) code = args[2];
    } else {
        return c.usage();
    }
    int64_t openCost = 0;
    // The account and its open round are read in the same transaction, so the cost shown belongs
    // to the balances shown. Without an open round the cost stays 0.
    auto acc = store.read([&](Tx& tx) {
        auto found = id ? tx.accountById(*id) : tx.accountByCode(*code);
        if (found)
            if (auto open = tx.openRound(found->id)) openCost = open->info.cost;
        return found;
    });
    if (!acc) {
        c.err << "admin: no such user\n";
        return 1;
    }
    showAccount(*acc, openCost, c.out);
    return 0;
}

int grant(const AdminCall& c, Store& store) {
    const auto& args = c.args;
    if (args.size() < 3) return c.usage();
    auto id = parseInt32(args[1]);
    if (!id) return c.usage();
    Balances d;
    // Parsing finishes before the store is touched, so one bad word refuses the whole grant. A
    // field named twice adds up: "coins=5 coins=3" grants 8.
    for (size_t i = 2; i < args.size(); ++i) {
        size_t eq = args[i].find('=');
        auto field = kGrantFields.find(args[i].substr(0, eq));
        std::optional<int> amount;
        // Without "=" the amount stays empty and the word is refused below, even when it names a
        // known field.
        if (eq != std::string::npos) amount = parseInt32(args[i].substr(eq + 1));
        if (field == kGrantFields.end() || !amount) return c.usage();
        int f = field->second;
        int64_t* slot = f == 0   ? &d.exp
                        : f == 1 ? &d.coins
                        : f == 2 ? &d.chips
                        : f == 3 ? &d.keys
                                 : &d.items[size_t(f - 4)];
        *slot += *amount;
    }
    std::string requestId = "admin-" + std::to_string(time(nullptr));
    bool ok = store.transact([&](Tx& tx) {
        auto acc = tx.accountById(*id, true);
        if (!acc) return false;
        // The sum is tried on a copy first, so a refusal happens before anything is written. With
        // 0 chips, "keys=1 chips=-1" gives chips -1 and the keys are not granted either.
        Balances after = acc->balances;
        after += d;
        // Experience never falls below the level's start: levels only rise.
        if (after.exp < minExpForLevel(acc->level) || after.coins < 0 || after.chips < 0 ||
            after.keys < 0)
            return false;
        for (auto v : after.items)
            if (v < 0) return false;
        tx.applyDelta(*acc, d, "admin_grant", requestId, time(nullptr));
        // Granted experience can cross a level boundary, so the level is recomputed once the delta
        // is applied and then stored by updateProgress in the same transaction.
        acc->level = levelAfter(acc->level, acc->balances.exp);
        tx.updateProgress(*acc);
        return true;
    });
    if (!ok) {
        c.err << "admin: no such user, or the grant would leave a balance below zero\n";
        return 1;
    }
    c.out << "granted\n";
    return 0;
}

// One statement in a read transaction: a consistent look at the books that never holds the
// write lock the players need.
int audit(const AdminCall& c, Store& store) {
    if (c.args.size() != 1) return c.usage();
    auto problems = store.read([&](Tx& tx) { return tx.audit(); });
    for (const auto& p : problems) c.out << "user " << p.userId << ": " << p.what << "\n";
    c.out << (problems.empty() ? "audit clean\n" : "audit found problems\n");
    // Exit 1 also stands for a command that failed; the two differ in where the text goes,
    // findings to out and failures to err.
    return problems.empty() ? 0 : 1;
}

int clock(const AdminCall& c, Store& store) {
    const auto& args = c.args;
    // Checked before the words are looked at, so outside test mode "clock show" is refused as
    // well, with exit 1.
    if (!c.settings.testMode) {
        c.err << "admin: the clock can only be moved with test_mode = true\n";
        return 1;
    }
    if (args.size() == 2 && args[1] == "show") {
        auto offset = store.read([&](Tx& tx) { return tx.state("clock_offset"); });
        c.out << "clock offset " << (offset ? *offset : "0") << " s\n";
        return 0;
    }
    if (args.size() == 3 && args[1] == "advance") {
        auto secs = parseInt32(args[2]);
        // Negative steps are refused, so this command can only move the clock forward.
        if (!secs || *secs < 0) return c.usage();
        int64_t total = store.transact([&](Tx& tx) {
            auto cur = tx.state("clock_offset");
            // The step is added to the stored offset, and a missing offset counts as 0: advancing
            // by 30 and then by 15 gives 45. Reading and writing in one transaction keeps the sum
            // consistent with what was stored.
            int64_t v = (cur ? std::stoll(*cur) : 0) + *secs;
            tx.setState("clock_offset", std::to_string(v));
            return v;
        });
        c.out << "clock offset " << total << " s\n";
        return 0;
    }
    return c.usage();
}

// The commands that work on the open store; backup works on the file itself.
const std::map<std::string, int (*)(const AdminCall&, Store&)> kStoreCommands = {
    {"maintenance", maintenance},
    {"version", version},
    {"user", userShow},
    {"grant", grant},
    {"audit", audit},
    {"clock", clock},
};

}  // namespace

int runAdmin(const Settings& settings, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
    const AdminCall call{settings, args, out, err};
    if (args.empty()) return call.usage();
    if (args[0] == "backup") return backup(call);
    // The name is looked up before the store is opened, so a mistyped command does not touch the
    // database. Wrong arguments to a known command are noticed by its handler, after the open.
    auto command = kStoreCommands.find(args[0]);
    if (command == kStoreCommands.end()) return call.usage();
    std::string error;
    auto store = Store::open(
        settings.effectiveDatabaseUrl(), 1, settings.sqliteBusyTimeoutMs,
        {settings.sqliteCacheKib, settings.sqliteWriterCacheKib, settings.sqliteMmapBytes}, error,
        settings.postgresLockTimeoutMs);
    if (!store) {
        err << "admin: cannot open the database: " << error << "\n";
        return 1;
    }
    // Handlers let storage exceptions through and they become exit 1 here, for example when a
    // grant cannot get SQLite's write lock within the busy time-out.
    try {
        return command->second(call, *store);
    } catch (const std::exception& e) {
        err << "admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace server
