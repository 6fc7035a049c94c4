#include "shared/UtilsNS/Client/KRHTMLForm.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "shared/UtilsNS/Limits.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

std::optional<Origin> originOf(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<Origin> result;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(handle, CURLUPART_HOST, &host, 0);
        // The default port is filled in, so "https://h" and "https://h:443"
        // are one origin.
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
        result = Origin{lower(scheme ? scheme : ""), lower(host ? host : ""), port ? port : ""};
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    return result;
}

// A connection that never leaves this machine needs no TLS to be private.
bool isLoopback(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

}  // namespace

// --- KRHTMLPage ------------------------------------------------------------

KRHTMLPage::KRHTMLPage(const std::string& html) {
    const size_t size = std::min(html.size(), UtilsNS::Limits::kMaxHTMLBytes);
    htmlDocPtr document =
        htmlReadMemory(html.data(), static_cast<int>(size), nullptr, "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOBLANKS);
    if (document)
        document_ = std::shared_ptr<void>(document, [](void* d) { xmlFreeDoc(static_cast<xmlDocPtr>(d)); });
}

KRHTMLPage::~KRHTMLPage() = default;

std::vector<KRXMLNodePtr> KRHTMLPage::search(const std::string& xpath) const {
    if (!document_) return {};
    xmlNodePtr root = xmlDocGetRootElement(static_cast<xmlDocPtr>(document_.get()));
    if (!root) return {};
    return KRXMLNode(document_, root).elemsForXPath(xpath);
}

// --- KRHTMLForm ------------------------------------------------------------

std::shared_ptr<KRHTMLForm> KRHTMLForm::newWithRequestHandler(KRRequestHandler handler) {
    return std::make_shared<KRHTMLForm>(std::move(handler));
}

KRRequestHandler KRHTMLForm::onRequest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return onRequest_;
}

void KRHTMLForm::setOnRequest(KRRequestHandler handler) {
    std::lock_guard<std::mutex> hold(lock_);
    onRequest_ = std::move(handler);
}

std::string KRHTMLForm::formEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> KRHTMLForm::resolveURL(const std::string& base, const std::string& reference) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<std::string> result;
    // libcurl resolves a relative reference against the URL already set, as
    // RFC 3986 section 5 describes.
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, reference.empty() ? base.c_str() : reference.c_str(), 0) ==
            CURLUE_OK) {
        char* url = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &url, 0) == CURLUE_OK) result = url;
        curl_free(url);
    }
    curl_url_cleanup(handle);
    return result;
}

void KRHTMLForm::loadHTMLForRequest(KRRequest& request, const std::string& formXPath,
                                    const ParamsSetUp& setUp, const RequestHandOff& handOff) {
    request.setHeader("User-Agent", kUserAgent);
    const KRRequestHandler transport = onRequest();
    if (!transport) return;
    transport(request, [&](const KRResponse& response, const std::string& html) {
        KRHTMLPage page(html);
        const auto forms = page.search(formXPath);
        if (forms.empty()) return;
        const KRXMLNodePtr& form = forms.front();

        std::vector<std::string> names;
        Params params;
        bool carriesPassword = false;
        for (const char* kind : {"//input", "//button"}) {
            for (const auto& node : page.search(formXPath + kind)) {
                const auto name = node->attribute("name");
                if (!name) continue;
                const std::string type = lower(node->attribute("type").value_or(""));
                if (type == "password") carriesPassword = true;
                names.push_back(*name);
                if (type == "checkbox")
                    params[*name] = node->attribute("checked").value_or("") == "checked" ? "on" : "off";
                else
                    params[*name] = node->attribute("value").value_or("");
            }
        }
        if (setUp) setUp(page, params);

        std::string body;
        for (const std::string& name : names) {
            auto found = params.find(name);
            if (found == params.end()) continue;
            if (!body.empty()) body += '&';
            body += formEncode(name) + "=" + formEncode(found->second);
        }

        // The action as a browser resolves it: relative to the page.
        const std::string action = form->attribute("action").value_or("");
        const auto target = resolveURL(response.url, action);
        if (!target) throw KRHTTPHostUnreachableException(action);
        if (carriesPassword) {
            const auto from = originOf(response.url);
            const auto to = originOf(*target);
            if (!from || !to || !(*from == *to))
                throw KRHTMLFormRefusedException("Credentials are not sent to another site: '" + *target +
                                                 "'");
            if (to->scheme != "https" && !isLoopback(to->host))
                throw KRHTMLFormRefusedException("Credentials are not sent without encryption: '" + *target +
                                                 "'");
        }

        KRRequest submission = KRRequest::newWithURL(*target);
        submission.method = "POST";
        submission.body = body;
        submission.setHeader("User-Agent", kUserAgent);
        submission.setHeader("Referer", response.url);
        submission.setHeader("Content-Type", "application/x-www-form-urlencoded");
        if (handOff) handOff(submission, std::nullopt);
    });
}
