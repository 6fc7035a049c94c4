#pragma once
// The launch trace and analytics dispatch.
//
// KRTrace notes the last start-up checkpoint reached and a count of
// consecutive launches that died there. Each checkpoint saves {key: count}
// immediately, so a later launch can tell the application keeps stopping at
// the same step. KRTraceLaunch keeps it in the setting
// "launch_trace".
//
// KRAnalyticsManager hands usage events to every back end added to it. The
// toolbox sends nothing anywhere itself: KRAnalyticsLocalLog is a back end
// that only writes events to the log.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class KRTrace {
public:
    using Check = std::function<bool(const std::string& file, const std::string& function, int64_t line,
                                     const std::string& tag, uint32_t count)>;
    virtual ~KRTrace() = default;

    // Records that the process reached the checkpoint (source file, function,
    // line, tag; an empty tag is "none").
    void traceInFile(const char* file, const char* function, uint32_t line, const std::string& tag);
    // Calls `check` for each persisted checkpoint; the first refusal clears
    // the trace and answers false.
    bool checkTraceWithBlock(const Check& check);

    // The persisted trace; none and nothing stored here.
    virtual std::optional<nlohmann::json> data() const { return nlohmann::json::object(); }
    virtual void setData(const std::optional<nlohmann::json>& data) { (void)data; }

    static std::string keyFor(const char* file, const char* function, uint32_t line, const std::string& tag);

private:
    std::optional<std::map<std::string, uint32_t>> table_;
    std::string prev_;
};

class KRTraceLaunch : public KRTrace {
public:
    static KRTraceLaunch& Shared();
    std::optional<nlohmann::json> data() const override;
    void setData(const std::optional<nlohmann::json>& data) override;
};

// Records a checkpoint of the launch here.
#define KR_TRACE_LAUNCH(tag) KRTraceLaunch::Shared().traceInFile(__FILE__, __func__, __LINE__, (tag))

class KRAnalytics {
public:
    using Params = std::map<std::string, std::string>;
    virtual ~KRAnalytics() = default;
    virtual bool start() { return true; }
    virtual bool restart() { return true; }
    virtual void stop() {}
    virtual void sendEvent(const std::string& name, const std::optional<Params>& params) {
        (void)name;
        (void)params;
    }
};

// Writes each event to the log (level 3) and sends it nowhere.
class KRAnalyticsLocalLog : public KRAnalytics {
public:
    void sendEvent(const std::string& name, const std::optional<Params>& params) override;
};

class KRAnalyticsManager {
public:
    static KRAnalyticsManager& Shared();
    virtual ~KRAnalyticsManager() = default;

    void addAnalytics(std::shared_ptr<KRAnalytics> analytics);
    std::vector<std::shared_ptr<KRAnalytics>> analytics() const;
    // False here; a subclass that collects events answers true.
    virtual bool enabled() const { return false; }
    bool started() const;

    // Starts the back ends (the first time in the process) or restarts them;
    // true only when enabled and every back end agreed.
    bool start();
    void stop();
    // To every back end when forced or enabled, started or not.
    void sendEvent(const std::string& name, const std::optional<KRAnalytics::Params>& params, bool force);
    void sendEvent(const std::string& name, const std::optional<KRAnalytics::Params>& params) {
        sendEvent(name, params, false);
    }
    void sendEvent(const std::string& name) { sendEvent(name, std::nullopt, false); }

protected:
    KRAnalyticsManager() = default;

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<KRAnalytics>> analytics_;
    bool started_ = false;
    bool everStarted_ = false;
};
