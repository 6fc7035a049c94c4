#include "common/ToolsNS/OneStoreIndexer/OneStoreImageIndexer.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <fstream>
#include <memory>
#include <mutex>

#include "common/ToolsNS/Limits.h"
#include "shared/utils/Log.h"

namespace ToolsNS {

namespace {

struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

void quietLeptonica() {
    // Leptonica writes every decoding complaint to stderr; broken pictures
    // are expected input here and are answered by the return value.
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

std::string trimLine(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

}  // namespace

std::optional<RecognizeResults> OneStoreImageIndexer::indexImages(const std::string& imagePath) const {
    std::ifstream in(imagePath, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    auto size = static_cast<uint64_t>(in.tellg());
    if (size > Limits::kMaxExtractedFileBytes) throw LimitExceeded("Image file too large");
    std::string bytes(size, '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return indexImagesFromBytes(bytes);
}

std::optional<RecognizeResults> OneStoreImageIndexer::indexImagesFromBytes(const std::string& bytes) const {
    quietLeptonica();
    if (bytes.empty()) return std::nullopt;
    auto data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
    // The header tells the size before anything is decoded, so a picture
    // that claims a huge bitmap is refused without allocating it.
    if (pixReadHeaderMem(data, bytes.size(), &format, &w, &h, &bps, &spp, &iscmap) != 0) return std::nullopt;
    if (w < static_cast<l_int32>(Limits::kMinImageSide) || h < static_cast<l_int32>(Limits::kMinImageSide))
        return std::nullopt;
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > Limits::kMaxImagePixels)
        throw LimitExceeded("Image has too many pixels");
    if (deadline_.passed()) throw LimitExceeded("Deadline passed before recognition");

    PixPtr pix(pixReadMem(data, bytes.size()));
    if (!pix) return std::nullopt;
    if (pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4) {
        // Transparent areas read as black otherwise; put the picture on white.
        PixPtr flat(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        if (flat) pix = std::move(flat);
    }
    const int width = static_cast<int>(pixGetWidth(pix.get()));
    const int height = static_cast<int>(pixGetHeight(pix.get()));

    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0) throw std::runtime_error("Text recognition is not available");
    api.SetVariable("debug_file", "/dev/null");
    api.SetImage(pix.get());
    tesseract::ETEXT_DESC monitor;
    if (auto ms = deadline_.remainingMs())
        monitor.set_deadline_msecs(static_cast<int>(std::min(ms.value(), 1L << 30)));
    if (api.Recognize(&monitor) < 0) {
        if (deadline_.passed()) throw LimitExceeded("Deadline passed during recognition");
        KLOG("ToolsNS_OSX", 2) << "Unable to perform the requests: recognition failed." << Korvanth::EndL;
        return std::nullopt;
    }

    RecognizeResults results;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return results;
    const auto level = tesseract::RIL_TEXTLINE;
    do {
        std::unique_ptr<char[]> raw(it->GetUTF8Text(level));
        std::string text = trimLine(raw.get());
        if (text.empty()) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        IndexRect rect;
        if (it->BoundingBox(level, &left, &top, &right, &bottom)) {
            // Tesseract counts from the top-left; the index keeps fractions
            // from the lower-left.
            rect.x = static_cast<double>(left) / width;
            rect.y = static_cast<double>(height - bottom) / height;
            rect.w = static_cast<double>(right - left) / width;
            rect.h = static_cast<double>(bottom - top) / height;
        }
        results.emplace_back(std::move(text), rect);
    } while (it->Next(level));
    api.End();
    return results;
}

std::optional<std::string> MWTextRecognitionWrapper::recognizeTextInImage(
    const std::optional<std::string>& imageBytes) {
    try {
        if (!imageBytes) {
            KLOG("ToolsNS_OSX", 2) << "Text recognition wrapper: No image provided" << Korvanth::EndL;
            return std::nullopt;
        }
        auto results = OneStoreImageIndexer().indexImagesFromBytes(*imageBytes);
        if (!results || results->empty()) {
            KLOG("ToolsNS_OSX", 2) << "Text recognition wrapper: No text results found" << Korvanth::EndL;
            return std::nullopt;
        }
        KLOG("ToolsNS_OSX", 2) << "Text recognition wrapper: Found "
                               << static_cast<unsigned long>(results->size()) << " text results"
                               << Korvanth::EndL;
        std::string joined;
        for (const auto& r : *results) {
            if (r.text.empty()) continue;
            if (!joined.empty()) joined += ' ';
            joined += r.text;
        }
        if (joined.empty()) {
            KLOG("ToolsNS_OSX", 2) << "Text recognition wrapper: No text content found in results"
                                   << Korvanth::EndL;
            return std::nullopt;
        }
        // The recognised words are the user's content: only their amount is
        // logged.
        KLOG("ToolsNS_OSX", 2) << "Text recognition wrapper: Successfully recognized "
                               << static_cast<unsigned long>(joined.size()) << " bytes of text"
                               << Korvanth::EndL;
        return joined;
    } catch (const std::exception& e) {
        KLOG("ToolsNS_OSX", 2) << "Text recognition wrapper failed: " << e.what() << Korvanth::EndL;
        return std::nullopt;
    }
}

}  // namespace ToolsNS
