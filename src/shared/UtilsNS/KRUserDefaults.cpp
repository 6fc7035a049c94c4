#include "shared/UtilsNS/KRUserDefaults.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/Bundle.h"
#include "platform/BundleInfo.h"
#include "shared/UtilsNS/Foundation/FileText.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace fs = std::filesystem;

namespace {

std::string defaultSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        std::string folder = home && *home ? home : "";
        if (folder.empty())
            if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) folder = user->pw_dir;
        base = folder + "/.config";
    }
    return base + "/Pellary/defaults.json";
}

}  // namespace

// --- KRDefaultsStore ------------------------------------------------------

KRDefaultsStore& KRDefaultsStore::standard() {
    static KRDefaultsStore store;
    return store;
}

void KRDefaultsStore::load() {
    if (loaded_) return;
    loaded_ = true;
    if (path_.empty()) path_ = defaultSettingsPath();
    values_.clear();
    std::error_code error;
    if (!fs::exists(path_, error)) return;
    try {
        const auto json = nlohmann::json::parse(UtilsNS::readFromFile(path_));
        if (json.is_object()) values_ = json.get<nlohmann::json::object_t>();
    } catch (const std::exception&) {
        // A damaged file is not a reason to stop: the settings start over
        // with their defaults, and the next change writes a sound file.
        values_.clear();
    }
}

void KRDefaultsStore::save() {
    std::error_code error;
    fs::create_directories(fs::path(path_).parent_path(), error);
    UtilsNS::writeToFile(nlohmann::json(values_).dump(2), path_);
}

std::optional<nlohmann::json> KRDefaultsStore::objectForKey(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    load();
    if (auto found = values_.find(key); found != values_.end()) return found->second;
    if (auto found = registered_.find(key); found != registered_.end()) return found->second;
    return std::nullopt;
}

void KRDefaultsStore::setObject(const nlohmann::json& value, const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    load();
    values_[key] = value;
    save();
}

void KRDefaultsStore::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    load();
    if (values_.erase(key) != 0) save();
}

void KRDefaultsStore::registerDefaults(const nlohmann::json::object_t& defaults) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [key, value] : defaults) registered_[key] = value;
}

std::string KRDefaultsStore::path() {
    std::lock_guard<std::mutex> hold(lock_);
    if (path_.empty()) path_ = defaultSettingsPath();
    return path_;
}

void KRDefaultsStore::setPathForTesting(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    loaded_ = false;
    values_.clear();
    registered_.clear();
}

// --- KRUserDefaults -------------------------------------------------------

std::string KRUserDefaults::_transformKey(const std::string& key) const {
    const auto suffix = transformKey(key);
    if (!suffix) return key;
    return Platform::bundleIdentifier() + "." + *suffix;
}

std::string KRUserDefaults::defaultsKeyForSelector(const std::string& accessor) const {
    auto found = mapping_.find(accessor);
    return found == mapping_.end() ? std::string() : found->second;
}

void KRUserDefaults::declare(const char* property, const char* getter, const char* setter) {
    // Keys depend on the subclass's transformKey, which answers only once
    // the subclass exists: they are filled in by init().
    properties_[getter] = property;
    properties_[setter] = property;
}

void KRUserDefaults::init() {
    mapping_.clear();
    for (const auto& [accessor, property] : properties_)
        mapping_[accessor] = defaultsKeyForPropertyNamed(property);
    if (const auto defaults = setupDefaults()) {
        nlohmann::json::object_t keyed;
        for (const auto& [name, value] : *defaults) keyed[_transformKey(name)] = value;
        KRDefaultsStore::standard().registerDefaults(keyed);
    }
}

std::string KRUserDefaults::prefixedKey(const std::string& suffix) {
    const std::string identifier = Platform::bundleIdentifier();
    return (identifier.empty() ? std::string("app") : identifier) + "." + suffix;
}

std::optional<nlohmann::json> KRUserDefaults::objectForKey(const std::string& key) const {
    return KRDefaultsStore::standard().objectForKey(key);
}

std::optional<nlohmann::json> KRUserDefaults::objectForPrefixedKey(const std::string& suffix) const {
    return objectForKey(prefixedKey(suffix));
}

void KRUserDefaults::removeObjectForKey(const std::string& key) const {
    KRDefaultsStore::standard().removeObjectForKey(key);
}

void KRUserDefaults::removeObjectForPrefixedKey(const std::string& suffix) const {
    removeObjectForKey(prefixedKey(suffix));
}

// --- KRUtilsNS_OSXUserDefaults -------------------------------------------

namespace {

std::mutex sharedDefaultsLock;
std::unique_ptr<KRUtilsNS_OSXUserDefaults>& sharedDefaults() {
    static std::unique_ptr<KRUtilsNS_OSXUserDefaults> instance;
    return instance;
}

}  // namespace

KRUtilsNS_OSXUserDefaults::KRUtilsNS_OSXUserDefaults() {
    init();
}

KRUtilsNS_OSXUserDefaults& KRUtilsNS_OSXUserDefaults::Shared() {
    std::lock_guard<std::mutex> hold(sharedDefaultsLock);
    auto& instance = sharedDefaults();
    if (!instance) {
        instance.reset(new KRUtilsNS_OSXUserDefaults());
        instance->migrate();
    }
    return *instance;
}

void KRUtilsNS_OSXUserDefaults::resetForTesting() {
    std::lock_guard<std::mutex> hold(sharedDefaultsLock);
    sharedDefaults().reset();
}

void KRUtilsNS_OSXUserDefaults::migrate() {
    // Older versions kept the migration version without prefix, and both
    // settings under a key with a doubled dot; the doubled-dot key is moved
    // last, so it wins when both are there.
    if (auto old = objectForKey("KRMigration.AppVersion")) {
        setMigration_version(KRUserDefaultsCodec::decode<std::optional<std::string>>(old));
        removeObjectForKey("KRMigration.AppVersion");
    }
    if (auto old = objectForPrefixedKey(".migration_version")) {
        setMigration_version(KRUserDefaultsCodec::decode<std::optional<std::string>>(old));
        removeObjectForPrefixedKey(".migration_version");
    }
    if (auto old = objectForPrefixedKey(".launch_trace")) {
        setLaunch_trace(old);
        removeObjectForPrefixedKey(".launch_trace");
    }
    // Tested under the settings' own keys: a program without identifier
    // reads and writes them under ".<name>", and a test under "app.<name>"
    // would reset a chosen value at every start.
    if (!objectForKey(defaultsKeyForSelector("http_testurl"))) setHttp_testurl(std::string(kDefaultTestURL));
    if (!objectForKey(defaultsKeyForSelector("http_timeout"))) setHttp_timeout(kDefaultTimeout);
}

// --- KRMigration ------------------------------------------------------------

KRMigration& KRMigration::Shared() {
    static KRMigration instance;
    return instance;
}

bool KRMigration::triggered() const {
    const auto stored = KRUtilsNS_OSXUserDefaults::Shared().migration_version();
    const auto current = Platform::bundleInfoValue(Platform::kBundleVersion);
    return stored != current;
}

void KRMigration::performAction(const Action& action) {
    if (!triggered()) return;
    auto& defaults = KRUtilsNS_OSXUserDefaults::Shared();
    const auto previous = defaults.migration_version();
    const std::string current = Platform::bundleInfoValue(Platform::kBundleVersion).value_or("");
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 2, {}, [previous, current] {
            return "Performing migration from version '" + previous.value_or("(null)") + "' to version '" +
                   current + "' ...";
        }));
    if (action) action(previous, current);
    defaults.setMigration_version(current);
}
