#include "shared/UtilsNS/Client/KRClient.h"

#include <curl/curl.h>
#include <netdb.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Scheme and host of a URL through libcurl's RFC 3986 parser.
struct UrlParts {
    std::string scheme, host;
};

std::optional<UrlParts> urlParts(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<UrlParts> result;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        UrlParts parts;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) parts.scheme = lower(scheme);
        if (curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) parts.host = host;
        curl_free(scheme);
        curl_free(host);
        result = parts;
    }
    curl_url_cleanup(handle);
    return result;
}

bool resolves(std::string host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
    ::freeaddrinfo(found);
    return true;
}

std::string headerText(const KRHeaders& headers, bool hideAuthorization) {
    std::string text = "{\n";
    for (const auto& [name, value] : headers) {
        std::string shown = value;
        if (hideAuthorization && strcasecmp(name.c_str(), "Authorization") == 0) {
            // The account and password of a Passport header keep their
            // places; any other scheme shows its word only.
            const std::string signIn = "Passport1.4 sign-in=";
            if (value.rfind(signIn, 0) == 0) {
                const size_t pwd = value.find(",pwd=");
                const size_t verb = value.find(",OrgVerb=");
                shown = signIn + "<your_account>";
                if (pwd != std::string::npos)
                    shown += ",pwd=<your_password>" +
                             (verb != std::string::npos && verb > pwd ? value.substr(verb) : "");
            } else {
                shown = value.substr(0, value.find(' '));
            }
        }
        text += "    " + name + " = \"" + shown + "\";\n";
    }
    return text + "}";
}

std::string bodyText(const std::string& contentType, const std::string& body) {
    if (contentType.find("text/xml") != std::string::npos &&
        contentType.find("boundary") == std::string::npos) {
        if (auto element = KRXMLNode::newWithString(body)) return element->prettyString();
    }
    return body;
}

// The text of an element body: no declaration when the request carries a
// "SOAPAction" header (a SOAP call), the XML declaration otherwise.
void serialiseBody(KRRequest& request) {
    if (!request.hasXMLBody()) return;
    const std::string prefix = request.header("SOAPAction") ? "" : "<?xml version=\"1.0\"?>";
    request.body = prefix + std::get<KRXMLNodePtr>(request.body)->compactString();
    request.setHeader("Content-Type", "text/xml; charset=utf-8");
}

bool isXMLContentType(const std::string& type) {
    return type.find("text/xml") != std::string::npos || type.find("application/xml") != std::string::npos ||
           type.find("application/atom+xml") != std::string::npos;
}

}  // namespace

bool KRHeaderNameLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

KRRequest KRRequest::newWithURL(const std::string& url) {
    const auto parts = urlParts(url);
    const std::string host = parts ? parts->host : std::string();
    // Schemes are case-insensitive (RFC 3986): "HTTPS" is https.
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || host.empty() || !resolves(host))
        throw KRHTTPHostUnreachableException(host);
    KRRequest request;
    request.url = url;
    return request;
}

