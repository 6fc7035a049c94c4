#include "common/PellaryNS/Export+Import/Extension/PYShareExtension.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "shared/UtilsNS/Client/KRClient.h"
#include "shared/UtilsNS/Client/KRHTTPClient.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace {

constexpr char kContentsName[] = "contents.plist";
// A download may take far longer than the storage clients' requests.
constexpr double kDownloadTimeoutSeconds = 300;
// Images handed over as data are decoded to be stored as PNG; a picture
// larger than this many pixels is refused before decoding (the same bound as
// a 100 MiB file of uncompressed RGBA pixels).
constexpr int64_t kMaxImagePixels = 26'214'400;

// Process-wide name counters, one per kind of generated name; several
// objects on several threads may draw from them at once.
std::atomic<uint64_t> gTextCounter{1};
std::atomic<uint64_t> gWebClipProcessedCounter{1};
std::atomic<uint64_t> gWebClipLinkCounter{1};
std::atomic<uint64_t> gImageCounter{1};
std::atomic<uint64_t> gWebLinkCounter{1};
std::atomic<uint64_t> gPdfCounter{1};

std::string next(std::atomic<uint64_t>& counter) {
    return std::to_string(counter.fetch_add(1));
}

void log(const std::string& message) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "PellaryNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 2, {}, [message] { return message; }));
}

std::string describe(const std::optional<KRError>& error) {
    return error ? error->localizedDescription() : std::string();
}

KRError errnoError() {
    return KRError(std::error_code(errno ? errno : EIO, std::generic_category()));
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string lastPathComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> textValue(const std::shared_ptr<PYShareDictionary>& page, const std::string& key) {
    if (!page) return std::nullopt;
    auto found = page->values.find(key);
    if (found == page->values.end()) return std::nullopt;
    if (auto text = std::get_if<std::string>(&found->second)) return *text;
    if (auto url = std::get_if<PYShareURL>(&found->second)) return url->text;
    return std::nullopt;
}

bool flagValue(const std::shared_ptr<PYShareDictionary>& page, const std::string& key) {
    if (!page) return false;
    auto found = page->values.find(key);
    if (found == page->values.end()) return false;
    auto flag = std::get_if<bool>(&found->second);
    return flag && *flag;
}

// A URL from a loaded value: a URL directly, data as UTF-8 URL text.
std::optional<std::string> urlFromItem(const PYShareValue& value) {
    if (auto url = std::get_if<PYShareURL>(&value))
        return url->text.empty() ? std::nullopt : std::optional(url->text);
    if (auto data = std::get_if<PYShareData>(&value)) {
        const std::string text = UtilsNS::stringByTrimmingWhitespace(data->bytes);
        if (text.empty() || !UtilsNS::isValidUTF8(text)) return std::nullopt;
        const size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0) return std::nullopt;
        for (size_t i = 0; i < colon; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

// PNG bytes of an image given as data: PNG data as it is, other formats
// decoded and encoded again; none when it is no image.
std::optional<std::string> pngFromData(const std::string& bytes) {
    static const std::string kPNGMagic("\x89PNG\r\n\x1a\n", 8);
    if (bytes.compare(0, kPNGMagic.size(), kPNGMagic) == 0) return bytes;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    struct SizeCheck {
        bool tooLarge = false;
    } check;
    g_signal_connect(loader, "size-prepared",
                     G_CALLBACK(+[](GdkPixbufLoader* l, gint width, gint height, gpointer user) {
                         if (static_cast<int64_t>(width) * height > kMaxImagePixels) {
                             static_cast<SizeCheck*>(user)->tooLarge = true;
                             gdk_pixbuf_loader_set_size(l, 1, 1);
                         }
                     }),
                     &check);
    GError* error = nullptr;
    bool ok =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    if (error) g_clear_error(&error);
    ok = gdk_pixbuf_loader_close(loader, &error) && ok;
    if (error) g_clear_error(&error);
    std::optional<std::string> result;
    GdkPixbuf* pixbuf = ok && !check.tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        gchar* buffer = nullptr;
        gsize size = 0;
        if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr))
            result.emplace(buffer, size);
        if (error) g_clear_error(&error);
        g_free(buffer);
    }
    g_object_unref(loader);
    return result;
}

