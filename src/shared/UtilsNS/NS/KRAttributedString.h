#pragma once
// Text with attributes over ranges, as far as the object layer edits it:
// bulk attribute changes and the link helpers (percent escapes, URL values
// to text, and the swap between the "pellary" and "onenote" link schemes).
// Positions and lengths are in UTF-16 units, as the platform counts them.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A link given as a URL rather than as text.
struct KRURLValue {
    std::string absoluteString;
    friend bool operator==(const KRURLValue&, const KRURLValue&) = default;
};
using KRAttributeValue = std::variant<std::string, KRURLValue, double, int64_t>;
using KRAttributes = std::map<std::string, KRAttributeValue>;

// The attribute that holds a link.
inline constexpr char KRLinkAttributeName[] = "NSLink";

class KRAttributedString {
public:
    struct Run {
        size_t location = 0, length = 0;
        KRAttributes attributes;
    };

    explicit KRAttributedString(const std::string& text = std::string());

    std::string string() const;
    size_t length() const { return text_.size(); }

    // The range is clipped to the text.
    void addAttribute(const std::string& name, const KRAttributeValue& value, size_t location, size_t length);
    void removeAttribute(const std::string& name, size_t location, size_t length);
    std::optional<KRAttributeValue> attribute(const std::string& name, size_t position) const;
    // The runs of equal attributes inside the range, clipped to it.
    std::vector<Run> runs(size_t location, size_t length) const;

    // Editing groups changes; they nest, and nothing here needs more.
    void beginEditing() { ++editing_; }
    void endEditing() {
        if (editing_) --editing_;
    }

    // Calls `change` for each run in the range and each named attribute set
    // there; a value it returns (unless it sets `skip`) replaces the old one
    // on that run. All runs are read before anything changes.
    using Change = std::function<std::optional<KRAttributeValue>(const std::string& name,
                                                                 const KRAttributeValue& value, bool& skip)>;
    void changeAttributes(const std::vector<std::string>& names, size_t location, size_t length,
                          const Change& change);

    // Text links are percent-decoded (text that does not decode stays).
    void replaceLinksPercentEscapesInRange(size_t location, size_t length);
    // URL links become the text of their address, percent-decoded.
    void replaceLinksUrlWithStringInRange(size_t location, size_t length);
    // Links beginning with "pellary" begin with "onenote" instead, as text.
    void enforceOneNoteLinks();
    // Links beginning with "onenote" begin with "pellary" instead, as text.
    void enforcePellaryLinks();
    // A copy with trailing blanks and newlines cut off; when the text is
    // nothing but those, it comes back whole.
    KRAttributedString trimTrailingSpace() const;

private:
    size_t split(size_t position);
    void merge();
    void swapLinkPrefix(const std::string& from, const std::string& to);

    std::u16string text_;
    std::vector<Run> runs_;  // cover the text without gaps
    int editing_ = 0;
};
