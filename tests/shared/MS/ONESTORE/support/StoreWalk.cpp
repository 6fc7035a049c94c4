#include "StoreWalk.h"

#include <memory>
#include <sstream>

#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace TestSupport {

namespace {

std::string text(const UUIDex& id) {
    return id.toString().toUTF8();
}

}  // namespace

size_t StoreSummary::objects() const {
    size_t total = 0;
    for (const auto& space : spaces) total += space.objects;
    return total;
}

size_t StoreSummary::properties() const {
    size_t total = 0;
    for (const auto& space : spaces) total += space.properties;
    return total;
}

size_t StoreSummary::locked() const {
    size_t total = 0;
    for (const auto& space : spaces) total += space.locked;
    return total;
}

std::string StoreSummary::text() const {
    std::ostringstream out;
    out << "file type " << fileType << ", version " << fileVersion << "\n";
    out << "object spaces " << spaces.size() << "\n";
    for (const auto& space : spaces) {
        out << "object space {" << space.osid << "}" << (space.root ? " root" : "") << "\n";
        if (!space.hasRevisionList) out << "  no revision manifest list\n";
        out << "  revisions " << space.revisions.size() << "\n";
        for (const auto& revision : space.revisions) {
            out << "  revision {" << revision.rid << "} on {" << revision.ridDependent << "} role "
                << revision.role << " context {" << revision.context << "}: " << revision.objects
                << " objects, " << revision.groups << " groups, " << revision.rootReferences << " roots"
                << (revision.encrypted ? ", encrypted" : "") << "\n";
        }
        out << "  current {" << space.current << "}: " << space.objects << " objects, " << space.properties
            << " properties";
        if (space.locked) out << ", " << space.locked << " locked";
        out << "\n";
    }
    return out.str();
}

StoreSummary walkStore(StreamOS& stream) {
    StoreSummary summary;
    summary.fileType = static_cast<int>(stream.header()->fileType(String()));
    summary.fileVersion = static_cast<int>(stream.header()->fileVersion());
    const UUIDex root = root_osid(stream);
    for (const auto& osid : copy_osids(stream)) {
        ObjectSpaceSummary space;
        space.osid = text(osid);
        space.root = osid == root;
        // An object space may have no revision manifest list at all (a table
        // of contents written with nothing in it); it then has no revision.
        auto list = read_rml_try(stream, osid);
        space.hasRevisionList = list != nullptr;
        if (!list) {
            summary.spaces.push_back(std::move(space));
            continue;
        }
        for (const auto& revision : list->GetRevisions()) {
            RevisionSummary item;
            item.rid = text(revision->GetRid());
            item.ridDependent = text(revision->GetRidDependent());
            item.role = revision->GetRoleAndContext().role;
            item.context = text(revision->GetRoleAndContext().context);
            item.objects = revision->GetObjects().size();
            item.groups = revision->GetObjectGroups().size();
            item.rootReferences = revision->GetRootObjectReferences().size();
            item.encrypted = revision->IsEncrypted();
            space.revisions.push_back(std::move(item));
        }
        if (auto current = DefaultBranch().FindRoot(*list)) {
            space.current = text(current->GetRid());
            ObjectsMap objects;
            objects_all(current, objects);
            for (const auto& [oid, object] : objects) {
                ++space.objects;
                try {
                    ObjectSpaceObjectFetcher fetcher(*object);
                    space.properties += object->GetProperties().size();
                } catch (const LockedError&) {
                    ++space.locked;
                }
            }
        }
        summary.spaces.push_back(std::move(space));
    }
    return summary;
}

StoreSummary walkBytes(const uint8_t* data, size_t size) {
    // Read in place: the bytes outlive the stream.
    StreamOS stream;
    stream.OpenBytes(data, size, nullptr);
    return walkStore(stream);
}

}  // namespace TestSupport