// The name a download response suggests: the Content-Disposition file name,
// else the last component of the address; an extension from the content type
// when it has none.
std::string suggestedFileName(const KRResponse& response, const std::string& url) {
    std::string name;
    if (auto disposition = response.header("Content-Disposition")) {
        const std::string text = *disposition;
        const size_t at = lower(text).find("filename=");
        if (at != std::string::npos) {
            std::string value = text.substr(at + 9);
            if (!value.empty() && value.front() == '"') {
                const size_t end = value.find('"', 1);
                value = value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            } else {
                value = value.substr(0, value.find(';'));
            }
            name = UtilsNS::stringByTrimmingWhitespace(value);
        }
    }
    if (name.empty()) {
        std::string path = response.url.empty() ? url : response.url;
        const size_t cut = path.find_first_of("?#");
        if (cut != std::string::npos) path = path.substr(0, cut);
        const size_t scheme = path.find("://");
        if (scheme != std::string::npos) {
            const size_t slash = path.find('/', scheme + 3);
            path = slash == std::string::npos ? std::string() : path.substr(slash);
        }
        name = UtilsNS::stringByURLPercentRemovingUsingUTF8(lastPathComponent(path)).value_or("");
        if (name == "/") name.clear();
    }
    if (name.find('.') == std::string::npos || name.back() == '.') {
        std::string type = lower(response.header("Content-Type").value_or(""));
        type = type.substr(0, type.find(';'));
        if (type.rfind("image/", 0) == 0) {
            std::string subtype = type.substr(6);
            if (subtype == "jpeg") subtype = "jpg";
            if (subtype == "svg+xml") subtype = "svg";
            subtype.erase(std::remove_if(subtype.begin(), subtype.end(),
                                         [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                          subtype.end());
            if (!subtype.empty()) name = (name.empty() ? std::string("Image") : name) + "." + subtype;
        }
    }
    return name;
}

// Replaces every occurrence of `from` by `to`.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    size_t at = 0;
    for (size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size())
        out.append(text, at, found - at).append(to);
    return out.append(text, at, std::string::npos);
}

std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // XML 1.0 has no form for the other control characters.
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------------ names and URLs

std::string PYShareExtension::escapeHTML(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string PYShareExtension::sanitisedFileName(const std::string& name, const std::string& fallback) {
    std::string text = name;
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos) text = text.substr(slash + 1);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) {
                                  const unsigned char u = static_cast<unsigned char>(c);
                                  return u < 0x20 || u == 0x7f;
                              }),
               text.end());
    text = UtilsNS::stringByTrimmingWhitespace(text);
    if (!UtilsNS::isValidUTF8(text)) text.clear();
    if (text.empty() || text == "." || text == "..") text = fallback;
    constexpr size_t kMaxName = 255;  // the longest name Linux file systems take
    if (text.size() > kMaxName) {
        const size_t dot = text.rfind('.');
        std::string ext =
            dot != std::string::npos && dot > 0 && text.size() - dot <= 32 ? text.substr(dot) : "";
        std::string base = text.substr(0, kMaxName - ext.size());
        // Never cut a character in half.
        while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) base.pop_back();
        if (!base.empty() && static_cast<unsigned char>(base.back()) >= 0xC0) base.pop_back();
        text = base + ext;
    }
    return text;
}

std::string PYShareExtension::fileURLForPath(const std::string& path) {
    static const std::string kKept = "-._~/!$&'()*+,;=:@";
    std::string url = "file://";
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || kKept.find(c) != std::string::npos) {
            url += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            url += '%';
            url += kHex[u >> 4];
            url += kHex[u & 15];
        }
    }
    return url;
}

