// The notices: the server check (maintenance, update offer, social sign-in switch) and the
// current event with its promotions.
#include "server/http/Routes.h"

#include <openssl/crypto.h>

#include "server/http/Answer.h"
#include "server/http/Call.h"

namespace server {

namespace {

// CRYPTO_memcmp takes the same time wherever the bytes differ, so the time of an answer does not
// tell how much of a guess matched. The sizes are compared first because it reads a.size() bytes
// from both texts.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

HttpResponse Router::checkMaintenance(Call& c) {
    for (const char* key : {"lang", "platform", "bundle_id"}) {
        if (!c.param(key))
            return refusal(ResultCode::BadRequest, std::string("The request has no ") + key + ".");
    }
    if (auto bad = openFields(c.param("device"), 4, settings_, c.fields)) return *bad;
    // Of the four fields, the first must be printable within the limit of 128, the second must be
    // empty and the last must not be; the third is compared below.
    if (!printable(c.fields[0], 128) || !c.fields[1].empty() || c.fields[3].empty())
        return refusal(ResultCode::BadRequest, "The device text is malformed.");
    if (!sameText(c.fields[2], settings_.deviceCheckWord))
        return refusal(ResultCode::UnknownUser, "This device is not recognised.");
    struct Notices {
        std::string maintenance, version, url, force;
    };
    // A state row wins over its setting even when its text is empty, so an empty "maintenance" row
    // silences a notice that the settings still carry.
    Notices n = store_.read([&](Tx& tx) {
        return Notices{effective(tx, "maintenance", settings_.maintenanceNotice),
                       effective(tx, "latest_version", settings_.latestVersion),
                       effective(tx, "latest_version_url", settings_.latestVersionUrl),
                       effective(tx, "force_upgrade", settings_.forceUpgrade ? "1" : "0")};
    });
    Answer a(ResultCode::Ok, "OK:" + settings_.authException);
    if (!n.maintenance.empty()) {
        a.w().Key("maintain_notice");
        a.w().StartObject();
        a.str("notice", n.maintenance);
        a.w().EndObject();
    }
    // With an empty version the whole update_notice object is left out, and the url and force
    // values read above go unused.
    if (!n.version.empty()) {
        a.w().Key("update_notice");
        a.w().StartObject();
        a.str("notice", settings_.updateNotice);
        a.str("url", n.url);
        a.str("version", n.version);
        // Anything but exactly "1" in the state row counts as not forced.
        a.str("force_upgrade", n.force == "1" ? "1" : "0");
        a.w().EndObject();
    }
    return jsonResponse(a, ResultCode::Ok);
}

HttpResponse Router::checkEvent(Call& c) {
    Answer a(ResultCode::Ok, "");
    writeEvents(a.w(), *events_.current(), publicUrl_);
    return jsonResponse(a, ResultCode::Ok);
}

}  // namespace server