std::optional<std::string> KRRequest::header(const std::string& name) const {
    auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

std::string KRRequest::prettyString() const {
    std::string shownBody;
    if (hasXMLBody())
        shownBody = std::get<KRXMLNodePtr>(body)->prettyString();
    else if (std::holds_alternative<std::string>(body))
        shownBody = bodyText(header("Content-Type").value_or(""), std::get<std::string>(body));
    return method + " '" + url + "' HTTP/1.1\n" + headerText(headers, true) + "\n\n" + shownBody;
}

std::optional<std::string> KRResponse::header(const std::string& name) const {
    auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

std::string KRResponse::prettyStringWithData(const std::string& body) const {
    const std::string shown =
        body.empty() ? std::string() : bodyText(header("Content-Type").value_or(""), body);
    return "HTTP/1.1 " + std::to_string(statusCode) + " '" + url + "'\n" + headerText(headers, true) +
           "\n\n" + shown;
}

// --- KRClient ------------------------------------------------------------

namespace {
// Makes the protected constructors reachable from make_shared.
template <typename T>
struct Made : T {
    Made() = default;
};
}  // namespace

std::shared_ptr<KRClient> KRClient::newWithRequestHandler(KRRequestHandler handler) {
    auto client = std::make_shared<Made<KRClient>>();
    client->initWithRequestHandler(std::move(handler));
    return client;
}

KRRequest KRClient::requestWithMethod(const std::string& method, const std::string& url,
                                      std::variant<std::string, KRXMLNodePtr> body) const {
    KRRequest request = KRRequest::newWithURL(url);
    request.method = method;
    request.body = std::move(body);
    request.setHeader("User-Agent", userAgent());
    return request;
}

// --- KRXMLClient ---------------------------------------------------------

std::shared_ptr<KRXMLClient> KRXMLClient::newWithRequestHandler(KRRequestHandler handler) {
    auto client = std::make_shared<Made<KRXMLClient>>();
    client->initWithRequestHandler(std::move(handler));
    return client;
}

std::shared_ptr<KRXMLClient> KRXMLClient::newWithXMLRequestHandler(KRXMLRequestHandler handler) {
    auto client = std::make_shared<Made<KRXMLClient>>();
    std::lock_guard<std::mutex> hold(client->lock_);
    client->onXMLRequest_ = std::move(handler);
    return client;
}

KRXMLRequestHandler KRXMLClient::onXMLRequest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return onXMLRequest_;
}

void KRXMLClient::setOnXMLRequest(KRXMLRequestHandler handler) {
    std::lock_guard<std::mutex> hold(lock_);
    onXMLRequest_ = std::move(handler);
}

void KRXMLClient::setOnRequest(KRRequestHandler handler) {
    KRClient::setOnRequest(std::move(handler));
    // The XML layer holds the client weakly: the client owns it.
    std::weak_ptr<KRXMLClient> weak = std::static_pointer_cast<KRXMLClient>(shared_from_this());
    setOnXMLRequest([weak](KRRequest& request, const KRXMLResponseHandler& handler) {
        auto client = weak.lock();
        if (!client) return;
        const bool expected = client->xmlResponzExpectedForRequest(request);
        serialiseBody(request);
        const KRRequestHandler transport = client->onRequest();
        if (!transport) return;
        transport(request, [&](const KRResponse& response, const std::string& body) {
            std::string type;
            if (response.header("Server").value_or("").find("nginx") != std::string::npos)
                type = body.rfind("<?xml", 0) == 0 ? "text/xml" : "";
            // A LOCK answer is XML whatever its content type says.
            if (request.method == "LOCK" && response.statusCode >= 200 && response.statusCode <= 299 &&
                body.rfind("<?xml", 0) == 0)
                type = "text/xml";
            if (!body.empty() && expected) {
                if (type.empty()) type = response.header("Content-Type").value_or("");
                if (!isXMLContentType(type)) throw KRHTTPStringException(response, body);
            }
            KRXMLNodePtr root;
            if (!type.empty() && !body.empty()) root = KRXMLDocument::newWithString(body)->rootElement();
            handler(response, root);
        });
    });
}

// --- KRSOAPClient --------------------------------------------------------

std::shared_ptr<KRSOAPClient> KRSOAPClient::newWithXMLRequestHandler(KRXMLRequestHandler handler) {
    return std::make_shared<KRSOAPClient>(std::move(handler));
}

void KRSOAPClient::forwardRequest(KRRequest& request, const KRXMLResponseHandler& handler) const {
    bool wrapped = false;
    const auto action = request.header("SOAPAction");
    if (request.hasXMLBody() && action && action->empty() && onSOAPAction_) {
        if (const auto given = onSOAPAction_(request)) {
            request.setHeader("SOAPAction", *given);
            auto body = KRXMLNode::newWithName(
                "s:Body", std::vector<KRXMLNodePtr>{std::get<KRXMLNodePtr>(request.body)});
            auto envelope = KRXMLNode::newWithName("s:Envelope");
            envelope->addNamespace("s", kSOAPEnvelopeNamespace);
            envelope->addChildren({body});
            request.body = envelope;
            wrapped = true;
        }
    }
    if (!onXMLRequest_) return;
    onXMLRequest_(request, [&](const KRResponse& response, const KRXMLNodePtr& element) {
        if (!wrapped) return handler(response, element);
        if (!element || element->localName() != "Envelope") throw KRSOAPResponzException(element);
        const KRXMLNodePtr last = element->lastChild();
        if (!last || last->localName() != "Body") throw KRSOAPResponzException(last);
        handler(response, last->lastChild());
    });
}

// --- exceptions -----------------------------------------------------------

std::string KRHTTPException::reasonForStatus(long statusCode) {
    if (statusCode == 429) return "Too many requests. Please try later.";
    return "HTTP error. Status code: " + std::to_string(statusCode) + ".";
}

KRHTTPException::KRHTTPException(KRResponse response)
    : KRException("http_error", "utils", reasonForStatus(response.statusCode), KRUserInfo{}, std::nullopt),
      responz_(std::move(response)) {}

KRHTTPException::KRHTTPException(KRResponse response, const KRError& error)
    : KRException("http_error", "utils", "error occured: " + error.localizedDescription(), KRUserInfo{},
                  error),
      responz_(std::move(response)) {}

KRHTTPException::KRHTTPException(KRResponse response, const std::string& reason,
                                 const std::optional<KRError>& error)
    : KRException("http_error", "utils", reason, KRUserInfo{}, error), responz_(std::move(response)) {}

KRHTTPException::KRHTTPException(std::string name, const std::string& reason, KRResponse response)
    : KRException(std::move(name), "utils", reason, std::nullopt, std::nullopt),
      responz_(std::move(response)) {}

KRHTTPRetryException::KRHTTPRetryException(int64_t delay)
    : KRHTTPException("http_delay", "Server is busy. Try after delay.", KRResponse{}), delay_(delay) {}