std::optional<std::string> PYShareExtension::pathForFileURL(const std::string& url) {
    if (lower(url.substr(0, 7)) != "file://") return std::nullopt;
    std::string rest = url.substr(7);
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() + 0 &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::string PYShareExtension::rewriteHTML(const std::string& html, const std::string& rootUrl,
                                          const std::string& urlProtocol) {
    // The addresses come from the shared page: escaped, so that they stay
    // inside the attribute they are put into.
    const std::string root = escapeHTML(rootUrl);
    const std::string protocol = escapeHTML(urlProtocol);
    std::string text = replaceAll(html, "href=\"/", "href=\"" + root);
    // Root-relative sources only: a source that starts with two slashes is
    // protocol-relative and is left to the next pass.
    std::string out;
    size_t at = 0;
    const std::string src = "src=\"/";
    for (size_t found; (found = text.find(src, at)) != std::string::npos;) {
        const size_t after = found + src.size();
        if (after < text.size() && text[after] != '/') {
            out.append(text, at, found - at).append("src=\"").append(root);
            at = after;
        } else {
            out.append(text, at, after - at);
            at = after;
        }
    }
    out.append(text, at, std::string::npos);
    return replaceAll(out, "src=\"//", "src=\"" + protocol + "//");
}

// ------------------------------------------------------------------ object

std::shared_ptr<PYShareExtension> PYShareExtension::create() {
    return createInFolder(UtilsNS::KRUrl::toImportFolder());
}

std::shared_ptr<PYShareExtension> PYShareExtension::createInFolder(const std::string& inboxFolder) {
    return std::shared_ptr<PYShareExtension>(new PYShareExtension(inboxFolder));
}

PYShareExtension::PYShareExtension(const std::string& inboxFolder)
    : uuid_(UtilsNS::newGuidString()), rootPath_(inboxFolder + "/" + uuid_ + ".sepkg") {
    std::error_code ignored;
    std::filesystem::create_directories(rootPath_, ignored);
}

std::string PYShareExtension::rootUrl() const {
    return fileURLForPath(rootPath_ + "/");
}

std::optional<std::string> PYShareExtension::webSrc() const {
    std::lock_guard<std::mutex> guard(lock_);
    return webSrc_;
}

std::optional<std::string> PYShareExtension::title() const {
    std::lock_guard<std::mutex> guard(lock_);
    return title_;
}

void PYShareExtension::setPage(const std::optional<std::string>& url,
                               const std::optional<std::string>& title) {
    std::lock_guard<std::mutex> guard(lock_);
    webSrc_ = url;
    title_ = title;
}

std::string PYShareExtension::uniqueDestinationPathForFileWithName(const std::string& name) const {
    auto taken = [&](const std::string& candidate) {
        if (candidate == kContentsName) return true;
        struct stat st;
        return ::lstat((rootPath_ + "/" + candidate).c_str(), &st) == 0;
    };
    if (!taken(name)) return rootPath_ + "/" + name;
    const size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    const std::string base = hasExt ? name.substr(0, dot) : name;
    const std::string ext = hasExt ? name.substr(dot + 1) : "";
    std::string candidate;
    for (unsigned long n = 2; n <= 999; ++n) {
        candidate = base + " " + std::to_string(n) + (hasExt ? "." + ext : "");
        if (!taken(candidate)) break;
    }
    return rootPath_ + "/" + candidate;
}

PYShareExtension::Item PYShareExtension::itemForPath(const std::string& path) const {
    return Item{{PYShareType::kFileURL, fileURLForPath(path)}};
}

bool PYShareExtension::deliverSharedFile(const PYShareValue& value, const AttachmentCompletion& completion) {
    auto url = urlFromItem(value);
    if (!url) return false;
    auto path = pathForFileURL(*url);
    if (!path) return false;
    if (isFileTooLarge(*path)) {
        log("Share: " + lastPathComponent(*path) + " is over the size limit");
        completion(std::nullopt, false, "File is too large!");
        return true;
    }
    auto copied = copyIntoPackage(*path);
    if (!copied) return false;
    completion(itemForPath(*copied), false, "");
    return true;
}

bool PYShareExtension::isFileTooLarge(const std::string& path) const {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return static_cast<uint64_t>(st.st_size) > maxFileSize_;
}

std::optional<std::string> PYShareExtension::writeIntoPackage(const std::string& name,
                                                              const std::string& bytes) {
    const std::string path = uniqueDestinationPathForFileWithName(sanitisedFileName(name, "Item"));
    // O_EXCL: an existing file is never overwritten, even one that appeared
    // after the name was chosen.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("Share: could not write " + lastPathComponent(path) + ": " + errnoError().localizedDescription());
        return std::nullopt;
    }
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        log("Share: could not write " + lastPathComponent(path) + ": " + errnoError().localizedDescription());
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> PYShareExtension::copyIntoPackage(const std::string& sourcePath) {
    const std::string name = lastPathComponent(sourcePath);
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        log("Share: copy failed for " + name + ": " + why);
        return std::nullopt;
    };
    const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(errnoError().localizedDescription());
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail("not a regular file");
    }
    const std::string path = uniqueDestinationPathForFileWithName(sanitisedFileName(name, "File"));
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const std::string why = errnoError().localizedDescription();
        ::close(in);
        return fail(why);
    }
    // The size was checked before; a file that grows meanwhile is still cut
    // off at the bound rather than copied whole.
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    std::string why;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = errnoError().localizedDescription();
            break;
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        if (total > maxFileSize_) {
            why = "over the size limit";
            break;
        }
        if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) {
            why = errnoError().localizedDescription();
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0 && why.empty()) why = errnoError().localizedDescription();
    if (!why.empty()) {
        ::unlink(path.c_str());
        return fail(why);
    }
    return path;
}

