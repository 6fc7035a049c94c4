#pragma once
// The object layer's exception family and its error value.
//
// Every KRException carries a name, a reason, a module word ("utils",
// "tree", ...) and, when it was made from a platform error, that error.
// The constructor logs one error line, so even an exception some caller
// swallows leaves a trace. That line goes through KRRedactForLog first:
// exceptions must never be given secrets, but a URL with a token in its
// query or an authorisation header that slips into a reason must not reach
// the log files either.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// A platform error: a domain, a code and a text for the user. Made from a
// std::error_code it keeps that code, so callers can still compare it.
class KRError {
public:
    // No domain, code 0, no description.
    KRError() = default;
    KRError(std::string domain, int64_t code, std::string description);
    // Domain is the category's name, code its value, description its message.
    KRError(const std::error_code& error);  // NOLINT: converting on purpose

    // An error of the application's generic domain (see genericDomain) with
    // the text as its description.
    static KRError newWithString(const std::string& text, int64_t code = 0);
    // One shared error with no domain, code 0 and no description.
    static const KRError& Unknown();
    // The main program's identifier and "generic" joined by "."; "app"
    // stands in for a program without identifier.
    static std::string genericDomain();

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    // The description, or a generic text naming domain and code when there is
    // none (as platform errors without a description read).
    std::string localizedDescription() const;
    const std::optional<std::error_code>& errorCode() const { return errorCode_; }

    friend bool operator==(const KRError& a, const KRError& b) {
        return a.domain_ == b.domain_ && a.code_ == b.code_ && a.description_ == b.description_;
    }
    friend bool operator==(const KRError& a, const std::error_code& b) { return a.errorCode_ == b; }

private:
    std::string domain_;
    int64_t code_ = 0;
    std::string description_;
    std::optional<std::error_code> errorCode_;
};

// The user information of an exception: text values by key.
using KRUserInfo = std::map<std::string, std::string>;

// User-information key of the module word.
inline constexpr char KRModuleKey[] = "KRModule";

class KRException : public std::runtime_error {
public:
    // The general form: a copy of the user information gets "KRModule" set to
    // the module (an empty module removes it). Without user information the
    // exception has none, and so no module either.
    KRException(std::string name, std::string module, const std::string& reason,
                std::optional<KRUserInfo> userInfo);
    // Module "utils".
    KRException(std::string name, const std::string& reason, std::optional<KRUserInfo> userInfo);
    // Name "base", module "utils".
    KRException(const std::string& reason, std::optional<KRUserInfo> userInfo);
    // Name "base", module "utils", empty user information.
    explicit KRException(const std::string& reason);
    // Reason "Reason unknown.".
    KRException();
    // Reason "error occured: " and the error's description; the error is kept.
    explicit KRException(const KRError& error);
    explicit KRException(const std::error_code& error) : KRException(KRError(error)) {}
    // The reason given; the error kept when there is one.
    KRException(const std::string& reason, const std::optional<KRError>& error);
    ~KRException() override;

    const std::string& name() const { return name_; }
    std::string reason() const { return what(); }
    const std::optional<KRUserInfo>& userInfo() const { return userInfo_; }
    // The "KRModule" value of the user information, if any.
    std::optional<std::string> module() const;
    const std::optional<KRError>& error() const { return error_; }
    // The error's description when there is an error, else the reason.
    std::string description() const;

protected:
    struct Quiet {};
    // For members of the family that must not log (sequence breaks are
    // control flow, not failures): no module, no error, no log line.
    KRException(Quiet, std::string name, const std::string& reason);
    // Keeps the error and then logs, for subclasses that set their own name.
    KRException(std::string name, std::string module, const std::string& reason,
                std::optional<KRUserInfo> userInfo, std::optional<KRError> error);

private:
    std::string name_;
    std::optional<KRUserInfo> userInfo_;
    std::optional<KRError> error_;
};

// Raised by a progress operation's body to stop it; its name and reason are
// fixed whatever the caller passes.
class KRProgressOperationStopException : public KRException {
public:
    KRProgressOperationStopException();
    // The reason is ignored; the user information is kept.
    KRProgressOperationStopException(const std::string& reason, std::optional<KRUserInfo> userInfo);
    explicit KRProgressOperationStopException(const KRError& error);

protected:
    KRProgressOperationStopException(Quiet quiet, std::string name, const std::string& reason)
        : KRException(quiet, std::move(name), reason) {}
};

class KRProgressOperation;

// Raised inside a progress sequence to replace the members not yet started
// by `tail`. It is control flow: it writes no log line and has neither
// module nor error.
class KRProgressSequenceBreakException : public KRProgressOperationStopException {
public:
    using Tail = std::vector<std::shared_ptr<KRProgressOperation>>;
    explicit KRProgressSequenceBreakException(Tail tail);
    const Tail& tail() const { return tail_; }

private:
    Tail tail_;
};

// An error made from any exception: the description of a KRException, the
// message of any other, in the generic domain with code 0.
KRError KRErrorFromException(const std::exception& exception);

// The text with what must not reach a log removed: the query of every URL,
// the values of authorisation headers and of password, token, secret, key
// and cookie parameters, and anything shaped like a JSON web token.
std::string KRRedactForLog(const std::string& text);
