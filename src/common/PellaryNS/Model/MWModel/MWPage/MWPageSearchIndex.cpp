#include "common/PellaryNS/Model/MWModel/MWPage/MWPageSearchIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <streambuf>

#include "common/Indexora/FacadePageSource.h"
#include "common/Indexora/IndexoraClient.h"
#include "common/Indexora/SearchServer.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/ToolsNS/Deadline.h"
#include "common/ToolsNS/Limits.h"
#include "common/ToolsNS/OneStoreIndexer/MWOneStoreIndexer.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/Threads/KROperationQueue.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace {

using namespace Korvanth;

std::mutex& settingLock() {
    static std::mutex lock;
    return lock;
}

std::string& socketSetting() {
    static std::string path;
    return path;
}

// Several pages may be read at once, each with its own facade. The queue
// lives as long as the process: its workers are never joined during exit,
// when the libraries they use may already be shut down.
KROperationQueue& queue() {
    static KROperationQueue* q = new KROperationQueue("com.marrowick.pellary.PageSearchIndex", 4);
    return *q;
}

// Runs the completion once, however the work ends.
void completeGuarded(const MWPageSearchIndex::Completion& completion, const PageSearchIndexResult& result) {
    if (!completion) return;
    try {
        completion(result);
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("MWPage.generateSearchIndex: completion failed: ") + e.what());
    } catch (...) {
        MWModelLog(1, "MWPage.generateSearchIndex: completion failed");
    }
}

}  // namespace

PageSearchIndexError MWPageSearchIndex::error(int64_t code, const std::string& description) {
    return PageSearchIndexError{kErrorDomain, code, description};
}

void MWPageSearchIndex::setServiceSocketPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(settingLock());
    socketSetting() = path;
}

std::string MWPageSearchIndex::serviceSocketPath() {
    {
        std::lock_guard<std::mutex> guard(settingLock());
        if (!socketSetting().empty()) return socketSetting();
    }
    return Indexora::defaultSocketPath();
}

PageSearchIndexResult MWPageSearchIndex::_buildResultFromReply(const Indexora::SearchReply& reply) {
    PageSearchIndexResult result;
    if (reply.error) {
        result.error = PageSearchIndexError{reply.error->domain, reply.error->code, reply.error->domain};
        return result;
    }
    if (reply.data) {
        try {
            result.indexModel = ToolsNS::Serializer::deserialize(*reply.data);
        } catch (const std::exception& e) {
            result.error = error(kErrorBadReply, e.what());
            return result;
        }
    }
    result.dateCreated = reply.created;
    result.dateLastModified = reply.lastModified;
    result.authorOriginal = reply.author;
    result.authorMostRecent = reply.mostRecentAuthor;
    result.color = reply.colour;
    return result;
}

PageSearchIndexResult MWPageSearchIndex::readFromService(const std::string& sectionPath,
                                                         const KRUUIDex& pageId, const std::string& format,
                                                         const Exclusions& imageIds, const Exclusions& inkIds,
                                                         const Exclusions& fileIds) {
    PageSearchIndexResult result;
    const int fd = ::open(sectionPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = error(kErrorCannotOpen, "Cannot open section file");
        return result;
    }
    Indexora::UniqueFd file(fd);
    Indexora::SearchRequest request;
    request.page = pageId.copyXX();
    request.format = format;
    request.excludeImageIds = imageIds;
    request.excludeInkIds = inkIds;
    request.excludeFileIds = fileIds;
    try {
        Indexora::IndexoraClient client(serviceSocketPath());
        return _buildResultFromReply(client.readPage(file.get(), request));
    } catch (const std::exception& e) {
        MWModelLog(2, std::string("Unable to access search daemon: ") + e.what());
        result.error = error(kErrorNoService, std::string("Unable to access search daemon: ") + e.what());
    }
    return result;
}

PageSearchIndexResult MWPageSearchIndex::readInProcess(Korvanth::MSONE::Facade& facade,
                                                       const KRUUIDex& pageId, const Exclusions& imageIds,
                                                       const Exclusions& inkIds, const Exclusions& fileIds) {
    PageSearchIndexResult result;
    try {
        auto source = Indexora::makeOpenFacadePageSource(facade);
        ToolsNS::MWOneStoreIndexer indexer(source);
        uint32_t color = 0;
        result.indexModel = indexer.readPage(pageId.copyXX(), imageIds, inkIds, fileIds, &color);
        result.color = color;
        const ToolsNS::PageMetadata meta = source->MetadataOf(pageId.copyXX());
        result.dateCreated = meta.created;
        result.dateLastModified = meta.lastModified;
        result.authorMostRecent = meta.mostRecentAuthor;
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Couldn't generate search index from facade. Error: '") + e.what() + "'");
        // What was filled stays, but the requester must not take a partial
        // index for the whole page.
        result.error = error(kErrorReadFailed, e.what());
    }
    return result;
}

void MWPageSearchIndex::requestFromService(const std::string& sectionPath, const KRUUIDex& pageId,
                                           const std::string& format, const Exclusions& imageIds,
                                           const Exclusions& inkIds, const Exclusions& fileIds,
                                           Completion completion) {
    auto run = [=] {
        PageSearchIndexResult result;
        try {
            result = readFromService(sectionPath, pageId, format, imageIds, inkIds, fileIds);
        } catch (const std::exception& e) {
            result.error = error(kErrorNoService, e.what());
        }
        completeGuarded(completion, result);
    };
    queue().performOperationWithBlock(run);
}

void MWPageSearchIndex::requestInProcess(std::shared_ptr<Korvanth::MSONE::Facade> facade,
                                         const KRUUIDex& pageId, const Exclusions& imageIds,
                                         const Exclusions& inkIds, const Exclusions& fileIds,
                                         Completion completion) {
    std::shared_ptr<KRThread> caller;
    if (KRThread* current = KRThread::current()) caller = current->shared_from_this();
    queue().performOperationWithBlock([=] {
        PageSearchIndexResult result;
        if (facade)
            result = readInProcess(*facade, pageId, imageIds, inkIds, fileIds);
        else
            result.error = error(kErrorCannotOpen, "Cannot open section file");
        if (caller && !caller->isFinished()) {
            caller->performAction([completion, result] { completeGuarded(completion, result); });
        } else {
            completeGuarded(completion, result);
        }
    });
}