bool PYShareExtension::writeContents(const std::vector<Item>& items) {
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n\t<key>items</key>\n";
    if (items.empty()) {
        plist += "\t<array/>\n";
    } else {
        plist += "\t<array>\n";
        for (const Item& item : items) {
            plist += "\t\t<dict>\n";
            for (const auto& [key, value] : item)
                plist +=
                    "\t\t\t<key>" + xmlText(key) + "</key>\n\t\t\t<string>" + xmlText(value) + "</string>\n";
            plist += "\t\t</dict>\n";
        }
        plist += "\t</array>\n";
    }
    plist +=
        "\t<key>timestamp</key>\n\t<string>" + UtilsNS::timestampNow() + "</string>\n</dict>\n</plist>\n";

    // Written beside and renamed over: the importer never sees half a list.
    std::string temp = rootPath_ + "/." + kContentsName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        log("Share: could not write contents.plist: " + errnoError().localizedDescription());
        return false;
    }
    ::fchmod(fd, 0644);
    const bool written = writeAll(fd, plist.data(), plist.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), (rootPath_ + "/" + kContentsName).c_str()) != 0) {
        log("Share: could not write contents.plist: " + errnoError().localizedDescription());
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ input items

bool PYShareExtension::onlyPDFPresent(const PYExtensionItem& item) {
    return item.attachments.size() == 1 && item.attachments[0] &&
           item.attachments[0]->hasItemConformingToTypeIdentifier(PYShareType::kPDF);
}

bool PYShareExtension::filterAttachments(const PYExtensionItem& item,
                                         std::vector<std::shared_ptr<PYItemProvider>>& filtered) {
    pdfPresent_ = false;
    std::shared_ptr<PYItemProvider> webPage;
    for (const auto& attachment : item.attachments) {
        if (!attachment) continue;
        if (attachment->hasItemConformingToTypeIdentifier(PYShareType::kPropertyList))
            webPage = attachment;
        else
            filtered.push_back(attachment);
    }
    if (!webPage) return false;
    filtered.insert(filtered.begin(), webPage);
    return true;
}

void PYShareExtension::processItemString(const PYExtensionItem& item, const Results& results) {
    if (item.attributedContentText.empty()) return;
    if (auto path = writeIntoPackage("Text 1.txtstr", item.attributedContentText))
        results->push_back(itemForPath(*path));
}

void PYShareExtension::processInputItem(const PYExtensionItem& item, const Completion& completion) {
    auto results = std::make_shared<std::vector<Item>>();
    auto filtered = std::make_shared<std::vector<std::shared_ptr<PYItemProvider>>>();
    if (!filterAttachments(item, *filtered)) processItemString(item, results);
    recursiveProcessAttachments(filtered, 0, results, false, "", completion);
}

void PYShareExtension::recursiveProcessAttachments(
    std::shared_ptr<std::vector<std::shared_ptr<PYItemProvider>>> attachments, size_t index, Results results,
    bool stop, std::string message, Completion completion) {
    if (stop || index >= attachments->size()) {
        std::vector<Item> all;
        {
            std::lock_guard<std::mutex> guard(lock_);
            items_.insert(items_.end(), results->begin(), results->end());
            all = items_;
        }
        if (!writeContents(all)) message = "Could not save the shared items";
        if (completion) completion(message);
        return;
    }
    auto self = shared_from_this();
    auto step = [self, attachments, index, results, message, completion](
                    std::optional<Item> item, bool stopNow, std::string newMessage) {
        if (item) results->push_back(std::move(*item));
        self->recursiveProcessAttachments(attachments, index + 1, results, stopNow,
                                          newMessage.empty() ? message : newMessage, completion);
    };
    try {
        if (!processAttachment((*attachments)[index], step)) step(std::nullopt, false, "");
    } catch (const std::exception& e) {
        // A failure inside a provider must not lose the package's list.
        log(std::string("Share: ") + e.what());
        step(std::nullopt, false, "");
    }
}

bool PYShareExtension::processAttachment(const std::shared_ptr<PYItemProvider>& provider,
                                         const AttachmentCompletion& completion) {
    if (!provider) return false;
    return processAsWebPage(provider, completion) || processAsVideo(provider, completion) ||
           processAsImage(provider, completion) || processAsFileURL(provider, completion) ||
           processAsURL(provider, completion) || processAsPDF(provider, completion);
}

// ------------------------------------------------------------------ kinds

bool PYShareExtension::processAsWebPage(const std::shared_ptr<PYItemProvider>& provider,
                                        const AttachmentCompletion& completion) {
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kPropertyList)) return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(PYShareType::kPropertyList, [self, completion](
                                                                        const PYShareValue& value,
                                                                        const std::optional<KRError>& error) {
        if (error) return completion(std::nullopt, false, error->localizedDescription());
        auto loaded = std::get_if<std::shared_ptr<PYShareDictionary>>(&value);
        if (!loaded || !*loaded) return completion(std::nullopt, false, "unexpected result");
        std::shared_ptr<PYShareDictionary> page;
        if (auto found = (*loaded)->values.find(kPYPagePreprocessingResultsKey);
            found != (*loaded)->values.end())
            if (auto dict = std::get_if<std::shared_ptr<PYShareDictionary>>(&found->second)) page = *dict;
        const auto innerHTML = textValue(page, "innerHTML");
        const auto rootUrl = textValue(page, "rootUrl");
        const auto urlProtocol = textValue(page, "urlProtocol");
        const bool processed = flagValue(page, "processed");
        const auto url = textValue(page, "url");
        const auto title = textValue(page, "title");
        self->setPage(url, title);

        Item item;
        if (title) item[FileImportKey::title()] = *title;
        if (processed) {
            if (url) item[FileImportKey::webLink()] = *url;
            if (!innerHTML) return completion(std::nullopt, true, "");
            const std::string html = rewriteHTML(*innerHTML, rootUrl.value_or(""), urlProtocol.value_or(""));
            auto path = self->writeIntoPackage("WebClip " + next(gWebClipProcessedCounter) + ".html", html);
            if (!path) return completion(std::nullopt, true, "Could not save the shared item");
            item[PYShareType::kFileURL] = fileURLForPath(*path);
            return completion(item, true, "");
        }
        const std::string link =
            "<a href='" + escapeHTML(url.value_or("")) + "'>" + escapeHTML(title.value_or("")) + "</a>";
        auto path = self->writeIntoPackage("WebClip " + next(gWebClipLinkCounter) + ".html", link);
        if (!path) return completion(std::nullopt, true, "Could not save the shared item");
        item[PYShareType::kFileURL] = fileURLForPath(*path);
        completion(item, true, "");
    });
    return true;
}

