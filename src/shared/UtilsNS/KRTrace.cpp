#include "shared/UtilsNS/KRTrace.h"

#include "shared/UtilsNS/KRUserDefaults.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

// --- KRTrace ------------------------------------------------------------

std::string KRTrace::keyFor(const char* file, const char* function, uint32_t line, const std::string& tag) {
    const std::string unique = UtilsNS::pathUniqueFileName(MWPathConst::projectPathFromString(file));
    return unique + "/" + (function ? function : "") + "/" + std::to_string(line) + "/" +
           (tag.empty() ? "none" : tag);
}

void KRTrace::traceInFile(const char* file, const char* function, uint32_t line, const std::string& tag) {
    if (!table_) {
        table_.emplace();
        const auto persisted = data();
        if (persisted && persisted->is_object()) {
            for (const auto& [key, count] : persisted->items())
                if (count.is_number_unsigned() || count.is_number_integer())
                    (*table_)[key] = count.get<uint32_t>();
        }
    }
    const std::string key = keyFor(file, function, line, tag);
    if (!prev_.empty()) {
        auto previous = table_->find(prev_);
        if (previous != table_->end() && previous->second > 0) --previous->second;
    }
    const uint32_t count = ++(*table_)[key];
    prev_ = key;
    setData(nlohmann::json{{key, count}});
}

bool KRTrace::checkTraceWithBlock(const Check& check) {
    const auto persisted = data();
    if (!persisted || !persisted->is_object()) return true;
    for (const auto& [key, count] : persisted->items()) {
        // file/function/line/tag: the function may itself hold "/" (a C++
        // signature rarely does), so the file is the first part and line and
        // tag the last two.
        const size_t first = key.find('/');
        const size_t last = key.rfind('/');
        const size_t middle =
            last == std::string::npos || last == 0 ? std::string::npos : key.rfind('/', last - 1);
        if (first == std::string::npos || middle == std::string::npos || middle <= first) continue;
        const std::string fileName = key.substr(0, first);
        const std::string function = key.substr(first + 1, middle - first - 1);
        const std::string lineText = key.substr(middle + 1, last - middle - 1);
        const std::string tag = key.substr(last + 1);
        int64_t lineNumber = 0;
        try {
            lineNumber = std::stoll(lineText);
        } catch (const std::exception&) {
            lineNumber = 0;
        }
        const uint32_t times = count.is_number() ? count.get<uint32_t>() : 0;
        if (!check(fileName, function, lineNumber, tag, times)) {
            setData(std::nullopt);
            return false;
        }
    }
    return true;
}

KRTraceLaunch& KRTraceLaunch::Shared() {
    static KRTraceLaunch instance;
    return instance;
}

std::optional<nlohmann::json> KRTraceLaunch::data() const {
    return KRUtilsNS_OSXUserDefaults::Shared().launch_trace();
}

void KRTraceLaunch::setData(const std::optional<nlohmann::json>& data) {
    KRUtilsNS_OSXUserDefaults::Shared().setLaunch_trace(data);
}

// --- analytics -------------------------------------------------------------

void KRAnalyticsLocalLog::sendEvent(const std::string& name, const std::optional<Params>& params) {
    const nlohmann::json values = params ? nlohmann::json(*params) : nlohmann::json();
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 3, {},
        [name, values] { return "Analytics event " + name + " " + values.dump(); }));
}

namespace {
struct SharedManager : KRAnalyticsManager {};
}  // namespace

KRAnalyticsManager& KRAnalyticsManager::Shared() {
    static SharedManager instance;
    return instance;
}

void KRAnalyticsManager::addAnalytics(std::shared_ptr<KRAnalytics> analytics) {
    std::lock_guard<std::mutex> hold(lock_);
    analytics_.push_back(std::move(analytics));
}

std::vector<std::shared_ptr<KRAnalytics>> KRAnalyticsManager::analytics() const {
    std::lock_guard<std::mutex> hold(lock_);
    return analytics_;
}

bool KRAnalyticsManager::started() const {
    std::lock_guard<std::mutex> hold(lock_);
    return started_;
}

bool KRAnalyticsManager::start() {
    std::lock_guard<std::mutex> hold(lock_);
    if (started_) return false;
    if (!enabled()) return false;
    // Back ends start once per process and restart afterwards.
    const bool first = !everStarted_;
    everStarted_ = true;
    bool all = true;
    for (const auto& each : analytics_) all = (first ? each->start() : each->restart()) && all;
    started_ = all;
    return started_;
}

void KRAnalyticsManager::stop() {
    const auto backEnds = analytics();
    for (const auto& each : backEnds) each->stop();
    std::lock_guard<std::mutex> hold(lock_);
    started_ = false;
}

void KRAnalyticsManager::sendEvent(const std::string& name, const std::optional<KRAnalytics::Params>& params,
                                   bool force) {
    if (!force && !enabled()) return;
    for (const auto& each : analytics()) each->sendEvent(name, params);
}
