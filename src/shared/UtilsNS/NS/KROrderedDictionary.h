#pragma once
// A dictionary that keeps the order in which entries were added. Every key is
// present once and has a position; the value at a position belongs to the
// key at that position. Equality ignores the order, as for plain
// dictionaries.

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

template <class K, class V>
class KROrderedDictionary {
public:
    KROrderedDictionary() = default;
    // Values in the order given. A key given twice keeps its first position
    // and the last of its values (as repeated setObject would).
    KROrderedDictionary(const std::vector<V>& values, const std::vector<K>& keys) {
        if (values.size() != keys.size()) throw std::invalid_argument("KROrderedDictionary: counts differ");
        for (size_t i = 0; i < keys.size(); ++i) setObject(values[i], keys[i]);
    }
    // From any dictionary, in its enumeration order.
    template <class Map>
    static KROrderedDictionary fromDictionary(const Map& map) {
        KROrderedDictionary out;
        for (const auto& [key, value] : map) out.setObject(value, key);
        return out;
    }

    size_t count() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const std::vector<K>& allKeys() const { return keys_; }
    std::vector<V> allValues() const { return values_; }
    const V* objectForKey(const K& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &values_[found->second];
    }
    std::optional<size_t> indexOfKey(const K& key) const {
        auto found = index_.find(key);
        if (found == index_.end()) return std::nullopt;
        return found->second;
    }
    const K& keyAtIndex(size_t index) const { return keys_.at(index); }
    const V& objectAtIndex(size_t index) const { return values_.at(index); }
    const V& operator[](size_t index) const { return values_.at(index); }

    // Calls `block` with key, value, position and a stop flag, in order.
    void enumerateKeysAndObjectsWithIndex(
        const std::function<void(const K&, const V&, size_t, bool&)>& block) const {
        bool stop = false;
        for (size_t i = 0; i < keys_.size() && !stop; ++i) block(keys_[i], values_[i], i, stop);
    }
    std::vector<K> reverseKeys() const { return {keys_.rbegin(), keys_.rend()}; }
    std::vector<V> reverseValues() const { return {values_.rbegin(), values_.rend()}; }

    // Same keys with equal values, whatever the order.
    friend bool operator==(const KROrderedDictionary& a, const KROrderedDictionary& b) {
        if (a.count() != b.count()) return false;
        for (size_t i = 0; i < a.count(); ++i) {
            const V* other = b.objectForKey(a.keys_[i]);
            if (!other || !(*other == a.values_[i])) return false;
        }
        return true;
    }
    template <class Map>
    bool isEqualToDictionary(const Map& map) const {
        if (map.size() != count()) return false;
        for (const auto& [key, value] : map) {
            const V* mine = objectForKey(key);
            if (!mine || !(*mine == value)) return false;
        }
        return true;
    }

    // ------------------------------------------------------------ changes

    // An existing key keeps its position; a new one goes to the end.
    void setObject(V value, const K& key) {
        if (auto at = indexOfKey(key)) {
            values_[*at] = std::move(value);
            return;
        }
        index_.emplace(key, keys_.size());
        keys_.push_back(key);
        values_.push_back(std::move(value));
    }
    // With a value, setObject; with none, removeObjectForKey.
    void setValue(std::optional<V> value, const K& key) {
        if (value) {
            setObject(std::move(*value), key);
        } else {
            removeObjectForKey(key);
        }
    }
    // Removes the key first when present, then inserts at `index` of what
    // remains.
    void insertObject(V value, const K& key, size_t index) {
        removeObjectForKey(key);
        if (index > keys_.size())
            throw std::out_of_range("KROrderedDictionary: index outside the dictionary");
        keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(index), key);
        values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
        reindex();
    }
    void replaceObjectAtIndex(size_t index, V value) { values_.at(index) = std::move(value); }
    void exchangeObjectAtIndex(size_t a, size_t b) {
        std::swap(keys_.at(a), keys_.at(b));
        std::swap(values_.at(a), values_.at(b));
        index_[keys_[a]] = a;
        index_[keys_[b]] = b;
    }
    void removeObjectAtIndex(size_t index) {
        if (index >= keys_.size())
            throw std::out_of_range("KROrderedDictionary: index outside the dictionary");
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
        values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
        reindex();
    }
    void removeObjectForKey(const K& key) {
        if (auto at = indexOfKey(key)) removeObjectAtIndex(*at);
    }
    // Works on a copy, so the list may be this dictionary's own keys.
    void removeObjectsForKeys(std::vector<K> keys) {
        for (const auto& key : keys) removeObjectForKey(key);
    }
    void removeAllObjects() {
        keys_.clear();
        values_.clear();
        index_.clear();
    }
    template <class Map>
    void addEntriesFromDictionary(const Map& map) {
        for (const auto& [key, value] : map) setObject(value, key);
    }
    template <class Map>
    void setDictionary(const Map& map) {
        removeAllObjects();
        addEntriesFromDictionary(map);
    }
    // Reorders by key; each value moves with its key.
    void sortByKeyUsingComparator(const std::function<bool(const K&, const K&)>& less) {
        std::vector<size_t> order(keys_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return less(keys_[a], keys_[b]); });
        std::vector<K> keys;
        std::vector<V> values;
        for (size_t i : order) {
            keys.push_back(std::move(keys_[i]));
            values.push_back(std::move(values_[i]));
        }
        keys_ = std::move(keys);
        values_ = std::move(values);
        reindex();
    }

    // ------------------------------------------------------------ archiving

    // {"keys": [...], "values": [...]}.
    nlohmann::json encode() const { return nlohmann::json{{"keys", keys_}, {"values", values_}}; }
    // Reads what encode wrote; throws std::invalid_argument for anything else.
    static KROrderedDictionary decode(const nlohmann::json& archive) {
        if (!archive.is_object() || !archive.contains("keys") || !archive.contains("values") ||
            !archive["keys"].is_array() || !archive["values"].is_array())
            throw std::invalid_argument("KROrderedDictionary: not an archive");
        try {
            return KROrderedDictionary(archive["values"].get<std::vector<V>>(),
                                       archive["keys"].get<std::vector<K>>());
        } catch (const nlohmann::json::exception& e) {
            throw std::invalid_argument(std::string("KROrderedDictionary: ") + e.what());
        }
    }

private:
    void reindex() {
        index_.clear();
        for (size_t i = 0; i < keys_.size(); ++i) index_.emplace(keys_[i], i);
    }

    std::vector<K> keys_;
    std::vector<V> values_;
    std::map<K, size_t> index_;
};

// The same class serves both: constness says which operations apply.
template <class K, class V>
using KRMutableOrderedDictionary = KROrderedDictionary<K, V>;