bool PYShareExtension::processAsVideo(const std::shared_ptr<PYItemProvider>& provider,
                                      const AttachmentCompletion& completion) {
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kMovie) ||
        provider->hasItemConformingToTypeIdentifier(PYShareType::kLivePhoto))
        return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kMovie,
        [self, provider, completion](const PYShareValue& value, const std::optional<KRError>& error) {
            if (self->deliverSharedFile(value, completion)) return;
            if (error) log("Share: could not read the shared video (" + error->localizedDescription() + ")");
            self->processMediaAsFileUrl(provider, "video", completion);
        });
    return true;
}

bool PYShareExtension::processAsImage(const std::shared_ptr<PYItemProvider>& provider,
                                      const AttachmentCompletion& completion) {
    bool accepts = false;
    for (const char* type : {PYShareType::kImage, PYShareType::kPNG, PYShareType::kJPEG, PYShareType::kTIFF,
                             PYShareType::kGIF, PYShareType::kHEIC})
        accepts = accepts || provider->hasItemConformingToTypeIdentifier(type);
    if (!accepts) return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kImage,
        [self, provider, completion](const PYShareValue& value, const std::optional<KRError>& error) {
            if (error) return completion(std::nullopt, false, error->localizedDescription());
            std::optional<std::string> written;
            if (auto url = urlFromItem(value); url && std::holds_alternative<PYShareURL>(value)) {
                if (auto path = pathForFileURL(*url)) written = self->copyIntoPackage(*path);
            } else if (auto image = std::get_if<PYShareImage>(&value)) {
                written = self->writeIntoPackage("Image " + next(gImageCounter) + ".png", image->png);
            } else if (auto data = std::get_if<PYShareData>(&value)) {
                if (auto png = pngFromData(data->bytes))
                    written = self->writeIntoPackage("Image " + next(gImageCounter) + ".png", *png);
            }
            if (written) return completion(self->itemForPath(*written), false, "");
            self->processMediaAsFileUrl(provider, "image", completion);
        });
    return true;
}

