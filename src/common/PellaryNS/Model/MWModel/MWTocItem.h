#pragma once
// The base of the objects that have an entry in a table of contents (section
// groups, notebooks, sections): the file identity GUID their file carries,
// the link to the containing item's GUID, their place among the siblings,
// a stored colour, and the mapping to and from a table-of-contents entry.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/PellaryNS/Model/MWModel/MWModelObjectBase.h"

namespace Korvanth::MSONE {
class JcidPersistablePropertyContainerForTOCSectionGenerated;
}

class MWTocItem : public MWModelObjectBase {
public:
    static constexpr uint32_t kNoOrder = 0xFFFFFFFF;
    using Date = std::optional<std::chrono::system_clock::time_point>;

    explicit MWTocItem(const std::shared_ptr<MWModelObjectBase>& parent);
    // Also takes the path and a name made of its last component without the
    // extension.
    void initWithPath(const std::string& path);

    KRUUIDex oidInParentOneStore() const;
    void setOidInParentOneStore(const KRUUIDex& value);
    uint32_t KRColor() const { return color_; }
    void setKRColor(uint32_t value) { color_ = value; }
    uint32_t notebookElementOrderingId() const { return ordering_; }
    void setNotebookElementOrderingId(uint32_t value) { ordering_ = value; }
    KRUUID fileIdentityGuid() const;
    virtual void setFileIdentityGuid(const KRUUID& value);
    Date lastModified() const;
    void setLastModified(Date value);
    std::shared_ptr<MWTocItem> parentTocItem() const;

    virtual std::string fileName() const { return name(); }
    KRUUID ancestorGuid() const;
    KRUUID modelObjectId() const override { return fileIdentityGuid(); }
    // The file identity; for an item without one, a random identity made on
    // first request and kept for the object's whole life.
    KRUUID objectGuid() const;

    void copyDataToContainer(
        Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) const;
    bool equalToTocContainer(
        Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) const;
    bool updateExistingTocContainer(
        Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) const;

    // The GUID rules. All work on the item's own file (facadePath).
    void quickReadGuid();
    // Gives the file a new GUID; the item takes it only once the header is
    // written. Throws when the header cannot be written.
    void updateCRC();
    void regenerateGuid();
    void checkAndFixEmptyID();
    virtual void checkAndFixGuid();
    void _checkAndUpdateGuidAncestor();
    bool checkFormatMatch(MWModelObjectBase& other);

    // A section marked for deletion is passed over by the duplicate check.
    virtual bool isPendingDelete() const { return false; }

    // While a folder is being read on this thread, nothing already on disk
    // is rewritten (headers included).
    class ReadingFolder {
    public:
        ReadingFolder();
        ~ReadingFolder();
        ReadingFolder(const ReadingFolder&) = delete;
        ReadingFolder& operator=(const ReadingFolder&) = delete;
    };
    static bool isReadingFolder();

protected:
    bool fileExists();

private:
    mutable std::mutex idLock_;
    KRUUIDex oid_ = KRUUIDex::Empty();
    uint32_t color_ = 0;
    uint32_t ordering_ = kNoOrder;
    KRUUID fileIdentityGuid_ = KRUUID::Empty();
    mutable KRUUID keptObjectGuid_ = KRUUID::Empty();
    Date lastModified_;
};
