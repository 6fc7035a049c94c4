#pragma once
// Typed settings.
//
// KRDefaultsStore is the process's settings store (what the platform's user
// defaults are to the original): JSON values by key, kept in one JSON file
// under the XDG config folder ($XDG_CONFIG_HOME/Pellary/defaults.json), read
// on first use, rewritten whole (temporary file + rename) on every change and
// guarded by a mutex, so it may be used from any thread. Registered defaults
// answer for keys that were never written and are not stored.
//
// KRUserDefaults is the base of a settings class: each setting is declared
// with KR_USER_DEFAULT, which generates its getter and setter and records
// both accessor names with the setting's key in `mapping`. Signed integers
// are stored as the unsigned number of the same width (a 16-bit -2 as 65534)
// and come back unchanged; an absent key yields none, false or 0.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

class KRDefaultsStore {
public:
    static KRDefaultsStore& standard();

    // The stored value, else the registered default, else none.
    std::optional<nlohmann::json> objectForKey(const std::string& key);
    // Stores and writes the file. Throws KRException when it cannot be written.
    void setObject(const nlohmann::json& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Adds to (or replaces in) the registered defaults.
    void registerDefaults(const nlohmann::json::object_t& defaults);

    // The settings file.
    std::string path();
    // Tests: use another file (empty: the default one) and forget what was
    // loaded and registered.
    void setPathForTesting(const std::string& path);

private:
    KRDefaultsStore() = default;
    void load();
    void save();

    std::mutex lock_;
    bool loaded_ = false;
    std::string path_;
    nlohmann::json::object_t values_;
    nlohmann::json::object_t registered_;
};

class KRUserDefaults {
public:
    virtual ~KRUserDefaults() = default;

    // Optional: default values by property name.
    virtual std::optional<nlohmann::json::object_t> setupDefaults() const { return std::nullopt; }
    // Optional: the key suffix of a property name. A class that answers it
    // gets keys prefixed by the program identifier and ".".
    virtual std::optional<std::string> transformKey(const std::string& name) const {
        (void)name;
        return std::nullopt;
    }
    // The full key: the key itself without transformKey, else the program
    // identifier (empty when there is none), ".", and transformKey's answer.
    std::string _transformKey(const std::string& key) const;
    std::string defaultsKeyForPropertyNamed(const std::string& name) const { return _transformKey(name); }
    // The key an accessor reads or writes; empty for an unknown name.
    std::string defaultsKeyForSelector(const std::string& accessor) const;

    std::optional<nlohmann::json> objectForKey(const std::string& key) const;
    // The key with the program identifier ("app" without one) and "." in front.
    std::optional<nlohmann::json> objectForPrefixedKey(const std::string& suffix) const;
    void removeObjectForKey(const std::string& key) const;
    void removeObjectForPrefixedKey(const std::string& suffix) const;
    static std::string prefixedKey(const std::string& suffix);

    // Moves keys of older versions; nothing here.
    virtual void migrate() {}

    const std::map<std::string, std::string>& mapping() const { return mapping_; }

    // Reading and writing one setting by accessor name, for the generated
    // accessors.
    template <typename T>
    T readSetting(const char* accessor) const;
    template <typename T>
    void writeSetting(const char* accessor, const T& value) const;

protected:
    KRUserDefaults() = default;
    // Registers the defaults; a subclass calls it at the end of its
    // constructor, when its settings are declared and its overrides answer.
    void init();