void PYShareExtension::processMediaAsFileUrl(const std::shared_ptr<PYItemProvider>& provider,
                                             const std::string& kind,
                                             const AttachmentCompletion& completion) {
    const std::string message = "Could not read the shared " + kind;
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kFileURL)) {
        log("Share: " + message);
        return completion(std::nullopt, false, message);
    }
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kFileURL,
        [self, message, completion](const PYShareValue& value, const std::optional<KRError>& error) {
            if (self->deliverSharedFile(value, completion)) return;
            log("Share: " + message + " (" + describe(error) + ")");
            completion(std::nullopt, false, message);
        });
}

bool PYShareExtension::processAsFileURL(const std::shared_ptr<PYItemProvider>& provider,
                                        const AttachmentCompletion& completion) {
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kFileURL)) return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kFileURL,
        [self, completion](const PYShareValue& value, const std::optional<KRError>& error) {
            if (error) return completion(std::nullopt, false, error->localizedDescription());
            std::optional<Item> item;
            std::string message;
            if (auto url = urlFromItem(value)) {
                const auto path = pathForFileURL(*url);
                if (path && self->isFileTooLarge(*path)) {
                    log("Share: " + lastPathComponent(*path) + " is over the size limit");
                    message = "File is too large!";
                } else if (auto copied = path ? self->copyIntoPackage(*path) : std::nullopt) {
                    item = self->itemForPath(*copied);
                } else {
                    message = "Could not read the shared file";
                }
            }
            completion(item, !message.empty(), message);
        });
    return true;
}

bool PYShareExtension::processAsURL(const std::shared_ptr<PYItemProvider>& provider,
                                    const AttachmentCompletion& completion) {
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kURL)) return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kURL, [self, completion](const PYShareValue& value, const std::optional<KRError>&) {
            auto shared = std::get_if<PYShareURL>(&value);
            if (!shared || shared->text.empty()) return completion(std::nullopt, false, "");
            const std::string url = shared->text;
            self->downloadFileFromURL(url, [self, url, completion](std::optional<std::string> fileURL,
                                                                   std::optional<KRError> error) {
                if (fileURL && !error) return completion(Item{{PYShareType::kFileURL, *fileURL}}, false, "");
                if (error) log("Failed to download file: " + error->localizedDescription());
                const std::string link = "<a href=\"" + escapeHTML(url) + "\">" + escapeHTML(url) + "</a>";
                auto path = self->writeIntoPackage("WebLink " + next(gWebLinkCounter) + ".html", link);
                if (!path) return completion(std::nullopt, false, "Could not save the shared item");
                completion(self->itemForPath(*path), false, "");
            });
        });
    return true;
}

bool PYShareExtension::processAsPDF(const std::shared_ptr<PYItemProvider>& provider,
                                    const AttachmentCompletion& completion) {
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kPDF)) return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kPDF,
        [self, completion](const PYShareValue& value, const std::optional<KRError>& error) {
            if (error) return completion(std::nullopt, false, error->localizedDescription());
            std::optional<std::string> written;
            if (auto url = std::get_if<PYShareURL>(&value)) {
                if (auto path = pathForFileURL(url->text); path && !self->isFileTooLarge(*path))
                    written = self->copyIntoPackage(*path);
            } else if (auto data = std::get_if<PYShareData>(&value)) {
                written = self->writeIntoPackage("Pdf file " + next(gPdfCounter) + ".pdf", data->bytes);
            }
            if (!written) {
                log("Share: could not read the shared PDF");
                return completion(std::nullopt, false, "Could not read the shared file");
            }
            Item item = self->itemForPath(*written);
            if (auto title = self->title()) item[FileImportKey::title()] = *title;
            if (auto web = self->webSrc()) item[FileImportKey::webLink()] = *web;
            item[FileImportKey::pdfMode()] = "0";
            completion(item, false, "");
        });
    return true;
}

