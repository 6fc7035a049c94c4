#include "shared/UtilsNS/Log/PYLogFlowPipe.h"

#include <filesystem>

#include "shared/UtilsNS/Foundation/DateText.h"
#include "shared/UtilsNS/Foundation/FileText.h"
#include "shared/UtilsNS/MWPathConst.h"

std::shared_ptr<PYLogFlowPipe> PYLogFlowPipe::newWithMark(std::string mark, std::string path,
                                                          bool stickToThread) {
    return std::make_shared<PYLogFlowPipe>(std::move(mark), std::move(path), stickToThread);
}

bool PYLogFlowPipe::passEntry(const std::shared_ptr<PYLogEntry>& entry) {
    bool closing = false;
    if (entry->isStreamNotice()) {
        const std::string* noticeMark = PYLogContextText(entry->context(), PYLOG_cFILEMARK);
        if (!noticeMark || noticeMark->empty()) {
            const bool opening = PYLogContextFlag(entry->context(), PYLOG_cFILESTAT);
            closing = !opening;
            std::string session;
            if (opening) {
                const std::string* flow = PYLogContextText(entry->context(), PYLOG_cFILEPATH);
                session =
                    (std::filesystem::path(flow ? *flow : std::string()) / UtilsNS::timestamp()).string();
                UtilsNS::writeToFile(session, MWPathConst::toLogSession());
            } else {
                session = UtilsNS::readFromFile(MWPathConst::toLogSession());
            }
            const std::string logPath =
                (std::filesystem::path(MWPathConst::toLogs()) / session).string() + ".log";
            PYLogContext context = entry->context();
            context[PYLOG_cFILEPATH] = logPath;
            entry->setContext(std::move(context));
            if (opening) {
                UtilsNS::createDirectoryAtPath(std::filesystem::path(logPath).parent_path().string());
                attachPipe(PYLogFilePipe::newWithMark(mark(), logPath, false));
            }
        }
    }

    const auto own = snapshot();
    const bool result = own->empty() ? true : own->back()->passEntry(entry);
    if (closing && !own->empty()) detachPipe(own->back());
    return result;
}