    // Records a setting's accessors; made by KR_USER_DEFAULT.
    struct Declaration {
        Declaration(KRUserDefaults* owner, const char* property, const char* getter, const char* setter) {
            owner->declare(property, getter, setter);
        }
    };

private:
    void declare(const char* property, const char* getter, const char* setter);
    std::map<std::string, std::string> mapping_;
    std::map<std::string, std::string> properties_;  // property name by key, for init
};

namespace KRUserDefaultsCodec {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
T decode(const std::optional<nlohmann::json>& stored) {
    if constexpr (IsOptional<T>::value) {
        // Any object: none when missing (or of another kind than asked).
        using Inner = typename T::value_type;
        if (!stored || stored->is_null()) return std::nullopt;
        if constexpr (std::is_same_v<Inner, nlohmann::json>) {
            return *stored;
        } else {
            try {
                return stored->get<Inner>();
            } catch (const nlohmann::json::exception&) {
                return std::nullopt;
            }
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!stored) return false;
        if (stored->is_boolean()) return stored->get<bool>();
        return stored->is_number() && stored->get<double>() != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        return stored && stored->is_number() ? stored->get<T>() : T(0);
    } else {
        static_assert(std::is_integral_v<T>, "Unsupported type of setting");
        if (!stored || !stored->is_number()) return T(0);
        // Read as a signed 64-bit value and cut to the width: an unsigned
        // number stored for a negative value comes back negative.
        const int64_t wide = stored->is_number_unsigned() ? static_cast<int64_t>(stored->get<uint64_t>())
                                                          : stored->get<int64_t>();
        return static_cast<T>(wide);
    }
}

template <typename T>
std::optional<nlohmann::json> encode(const T& value) {
    if constexpr (IsOptional<T>::value) {
        if (!value) return std::nullopt;  // none removes the key
        return nlohmann::json(*value);
    } else if constexpr (std::is_same_v<T, bool> || std::is_floating_point_v<T>) {
        return nlohmann::json(value);
    } else {
        static_assert(std::is_integral_v<T>, "Unsupported type of setting");
        return nlohmann::json(static_cast<std::make_unsigned_t<T>>(value));
    }
}

}  // namespace KRUserDefaultsCodec

template <typename T>
T KRUserDefaults::readSetting(const char* accessor) const {
    return KRUserDefaultsCodec::decode<T>(
        KRDefaultsStore::standard().objectForKey(defaultsKeyForSelector(accessor)));
}

template <typename T>
void KRUserDefaults::writeSetting(const char* accessor, const T& value) const {
    const std::string key = defaultsKeyForSelector(accessor);
    if (auto json = KRUserDefaultsCodec::encode(value))
        KRDefaultsStore::standard().setObject(*json, key);
    else
        KRDefaultsStore::standard().removeObjectForKey(key);
}

// Declares the setting `property` of type `Type` with the getter `getter`
// and the setter `setter`. Supported types: bool, float, double, integers of
// 8 to 64 bits, and std::optional of a text, a JSON value or any type
// nlohmann::json converts (any other type does not compile).
#define KR_USER_DEFAULT(Type, property, getter, setter)                       \
public:                                                                       \
    Type getter() const {                                                     \
        return readSetting<Type>(#getter);                                    \
    }                                                                         \
    void setter(const Type& value) const {                                    \
        writeSetting<Type>(#setter, value);                                   \
    }                                                                         \
                                                                              \
private:                                                                      \
    Declaration declaration_##property##_{this, #property, #getter, #setter}; \
                                                                              \
public:

// The settings of the object layer's toolbox.
class KRUtilsNS_OSXUserDefaults : public KRUserDefaults {
public:
    // The one instance; its first creation moves keys of older versions.
    static KRUtilsNS_OSXUserDefaults& Shared();
    // The test address written on first start (a small public page).
    static constexpr char kDefaultTestURL[] = "http://example.com/";
    static constexpr uint64_t kDefaultTimeout = 10;

    std::optional<std::string> transformKey(const std::string& name) const override { return name; }
    void migrate() override;

    KR_USER_DEFAULT(std::optional<nlohmann::json>, launch_trace, launch_trace, setLaunch_trace)
    KR_USER_DEFAULT(std::optional<std::string>, migration_version, migration_version, setMigration_version)
    KR_USER_DEFAULT(std::optional<std::string>, http_testurl, http_testurl, setHttp_testurl)
    KR_USER_DEFAULT(uint64_t, http_timeout, http_timeout, setHttp_timeout)

    // Tests: a fresh instance over the store as it is now (migration runs).
    static void resetForTesting();

private:
    KRUtilsNS_OSXUserDefaults();
};

// Runs the application's version migration once per new build number.
class KRMigration {
public:
    using Action =
        std::function<void(const std::optional<std::string>& previous, const std::string& current)>;
    static KRMigration& Shared();
    // The stored version differs from the program's build number (also when
    // none is stored yet).
    bool triggered() const;
    // When triggered: logs, runs `action` (when given) with the stored and the
    // current build number, and only then stores the current one, so that a
    // migration that throws is tried again at the next start. The exception
    // passes on.
    void performAction(const Action& action);

private:
    KRMigration() = default;
};