bool PYShareExtension::processAsPlainText(const std::shared_ptr<PYItemProvider>& provider,
                                          const AttachmentCompletion& completion) {
    if (!provider->hasItemConformingToTypeIdentifier(PYShareType::kPlainText)) return false;
    auto self = shared_from_this();
    provider->loadItemForTypeIdentifier(
        PYShareType::kPlainText,
        [self, completion](const PYShareValue& value, const std::optional<KRError>& error) {
            const std::string name = "Text " + next(gTextCounter) + ".txt";
            std::optional<std::string> bytes;
            if (auto text = std::get_if<std::string>(&value)) bytes = *text;
            if (auto data = std::get_if<PYShareData>(&value)) bytes = data->bytes;
            std::optional<std::string> path;
            if (bytes && !error) path = self->writeIntoPackage(name, *bytes);
            completion(path ? std::optional(self->itemForPath(*path)) : std::nullopt, false, "");
        });
    return true;
}

// ------------------------------------------------------------------ downloads

void PYShareExtension::checkFileTypeAndSizeForURL(const std::string& url, const CheckCompletion& completion) {
    KRResponse response;
    try {
        KRRequest request = KRRequest::newWithURL(url);
        request.method = "HEAD";
        std::string body;
        KRHTTPClient::Shared().perform(request, response, body);
    } catch (const KRException& e) {
        return completion(false, e.error() ? *e.error() : KRError::newWithString(e.reason()));
    }
    const std::string type = lower(response.header("Content-Type").value_or(""));
    const std::string lengthText =
        UtilsNS::stringByTrimmingWhitespace(response.header("Content-Length").value_or("0"));
    uint64_t length = 0;
    bool lengthOK = !lengthText.empty() && lengthText.size() <= 19 &&
                    std::all_of(lengthText.begin(), lengthText.end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (lengthOK) length = std::stoull(lengthText);
    completion(lengthOK && type.rfind("image/", 0) == 0 && length < maxFileSize_, std::nullopt);
}

void PYShareExtension::downloadFileFromURL(const std::string& url, const DownloadCompletion& completion) {
    auto self = shared_from_this();
    checkFileTypeAndSizeForURL(url, [self, url, completion](bool allowed, std::optional<KRError> checkError) {
        if (!allowed) {
            log("File type or size does not meet criteria");
            return completion(std::nullopt, checkError);
        }
        std::string temp = self->rootPath_ + "/.download.XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            KRError error = errnoError();
            log("Download error: " + error.localizedDescription());
            return completion(std::nullopt, error);
        }
        KRResponse response;
        std::optional<KRError> error;
        try {
            KRRequest request = KRRequest::newWithURL(url);
            request.timeoutInterval = kDownloadTimeoutSeconds;
            // The same bound as the check: less than the limit, counted as
            // the bytes arrive, whatever the server announced.
            KRHTTPClient::Shared().performToDescriptor(request, response, fd, self->maxFileSize_ - 1);
            // The answer to the download must be an image too.
            if (lower(response.header("Content-Type").value_or("")).rfind("image/", 0) != 0)
                error = KRError("PYShareExtension", 100, "Invalid response");
        } catch (const KRException& e) {
            error = e.error() ? *e.error() : KRError::newWithString(e.reason());
        }
        if (::close(fd) != 0 && !error) error = errnoError();
        if (error) {
            log("Download error: " + error->localizedDescription());
            ::unlink(temp.c_str());
            return completion(std::nullopt, error);
        }
        const std::string name = sanitisedFileName(suggestedFileName(response, url), "Image");
        const std::string destination = self->uniqueDestinationPathForFileWithName(name);
        // A link, not a rename: it fails instead of replacing a file that
        // took the name meanwhile.
        if (::link(temp.c_str(), destination.c_str()) != 0) {
            KRError moveError = errnoError();
            log("File moving error: " + moveError.localizedDescription());
            ::unlink(temp.c_str());
            return completion(std::nullopt, moveError);
        }
        ::unlink(temp.c_str());
        ::chmod(destination.c_str(), 0644);
        completion(fileURLForPath(destination), std::nullopt);
    });
}
