#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Limits.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/FileNodeListRebuildOutIDs.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"

namespace Korvanth::MSONESTORE {

// ---------------------------------------------------------------- sources

IdSource ids_src_generate() {
    return [](const UUID&) { return UUID::Create(); };
}

IdSource ids_src_no_rebuild() {
    return [](const UUID& guid) { return guid; };
}

IdSource ids_src_hardcode(IdSource source) {
    return [source = std::move(source)](const UUID& guid) {
        if (guid == RoleAndContext::DefaultContext.Uuid() ||
            guid == RoleAndContext::VersionHistoryContext.Uuid())
            return guid;
        return source(guid);
    };
}

IdSource ids_src() {
    return ids_src_hardcode(ids_src_generate());
}

IdSource ids_src(IdSource source) {
    return ids_src_hardcode(std::move(source));
}

IdSource ids_src(IdMap map) {
    return ids_src(std::move(map), ids_src_generate());
}

IdSource ids_src(IdMap map, IdSource source) {
    return [map = std::move(map), source = std::move(source)](const UUID& guid) {
        if (map) {
            const auto it = map->find(guid);
            if (it != map->end()) return it->second;
        }
        return source(guid);
    };
}

IdSource ids_src(std::shared_ptr<std::vector<UUID>> guids) {
    auto next = std::make_shared<size_t>(0);
    return [guids = std::move(guids), next](const UUID&) {
        if (!guids || *next >= guids->size())
            throw std::runtime_error("The identifier source has no identifiers left");
        return (*guids)[(*next)++];
    };
}

IdSource _ids_generator(IdMap map, IdSource source) {
    if (!map) map = std::make_shared<std::map<UUID, UUID>>();
    return [map = std::move(map), source = std::move(source)](const UUID& guid) {
        if (!guid) return guid;
        const auto it = map->find(guid);
        if (it != map->end()) return it->second;
        const UUID fresh = source(guid);
        (*map)[guid] = fresh;
        (*map)[fresh] = fresh;
        return fresh;
    };
}

// ---------------------------------------------------------------- file node fields

void fnd_ids_visit(FileNode* node, const std::function<void(std::function<void()>)>& apply,
                   const std::function<void(UUID&)>& guid, const std::function<void(UUIDex&)>& exguid) {
    if (!node) return;
    auto field = [&apply, &exguid](UUIDex& id) { apply([&exguid, &id] { exguid(id); }); };

    if (auto* n = dynamic_cast<GlobalIdTableEntryFNDX*>(node)) apply([&guid, n] { guid(n->guid); });
    if (auto* n = dynamic_cast<ObjectSpaceManifestRootFND*>(node)) field(n->gosidRoot);
    if (auto* n = dynamic_cast<ObjectSpaceManifestListReferenceFND*>(node)) field(n->gosid);
    if (auto* n = dynamic_cast<ObjectSpaceManifestListStartFND*>(node)) field(n->gosid);
    if (auto* n = dynamic_cast<RevisionManifestListStartFND*>(node)) field(n->gosid);
    if (auto* n = dynamic_cast<RevisionManifestStart4FND*>(node)) {
        field(n->rid);
        field(n->ridDependent);
    }
    if (auto* n = dynamic_cast<RevisionManifestStart6FND*>(node)) {
        field(n->rid);
        field(n->ridDependent);
    }
    if (auto* n = dynamic_cast<RevisionManifestStart7FND*>(node)) {
        field(n->base.rid);
        field(n->base.ridDependent);
        field(n->gctxid);
    }
    if (auto* n = dynamic_cast<RevisionRoleDeclarationFND*>(node)) field(n->rid);
    if (auto* n = dynamic_cast<RevisionRoleAndContextDeclarationFND*>(node)) {
        field(n->base.rid);
        field(n->gctxid);
    }
    if (auto* n = dynamic_cast<RootObjectReference3FND*>(node)) field(n->oidRoot);
    if (auto* n = dynamic_cast<ObjectGroupListReferenceFND*>(node)) field(n->ObjectGroupID);
    if (auto* n = dynamic_cast<ObjectGroupStartFND*>(node)) field(n->oid);
    if (auto* n = dynamic_cast<DataSignatureGroupDefinitionFND*>(node)) field(n->DataSignatureGroup);
    if (auto* n = dynamic_cast<FileDataStoreObjectReferenceFND*>(node))
        apply([&guid, n] { guid(n->guidReference); });
    if (auto* n = dynamic_cast<FileRefObjectSpaceObjectFileNode*>(node)) {
        apply([&guid, n] {
            auto& properties = n->GetAdditionalProperties();
            const auto it = properties.find(FileRefObjectSpaceObjectFileNode::PROP_EMBEDDED_FILE);
            if (it == properties.end()) return;
            const std::vector<unsigned char> bytes(it->second.begin(), it->second.end());
            const String text{CharBuffer<Encoding::UTF16LE>(bytes)};
            UUID id(text);
            if (!id) return;
            // The text keeps its form, so that the node keeps its size.
            const bool braced = text.startsWith(String(L"{"));
            guid(id);
            const std::vector<unsigned char> rebuilt = id.toString(String(braced ? L"B" : L"D")).toUTFMS();
            it->second.assign(rebuilt.begin(), rebuilt.end());
        });
    }
}

// ---------------------------------------------------------------- whole store

namespace {

// The rebuild proper, on whatever bytes the stream works on.
void rebuildInPlace(StreamOS& stream, const IdSource& generator) {
    stream.Seek(0, SeekOriginBegin);
    stream.header()->Read(stream);
    stream.resetCRC();
    stream.Seek(0, SeekOriginBegin);
    _rebuild_ids_header(stream, generator);
    stream.Seek(0, SeekOriginBegin);
    walk_file_nodes(stream, _rebuild_ids_file_nodes(stream, generator));
    stream.fileExtractor([&generator](FileExtractor& extractor) { extractor.Rebuild(generator); });
    stream.Flush();
}

// The object spaces the stream keeps in memory take the identifiers their
// nodes now have in the file.
void rebuildRootList(StreamOS& stream, const IdSource& generator) {
    const RootFileNode* root = stream.rootFN();
    if (!root) return;
    for (const auto& reference : root->osRefs())
        if (reference) reference->gosid.SetID(generator(reference->gosid.ID()));
    if (const auto& node = root->root()) node->gosidRoot.SetID(generator(node->gosidRoot.ID()));
}

// Rebuilds a copy of the store's bytes and puts it in the store's place only
// once it is complete; a failure leaves the store's bytes and everything it
// read from them as they were.
void rebuildOnCopy(StreamOS& stream, const IdSource& generator) {
    _replace_on_success(stream, [&] { rebuildInPlace(stream, generator); });
    rebuildRootList(stream, generator);
}

}  // namespace

void _rebuild_ids_header(StreamOS& stream, const IdSource& generator) {
    Header& header = *stream.header();
    header.guidFile = generator(header.guidFile);
    header.UpdateCRC(stream.path());
    header.Write(stream);
}

std::function<void(const FileNodeRef&)> _rebuild_ids_file_nodes(StreamOS& stream, const IdSource& generator) {
    auto table = std::make_shared<GlobalIdentificationTableStub>();
    auto current = std::make_shared<FileNodeRef>();
    StreamOS* store = &stream;
    // Each field is replaced in a read, change and write round of its own.
    auto apply = [store, current](std::function<void()> action) {
        fnd_ref_read(*store, *current);
        action();
        fnd_ref_write(*store, *current);
    };
    auto guid = [generator](UUID& id) { id = generator(id); };
    auto exguid = [generator](UUIDex& id) { id.SetID(generator(id.ID())); };
    return [table, current, apply, guid, exguid](const FileNodeRef& ref) {
        if (!ref.node) return;
        ref.node->SetGIT(table);
        *current = ref;
        fnd_ids_visit(ref.node.get(), apply, guid, exguid);
    };
}

void ids_rebuild(StreamOS& stream, const IdSource& source) {
    rebuildOnCopy(stream, _ids_generator(std::make_shared<std::map<UUID, UUID>>(), source));
}

void ids_rebuild(StreamOS& source, StreamOS& destination, const IdSource& ids) {
    source.copy(destination);
    ids_rebuild(destination, ids);
    destination.Seek(0, SeekOriginBegin);
}

void ids_rebuild_on_write(StreamOS& stream, const IdSource& source) {
    const IdSource generator = _ids_generator(std::make_shared<std::map<UUID, UUID>>(), source);
    StreamOS* store = &stream;
    stream.setFileNodeList([store, generator](std::shared_ptr<FileNodeChunkReference> chunk, bool create,
                                              bool lenient) -> std::shared_ptr<FileNodeList> {
        return std::make_shared<FileNodeListRebuildOutIDs>(std::move(chunk), *store, create, lenient,
                                                           generator);
    });
    stream.resolve(generator);
}

// ---------------------------------------------------------------- one object

namespace {

// Property sets from a file nest no deeper than their reader allows, and the
// walk below recurses once per level: a set built in memory that nests
// deeper is refused rather than rebuilt in part, which would leave old
// identifiers behind in its deepest levels.
void checkNesting(int depth) {
    if (depth > static_cast<int>(Limits::MAX_PROPERTY_NESTING))
        throw std::runtime_error("Property sets nest too deeply");
}

void rebuildList(PropertyList& properties, std::vector<UUIDex>& oids,
                 const std::function<UUIDex(const UUIDex&)>& source, int depth);

void rebuildProperty(PropertyID& property, std::vector<UUIDex>& oids,
                     const std::function<UUIDex(const UUIDex&)>& source, int depth) {
    switch (property.GetType()) {
        case PropertyType_ObjectID: {
            const UUIDex old = property.GetAsExtendedGuid();
            const UUIDex fresh = source(old);
            if (fresh != old) property.SetAsExtendedGuid(fresh);
            oids.push_back(fresh);
            break;
        }
        case PropertyType_ArrayOfObjectIDs:
            // The property's own list: entries are replaced where they are.
            if (auto* ids = property.GetAsExtendedGuidsList()) {
                for (auto& id : *ids) {
                    id = source(id);
                    oids.push_back(id);
                }
            }
            break;
        case PropertyType_ArrayOfPropertyValues:
            if (auto* container = property.GetAsPropSetContainer()) {
                checkNesting(depth + 1);
                for (auto& element : container->GetPropertiesMutable())
                    rebuildProperty(element, oids, source, depth + 1);
            }
            break;
        case PropertyType_PropertySet:
            if (auto* set = property.GetAsPropertySet())
                rebuildList(set->GetPropertiesMutable(), oids, source, depth + 1);
            break;
        default:
            break;
    }
}

void rebuildList(PropertyList& properties, std::vector<UUIDex>& oids,
                 const std::function<UUIDex(const UUIDex&)>& source, int depth) {
    checkNesting(depth);
    for (auto& property : properties) rebuildProperty(property, oids, source, depth);
}

}  // namespace

void _ids_rebuild(PropertyList& properties, std::vector<UUIDex>& oids,
                  const std::function<UUIDex(const UUIDex&)>& source) {
    rebuildList(properties, oids, source, 0);
}

void _ids_rebuild(PropertyID& property, std::vector<UUIDex>& oids,
                  const std::function<UUIDex(const UUIDex&)>& source) {
    rebuildProperty(property, oids, source, 0);
}

void ids_rebuild(UUIDex& oid, std::vector<UUIDex>& oids, PropertyList& properties,
                 const std::function<UUIDex(const UUIDex&)>& source) {
    oids.clear();
    _ids_rebuild(properties, oids, source);
    oid = source(oid);
}

}  // namespace Korvanth::MSONESTORE
