#pragma once
// A page of the OneNote-backed model seen through the page protocol: an
// adapter forwarding to the page's own protocol forms (the page keeps typed
// accessors under several of the protocol's names).

#include <memory>

#include "common/PellaryNS/Model/MWModel/MWModelAdapter.h"

class MWPage;

class MWPageModel : public MWModelAdapter<PageModelBase, MWPage> {
public:
    explicit MWPageModel(std::shared_ptr<MWPage> page);
    // None for none.
    static std::shared_ptr<PageModelBase> of(const std::shared_ptr<MWPage>& page);
    // The page behind a protocol object; none for anything else.
    static std::shared_ptr<MWPage> pageIn(const std::shared_ptr<ModelObjectBase>& object);

    std::shared_ptr<MWPage> page() const { return object_; }

    // ModelObjectBase
    void setObjectGuid(const KRUUID& value) override;
    std::string auxId() const override;
    void setAuxId(const std::string& value) override;
    std::optional<uint32_t> color() const override;
    std::optional<std::string> colorHex() const override { return std::nullopt; }
    void setColorHex(const std::optional<std::string>&) override {}
    Date dateCreated() const override;
    void setDateCreated(Date value) override;
    Date dateLastModified() const override;
    void setDateLastModified(Date value) override;
    std::string path() const override;
    std::string externalPath() override;
    void setExternalPath(const std::string&) override {}
    std::string shortDisplayPathWithSeparator(const std::string& separator) const override;

    // PageModelBase
    std::shared_ptr<SectionModelBase> parentSection() override;
    std::shared_ptr<SectionGroupModelBase> parentNotebook() override;
    int64_t level() override;
    void setLevel(int64_t value) override;
    std::string displayName() override;
    bool hasSubpages() override;
    std::string linkToPageObject(const std::string& objectId) override;
    void loadMeta() override;
    void saveMeta() override;
    void loadContent() override {}
    void saveContent() override {}
    void increaseLevel() override;
    void decreaseLevel() override;
};
