#pragma once
// What a sharing program hands over: input items, each with an optional text
// and a list of attachments; an attachment is an item provider that says
// which kinds of data it holds (uniform type identifiers) and loads one of
// them on request. On macOS these come from the share sheet; here the
// pellary-share command (and tests) build them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/UtilsNS/KRException.h"

namespace PYShareType {
inline constexpr char kPropertyList[] = "com.apple.property-list";
inline constexpr char kMovie[] = "public.movie";
inline constexpr char kLivePhoto[] = "com.apple.live-photo";
inline constexpr char kImage[] = "public.image";
inline constexpr char kPNG[] = "public.png";
inline constexpr char kJPEG[] = "public.jpeg";
inline constexpr char kTIFF[] = "public.tiff";
inline constexpr char kGIF[] = "com.compuserve.gif";
inline constexpr char kHEIC[] = "public.heic";
inline constexpr char kFileURL[] = "public.file-url";
inline constexpr char kURL[] = "public.url";
inline constexpr char kPDF[] = "com.adobe.pdf";
inline constexpr char kPlainText[] = "public.plain-text";

// Whether data of `type` is also data of `parent` (every type conforms to
// itself; image formats to the image type, film formats to the film type,
// file URLs to URLs, plain text to text).
bool conformsTo(const std::string& type, const std::string& parent);
}  // namespace PYShareType

// The key under which a web page's loaded value holds what the page script
// found.
inline constexpr char kPYPagePreprocessingResultsKey[] = "NSExtensionJavaScriptPreprocessingResultsKey";

struct PYShareURL {
    std::string text;  // absolute URL text
};
struct PYShareData {
    std::string bytes;
};
// An image object: its PNG form.
struct PYShareImage {
    std::string png;
};
struct PYShareDictionary;
// A loaded value: nothing, a URL, data, text, an image, a dictionary or a
// flag.
using PYShareValue = std::variant<std::monostate, PYShareURL, PYShareData, std::string, PYShareImage,
                                  std::shared_ptr<PYShareDictionary>, bool>;
struct PYShareDictionary {
    std::map<std::string, PYShareValue> values;
};

class PYItemProvider {
public:
    using LoadCompletion =
        std::function<void(const PYShareValue& value, const std::optional<KRError>& error)>;
    using Loader = std::function<void(const std::string& type, const LoadCompletion& completion)>;

    PYItemProvider(std::vector<std::string> types, Loader loader)
        : types_(std::move(types)), loader_(std::move(loader)) {}
    // A provider that answers every load with the same value.
    static std::shared_ptr<PYItemProvider> withValue(std::vector<std::string> types, PYShareValue value);

    const std::vector<std::string>& registeredTypeIdentifiers() const { return types_; }
    bool hasItemConformingToTypeIdentifier(const std::string& type) const;
    void loadItemForTypeIdentifier(const std::string& type, const LoadCompletion& completion) const;

private:
    std::vector<std::string> types_;
    Loader loader_;
};

struct PYExtensionItem {
    // The plain text of the item's attributed content text.
    std::string attributedContentText;
    std::vector<std::shared_ptr<PYItemProvider>> attachments;
};
