#include "shared/UtilsNS/NS/KRAttributedString.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "shared/UtilsNS/NS/KRString.h"

KRAttributedString::KRAttributedString(const std::string& text) {
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    text_.assign(units.getBuffer(), units.getBuffer() + units.length());
    if (!text_.empty()) runs_.push_back(Run{0, text_.size(), {}});
}

std::string KRAttributedString::string() const {
    std::string out;
    icu::UnicodeString(text_.data(), static_cast<int32_t>(text_.size())).toUTF8String(out);
    return out;
}

// Makes a run start at `position`; returns the index of that run.
size_t KRAttributedString::split(size_t position) {
    for (size_t i = 0; i < runs_.size(); ++i) {
        Run& run = runs_[i];
        if (run.location == position) return i;
        if (position > run.location && position < run.location + run.length) {
            Run tail{position, run.location + run.length - position, run.attributes};
            run.length = position - run.location;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
    }
    return runs_.size();
}

void KRAttributedString::merge() {
    std::vector<Run> merged;
    for (auto& run : runs_) {
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

void KRAttributedString::addAttribute(const std::string& name, const KRAttributeValue& value, size_t location,
                                      size_t length) {
    location = std::min(location, text_.size());
    const size_t end = location + std::min(length, text_.size() - location);
    if (end == location) return;
    const size_t first = split(location);
    const size_t last = split(end);
    for (size_t i = first; i < last; ++i) runs_[i].attributes[name] = value;
    merge();
}

void KRAttributedString::removeAttribute(const std::string& name, size_t location, size_t length) {
    location = std::min(location, text_.size());
    const size_t end = location + std::min(length, text_.size() - location);
    if (end == location) return;
    const size_t first = split(location);
    const size_t last = split(end);
    for (size_t i = first; i < last; ++i) runs_[i].attributes.erase(name);
    merge();
}

std::optional<KRAttributeValue> KRAttributedString::attribute(const std::string& name,
                                                              size_t position) const {
    for (const auto& run : runs_) {
        if (position >= run.location && position < run.location + run.length) {
            auto found = run.attributes.find(name);
            if (found == run.attributes.end()) return std::nullopt;
            return found->second;
        }
    }
    return std::nullopt;
}

std::vector<KRAttributedString::Run> KRAttributedString::runs(size_t location, size_t length) const {
    std::vector<Run> out;
    location = std::min(location, text_.size());
    const size_t end = location + std::min(length, text_.size() - location);
    for (const auto& run : runs_) {
        const size_t from = std::max(location, run.location);
        const size_t to = std::min(end, run.location + run.length);
        if (from < to) out.push_back(Run{from, to - from, run.attributes});
    }
    return out;
}

void KRAttributedString::changeAttributes(const std::vector<std::string>& names, size_t location,
                                          size_t length, const Change& change) {
    struct Record {
        size_t location, length;
        KRAttributeValue value;
    };
    std::map<std::string, std::vector<Record>> records;
    for (const auto& run : runs(location, length)) {
        for (const auto& name : names) {
            auto found = run.attributes.find(name);
            if (found == run.attributes.end()) continue;
            bool skip = false;
            auto value = change(name, found->second, skip);
            if (!skip && value) records[name].push_back({run.location, run.length, std::move(*value)});
        }
    }
    beginEditing();
    for (const auto& [name, list] : records) {
        for (const auto& record : list) {
            removeAttribute(name, record.location, record.length);
            addAttribute(name, record.value, record.location, record.length);
        }
    }
    endEditing();
}

void KRAttributedString::replaceLinksPercentEscapesInRange(size_t location, size_t length) {
    changeAttributes(
        {KRLinkAttributeName}, location, length,
        [](const std::string&, const KRAttributeValue& value, bool&) -> std::optional<KRAttributeValue> {
            const auto* text = std::get_if<std::string>(&value);
            if (!text) return std::nullopt;
            auto decoded = UtilsNS::stringByURLPercentRemovingUsingUTF8(*text);
            if (!decoded) return std::nullopt;
            return *decoded;
        });
}

void KRAttributedString::replaceLinksUrlWithStringInRange(size_t location, size_t length) {
    changeAttributes(
        {KRLinkAttributeName}, location, length,
        [](const std::string&, const KRAttributeValue& value, bool&) -> std::optional<KRAttributeValue> {
            const auto* url = std::get_if<KRURLValue>(&value);
            if (!url) return std::nullopt;
            auto decoded = UtilsNS::stringByURLPercentRemovingUsingUTF8(url->absoluteString);
            return decoded ? *decoded : url->absoluteString;
        });
}

void KRAttributedString::swapLinkPrefix(const std::string& from, const std::string& to) {
    changeAttributes(
        {KRLinkAttributeName}, 0, text_.size(),
        [&](const std::string&, const KRAttributeValue& value, bool&) -> std::optional<KRAttributeValue> {
            std::string link;
            if (const auto* text = std::get_if<std::string>(&value)) {
                link = *text;
            } else if (const auto* url = std::get_if<KRURLValue>(&value)) {
                link = url->absoluteString;
            } else {
                return std::nullopt;
            }
            if (link.compare(0, from.size(), from) != 0) return std::nullopt;
            return to + link.substr(from.size());
        });
}

void KRAttributedString::enforceOneNoteLinks() {
    swapLinkPrefix("pellary", "onenote");
}

void KRAttributedString::enforcePellaryLinks() {
    swapLinkPrefix("onenote", "pellary");
}

KRAttributedString KRAttributedString::trimTrailingSpace() const {
    KRAttributedString copy = *this;
    size_t end = text_.size();
    while (end > 0) {
        char16_t unit = text_[end - 1];
        const bool space =
            !U16_IS_SURROGATE(unit) && (u_isUWhiteSpace(unit) || unit == u'\n' || unit == u'\r');
        if (!space) break;
        --end;
    }
    if (end == 0) return copy;
    copy.text_.resize(end);
    std::vector<Run> kept;
    for (auto run : copy.runs_) {
        if (run.location >= end) break;
        run.length = std::min(run.length, end - run.location);
        kept.push_back(std::move(run));
    }
    copy.runs_ = std::move(kept);
    return copy;
}
