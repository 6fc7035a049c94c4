#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"

#include <exception>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/Threads/KRThread.h"

MWStore::MWStore(std::shared_ptr<DataModel> dataModel)
    : MWModelObjectBase(nullptr),
      dataModel_(dataModel ? std::move(dataModel) : std::make_shared<DataModel>()),
      thread_(KRThread::start(kThreadName)) {}

MWStore::~MWStore() {
    if (thread_) {
        thread_->stop();
        if (!thread_->isCurrent()) thread_->waitUntilFinished();
    }
}

std::shared_ptr<MWStore> MWStore::create(std::shared_ptr<DataModel> dataModel) {
    return std::make_shared<MWStore>(std::move(dataModel));
}

std::shared_ptr<MWStore> MWStore::modelRoot() {
    return std::static_pointer_cast<MWStore>(shared_from_this());
}

std::shared_ptr<HierarchyCache> MWStore::cacheManager() {
    return dataModel_->cacheManager();
}

std::vector<std::shared_ptr<MWNotebook>> MWStore::notebooks() const {
    return dataModel_->notebooks();
}

std::vector<std::shared_ptr<MWTocItem>> MWStore::allTocItems() const {
    std::vector<std::shared_ptr<MWTocItem>> all;
    const auto list = notebooks();
    for (const auto& notebook : list) all.push_back(notebook);
    for (const auto& notebook : list) {
        for (const auto& group : notebook->allSectionGroups()) all.push_back(group);
        for (const auto& section : notebook->allSections()) all.push_back(section);
    }
    return all;
}

void MWStore::performAndWait(const std::function<void()>& work) {
    if (thread_->isCurrent()) {
        work();
        return;
    }
    std::exception_ptr failure;
    thread_->performAction(
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        true);
    if (failure) std::rethrow_exception(failure);
}

std::shared_ptr<MWNotebook> MWStore::openNotebookAtPath(const std::string& folder) {
    std::shared_ptr<MWNotebook> notebook;
    performAndWait([&] {
        auto format = MWPellary::formatForDirAtPath(folder);
        auto manager = MWModelFileManager::newWithMonitoredPath(folder, format);
        notebook = MWNotebook::newWithParentAndFileManager(shared_from_this(), manager);
        notebook->setPath(folder);
        dataModel_->addNotebook(notebook, false);
        try {
            notebook->readFromFS();
        } catch (...) {
            dataModel_->removeNotebook(notebook);
            notebook->setDeleted();
            throw;
        }
        notebook->announceReadonlyState();
    });
    return notebook;
}
