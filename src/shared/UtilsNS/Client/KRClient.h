#pragma once
// The request clients every storage back end builds on: a request and its
// answer, the request handler that really sends (KRHTTPClient), the XML layer
// that turns element bodies into text and XML answers into elements, the
// SOAP layer that wraps bodies in a SOAP 1.1 envelope and unwraps answers,
// and the exceptions that carry HTTP, XML and SOAP failures.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "shared/UtilsNS/Client/KRXML.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Threads/KROperation.h"

// HTTP header names compare without regard to case (RFC 9110).
struct KRHeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using KRHeaders = std::map<std::string, std::string, KRHeaderNameLess>;

struct KRRequest {
    std::string method = "GET";
    std::string url;
    KRHeaders headers;
    // Bytes, or an XML element that the XML layer turns into text.
    std::variant<std::string, KRXMLNodePtr> body;
    // Seconds; 0 leaves the transport's own time-out.
    double timeoutInterval = 0;
    // Ask every cache on the way for a fresh answer.
    bool reloadIgnoringCaches = false;

    // A request for `url` after checking it: the scheme must be http or https
    // (in any letter case) and the host must resolve, else
    // KRHTTPHostUnreachableException. The name lookup blocks.
    static KRRequest newWithURL(const std::string& url);

    std::optional<std::string> header(const std::string& name) const;
    void setHeader(const std::string& name, const std::string& value) { headers[name] = value; }
    bool hasXMLBody() const { return std::holds_alternative<KRXMLNodePtr>(body) && std::get<1>(body); }

    // A diagnostic rendering; credentials of "Authorization" never appear.
    std::string prettyString() const;
};

struct KRResponse {
    long statusCode = 0;
    // The address that answered (after redirects).
    std::string url;
    KRHeaders headers;

    std::optional<std::string> header(const std::string& name) const;
    std::string prettyStringWithData(const std::string& body) const;
};

using KRResponseHandler = std::function<void(const KRResponse& response, const std::string& body)>;
// Sends the request and calls the handler with the answer; a failure is
// thrown and the handler is then not called.
using KRRequestHandler = std::function<void(KRRequest& request, const KRResponseHandler& handler)>;
using KRXMLResponseHandler = std::function<void(const KRResponse& response, const KRXMLNodePtr& root)>;
using KRXMLRequestHandler = std::function<void(KRRequest& request, const KRXMLResponseHandler& handler)>;
using KRSOAPActionProvider = std::function<std::optional<std::string>(const KRRequest& request)>;

// An active object: an owner may set an action handler that decides where
// the client's work runs.
class KRClient : public KRActiveObject, public std::enable_shared_from_this<KRClient> {
public:
    virtual ~KRClient() = default;
    static std::shared_ptr<KRClient> newWithRequestHandler(KRRequestHandler handler);
    // Call after construction (the assignment goes through setOnRequest, so
    // a subclass's override sees it).
    void initWithRequestHandler(KRRequestHandler handler) { setOnRequest(std::move(handler)); }

    virtual KRRequestHandler onRequest() const { return onRequest_; }
    virtual void setOnRequest(KRRequestHandler handler) { onRequest_ = std::move(handler); }
    virtual std::string userAgent() const { return "Mozilla/4.0"; }
    // A request for the URL (host checked) with the method, the body and the
    // header "User-Agent".
    KRRequest requestWithMethod(const std::string& method, const std::string& url,
                                std::variant<std::string, KRXMLNodePtr> body) const;

protected:
    KRClient() = default;

private:
    KRRequestHandler onRequest_;
};

class KRXMLClient : public KRClient {
public:
    // Over a transport: onXMLRequest becomes the XML layer over it.
    static std::shared_ptr<KRXMLClient> newWithRequestHandler(KRRequestHandler handler);
    // With an XML request handler that does all the work itself.
    static std::shared_ptr<KRXMLClient> newWithXMLRequestHandler(KRXMLRequestHandler handler);

