// One HTTP request: URL, method, body, tag and the callback that receives its answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    using ResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

    static HttpRequest* create() { return makeAutoreleased<HttpRequest>(); }
    HttpRequest() = default;
    bool init() { return true; }

    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    // The body of a POST (ignored for GET).
    void setRequestData(const char* data, std::size_t size) { data_.assign(data, data + size); }
    const std::vector<char>& getRequestData() const { return data_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& getTag() const { return tag_; }

    // Called on the main thread with the answer. Setting null while the transfer runs drops the
    // answer silently (a scene that goes away cuts the callbacks of what it sent).
    void setResponseCallback(ResponseCallback callback) { callback_ = std::move(callback); }
    const ResponseCallback& getResponseCallback() const { return callback_; }

private:
    std::string url_;
    Type type_ = Type::GET;
    std::vector<char> data_;
    std::string tag_;
    ResponseCallback callback_;
};

}  // namespace engine
