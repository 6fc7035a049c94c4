#pragma once
// KRHTMLForm: loads a page, finds a form on it by XPath and builds the
// request that submits it (the sign-in flows use it).
//
// The form's "action" is resolved against the address of the page as
// RFC 3986 says. A form that carries a password field is only submitted over
// TLS (or to this machine) and to the page's own origin; anything else is
// refused with KRHTMLFormRefusedException, so a page cannot send the user's
// credentials to another host or over plain HTTP.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shared/UtilsNS/Client/KRClient.h"

class KRHTMLPage;

class KRHTMLForm {
public:
    using Params = std::map<std::string, std::string>;
    // Receives the page and the form's parameters; may change or remove them
    // (a name that no form field had is not sent).
    using ParamsSetUp = std::function<void(const KRHTMLPage& page, Params& params)>;
    // Receives the submission request (the second argument is always none).
    using RequestHandOff = std::function<void(KRRequest& request, const std::optional<KRResponse>& none)>;

    static std::shared_ptr<KRHTMLForm> newWithRequestHandler(KRRequestHandler handler);
    explicit KRHTMLForm(KRRequestHandler handler) : onRequest_(std::move(handler)) {}

    KRRequestHandler onRequest() const;
    void setOnRequest(KRRequestHandler handler);

    // Sends `request`; on the answer finds the first node matching
    // `formXPath` (nothing more happens when there is none), collects its
    // named inputs and buttons, lets `setUp` adjust them, and hands the POST
    // request to `handOff`.
    void loadHTMLForRequest(KRRequest& request, const std::string& formXPath, const ParamsSetUp& setUp,
                            const RequestHandOff& handOff);

    static constexpr char kUserAgent[] = "Mozilla/5.0 (compatible; Pellary/1.0)";

    // application/x-www-form-urlencoded text of one name or value.
    static std::string formEncode(const std::string& text);
    // `reference` resolved against `base` (RFC 3986); none when either is
    // not a URL.
    static std::optional<std::string> resolveURL(const std::string& base, const std::string& reference);

private:
    mutable std::mutex lock_;
    KRRequestHandler onRequest_;
};

// A parsed HTML page, searchable by XPath.
class KRHTMLPage {
public:
    explicit KRHTMLPage(const std::string& html);
    ~KRHTMLPage();
    KRHTMLPage(const KRHTMLPage&) = delete;
    KRHTMLPage& operator=(const KRHTMLPage&) = delete;
    // The matching nodes (as XML nodes of the page's tree).
    std::vector<KRXMLNodePtr> search(const std::string& xpath) const;

private:
    std::shared_ptr<void> document_;
};

class KRHTMLFormRefusedException : public KRException {
public:
    explicit KRHTMLFormRefusedException(const std::string& reason) : KRException(reason) {}
};
