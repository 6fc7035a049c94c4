#pragma once
// Small objects of the model protocols for tests of code that holds them
// (the clipboard, the adapters' kind checks): plain values, no model behind.

#include <memory>
#include <string>

#include "common/PellaryNS/Model/MWModel/Services/ModelProtocols.h"

namespace ModelTest {

class FakeObject : public virtual ModelObjectBase {
public:
    KRUUID objectGuid() const override { return guid_; }
    void setObjectGuid(const KRUUID&) override {}
    std::string auxId() const override { return guid_.osgstring(); }
    void setAuxId(const std::string&) override {}
    std::string name() const override { return name_; }
    void setName(const std::string& value) override { name_ = value; }
    std::string iconName() const override { return {}; }
    void setIconName(const std::string&) override {}
    bool isReadonly() override { return false; }
    std::string readonlyReason() override { return {}; }
    std::optional<uint32_t> color() const override { return std::nullopt; }
    std::optional<std::string> colorHex() const override { return std::nullopt; }
    void setColorHex(const std::optional<std::string>&) override {}
    Date dateCreated() const override { return std::nullopt; }
    void setDateCreated(Date) override {}
    Date dateLastModified() const override { return std::nullopt; }
    void setDateLastModified(Date) override {}
    std::shared_ptr<void> dataModel() const override { return nullptr; }
    std::string link() const override { return {}; }
    std::string path() const override { return {}; }
    void setPath(const std::string&) override {}
    std::string pathInModel() const override { return {}; }
    std::string externalPath() override { return {}; }
    void setExternalPath(const std::string&) override {}
    std::string shortDisplayPathWithSeparator(const std::string&) const override { return name_; }

private:
    KRUUID guid_;
    std::string name_;
};

class FakeSection : public SectionModelBase, public FakeObject {
public:
    explicit FakeSection(bool locked = false) : locked_(locked) {}
    bool isLocked() override { return locked_; }
    void setLocked(bool value) { locked_ = value; }

    bool isEncrypted() override { return locked_; }
    bool isTempCopy() override { return false; }
    bool encryptionInProgress() override { return false; }
    int64_t orderInParent() const override { return 0; }
    void setOrderInParent(int64_t) override {}
    bool canRename() override { return true; }
    void renameTo(const std::string& name) override { setName(name); }
    std::optional<KRError> validateRenameToName(const std::string&) override { return std::nullopt; }
    std::shared_ptr<SectionGroupModelBase> parentNotebook() override { return nullptr; }
    std::shared_ptr<SectionGroupModelBase> parentSectionGroup() override { return nullptr; }
    bool isDataAvailable() override { return true; }
    void setIsDataAvailable(bool) override {}
    void load() override {}
    void save() override {}
    void saveWithCompletionHandler(Done handler) override {
        if (handler) handler();
    }
    bool shouldSkipPageReload() override { return false; }
    void setShouldSkipPageReload(bool) override {}
    PageList pages() override { return {}; }
    PagePtr findPageByShortName(const std::string&) override { return nullptr; }
    PagePtr initPageWithAuxId(const std::string&) override { return nullptr; }
    void createPageWithName(const std::string&, PageHandler) override {}
    void createPageWithName(const std::string&, int64_t, PageHandler) override {}
    void createPageWithName(const std::string&, int64_t, int64_t, PageHandler) override {}
    void createPageWithNameResetIndent(const std::string&, int64_t, bool, PageHandler) override {}
    void deletePage(const std::shared_ptr<ModelObjectBase>&) override {}
    void deletePages(const ObjectList&, DoneHandler) override {}
    void increasePagesLevel(const ObjectList&) override {}
    void decreasePagesLevel(const ObjectList&) override {}
    void movePages(const ObjectList&, bool, PagesHandler) override {}
    void movePages(const ObjectList&, const std::shared_ptr<ModelObjectBase>&, bool, PagesHandler) override {}
    void movePages(const ObjectList&, const std::shared_ptr<ModelObjectBase>&, int64_t, bool,
                   PagesHandler) override {}
    void copyPages(const ObjectList&, bool, PagesHandler) override {}
    void copyPages(const ObjectList&, const std::shared_ptr<ModelObjectBase>&, bool, PagesHandler) override {}
    void copyPages(const ObjectList&, const std::shared_ptr<ModelObjectBase>&, int64_t, bool,
                   PagesHandler) override {}
    bool verifyPassword(const std::string&) override { return false; }
    bool unlock(const std::string&) override { return false; }
    void lock() override {}
    bool setPassword(const std::string&) override { return false; }
    bool removePassword() override { return false; }
    bool changePassword(const std::string&, const std::string&, bool) override { return false; }
    void stopEncrypting() override {}
    void refreshLockTimeCounter() override {}
    void freezeLockTimeCounter() override {}
    bool lockIfNeeded() override { return false; }

private:
    bool locked_;
};

class FakePage : public PageModelBase, public FakeObject {
public:
    explicit FakePage(std::shared_ptr<SectionModelBase> section) : section_(std::move(section)) {}
    std::shared_ptr<SectionModelBase> parentSection() override { return section_; }
    std::shared_ptr<SectionGroupModelBase> parentNotebook() override { return nullptr; }
    int64_t level() override { return 1; }
    void setLevel(int64_t) override {}
    std::string displayName() override { return name(); }
    bool hasSubpages() override { return false; }
    std::string linkToPageObject(const std::string&) override { return {}; }
    void loadMeta() override {}
    void saveMeta() override {}
    void loadContent() override {}
    void saveContent() override {}
    void increaseLevel() override {}
    void decreaseLevel() override {}

private:
    std::shared_ptr<SectionModelBase> section_;
};

}  // namespace ModelTest
