#include "StoreWalk.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace TestSupport {

namespace {

std::string text(const UUIDex& id) {
    return id.toString().toUTF8();
}

class Fnv1a {
public:
    void add(const unsigned char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= data[i];
            hash_ *= 0x100000001B3ull;
        }
    }
    void add(const std::vector<unsigned char>& bytes) {
        addLength(bytes.size());
        add(bytes.data(), bytes.size());
    }
    void add(const std::string& value) {
        addLength(value.size());
        add(reinterpret_cast<const unsigned char*>(value.data()), value.size());
    }
    void addLength(uint64_t length) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(length >> (8 * i));
        add(bytes, sizeof bytes);
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

ObjectSummary summarizeObject(const UUIDex& oid, ObjectSpaceObject& object, bool locked) {
    ObjectSummary summary;
    summary.oid = text(oid);
    summary.jcid = object.GetJCID().GetValue();
    summary.locked = locked;
    if (locked) return summary;
    ObjectSpaceObjectFetcher fetcher(object);
    Fnv1a digest;
    for (const auto& property : object.GetProperties()) {
        summary.propertyIds.push_back(property.GetValue());
        // Each property on its own: its stored bytes (header word, data) and
        // the identifiers it refers to, which the data does not hold.
        digest.add(serialize(PropertyList{property}));
        std::vector<UUIDex> oids, osids, contextIds;
        property_id_list_get_ids(PropertyList{property}, oids, osids, contextIds);
        for (const auto* ids : {&oids, &osids, &contextIds}) {
            digest.addLength(ids->size());
            for (const auto& id : *ids) digest.add(text(id));
        }
    }
    summary.digest = digest.value();
    return summary;
}

std::string hex(uint64_t value, int width) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%0*llx", width, static_cast<unsigned long long>(value));
    return buffer;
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
        // One line per object: identifier, JCID, then its property IDs and
        // the digest of their values.
        for (const auto& object : space.objectList) {
            out << "    {" << object.oid << "} " << hex(object.jcid, 8);
            if (object.locked) {
                out << " locked\n";
                continue;
            }
            for (uint32_t id : object.propertyIds) out << " " << hex(id, 8);
            out << " #" << hex(object.digest, 16) << "\n";
        }
    }
    return out.str();
}

StoreSummary summarize(const StoreContents& contents) {
    StoreSummary summary;
    if (!contents.stream) return summary;
    summary.fileType = static_cast<int>(contents.stream->header()->fileType(String()));
    summary.fileVersion = static_cast<int>(contents.stream->header()->fileVersion());
    for (const auto& read : contents.spaces) {
        ObjectSpaceSummary space;
        space.osid = text(read.osid);
        space.root = read.root;
        space.hasRevisionList = read.revisions != nullptr;
        if (read.revisions) {
            for (const auto& revision : read.revisions->GetRevisions()) {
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
        }
        if (read.current) space.current = text(read.current->GetRid());
        for (const auto& [oid, object] : read.objects) {
            ++space.objects;
            const bool locked = std::find(read.locked.begin(), read.locked.end(), oid) != read.locked.end();
            if (locked) ++space.locked;
            if (!object) continue;
            auto item = summarizeObject(oid, *object, locked);
            space.properties += item.propertyIds.size();
            space.objectList.push_back(std::move(item));
        }
        summary.spaces.push_back(std::move(space));
    }
    return summary;
}

StoreSummary walkStore(StreamOS& stream) {
    // The caller owns the stream: the reader gets it without ownership.
    std::shared_ptr<StreamOS> borrowed(&stream, [](StreamOS*) {});
    const auto contents = StoreReader().read(borrowed);
    if (!contents.failures.empty()) contents.failures.front().rethrow();
    return summarize(contents);
}

StoreSummary walkBytes(const uint8_t* data, size_t size) {
    // The bytes are read where they lie: they outlive the contents.
    const auto contents = StoreReader().readInPlace(data, size);
    if (!contents.failures.empty()) contents.failures.front().rethrow();
    return summarize(contents);
}

std::shared_ptr<StreamOS> openFixtureAsStream(const std::string& relative) {
    auto bytes = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    const auto content = readFile(fixture(relative));
    bytes->write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    auto stream = std::make_shared<StreamOS>();
    stream->Open(bytes, FileReadModeAll);
    return stream;
}

}  // namespace TestSupport
