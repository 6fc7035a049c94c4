#pragma once
// The storages a notebook can be browsed on, as far as the storage browser
// needs them: an identifier, a name and logo, a session to browse with, and
// the requests a storage makes of the application (show these pages, open
// the notebook at this path). The storage clients themselves come with the
// storage catalogue; until then each storage kind is a descriptor whose
// session is made by a handler the catalogue (or a test) installs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/addin/format/MWFormat.h"
#include "common/addin/format/MWStorageExplorer.h"
#include "common/addin/format/MWStorageNode.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Tree/KRTree.h"
class MWStorage;
class MWViewController;

// A browsing session on one storage.
class KRSyncStorageSession {
public:
    virtual ~KRSyncStorageSession() = default;
    virtual std::shared_ptr<MWStorage> storage() const = 0;
    // The storage's root as a path (the folder reported when the user picks
    // the root itself).
    virtual std::string rootPath() const = 0;
    // The storage's explorer: mode 1 to open notebooks, 0 to choose folders.
    virtual KRTreeIter explorerForMode(int mode) = 0;
};
using KRSyncStorageSessionPtr = std::shared_ptr<KRSyncStorageSession>;

// What a storage asks of its owner.
class MWStorageDelegate {
public:
    virtual ~MWStorageDelegate() = default;
    virtual void onStorageShowVCs(const std::shared_ptr<MWStorage>& storage,
                                  const std::vector<std::shared_ptr<MWViewController>>& viewControllers) = 0;
    virtual void onStorageOpenNotebookAtPath(const std::shared_ptr<MWStorage>& storage,
                                             const std::string& path) = 0;
};

class MWStorage : public std::enable_shared_from_this<MWStorage> {
public:
    enum class Kind {
        AppleCloud,
        DropBox,
        Box,
        SkyDrive,
        SharePoint,
        Office365,
        OnlineSP,
        WebDAV,
        FileSystem
    };
    // Answers the session, or the error that kept it from starting.
    using SessionHandler =
        std::function<void(const KRSyncStorageSessionPtr& session, const std::optional<KRError>& error)>;
    using SessionMaker =
        std::function<void(const std::shared_ptr<MWStorage>& storage, const SessionHandler& handler)>;
    // Whether the notebook was opened (or found), and why not when it was not.
    using OpenCompletion = std::function<void(bool success, const std::optional<KRError>& error)>;
    using NotebookCheck = std::function<void(const std::shared_ptr<MWStorage>& storage,
                                             const std::string& url, const OpenCompletion& completion)>;

    MWStorage(Kind kind, std::string sid, std::string name, std::string logo)
        : kind_(kind), sid_(std::move(sid)), name_(std::move(name)), logo_(std::move(logo)) {}
    virtual ~MWStorage() = default;

    Kind kind() const { return kind_; }
    // The two-letter store identifier.
    const std::string& sid() const { return sid_; }
    const std::string& name() const { return name_; }
    const std::string& logo() const { return logo_; }

    std::weak_ptr<MWStorageDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWStorageDelegate> delegate) { delegate_ = std::move(delegate); }
    // Installed by the storage's client; without one no session can start.
    void setSessionMaker(SessionMaker maker) { sessionMaker_ = std::move(maker); }
    void makeSessionAndHandleResult(const SessionHandler& handler);

    // Whether this storage recognises the address as one of its notebooks.
    virtual bool canOpenURL(const std::string& url) const;
    // Opens the notebook at the address through the delegate once the
    // storage has confirmed it is there; the completion gets the check's
    // answer otherwise.
    virtual void openURL(const std::string& url, const OpenCompletion& completion);
    // Installed by the storage's client, like the session maker; without one
    // no notebook can be found.
    void setNotebookCheck(NotebookCheck check) { notebookCheck_ = std::move(check); }
    virtual void checkNotebookExistsAtURL(const std::string& url, const OpenCompletion& completion);

protected:
    virtual void onWillOpen() {}
    virtual void onDidOpen() {}

private:
    Kind kind_;
    std::string sid_, name_, logo_;
    std::weak_ptr<MWStorageDelegate> delegate_;
    SessionMaker sessionMaker_;
    NotebookCheck notebookCheck_;
};
using MWStoragePtr = std::shared_ptr<MWStorage>;

// The Microsoft storages, whose notebooks are also reached through links of
// the "onenote" scheme: the link names the storage's own address.
class MWOneNoteStorage : public MWStorage {
public:
    using MWStorage::MWStorage;
    static std::string stripOneNoteURL(const std::string& url) { return MWOneNoteLink::stripOneNoteURL(url); }
    bool canOpenURL(const std::string& url) const override { return MWOneNoteLink::canOpenURL(url); }
    void openURL(const std::string& url, const OpenCompletion& completion) override;
};

// The shared instance of each storage kind.
#define PELLARY_STORAGE_KIND(Class, Base)            \
    class Class : public Base {                      \
    public:                                          \
        using Base::Base;                            \
        static std::shared_ptr<MWStorage> Storage(); \
    };
PELLARY_STORAGE_KIND(MWAppleCloud, MWStorage)
PELLARY_STORAGE_KIND(MWDropBox, MWStorage)
PELLARY_STORAGE_KIND(MWBox, MWStorage)
PELLARY_STORAGE_KIND(MWSkyDrive, MWOneNoteStorage)
PELLARY_STORAGE_KIND(MWSharePoint, MWOneNoteStorage)
PELLARY_STORAGE_KIND(MWOffice365, MWOneNoteStorage)
PELLARY_STORAGE_KIND(MWOnlineSP, MWOneNoteStorage)
PELLARY_STORAGE_KIND(MWWebDAV, MWStorage)
PELLARY_STORAGE_KIND(MWFileSystem, MWStorage)
#undef PELLARY_STORAGE_KIND
