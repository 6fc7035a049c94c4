#pragma once
// Credentials of storage accounts kept in the desktop's keyring: the
// freedesktop Secret Service, through libsecret. An item is found again by
// its attributes (a service and account, or a protocol, server, port, path
// and account); its password is the item's secret and never appears in a
// description or a log line.
//
// Failures carry the keychain status codes the callers know: -25300 for an
// item that is not there, -25299 for adding an item that is already there,
// -50 for a missing required value, -25291 when no secret service answers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/KRException.h"

class KRKeychainException : public KRException {
public:
    static constexpr int32_t kItemNotFound = -25300;
    static constexpr int32_t kDuplicateItem = -25299;
    static constexpr int32_t kParam = -50;
    static constexpr int32_t kNotAvailable = -25291;

    // None for status 0; else domain "com.marrowick", the status as code and
    // the status's message.
    static std::optional<KRError> errorWithStatus(int32_t status);
    explicit KRKeychainException(int32_t status);
    int32_t status() const { return status_; }

private:
    int32_t status_;
};

class KRKeychainItem {
public:
    KRKeychainItem(std::optional<std::string> accessGroup, std::string label, std::string account,
                   std::string password);
    virtual ~KRKeychainItem() = default;

    // The program identifier ("app" without one), "." and the group; none
    // without a group.
    std::optional<std::string> accessGroup() const;
    const std::string& account() const { return account_; }
    const std::string& password() const { return password_; }
    const std::string& label() const { return label_; }
    // Adds the item to the keyring; the base does nothing.
    virtual void write() {}
    // Removes matching items; the base does nothing.
    virtual void reset() {}
    // Never contains the password.
    virtual std::string description() const;

protected:
    const std::optional<std::string>& rawAccessGroup() const { return accessGroup_; }

private:
    std::optional<std::string> accessGroup_;
    std::string account_, password_, label_;
};

class KRGenericKeychainItem : public KRKeychainItem {
public:
    KRGenericKeychainItem(std::string service, std::optional<std::string> accessGroup, std::string label,
                          std::string account, std::string password);
    const std::string& service() const { return service_; }
    const std::optional<std::string>& identifier() const { return identifier_; }

    // Adds a generic password item (service, account and label required);
    // throws KRKeychainException, also when the item is already there.
    void write() override;
    // Deletes the items matching the non-empty service, account and
    // identifier; throws KRKeychainException, also when there is none.
    void reset() override;
    std::string description() const override;

    // The one matching item with its password; none when there is none.
    static std::unique_ptr<KRGenericKeychainItem> itemForService(
        const std::string& service, const std::optional<std::string>& accessGroup,
        const std::string& account);
    static std::unique_ptr<KRGenericKeychainItem> itemForService(
        const std::string& service, const std::optional<std::string>& accessGroup);
    // Every matching item with its password; none when there is none.
    static std::optional<std::vector<std::unique_ptr<KRGenericKeychainItem>>> itemsForService(
        const std::string& service, const std::optional<std::string>& accessGroup);
    // The item whose identifier attribute is `identifier`; throws
    // KRKeychainException when there is none.
    static std::unique_ptr<KRGenericKeychainItem> itemForIdentifier(const std::string& identifier);

    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }

private:
    std::string service_;
    std::optional<std::string> identifier_;
};

class KRInternetKeychainItem : public KRKeychainItem {
public:
    // `protocol` and `port` are taken in either form and kept in the outside
    // form ("https" with port 0 for 443).
    KRInternetKeychainItem(const std::string& protocol, std::string server, uint16_t port,
                           std::optional<std::string> path, std::optional<std::string> accessGroup,
                           std::string label, std::string account, std::string password);
    const std::string& protocol() const { return protocol_; }
    const std::string& server() const { return server_; }
    uint16_t port() const { return port_; }
    const std::optional<std::string>& path() const { return path_; }

    // Adds an internet password item; every failure is thrown, so a caller
    // never believes a credential stored that is not.
    void write() override;
    // Deletes matching items; nothing there is not a failure, any other
    // failure is thrown.
    void reset() override;
    std::string description() const override;

    // The one matching item with its password; none when there is none or
    // the keyring failed (logged).
    static std::unique_ptr<KRInternetKeychainItem> itemForProtocol(
        const std::string& protocol, const std::string& server, uint16_t port,
        const std::optional<std::string>& path, const std::optional<std::string>& accessGroup,
        const std::string& account);
    // The matching items without their passwords; none when there is none,
    // empty when the keyring failed (logged).
    static std::optional<std::vector<std::unique_ptr<KRInternetKeychainItem>>> itemsForProtocol(
        const std::string& protocol, const std::string& server, uint16_t port,
        const std::optional<std::string>& path, const std::optional<std::string>& accessGroup);

    // Inside (keyring) and outside forms of protocol and port.
    static std::string protocolIntWithProtocol(const std::string& protocol);
    static std::string protocolExtWithProtocol(const std::string& protocol);
    static uint32_t protocolIntWithProtocol1(const std::string& protocol);
    static uint16_t portIntWithProtocol(const std::string& protocol, uint16_t port);
    static uint16_t portExtWithProtocol(const std::string& protocol, uint16_t port);

private:
    std::string protocol_, server_;
    uint16_t port_;
    std::optional<std::string> path_;
};
