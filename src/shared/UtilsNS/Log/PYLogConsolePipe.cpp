#include "shared/UtilsNS/Log/PYLogConsolePipe.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "platform/MainQueue.h"
#include "shared/UtilsNS/Log/PYLogLine.h"

namespace {

void printToStandardOutput(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed line by line, so that nothing is lost when the process ends
    // abruptly.
    std::fflush(stdout);
}

}  // namespace

PYLogConsolePipe::PYLogConsolePipe() : writer_(printToStandardOutput) {}

PYLogConsolePipe::PYLogConsolePipe(Writer writer)
    : writer_(writer ? std::move(writer) : Writer(printToStandardOutput)) {}

std::string PYLogConsolePipe::consoleLine(const PYLogEntry& entry) {
    std::string text = entry.message();
    if (text.empty()) {
        const PYLogContext& context = entry.context();
        const std::string* mark = PYLogContextText(context, PYLOG_cFILEMARK);
        // The sync engine opens and closes its logs per file; announcing each
        // would flood the console.
        if (mark && *mark == "Sync") return std::string();
        const std::string* path = PYLogContextText(context, PYLOG_cFILEPATH);
        const std::string shown = path ? *path : std::string();
        text = PYLogContextFlag(context, PYLOG_cFILESTAT)
                   ? fmt::format("Log stream opened at path '{}'", shown)
                   : fmt::format("Log stream closed at path '{}'", shown);
    }
    const auto millis =
        std::chrono::floor<std::chrono::milliseconds>(entry.timestamp().time_since_epoch()).count();
    const auto seconds = static_cast<unsigned long long>(millis / 1000 % 86400);
    const auto ms = static_cast<unsigned long long>(millis % 1000);
    std::string label = PYLogThreadLabel(entry.thread()).substr(0, 9);
    return fmt::format("{:02}:{:02}:{:02}.{:03} [{}] {}: {}\n", seconds / 3600, seconds % 3600 / 60,
                       seconds % 60, ms, PYLogLine::padRight(label, 8),
                       PYLogLine::padLeft(PYLogLine::projectLabel(entry.projName()), 13), text);
}

bool PYLogConsolePipe::passEntry(const std::shared_ptr<PYLogEntry>& entry) {
    std::string line = consoleLine(*entry);
    if (line.empty()) return true;
    if (entry->projName() == "Indexora") {
        writer_(line);
    } else {
        Platform::MainQueue::post([writer = writer_, line = std::move(line)] { writer(line); });
    }
    return true;
}
