#include "common/PellaryNS/Model/MWModel/MWPage/MWPageLoadTracker.h"

#include "shared/UtilsNS/Threads/KRThread.h"

MWPageLoadTracker& MWPageLoadTracker::shared() {
    static MWPageLoadTracker tracker;
    return tracker;
}

MWPageLoadTracker::MWPageLoadTracker() : syncQueue_(KRThread::start("pellary.page.load.tracker")) {}

MWPageLoadTracker::~MWPageLoadTracker() {
    syncQueue_->stop();
    syncQueue_->waitUntilFinished();
}

void MWPageLoadTracker::markLoadingStart(const std::string& key) {
    syncQueue_->performAction([this, key] { loadingByPageId_[key] = true; });
}

void MWPageLoadTracker::markLoadingEnd(const std::string& key) {
    syncQueue_->performAction([this, key] { loadingByPageId_.erase(key); });
}

bool MWPageLoadTracker::isLoading(const std::string& key) {
    bool loading = false;
    syncQueue_->performAction(
        [this, &key, &loading] {
            const auto found = loadingByPageId_.find(key);
            loading = found != loadingByPageId_.end() && found->second;
        },
        true);
    return loading;
}
