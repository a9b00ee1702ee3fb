// Sandbox social sign-in: the desktop host issues a token carrying a social id and a display name,
// signed with HMAC-SHA-256 under the shared sandbox secret. The server checks it in constant time.
//
// Token text: "v1." + b64url(id) + "." + b64url(name) + "." + b64url(HMAC(secret, "v1." +
// b64url(id)
// + "." + b64url(name))), where b64url is unpadded URL-safe Base64, so the token holds no space,
// no ':' and survives the payload's "::" fields.
#pragma once

#include <optional>
#include <string>

namespace server {

struct SocialIdentity {
    std::string id;    // 1..64 characters
    std::string name;  // 0..64 characters
};

std::optional<SocialIdentity> verifySocialToken(const std::string& token,
                                                const std::string& secret);
std::string makeSocialToken(const SocialIdentity& who, const std::string& secret);

// Form decoding of the other-login field ("%xx" and '+'), strict: a broken escape is nothing.
std::optional<std::string> urlDecode(const std::string& text);

}  // namespace server
