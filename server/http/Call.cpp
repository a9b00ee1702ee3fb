// The checks of a request's payload fields.
#include "server/http/Call.h"

#include <iterator>

#include "server/codec/Envelope.h"
#include "server/http/Answer.h"

namespace server {

std::optional<std::string> Router::Call::param(const std::string& key) const {
    auto range = request.query.equal_range(key);
    // A key given twice yields nothing rather than a pick between the two values; openFields then
    // answers as if the payload were absent.
    if (range.first == range.second || std::next(range.first) != range.second) return std::nullopt;
    return range.first->second;
}

std::optional<HttpResponse> openFields(const std::optional<std::string>& hex, size_t count,
                                       const Settings& s, std::vector<std::string>& fields) {
    if (!hex) return refusal(ResultCode::BadRequest, "The request has no payload.");
    auto text = openEnvelope(*hex, CipherKeys{s.cipherKey, s.chainBlock});
    if (!text) return refusal(ResultCode::BadRequest, "The payload cannot be read.");
    // The caller's fields are replaced before they are counted, so after a refusal they may hold
    // any number of entries and must not be indexed.
    fields = splitFields(*text);
    if (fields.size() != count)
        return refusal(ResultCode::BadRequest,
                       "The payload must have " + std::to_string(count) + " fields.");
    return std::nullopt;
}

// Does not check that the fields exist: openFields must have accepted at least first + n of them.
// Values are appended to out, so callers pass an empty vector to find the first at index 0.
std::optional<HttpResponse> numbers(const std::vector<std::string>& fields, size_t first, size_t n,
                                    std::vector<int>& out) {
    for (size_t i = first; i < first + n; ++i) {
        auto v = parseInt32(fields[i]);
        if (!v)
            return refusal(ResultCode::BadRequest,
                           "Field " + std::to_string(i + 1) + " must be a number.");
        out.push_back(*v);
    }
    return std::nullopt;
}

bool printable(const std::string& s, size_t maxLength) {
    if (s.size() > maxLength) return false;
    // Read as unsigned so that bytes from 0x80 up pass instead of comparing as negative. An empty
    // string passes too.
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7F) return false;
    return true;
}

}  // namespace server
