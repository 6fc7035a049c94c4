#include "common/ToolsNS/OneStoreAttachmentIndexer.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/ToolsNS/Limits.h"
#include "shared/utils/Log.h"

namespace ToolsNS {

namespace {

enum class Kind { plain, rtf, html, xml, pdf, unsupported };

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

Kind kindOf(const std::string& ext) {
    static const std::set<std::string> plain{"txt", "text", "md", "markdown", "csv", "tsv", "log",
                                             "ini", "json", "c",  "h",        "cpp", "py",  "sh"};
    static const std::set<std::string> html{"html", "htm", "xhtml"};
    static const std::set<std::string> xml{"xml", "svg"};
    if (plain.count(ext)) return Kind::plain;
    if (ext == "rtf") return Kind::rtf;
    if (html.count(ext)) return Kind::html;
    if (xml.count(ext)) return Kind::xml;
    if (ext == "pdf") return Kind::pdf;
    return Kind::unsupported;
}

// The name a type system would give the kind, for the log line.
std::string typeIdentifier(const std::string& ext) {
    if (ext.empty()) return "public.data";
    return "extension." + ext;
}

bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0x7f >> n);
        for (size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += n;
    }
    return true;
}

// Cut at the cap without splitting a UTF-8 sequence.
void capText(std::string& text) {
    if (text.size() <= Limits::kMaxAttachmentTextBytes) return;
    size_t cut = Limits::kMaxAttachmentTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    text.resize(cut);
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

uint32_t cp1252(unsigned char b) {
    static const uint16_t high[32] = {0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                      0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd,
                                      0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                      0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178};
    if (b >= 0x80 && b < 0xa0) return high[b - 0x80];
    return b;
}

std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    auto size = static_cast<uint64_t>(in.tellg());
    if (size > Limits::kMaxExtractedFileBytes) throw LimitExceeded("Attached file too large");
    std::string bytes(size, '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return bytes;
}

void collectText(xmlNode* node, std::string& out, bool html) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) out += reinterpret_cast<const char*>(n->content);
        } else if (n->type == XML_ELEMENT_NODE) {
            std::string name = n->name ? reinterpret_cast<const char*>(n->name) : "";
            if (html && (name == "script" || name == "style" || name == "head")) continue;
            collectText(n->children, out, html);
            if (html && (name == "p" || name == "br" || name == "div" || name == "li" || name == "tr" ||
                         name == "h1" || name == "h2" || name == "h3" || name == "h4" || name == "h5" ||
                         name == "h6" || name == "title"))
                out += '\n';
        }
        if (out.size() > Limits::kMaxAttachmentTextBytes) return;
    }
}

struct XmlDocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::optional<std::string> xmlPlainText(const std::string& bytes) {
    // No network, no entity expansion and no external DTDs: the document is
    // hostile input.
    std::unique_ptr<xmlDoc, XmlDocDeleter> doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS));
    if (!doc) return std::nullopt;
    std::string out;
    collectText(xmlDocGetRootElement(doc.get()), out, false);
    return out;
}

