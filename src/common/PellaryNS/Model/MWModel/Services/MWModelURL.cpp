#include "common/PellaryNS/Model/MWModel/Services/MWModelURL.h"

#include <cstdio>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace {

constexpr char kStorageTypeQueryParam[] = "_storageType";

// A link text reads with its escapes removed, so a name is written as it is:
// escaping it and then decoding the link gives back the same text.
std::shared_ptr<MWModelURL> linkWithText(std::string text) {
    return std::make_shared<MWModelURL>(std::move(text));
}

std::string entityPathOfSection(const MWSection& section, const MWSectionGroup& group) {
    const std::string groupPath = group.pathInNotebook();
    return groupPath.empty() ? section.fileName() : groupPath + "/" + section.fileName();
}

std::string withStorageType(const std::string& address, const std::string& storageType) {
    const size_t fragment = address.find('#');
    std::string head = address.substr(0, fragment);
    const std::string tail = fragment == std::string::npos ? std::string() : address.substr(fragment);
    const char joint = head.find('?') == std::string::npos ? '?' : '&';
    return head + joint + kStorageTypeQueryParam + "=" + storageType + tail;
}

struct SectionPlace {
    std::string entityPath;
    std::string basePath;
    std::string sectionGuid;
};

std::optional<SectionPlace> placeOf(const MWSection& section) {
    auto group = section.sectionGroup();
    if (!group) return std::nullopt;
    auto notebook = group->notebook();
    const std::string guid = section.hyperlinkEntityGuidStr();
    if (!notebook || guid.empty()) return std::nullopt;
    return SectionPlace{entityPathOfSection(section, *group),
                        MWModelURL::_cleanedBasePathForNotebook(*notebook), guid};
}

std::optional<std::string> pageLinkWithObjectPart(const MWPage& page, const std::string& objectPart) {
    auto section = page.section();
    if (!section) return std::nullopt;
    const auto place = placeOf(*section);
    const std::string pageGuid = page.hyperlinkEntityGuidStr();
    if (!place || pageGuid.empty()) return std::nullopt;
    const std::string name = page.name();
    return "onenote:" + place->entityPath + "#" + (name.empty() ? std::string() : name + "&") +
           "section-id={" + place->sectionGuid + "}&page-id={" + pageGuid + "}&" + objectPart +
           "end&base-path=" + place->basePath;
}

}  // namespace

std::string MWModelURL::_cleanedBasePathForNotebook(MWNotebook& notebook) {
    std::string base = notebook.externalPath();
    if (!base.empty() && base.front() == '/') base = notebook.name();
    const std::string storageType = notebook.storageType();
    if ((storageType == MWStorageTypeConst::WebDav() ||
         storageType == MWStorageTypeConst::SharePoint_OnPrem()) &&
        base.rfind("http", 0) == 0)
        base = withStorageType(base, storageType);
    return base;
}

std::shared_ptr<MWModelURL> MWModelURL::createURLWithSectionGroup(MWSectionGroup& group) {
    auto notebook = group.notebook();
    if (!notebook) return nullptr;
    return linkWithText("onenote:" + group.pathInNotebook() +
                        "#base-path=" + _cleanedBasePathForNotebook(*notebook));
}

std::shared_ptr<MWModelURL> MWModelURL::createURLWithSection(const MWSection& section) {
    const auto place = placeOf(section);
    if (!place) return nullptr;
    return linkWithText("onenote:" + place->entityPath + "#section-id={" + place->sectionGuid +
                        "}&end&base-path=" + place->basePath);
}

std::shared_ptr<MWModelURL> MWModelURL::createURLWithPage(const MWPage& page) {
    const auto text = pageLinkWithObjectPart(page, {});
    return text ? linkWithText(*text) : nullptr;
}

std::shared_ptr<MWModelURL> MWModelURL::createURLWithPage(const MWPage& page, const std::string& objectId) {
    const KRUUIDex object = KRUUIDex::newWithString(objectId);
    if (object.isZero()) return nullptr;
    char index[16];
    std::snprintf(index, sizeof index, "%x", object.index());
    const auto text = pageLinkWithObjectPart(page, "object-id={" + object.osgstring() + "}&" + index + "&");
    return text ? linkWithText(*text) : nullptr;
}
