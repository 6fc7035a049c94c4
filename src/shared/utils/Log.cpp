#include "shared/utils/Log.h"

#include <atomic>
#include <sstream>

#include "shared/utils/LogHub.h"

namespace Korvanth {

std::wostream& EndL(std::wostream& os) {
    return std::endl(os);
}

namespace Log {
namespace {

std::atomic<Hub*> gHub{nullptr};

constexpr wchar_t kReplacement = 0xFFFD;

const char* orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

Hub::~Hub() = default;

void installHub(Hub* hub) {
    gHub.store(hub, std::memory_order_release);
}

Hub* installedHub() {
    return gHub.load(std::memory_order_acquire);
}

std::string_view projectWithoutSuffix(std::string_view project) {
    if (project.size() >= 4 && project[project.size() - 4] == '_') project.remove_suffix(4);
    return project;
}

std::wstring fromUTF8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t count = 0;
        char32_t code = 0, minimum = 0;
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            count = 1, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            count = 2, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            count = 3, code = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= count && i + j < text.size(); ++j) {
            const auto next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80) break;
            code = (code << 6) | (next & 0x3F);
        }
        if (j <= count || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            // Resume at the first byte that did not belong to the sequence.
            out.push_back(kReplacement);
            i += j;
            continue;
        }
        out.push_back(static_cast<wchar_t>(code));
        i += count + 1;
    }
    return out;
}

std::string toUTF8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto code = static_cast<char32_t>(wc);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

const LogContext& emptyContext() {
    static const LogContext empty;
    return empty;
}

Entry::Entry(const char* project, const char* file, const char* function, uint32_t line, int level,
             const LogContext& context)
    : skip_(true),
      project_(orEmpty(project)),
      file_(orEmpty(file)),
      function_(function),
      line_(line),
      level_(level),
      context_(context) {
    // Only the project's own level is consulted here: it is the one setting
    // that silences detail logging of one component while the rest stays
    // verbose. Package and root levels are applied by the hub.
    if (Hub* hub = installedHub()) {
        const auto configured = hub->levelProj(projectWithoutSuffix(project_));
        skip_ = configured && *configured < level_;
    }
    if (!skip_) stream_ = std::make_unique<std::wostringstream>();
}

Entry::~Entry() = default;

Entry& Entry::operator<<(const char* text) {
    if (!skip_ && text) *stream_ << fromUTF8(text);
    return *this;
}

Entry& Entry::operator<<(const std::string& text) {
    if (!skip_) *stream_ << fromUTF8(text);
    return *this;
}

Entry& Entry::operator<<(const Buffer& bytes) {
    if (!skip_) *stream_ << fromUTF8(std::string_view(bytes.data(), bytes.size()));
    return *this;
}

Entry& Entry::operator<<(const String& text) {
    if (!skip_) *stream_ << static_cast<const std::wstring&>(text);
    return *this;
}

Entry& Entry::operator<<(std::wostream& (*)(std::wostream&)) {
    // A skipped entry is handed over too, with an empty text: the hub drops
    // it by the same project level.
    if (Hub* hub = installedHub()) hub->pass(*this);
    return *this;
}

std::wstring Entry::text() const {
    if (!stream_) return std::wstring();
    return static_cast<const std::wostringstream&>(*stream_).str();
}

std::string Entry::textUTF8() const {
    return toUTF8(text());
}

Main& Main::Shared() {
    static Main instance;
    return instance;
}

int Main::getLevelRoot() const {
    Hub* hub = installedHub();
    return hub ? hub->levelRoot() : 1;
}

int Main::getLevelPack(const char* name, size_t length) const {
    Hub* hub = installedHub();
    if (!hub || !name) return 0;
    return hub->levelPack(std::string_view(name, length)).value_or(0);
}

int Main::getLevelProj(const char* name, size_t length) const {
    Hub* hub = installedHub();
    if (!hub || !name) return 0;
    return hub->levelProj(std::string_view(name, length)).value_or(0);
}

bool Main::isEnabled() const {
    Hub* hub = installedHub();
    return hub && hub->enabled();
}

}  // namespace Log
}  // namespace Korvanth
