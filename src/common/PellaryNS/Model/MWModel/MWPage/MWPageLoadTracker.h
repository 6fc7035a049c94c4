#pragma once
// The pages whose content is being loaded into a renderer instance, for the
// whole process. The renderer marks a page when it starts loading it and
// clears the mark when done; any thread may ask. There is no count: one end
// mark clears any number of start marks.

#include <map>
#include <memory>
#include <string>

class KRThread;
class MWPage;

class MWPageLoadTracker {
public:
    static MWPageLoadTracker& shared();
    MWPageLoadTracker();
    ~MWPageLoadTracker();
    MWPageLoadTracker(const MWPageLoadTracker&) = delete;
    MWPageLoadTracker& operator=(const MWPageLoadTracker&) = delete;

    // Marks are queued and return at once; a query waits for the queue, so
    // it sees every mark queued before it. Null pages are ignored and are
    // never loading.
    void markLoadingStartForPage(const std::shared_ptr<MWPage>& page);
    void markLoadingEndForPage(const std::shared_ptr<MWPage>& page);
    bool isPageCurrentlyLoading(const std::shared_ptr<MWPage>& page);

    // The same by the page's key (the text of its object GUID).
    void markLoadingStart(const std::string& key);
    void markLoadingEnd(const std::string& key);
    bool isLoading(const std::string& key);

    static std::string _keyForPage(const MWPage& page);

private:
    // Read and changed only on the queue.
    std::map<std::string, bool> loadingByPageId_;
    std::shared_ptr<KRThread> syncQueue_;
};
