#include "shared/UtilsNS/Client/KRHTTPClient.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include "shared/UtilsNS/KRUserDefaults.h"
#include "shared/UtilsNS/Limits.h"

namespace {

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isWebURL(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool ok = false;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
            const std::string s = scheme;
            ok = s == "http" || s == "https";
        }
        curl_free(scheme);
    }
    curl_url_cleanup(handle);
    return ok;
}

struct Transfer {
    std::string body;
    KRHeaders headers;
    bool tooLarge = false;
    // A download goes to this descriptor instead of `body`, capped at
    // `limit` bytes counted as they arrive (a server's announced length is
    // not trusted).
    int fd = -1;
    uint64_t limit = UtilsNS::Limits::kMaxHTTPResponseBytes;
    uint64_t received = 0;
    bool writeFailed = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->received + bytes > transfer->limit) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->received += bytes;
    if (transfer->fd < 0) {
        transfer->body.append(data, bytes);
        return bytes;
    }
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(transfer->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            transfer->writeFailed = true;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    // A new status line starts the headers of the next answer of a redirect.
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->headers.clear();
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return bytes;
    auto trim = [](std::string text) {
        const size_t start = text.find_first_not_of(" \t\r\n");
        const size_t end = text.find_last_not_of(" \t\r\n");
        return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
    };
    transfer->headers[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
    return bytes;
}

}  // namespace

namespace {
std::mutex sharedClientLock;
std::unique_ptr<KRHTTPClient>& sharedClient() {
    static std::unique_ptr<KRHTTPClient> client;
    return client;
}
}  // namespace

KRHTTPClient& KRHTTPClient::Shared() {
    std::lock_guard<std::mutex> hold(sharedClientLock);
    auto& client = sharedClient();
    if (!client) client.reset(new KRHTTPClient());
    return *client;
}

void KRHTTPClient::reloadForTesting() {
    std::lock_guard<std::mutex> hold(sharedClientLock);
    sharedClient().reset();
}

KRHTTPClient::KRHTTPClient() {
    initialiseCurl();
    auto& settings = KRUtilsNS_OSXUserDefaults::Shared();
    testURL_ = settings.http_testurl().value_or(KRUtilsNS_OSXUserDefaults::kDefaultTestURL);
    timeout_ = std::max<uint64_t>(settings.http_timeout(), 1);
}

std::string KRHTTPClient::testURL() const {
    std::lock_guard<std::mutex> hold(lock_);
    return testURL_;
}

void KRHTTPClient::setTestURL(const std::string& url) {
    if (!isWebURL(url)) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        testURL_ = url;
    }
    KRUtilsNS_OSXUserDefaults::Shared().setHttp_testurl(url);
}

uint64_t KRHTTPClient::timeout() const {
    std::lock_guard<std::mutex> hold(lock_);
    return timeout_;
}

void KRHTTPClient::setTimeout(uint64_t seconds) {
    seconds = std::max<uint64_t>(seconds, 1);
    {
        std::lock_guard<std::mutex> hold(lock_);
        timeout_ = seconds;
    }
    KRUtilsNS_OSXUserDefaults::Shared().setHttp_timeout(seconds);
}

void KRHTTPClient::setTimeoutMillisecondsForTesting(uint64_t milliseconds) {
    std::lock_guard<std::mutex> hold(lock_);
    testTimeoutMs_ = milliseconds;
}

bool KRHTTPClient::isConnected() const {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return true;  // unknown
    bool up = false;
    for (ifaddrs* item = list; item && !up; item = item->ifa_next) {
        const unsigned flags = item->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up;
}

KRRequestHandler KRHTTPClient::onRequest() {
    return [this](KRRequest& request, const KRResponseHandler& handler) {
        request.reloadIgnoringCaches = true;
        request.timeoutInterval = static_cast<double>(timeout());
        KRResponse response;
        std::string body;
        perform(request, response, body);
        handler(response, body);
    };
}

void KRHTTPClient::perform(KRRequest& request, KRResponse& response, std::string& body) {
    Transfer transfer;
    performTransfer(request, response, body, &transfer);
}

void KRHTTPClient::performToDescriptor(KRRequest& request, KRResponse& response, int fd, uint64_t maxBytes) {
    Transfer transfer;
    transfer.fd = fd;
    transfer.limit = maxBytes;
    std::string body;
    performTransfer(request, response, body, &transfer);
}

void KRHTTPClient::performTransfer(KRRequest& request, KRResponse& response, std::string& body,
                                   void* transferState) {
    Transfer& transfer = *static_cast<Transfer*>(transferState);
    initialiseCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw KRHTTPStringException(response,
                                    KRError("curl", CURLE_FAILED_INIT, "No transfer could be made."), "");
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, UtilsNS::Limits::kMaxHTTPRedirects);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, UtilsNS::Limits::kMaxHTTPConnectSeconds);

    // Every request ends: its own interval, else the client's.
    uint64_t timeoutMs;
    {
        std::lock_guard<std::mutex> hold(lock_);
        timeoutMs = testTimeoutMs_ ? testTimeoutMs_ : timeout_ * 1000;
    }
    if (request.timeoutInterval > 0 && !testTimeoutMs_)
        timeoutMs = static_cast<uint64_t>(std::ceil(request.timeoutInterval * 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));

    // Method and body. The body is sent as given; an element body must have
    // been turned into text by the XML layer.
    const std::string payload =
        std::holds_alternative<std::string>(request.body)
            ? std::get<std::string>(request.body)
            : (request.hasXMLBody() ? std::get<KRXMLNodePtr>(request.body)->compactString() : "");
    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!payload.empty() || (request.method != "GET" && request.method != "HEAD")) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, payload.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    }

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    auto addHeader = [&](const std::string& line) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    for (const auto& [name, value] : request.headers)
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    if (request.reloadIgnoringCaches) {
        if (!request.header("Cache-Control")) addHeader("Cache-Control: no-cache");
        if (!request.header("Pragma")) addHeader("Pragma: no-cache");
    }
    // libcurl would otherwise add "Expect: 100-continue" and wait for it.
    if (!request.header("Expect")) addHeader("Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    response.statusCode = status;
    response.url = effective ? effective : request.url;
    response.headers = transfer.headers;
    body = transfer.body;

    if (transfer.writeFailed)
        throw KRHTTPStringException(response,
                                    KRError("curl", CURLE_WRITE_ERROR, "The answer could not be saved."), "");
    if (transfer.tooLarge)
        throw KRHTTPStringException(response, KRError("curl", CURLE_WRITE_ERROR, "The answer is too large."),
                                    "");
    if (code != CURLE_OK) {
        const std::string description =
            code == CURLE_OPERATION_TIMEDOUT ? "The request timed out." : curl_easy_strerror(code);
        throw KRHTTPStringException(response, KRError("curl", code, description), body);
    }
    if (status < 200 || status > 299) {
        // The status says what went wrong ("Too many requests..."); the error
        // names the status for callers that look at it.
        throw KRHTTPStringException(
            response, KRHTTPException::reasonForStatus(status),
            KRError("http", status, "Request failed with status " + std::to_string(status)), body);
    }
}
