#pragma once
// The process-wide logging hub. It drops records above the level in force
// for them and hands the rest to its pipes in order. Creating it also makes
// it the receiver of the engine's log statements (Korvanth::Log).

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shared/UtilsNS/Log/PYLogPipe.h"

class PYLogMain : public PYLogPipe {
public:
    using Levels = std::map<std::string, PYLogLevel>;

    // Every logger writes to this single instance; it is made when first
    // asked for and never destroyed, so logging works during shutdown too.
    static PYLogMain& Shared();

    bool enabled() const;
    void setEnabled(bool enabled);

    // 1 until set.
    PYLogLevel levelRoot() const;
    void setLevelRoot(PYLogLevel level);

    // Package ("shared", "common") to level; empty until set.
    Levels levelPack() const;
    void setLevelPack(Levels levels);

    // Project without its platform suffix ("re_vivuzodo", "PellaryNS") to
    // level; empty until set.
    Levels levelProj() const;
    void setLevelProj(Levels levels);

    // The level in force is the project's, else the package's, else the
    // root level; a record above it is dropped (false) without trace.
    bool passEntry(const std::shared_ptr<PYLogEntry>& entry) override;

private:
    class EngineHub;

    PYLogMain();
    ~PYLogMain() override;

    std::shared_ptr<const Levels> projLevels() const;
    std::shared_ptr<const Levels> packLevels() const;

    mutable std::mutex settingsLock_;
    bool enabled_ = false;
    PYLogLevel levelRoot_ = 1;
    // Replaced as a whole, so that lookups work on a snapshot without
    // holding the lock.
    std::shared_ptr<const Levels> levelPack_;
    std::shared_ptr<const Levels> levelProj_;
    std::unique_ptr<EngineHub> engineHub_;
};
