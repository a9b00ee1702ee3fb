// One request on its way through a route (the request, its id, the payload's fields) and the
// checks of those fields, shared by the routes' files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Settings.h"
#include "server/http/Routes.h"

namespace server {

struct Router::Call {
    const HttpRequest& request;
    std::string requestId;
    std::vector<std::string> fields;
    // The player the request names, once the route has read it: the log shows it even when the
    // route fails (an internal error answers with it too).
    int64_t userId = 0;

    // The single value of a query parameter, or nothing when absent or repeated.
    std::optional<std::string> param(const std::string& key) const;
};

// Opens the enveloped value and splits it into exactly `count` fields; a refusal otherwise.
std::optional<HttpResponse> openFields(const std::optional<std::string>& hex, size_t count,
                                       const Settings& s, std::vector<std::string>& fields);

// Reads fields [first, first + n) as numbers; the first one that is not refuses.
std::optional<HttpResponse> numbers(const std::vector<std::string>& fields, size_t first, size_t n,
                                    std::vector<int>& out);

// At most maxLength characters, none a space or a control character (spaces never survive the
// envelope): device ids and push tokens.
bool printable(const std::string& s, size_t maxLength);

}  // namespace server
