#include "shared/UtilsNS/Log/PYLogPipe.h"

#include <algorithm>

PYLogPipe::PYLogPipe() : pipes_(std::make_shared<const Pipes>()) {}

PYLogPipe::~PYLogPipe() = default;

void PYLogPipe::attachPipe(std::shared_ptr<PYLogPipe> pipe) {
    if (!pipe) return;
    std::lock_guard<std::mutex> guard(lock_);
    auto next = std::make_shared<Pipes>(*pipes_);
    next->push_back(std::move(pipe));
    pipes_ = std::move(next);
}

void PYLogPipe::detachPipe(const std::shared_ptr<PYLogPipe>& pipe) {
    std::lock_guard<std::mutex> guard(lock_);
    auto next = std::make_shared<Pipes>(*pipes_);
    next->erase(std::remove(next->begin(), next->end(), pipe), next->end());
    pipes_ = std::move(next);
}

PYLogPipe::Pipes PYLogPipe::pipes() const {
    return *snapshot();
}

void PYLogPipe::setPipes(Pipes pipes) {
    auto next = std::make_shared<const Pipes>(std::move(pipes));
    std::lock_guard<std::mutex> guard(lock_);
    pipes_ = std::move(next);
}

std::shared_ptr<const PYLogPipe::Pipes> PYLogPipe::snapshot() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pipes_;
}

bool PYLogPipe::passEntry(const std::shared_ptr<PYLogEntry>& entry) {
    const auto current = snapshot();
    for (const auto& pipe : *current) {
        if (!pipe->passEntry(entry)) return false;
    }
    return true;
}
