// The answer to one HTTP request, as its callback sees it on the main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/service/HttpRequest.h"

namespace engine {

class HttpResponse : public Ref {
public:
    // Not autoreleased: the client hands it to the callback and releases it afterwards; a
    // callback that keeps it retains it.
    explicit HttpResponse(HttpRequest* request) : request_(request) {}

    HttpRequest* getHttpRequest() const { return request_.get(); }
    // True when the server answered at all (any status code); false for a refused connection, a
    // name that does not resolve, a certificate that fails, a time-out or an aborted transfer.
    bool isSucceed() const { return succeed_; }
    // The HTTP status code; 0 when there was no answer.
    long getResponseCode() const { return responseCode_; }
    const std::vector<char>& getResponseData() const { return data_; }
    // Why there was no answer; empty when there was one.
    const std::string& getErrorBuffer() const { return error_; }

    void setSucceed(bool succeed) { succeed_ = succeed; }
    void setResponseCode(long code) { responseCode_ = code; }
    void setResponseData(std::vector<char> data) { data_ = std::move(data); }
    void setErrorBuffer(std::string error) { error_ = std::move(error); }

private:
    RefPtr<HttpRequest> request_;
    bool succeed_ = false;
    long responseCode_ = 0;
    std::vector<char> data_;
    std::string error_;
};

}  // namespace engine
