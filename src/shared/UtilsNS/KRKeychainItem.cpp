#include "shared/UtilsNS/KRKeychainItem.h"

#include <libsecret/secret.h>

#include <map>

#include "platform/Bundle.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace {

// One schema for both kinds of item; the "class" attribute tells them apart.
const SecretSchema* schema() {
    static const SecretSchema instance = {"com.marrowick.Pellary.Credential",
                                          SECRET_SCHEMA_NONE,
                                          {
                                              {"class", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"generic", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"port", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"path", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {"authenticationType", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                              {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          },
                                          0,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};
    return &instance;
}

using Attributes = std::map<std::string, std::string>;

constexpr char kGeneric[] = "genp";
constexpr char kInternet[] = "inet";
constexpr char kAuthenticationTypeDefault[] = "dflt";
constexpr char kProtocolHTTP[] = "http";
constexpr char kProtocolHTTPS[] = "htps";

struct HashTable {
    GHashTable* table;
    explicit HashTable(const Attributes& attributes)
        : table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
        for (const auto& [key, value] : attributes)
            g_hash_table_insert(table, g_strdup(key.c_str()), g_strdup(value.c_str()));
    }
    ~HashTable() { g_hash_table_unref(table); }
};

[[noreturn]] void fail(int32_t status) {
    throw KRKeychainException(status);
}

void failOn(GError* error) {
    if (!error) return;
    g_error_free(error);
    fail(KRKeychainException::kNotAvailable);
}

struct Found {
    Attributes attributes;
    std::string label;
    std::optional<std::string> secret;
};

std::vector<Found> search(const Attributes& query, bool all, bool withSecrets) {
    GError* error = nullptr;
    HashTable table(query);
    int flags = SECRET_SEARCH_UNLOCK;
    if (all) flags |= SECRET_SEARCH_ALL;
    if (withSecrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
    GList* items = secret_service_search_sync(nullptr, schema(), table.table,
                                              static_cast<SecretSearchFlags>(flags), nullptr, &error);
    failOn(error);
    std::vector<Found> result;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        Found found;
        GHashTable* attributes = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key, value;
        g_hash_table_iter_init(&iter, attributes);
        while (g_hash_table_iter_next(&iter, &key, &value))
            found.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
        g_hash_table_unref(attributes);
        gchar* label = secret_item_get_label(item);
        found.label = label ? label : "";
        g_free(label);
        if (withSecrets) {
            if (SecretValue* secret = secret_item_get_secret(item)) {
                gsize length = 0;
                const gchar* bytes = secret_value_get(secret, &length);
                found.secret = std::string(bytes, length);
                secret_value_unref(secret);
            }
        }
        result.push_back(std::move(found));
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

void store(const Attributes& attributes, const std::string& label, const std::string& password) {
    // The Secret Service replaces an item with the same attributes; the
    // callers expect adding a present item to fail instead, as it does in a
    // keychain, so that nothing is overwritten unnoticed.
    if (!search(attributes, false, false).empty()) fail(KRKeychainException::kDuplicateItem);
    GError* error = nullptr;
    HashTable table(attributes);
    secret_password_storev_sync(schema(), table.table, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                password.c_str(), nullptr, &error);
    failOn(error);
}

// Removes every item matching; false when there was none.
bool clear(const Attributes& attributes) {
    GError* error = nullptr;
    HashTable table(attributes);
    const gboolean removed = secret_password_clearv_sync(schema(), table.table, nullptr, &error);
    failOn(error);
    return removed;
}

std::optional<std::string> value(const Attributes& attributes, const char* key) {
    auto found = attributes.find(key);
    if (found == attributes.end()) return std::nullopt;
    return found->second;
}

std::string valueOr(const Attributes& attributes, const char* key) {
    return value(attributes, key).value_or("");
}

void putIfNotEmpty(Attributes& attributes, const char* key, const std::string& text) {
    if (!text.empty()) attributes[key] = text;
}

void logError(const char* function, int line, const std::string& message) {
    (void)function;
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled("UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__,
                                                                 static_cast<uint64_t>(line), 1, {},
                                                                 [message] { return message; }));
}

}  // namespace

// --- KRKeychainException --------------------------------------------------

std::optional<KRError> KRKeychainException::errorWithStatus(int32_t status) {
    if (status == 0) return std::nullopt;
    std::string message;
    switch (status) {
        case kItemNotFound:
            message = "The specified item could not be found in the keychain.";
            break;
        case kDuplicateItem:
            message = "The specified item already exists in the keychain.";
            break;
        case kParam:
            message = "One or more parameters passed to a function were not valid.";
            break;
        case kNotAvailable:
            message = "No keychain is available.";
            break;
        default:
            break;
    }
    return KRError("com.marrowick", status, message);
}

KRKeychainException::KRKeychainException(int32_t status)
    : KRException(errorWithStatus(status).value_or(KRError())), status_(status) {}

// --- KRKeychainItem -------------------------------------------------------

KRKeychainItem::KRKeychainItem(std::optional<std::string> accessGroup, std::string label, std::string account,
                               std::string password)
    : accessGroup_(std::move(accessGroup)),
      account_(std::move(account)),
      password_(std::move(password)),
      label_(std::move(label)) {}

std::optional<std::string> KRKeychainItem::accessGroup() const {
    if (!accessGroup_) return std::nullopt;
    const std::string identifier = Platform::bundleIdentifier();
    return (identifier.empty() ? std::string("app") : identifier) + "." + *accessGroup_;
}

std::string KRKeychainItem::description() const {
    return "accessGroup: " + accessGroup().value_or("(null)") + "\nlabel: " + label_ +
           "\naccount: " + account_;
}

// --- KRGenericKeychainItem --------------------------------------------------

KRGenericKeychainItem::KRGenericKeychainItem(std::string service, std::optional<std::string> accessGroup,
                                             std::string label, std::string account, std::string password)
    : KRKeychainItem(std::move(accessGroup), std::move(label), std::move(account), std::move(password)),
      service_(std::move(service)) {}

std::string KRGenericKeychainItem::description() const {
    return KRKeychainItem::description() + "\nservice: " + service_ +
           "\nidentifier: " + identifier_.value_or("(null)");
}

void KRGenericKeychainItem::write() {
    if (service_.empty() || account().empty() || label().empty()) fail(KRKeychainException::kParam);
    Attributes attributes{{"class", kGeneric}, {"service", service_}, {"account", account()}};
    if (rawAccessGroup()) attributes["accessGroup"] = *rawAccessGroup();
    if (identifier_) putIfNotEmpty(attributes, "generic", *identifier_);
    store(attributes, label(), password());
}

void KRGenericKeychainItem::reset() {
    Attributes query{{"class", kGeneric}};
    putIfNotEmpty(query, "service", service_);
    putIfNotEmpty(query, "account", account());
    if (identifier_) putIfNotEmpty(query, "generic", *identifier_);
    if (!clear(query)) fail(KRKeychainException::kItemNotFound);
}

namespace {

std::unique_ptr<KRGenericKeychainItem> genericFrom(const Found& found) {
    auto item = std::make_unique<KRGenericKeychainItem>(
        valueOr(found.attributes, "service"), value(found.attributes, "accessGroup"), found.label,
        valueOr(found.attributes, "account"), found.secret.value_or(""));
    return item;
}

}  // namespace

std::unique_ptr<KRGenericKeychainItem> KRGenericKeychainItem::itemForService(
    const std::string& service, const std::optional<std::string>& accessGroup, const std::string& account) {
    (void)accessGroup;  // not part of the query
    Attributes query{{"class", kGeneric}};
    putIfNotEmpty(query, "service", service);
    putIfNotEmpty(query, "account", account);
    const auto found = search(query, false, true);
    if (found.empty()) return nullptr;
    return genericFrom(found.front());
}

std::unique_ptr<KRGenericKeychainItem> KRGenericKeychainItem::itemForService(
    const std::string& service, const std::optional<std::string>& accessGroup) {
    return itemForService(service, accessGroup, "");
}

std::optional<std::vector<std::unique_ptr<KRGenericKeychainItem>>> KRGenericKeychainItem::itemsForService(
    const std::string& service, const std::optional<std::string>& accessGroup) {
    (void)accessGroup;
    Attributes query{{"class", kGeneric}};
    putIfNotEmpty(query, "service", service);
    const auto found = search(query, true, true);
    if (found.empty()) return std::nullopt;
    std::vector<std::unique_ptr<KRGenericKeychainItem>> items;
    for (const Found& each : found) items.push_back(genericFrom(each));
    return items;
}

std::unique_ptr<KRGenericKeychainItem> KRGenericKeychainItem::itemForIdentifier(
    const std::string& identifier) {
    Attributes query{{"class", kGeneric}};
    putIfNotEmpty(query, "generic", identifier);
    const auto found = search(query, false, true);
    if (found.empty()) fail(KRKeychainException::kItemNotFound);
    auto item = genericFrom(found.front());
    item->setIdentifier(value(found.front().attributes, "generic"));
    return item;
}

// --- KRInternetKeychainItem -------------------------------------------------

std::string KRInternetKeychainItem::protocolIntWithProtocol(const std::string& protocol) {
    if (protocol == "http") return kProtocolHTTP;
    if (protocol == "https") return kProtocolHTTPS;
    return protocol;
}

std::string KRInternetKeychainItem::protocolExtWithProtocol(const std::string& protocol) {
    return protocol == kProtocolHTTPS ? "https" : protocol;
}

uint32_t KRInternetKeychainItem::protocolIntWithProtocol1(const std::string& protocol) {
    if (protocol == "http") return 1752462448;   // 'http'
    if (protocol == "https") return 1752461427;  // 'htps'
    return 0;
}

uint16_t KRInternetKeychainItem::portIntWithProtocol(const std::string& protocol, uint16_t port) {
    if (port != 0) return port;
    if (protocol == "http") return 80;
    if (protocol == "https") return 443;
    return 0;
}

uint16_t KRInternetKeychainItem::portExtWithProtocol(const std::string& protocol, uint16_t port) {
    if ((protocol == kProtocolHTTP && port == 80) || (protocol == kProtocolHTTPS && port == 443)) return 0;
    return port;
}

KRInternetKeychainItem::KRInternetKeychainItem(const std::string& protocol, std::string server, uint16_t port,
                                               std::optional<std::string> path,
                                               std::optional<std::string> accessGroup, std::string label,
                                               std::string account, std::string password)
    : KRKeychainItem(std::move(accessGroup), std::move(label), std::move(account), std::move(password)),
      protocol_(protocolExtWithProtocol(protocol)),
      server_(std::move(server)),
      port_(portExtWithProtocol(protocolIntWithProtocol(protocol), port)),
      path_(std::move(path)) {}

std::string KRInternetKeychainItem::description() const {
    return KRKeychainItem::description() + "\nserver: " + server_ + "\nprotocol: " + protocol_ +
           "\nport: " + std::to_string(port_) + "\npath: " + path_.value_or("(null)");
}

namespace {

Attributes internetQuery(const std::string& protocol, const std::string& server, uint16_t port,
                         const std::optional<std::string>& path) {
    Attributes query{{"class", kInternet}};
    putIfNotEmpty(query, "protocol", KRInternetKeychainItem::protocolIntWithProtocol(protocol));
    putIfNotEmpty(query, "server", server);
    if (path) query["path"] = *path;
    const uint16_t inside = KRInternetKeychainItem::portIntWithProtocol(protocol, port);
    if (inside != 0) query["port"] = std::to_string(inside);
    return query;
}

std::unique_ptr<KRInternetKeychainItem> internetFrom(const Found& found) {
    const std::string port = valueOr(found.attributes, "port");
    unsigned long number = 0;
    try {
        number = port.empty() ? 0 : std::stoul(port);
    } catch (const std::exception&) {
        number = 0;
    }
    return std::make_unique<KRInternetKeychainItem>(
        valueOr(found.attributes, "protocol"), valueOr(found.attributes, "server"),
        static_cast<uint16_t>(number <= 0xFFFF ? number : 0), value(found.attributes, "path"),
        value(found.attributes, "accessGroup"), found.label, valueOr(found.attributes, "account"),
        found.secret.value_or(""));
}

}  // namespace

void KRInternetKeychainItem::write() {
    if (server_.empty() || account().empty() || label().empty() || protocol_.empty())
        fail(KRKeychainException::kParam);
    Attributes attributes = internetQuery(protocol_, server_, port_, path_);
    attributes["account"] = account();
    if (rawAccessGroup()) attributes["accessGroup"] = *rawAccessGroup();
    store(attributes, label(), password());
}

void KRInternetKeychainItem::reset() {
    Attributes query = internetQuery(protocol_, server_, port_, path_);
    putIfNotEmpty(query, "account", account());
    // Nothing to delete is no failure; anything else is the caller's to know.
    clear(query);
}

std::unique_ptr<KRInternetKeychainItem> KRInternetKeychainItem::itemForProtocol(
    const std::string& protocol, const std::string& server, uint16_t port,
    const std::optional<std::string>& path, const std::optional<std::string>& accessGroup,
    const std::string& account) {
    (void)accessGroup;
    try {
        Attributes query = internetQuery(protocol, server, port, path);
        putIfNotEmpty(query, "account", account);
        const auto found = search(query, false, true);
        if (found.empty()) return nullptr;
        return internetFrom(found.front());
    } catch (const std::exception& e) {
        logError(__func__, __LINE__, std::string("KRKeychainItem.itemForProtocol error: ") + e.what());
        return nullptr;
    }
}

std::optional<std::vector<std::unique_ptr<KRInternetKeychainItem>>> KRInternetKeychainItem::itemsForProtocol(
    const std::string& protocol, const std::string& server, uint16_t port,
    const std::optional<std::string>& path, const std::optional<std::string>& accessGroup) {
    (void)accessGroup;
    try {
        const auto found = search(internetQuery(protocol, server, port, path), true, false);
        if (found.empty()) return std::nullopt;
        std::vector<std::unique_ptr<KRInternetKeychainItem>> items;
        for (const Found& each : found) {
            if (value(each.attributes, "authenticationType") == kAuthenticationTypeDefault) continue;
            items.push_back(internetFrom(each));
        }
        return items;
    } catch (const std::exception& e) {
        logError(__func__, __LINE__, std::string("KRKeychainItem.itemsForProtocol error: ") + e.what());
        return std::vector<std::unique_ptr<KRInternetKeychainItem>>{};
    }
}
