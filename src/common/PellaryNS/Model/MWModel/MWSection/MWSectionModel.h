#pragma once
// A section of the OneNote-backed model seen through the section protocol.
// The section keeps typed accessors under several protocol names (its pages
// are MWPage objects, its parents model classes), so the protocol is answered
// by this adapter, which forwards to the section's own protocol forms.

#include <memory>

#include "common/PellaryNS/Model/MWModel/MWModelAdapter.h"

class MWPage;
class MWSection;

class MWSectionModel : public MWModelAdapter<SectionModelBase, MWSection> {
public:
    explicit MWSectionModel(std::shared_ptr<MWSection> section);
    // None for none.
    static std::shared_ptr<SectionModelBase> of(const std::shared_ptr<MWSection>& section);
    // The section behind a protocol object; none for an object of another
    // model or of another kind.
    static std::shared_ptr<MWSection> sectionIn(const std::shared_ptr<ModelObjectBase>& object);

    std::shared_ptr<MWSection> section() const { return object_; }

    // ModelObjectBase
    void setObjectGuid(const KRUUID& value) override;
    std::string auxId() const override;
    void setAuxId(const std::string& value) override;
    std::optional<uint32_t> color() const override;
    std::optional<std::string> colorHex() const override;
    void setColorHex(const std::optional<std::string>& value) override;
    Date dateCreated() const override { return std::nullopt; }
    void setDateCreated(Date) override {}
    Date dateLastModified() const override;
    void setDateLastModified(Date value) override;
    std::string path() const override;
    std::string externalPath() override;
    void setExternalPath(const std::string&) override {}
    std::string shortDisplayPathWithSeparator(const std::string& separator) const override;

    // SectionModelBase
    bool isLocked() override;
    bool isEncrypted() override;
    bool isTempCopy() override;
    bool encryptionInProgress() override;
    int64_t orderInParent() const override;
    void setOrderInParent(int64_t value) override;
    bool canRename() override;
    void renameTo(const std::string& name) override;
    std::optional<KRError> validateRenameToName(const std::string& name) override;
    std::shared_ptr<SectionGroupModelBase> parentNotebook() override;
    std::shared_ptr<SectionGroupModelBase> parentSectionGroup() override;
    bool isDataAvailable() override;
    void setIsDataAvailable(bool value) override;
    void load() override;
    void save() override;
    void saveWithCompletionHandler(Done handler) override;
    bool shouldSkipPageReload() override;
    void setShouldSkipPageReload(bool value) override;

    PageList pages() override;
    PagePtr findPageByShortName(const std::string& name) override;
    PagePtr initPageWithAuxId(const std::string& auxId) override;
    void createPageWithName(const std::string& name, PageHandler handler) override;
    void createPageWithName(const std::string& name, int64_t index, PageHandler handler) override;
    void createPageWithName(const std::string& name, int64_t index, int64_t level,
                            PageHandler handler) override;
    void createPageWithNameResetIndent(const std::string& name, int64_t index, bool resetIndent,
                                       PageHandler handler) override;
    void deletePage(const std::shared_ptr<ModelObjectBase>& page) override;
    void deletePages(const ObjectList& pages, DoneHandler handler) override;
    void increasePagesLevel(const ObjectList& pages) override;
    void decreasePagesLevel(const ObjectList& pages) override;
    void movePages(const ObjectList& pages, bool showProgress, PagesHandler handler) override;
    void movePages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after, bool showProgress,
                   PagesHandler handler) override;
    void movePages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after, int64_t level,
                   bool showProgress, PagesHandler handler) override;
    void copyPages(const ObjectList& pages, bool showProgress, PagesHandler handler) override;
    void copyPages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after, bool showProgress,
                   PagesHandler handler) override;
    void copyPages(const ObjectList& pages, const std::shared_ptr<ModelObjectBase>& after, int64_t level,
                   bool showProgress, PagesHandler handler) override;

    bool verifyPassword(const std::string& password) override;
    bool unlock(const std::string& password) override;
    void lock() override;
    bool setPassword(const std::string& password) override;
    bool removePassword() override;
    bool changePassword(const std::string& oldPassword, const std::string& newPassword,
                        bool reencrypt) override;
    void stopEncrypting() override;
    void refreshLockTimeCounter() override;
    void freezeLockTimeCounter() override;
    bool lockIfNeeded() override;
};