void quietPoppler() {
    // Poppler reports every flaw of a damaged PDF on stderr; damaged files
    // are expected here and answered by the result.
    static std::once_flag once;
    std::call_once(once,
                   [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

std::optional<std::string> pdfText(const std::string& bytes, const Deadline& deadline) {
    quietPoppler();
    std::vector<char> data(bytes.begin(), bytes.end());
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_data(&data));
    if (!doc || doc->is_locked()) return std::nullopt;
    std::string out;
    int pages = doc->pages();
    if (pages > Limits::kMaxPdfPages) pages = Limits::kMaxPdfPages;
    for (int i = 0; i < pages; ++i) {
        if (deadline.passed()) throw LimitExceeded("Deadline passed while reading a PDF");
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) continue;
        auto text = page->text().to_utf8();
        // Poppler ends each page with line breaks and a form feed; the page
        // gets one line feed of its own instead, and a page without text
        // adds nothing.
        size_t end = text.size();
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\f' || text[end - 1] == '\r')) --end;
        if (end == 0) continue;
        out.append(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
        out += '\n';
        if (out.size() > Limits::kMaxAttachmentTextBytes) break;
    }
    return out;
}

}  // namespace

std::optional<std::string> htmlPlainText(const std::string& html) {
    std::unique_ptr<xmlDoc, XmlDocDeleter> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
    if (!doc) return std::nullopt;
    std::string out;
    collectText(xmlDocGetRootElement(doc.get()), out, true);
    return out;
}

std::string rtfPlainText(const std::string& rtf) {
    struct State {
        bool skip = false;
        int uc = 1;  // fallback characters that follow \uN
    };
    // Destinations whose content is not body text.
    static const std::set<std::string> skipped{"fonttbl",
                                               "colortbl",
                                               "stylesheet",
                                               "info",
                                               "pict",
                                               "object",
                                               "header",
                                               "footer",
                                               "headerl",
                                               "headerr",
                                               "headerf",
                                               "footerl",
                                               "footerr",
                                               "footerf",
                                               "listtable",
                                               "listoverridetable",
                                               "rsidtbl",
                                               "generator",
                                               "xmlnstbl",
                                               "themedata",
                                               "colorschememapping",
                                               "datastore",
                                               "latentstyles",
                                               "filetbl",
                                               "revtbl",
                                               "bkmkstart",
                                               "bkmkend",
                                               "fldinst",
                                               "pgdsctbl",
                                               "mmathPr"};
    std::vector<State> stack{State{}};
    std::string out;
    int pendingSkip = 0;  // fallback characters still to drop after \uN
    const size_t n = rtf.size();
    size_t i = 0;
    auto emit = [&](uint32_t cp) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().skip) appendUtf8(out, cp);
    };
    while (i < n) {
        char c = rtf[i];
        if (c == '{') {
            if (stack.size() >= Limits::kMaxRtfDepth)
                throw std::runtime_error("RTF document nested too deeply");
            stack.push_back(stack.back());
            pendingSkip = 0;
            ++i;
        } else if (c == '}') {
            if (stack.size() > 1) stack.pop_back();
            pendingSkip = 0;
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n) break;
            char d = rtf[i];
            if (std::isalpha(static_cast<unsigned char>(d))) {
                size_t start = i;
                while (i < n && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
                std::string word = rtf.substr(start, i - start);
                bool hasParam = false;
                long param = 0;
                bool neg = false;
                if (i < n && rtf[i] == '-') {
                    neg = true;
                    ++i;
                }
                size_t digits = 0;
                while (i < n && std::isdigit(static_cast<unsigned char>(rtf[i]))) {
                    if (digits < 10) param = param * 10 + (rtf[i] - '0');
                    ++digits;
                    ++i;
                }
                hasParam = digits > 0;
                if (neg) param = -param;
                if (i < n && rtf[i] == ' ') ++i;  // the delimiter belongs to the word
                if (word == "u" && hasParam) {
                    // Signed 16-bit in the file: negative values stand for
                    // code points above 32767.
                    long cp = param < 0 ? param + 65536 : param;
                    pendingSkip = 0;
                    emit(static_cast<uint32_t>(cp));
                    pendingSkip = stack.back().uc;
                } else if (word == "uc" && hasParam) {
                    stack.back().uc = static_cast<int>(std::clamp(param, 0L, 16L));
                } else if (skipped.count(word)) {
                    stack.back().skip = true;
                } else if (word == "par" || word == "line" || word == "row") {
                    emit('\n');
                } else if (word == "tab" || word == "cell") {
                    emit('\t');
                } else if (word == "emdash") {
                    emit(0x2014);
                } else if (word == "endash") {
                    emit(0x2013);
                } else if (word == "lquote") {
                    emit(0x2018);
                } else if (word == "rquote") {
                    emit(0x2019);
                } else if (word == "ldblquote") {
                    emit(0x201c);
                } else if (word == "rdblquote") {
                    emit(0x201d);
                } else if (word == "bullet") {
                    emit(0x2022);
                } else if (word == "bin" && hasParam && param > 0) {
                    // Raw binary data follows; it is never text.
                    i += std::min(static_cast<size_t>(param), n - i);
                }
            } else if (d == '\'') {
                if (i + 2 < n) {
                    auto hex = rtf.substr(i + 1, 2);
                    i += 3;
                    if (hex.size() == 2 && std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                        std::isxdigit(static_cast<unsigned char>(hex[1])))
                        emit(cp1252(static_cast<unsigned char>(std::stoi(hex, nullptr, 16))));
                } else {
                    i = n;
                }
            } else if (d == '*') {
                stack.back().skip = true;
                ++i;
            } else if (d == '~') {
                emit(0xa0);
                ++i;
            } else if (d == '_') {
                emit(0x2011);
                ++i;
            } else if (d == '\n' || d == '\r') {
                emit('\n');
                ++i;
            } else {
                // \\, \{, \} and other control symbols stand for themselves.
                if (d == '\\' || d == '{' || d == '}') emit(static_cast<unsigned char>(d));
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            emit(static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c)
                                                      : cp1252(static_cast<unsigned char>(c)));
            ++i;
        }
        if (out.size() > Limits::kMaxAttachmentTextBytes) break;
    }
    return out;
}

std::optional<std::string> OneStoreAttachmentIndexer::indexFile(const std::string& filePath) const {
    std::error_code ec;
    if (!std::filesystem::exists(filePath, ec)) {
        KLOG("ToolsNS_OSX", 2) << "File not found at path: " << filePath << Korvanth::EndL;
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(filePath, ec)) {
        KLOG("ToolsNS_OSX", 2) << "Unable to determine file type for: " << filePath << Korvanth::EndL;
        return std::nullopt;
    }
    if (deadline_.passed()) throw LimitExceeded("Deadline passed before reading an attached file");
    const std::string ext = lowerExtension(filePath);
    const Kind kind = kindOf(ext);
    std::optional<std::string> text;
    switch (kind) {
        case Kind::plain: {
            auto bytes = readAll(filePath);
            if (!bytes || !validUtf8(*bytes)) return std::nullopt;
            text = std::move(bytes);
            break;
        }
        case Kind::rtf:
        case Kind::html:
        case Kind::xml: {
            auto bytes = readAll(filePath);
            if (bytes) {
                try {
                    text = kind == Kind::rtf    ? std::optional<std::string>(rtfPlainText(*bytes))
                           : kind == Kind::html ? htmlPlainText(*bytes)
                                                : xmlPlainText(*bytes);
                } catch (const std::runtime_error&) {
                    text.reset();
                }
            }
            if (!text) {
                KLOG("ToolsNS_OSX", 2)
                    << "Unsupported file type for indexing: " << typeIdentifier(ext) << Korvanth::EndL;
                return std::nullopt;
            }
            break;
        }
        case Kind::pdf: {
            auto bytes = readAll(filePath);
            if (!bytes) return std::nullopt;
            text = pdfText(*bytes, deadline_);
            if (!text) return std::nullopt;
            break;
        }
        case Kind::unsupported:
            KLOG("ToolsNS_OSX", 2) << "Unsupported file type for indexing: " << typeIdentifier(ext)
                                   << Korvanth::EndL;
            return std::nullopt;
    }
    capText(*text);
    return text;
}

}  // namespace ToolsNS
