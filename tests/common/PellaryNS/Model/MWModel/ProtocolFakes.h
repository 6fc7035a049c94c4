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

private:
    bool locked_;
};

class FakePage : public PageModelBase, public FakeObject {
public:
    explicit FakePage(std::shared_ptr<SectionModelBase> section) : section_(std::move(section)) {}
    std::shared_ptr<SectionModelBase> parentSection() override { return section_; }

private:
    std::shared_ptr<SectionModelBase> section_;
};

}  // namespace ModelTest