    void setOnRequest(KRRequestHandler handler) override;
    KRXMLRequestHandler onXMLRequest() const;
    virtual void setOnXMLRequest(KRXMLRequestHandler handler);
    // Whether the answer to `request` must be XML; true here.
    virtual bool xmlResponzExpectedForRequest(const KRRequest& request) const {
        (void)request;
        return true;
    }

protected:
    KRXMLClient() = default;

private:
    mutable std::mutex lock_;  // onXMLRequest is read and set from any thread
    KRXMLRequestHandler onXMLRequest_;
};

class KRSOAPClient {
public:
    static std::shared_ptr<KRSOAPClient> newWithXMLRequestHandler(KRXMLRequestHandler handler);
    explicit KRSOAPClient(KRXMLRequestHandler handler) : onXMLRequest_(std::move(handler)) {}

    const KRXMLRequestHandler& onXMLRequest() const { return onXMLRequest_; }
    void setOnXMLRequest(KRXMLRequestHandler handler) { onXMLRequest_ = std::move(handler); }
    const KRSOAPActionProvider& onSOAPAction() const { return onSOAPAction_; }
    void setOnSOAPAction(KRSOAPActionProvider provider) { onSOAPAction_ = std::move(provider); }

    // A request with an element body and an empty "SOAPAction" header is a
    // SOAP call: the action is asked of onSOAPAction, the body wrapped in an
    // envelope, and the answer's body content handed on. Everything else
    // passes unchanged.
    void forwardRequest(KRRequest& request, const KRXMLResponseHandler& handler) const;

private:
    KRXMLRequestHandler onXMLRequest_;
    KRSOAPActionProvider onSOAPAction_;
};

inline constexpr char kSOAPEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";

// --- exceptions -------------------------------------------------------------

class KRHTTPException : public KRException {
public:
    // The reason from the status code: "HTTP error. Status code: <n>.", or for
    // 429 "Too many requests. Please try later.".
    explicit KRHTTPException(KRResponse response);
    // "error occured: " and the error's description; the error kept.
    KRHTTPException(KRResponse response, const KRError& error);
    // A reason of the caller's, the error kept when there is one.
    KRHTTPException(KRResponse response, const std::string& reason, const std::optional<KRError>& error);
    const KRResponse& responz() const { return responz_; }

    static std::string reasonForStatus(long statusCode);

protected:
    KRHTTPException(std::string name, const std::string& reason, KRResponse response);

private:
    KRResponse responz_;
};

class KRHTTPStringException : public KRHTTPException {
public:
    KRHTTPStringException(KRResponse response, std::string body)
        : KRHTTPException(std::move(response)), body_(std::move(body)) {}
    KRHTTPStringException(KRResponse response, const KRError& error, std::string body)
        : KRHTTPException(std::move(response), error), body_(std::move(body)) {}
    KRHTTPStringException(KRResponse response, const std::string& reason, const std::optional<KRError>& error,
                          std::string body)
        : KRHTTPException(std::move(response), reason, error), body_(std::move(body)) {}
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }

private:
    std::string body_;
};

class KRHTTPXMLException : public KRHTTPException {
public:
    KRHTTPXMLException(KRResponse response, KRXMLNodePtr body)
        : KRHTTPException(std::move(response)), body_(std::move(body)) {}
    const KRXMLNodePtr& body() const { return body_; }
    void setBody(KRXMLNodePtr body) { body_ = std::move(body); }

private:
    KRXMLNodePtr body_;
};

class KRHTTPRetryException : public KRHTTPException {
public:
    explicit KRHTTPRetryException(int64_t delay);
    int64_t delay() const { return delay_; }

private:
    int64_t delay_;
};

class KRHTTPHostUnreachableException : public KRException {
public:
    explicit KRHTTPHostUnreachableException(std::string hostName)
        : KRException("Network server address is unreachable"), hostName_(std::move(hostName)) {}
    const std::string& hostName() const { return hostName_; }

private:
    std::string hostName_;
};

class KRSOAPException : public KRException {
public:
    explicit KRSOAPException(const std::string& reason) : KRException("soap", reason, KRUserInfo{}) {}
};

class KRSOAPResponzException : public KRSOAPException {
public:
    explicit KRSOAPResponzException(KRXMLNodePtr element)
        : KRSOAPException("Unexpected xml element."), element_(std::move(element)) {}
    const KRXMLNodePtr& element() const { return element_; }

private:
    KRXMLNodePtr element_;
};
