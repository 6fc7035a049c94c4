#pragma once
// A stage of the logging chain. A pipe offers each record to its own pipes in
// order; a pipe that answers false has taken the record, and the ones after
// it do not see it.

#include <memory>
#include <mutex>
#include <vector>

#include "shared/UtilsNS/Log/PYLogEntry.h"

class PYLogPipe {
public:
    using Pipes = std::vector<std::shared_ptr<PYLogPipe>>;

    PYLogPipe();
    virtual ~PYLogPipe();
    PYLogPipe(const PYLogPipe&) = delete;
    PYLogPipe& operator=(const PYLogPipe&) = delete;

    // Add at the end, or remove every occurrence. The array is replaced as a
    // whole, so a record being passed keeps the array it started with.
    void attachPipe(std::shared_ptr<PYLogPipe> pipe);
    void detachPipe(const std::shared_ptr<PYLogPipe>& pipe);

    Pipes pipes() const;
    void setPipes(Pipes pipes);

    // False when the record was taken here and must go no further.
    virtual bool passEntry(const std::shared_ptr<PYLogEntry>& entry);

protected:
    // The array as it is now, without copying it.
    std::shared_ptr<const Pipes> snapshot() const;

private:
    mutable std::mutex lock_;
    std::shared_ptr<const Pipes> pipes_;
};
