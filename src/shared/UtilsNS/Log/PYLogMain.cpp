#include "shared/UtilsNS/Log/PYLogMain.h"

#include <optional>

#include "shared/utils/LogHub.h"

namespace {

std::optional<int> lookUp(const std::shared_ptr<const PYLogMain::Levels>& levels, std::string_view name) {
    const auto it = levels->find(std::string(name));
    if (it == levels->end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Receives the engine's log statements and reports the hub's settings to
// engine code.
class PYLogMain::EngineHub final : public Korvanth::Log::Hub {
public:
    explicit EngineHub(PYLogMain& main) : main_(main) {}

    void pass(const Korvanth::Log::Entry& entry) override {
        PYLogContext context;
        for (const auto& [key, value] : entry.context())
            context.emplace(Korvanth::Log::toUTF8(key), PYLogBytes(value.begin(), value.end()));
        auto record = PYLogEntry::newInProjectCalled(entry.project(), entry.file(), entry.function(),
                                                     entry.line(), entry.level(), std::move(context),
                                                     [&entry] { return entry.textUTF8(); });
        main_.passEntry(record);
        // The message block reads the statement, which ends with this call:
        // a pipe that kept the record gets the text fixed now.
        if (record.use_count() > 1) (void)record->message();
    }

    int levelRoot() const override { return main_.levelRoot(); }
    std::optional<int> levelPack(std::string_view name) const override {
        return lookUp(main_.packLevels(), name);
    }
    std::optional<int> levelProj(std::string_view name) const override {
        return lookUp(main_.projLevels(), name);
    }
    bool enabled() const override { return main_.enabled(); }

private:
    PYLogMain& main_;
};

PYLogMain& PYLogMain::Shared() {
    // Never destroyed: statements logged from other static destructors at
    // exit must still find the hub.
    static PYLogMain* instance = [] {
        auto* main = new PYLogMain();
        Korvanth::Log::installHub(main->engineHub_.get());
        return main;
    }();
    return *instance;
}

PYLogMain::PYLogMain()
    : levelPack_(std::make_shared<const Levels>()),
      levelProj_(std::make_shared<const Levels>()),
      engineHub_(std::make_unique<EngineHub>(*this)) {}

PYLogMain::~PYLogMain() = default;

bool PYLogMain::enabled() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return enabled_;
}

void PYLogMain::setEnabled(bool enabled) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    enabled_ = enabled;
}

PYLogLevel PYLogMain::levelRoot() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return levelRoot_;
}

void PYLogMain::setLevelRoot(PYLogLevel level) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    levelRoot_ = level;
}

PYLogMain::Levels PYLogMain::levelPack() const {
    return *packLevels();
}

void PYLogMain::setLevelPack(Levels levels) {
    auto next = std::make_shared<const Levels>(std::move(levels));
    std::lock_guard<std::mutex> guard(settingsLock_);
    levelPack_ = std::move(next);
}

PYLogMain::Levels PYLogMain::levelProj() const {
    return *projLevels();
}

void PYLogMain::setLevelProj(Levels levels) {
    auto next = std::make_shared<const Levels>(std::move(levels));
    std::lock_guard<std::mutex> guard(settingsLock_);
    levelProj_ = std::move(next);
}

std::shared_ptr<const PYLogMain::Levels> PYLogMain::projLevels() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return levelProj_;
}

std::shared_ptr<const PYLogMain::Levels> PYLogMain::packLevels() const {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return levelPack_;
}

bool PYLogMain::passEntry(const std::shared_ptr<PYLogEntry>& entry) {
    PYLogLevel inForce;
    if (auto level = lookUp(projLevels(), entry->projName())) {
        inForce = *level;
    } else if (auto pack = lookUp(packLevels(), entry->packName())) {
        inForce = *pack;
    } else {
        inForce = levelRoot();
    }
    if (inForce < entry->level()) return false;
    return PYLogPipe::passEntry(entry);
}
