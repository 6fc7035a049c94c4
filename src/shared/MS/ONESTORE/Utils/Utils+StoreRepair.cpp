#include <cstdint>
#include <map>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectsInternal.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+StoreRepair.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

using namespace ObjectsInternal;

namespace {

void walkTree(const std::shared_ptr<ObjectSpaceObject>& node, const ObjectsMap& scope,
              std::set<UUIDex>& visited, bool& stop, const TreeProblemCallback& missing,
              const TreeProblemCallback& secondParent, int depth) {
    checkDepth(depth);
    visited.insert(node->GetOID());
    // A copy: the callbacks may repair the object being walked.
    const std::vector<UUIDex> oids = node->GetOIDs();
    for (const auto& oid : oids) {
        const auto it = scope.find(oid);
        if (it == scope.end() || !it->second) {
            missing(node, oid);
            continue;
        }
        if (stop) break;
        if (!is_multi_refs(*it->second) && visited.count(oid)) secondParent(node, oid);
        if (stop) break;
        if (!visited.count(oid)) walkTree(it->second, scope, visited, stop, missing, secondParent, depth + 1);
        if (stop) break;
    }
}

// Adds to `out` a copy of every object with bad references below `node`,
// without them; an object `out` already holds a copy of loses them from
// that copy.
void fixTreeInto(const std::shared_ptr<ObjectSpaceObject>& node, const ObjectsMap& scope,
                 ObjectsVector& out) {
    if (!node) return;
    // Every bad reference of one object is taken out of one copy of it, so
    // that the copy that replaces the object carries none of them.
    std::map<UUIDex, size_t> copies;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i]) copies[out[i]->GetOID()] = i;
    const TreeProblemCallback repair = [&](const std::shared_ptr<ObjectSpaceObject>& object,
                                           const UUIDex& oid) {
        const auto known = copies.find(object->GetOID());
        std::shared_ptr<ObjectSpaceObject> copy;
        if (known != copies.end()) {
            copy = out[known->second];
        } else {
            copy = copy_new(*object);
            copies[object->GetOID()] = out.size();
            out.push_back(copy);
        }
        copy->DeleteOID(oid);
    };
    bool stop = false;
    std::set<UUIDex> visited;
    walkTree(node, scope, visited, stop, repair, repair, 0);
}

// The rewrites of fix_extended_streams, made on whatever bytes the stream
// works on.
int fixExtendedStreamsHere(StreamOS& stream) {
    stream.Seek(0, SeekOriginBegin);
    int count = 0;
    walk_file_nodes(stream, [&](const FileNodeRef& ref) {
        auto* node = dynamic_cast<ObjectSpaceObjectFileNode*>(ref.node.get());
        if (!node) return;
        // Read again against a table that leaves CompactIDs as they are: the
        // streams are written back exactly as they were read.
        auto table = std::make_shared<GlobalIdentificationTableStub>();
        node->SetGIT(table);
        fnd_ref_read(stream, ref);
        const auto reference = node->GetFndChunkRef();
        if (!reference || is_bad(reference)) return;

        const uint64_t p = reference->GetPosition();
        stream.Seek(static_cast<long long>(p), SeekOriginBegin);
        ObjectSpaceObjectStream oids, osids, contextIds;
        object_space_object_read_ids(stream, table, oids, osids, contextIds);
        const uint64_t e = static_cast<uint64_t>(stream.Position());
        if (e - p > reference->GetSize()) {
            // Rewriting would touch bytes that are not this property set's.
            KLOG(kProject, 1) << "Identifier streams run past their property set at " << p << EndL;
            return;
        }

        bool changed = false;
        const auto settle = [&changed](bool& flag, bool value) {
            if (flag == value) return;
            flag = value;
            changed = true;
        };
        settle(oids.GetHeaderMutable().OsidStreamNotPresent, oids_osid_stream_not_present(osids, contextIds));
        settle(oids.GetHeaderMutable().ExtendedStreamsPresent,
               oids_extended_streams_present(osids, contextIds));
        settle(osids.GetHeaderMutable().OsidStreamNotPresent,
               osids_osid_stream_not_present(osids, contextIds));
        settle(osids.GetHeaderMutable().ExtendedStreamsPresent,
               osids_extended_streams_present(osids, contextIds));
        settle(contextIds.GetHeaderMutable().OsidStreamNotPresent,
               cids_osid_stream_not_present(osids, contextIds));
        settle(contextIds.GetHeaderMutable().ExtendedStreamsPresent,
               cids_extended_streams_present(osids, contextIds));
        if (!changed) return;

        MSUTILS::MemoryStream memory;
        object_space_object_write_ids(memory, oids, osids, contextIds);
        std::vector<unsigned char> bytes;
        memory.ToArray(bytes);
        if (bytes.size() != e - p)
            throw std::runtime_error(
                "Error while fixing extended streams: data to be written doesn't match read data");
        stream.Seek(static_cast<long long>(p), SeekOriginBegin);
        stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
        stream.Flush();
        ++count;
    });
    return count;
}

}  // namespace

// ============================================================ checks

bool validate(std::shared_ptr<RevisionManifest> revision) {
    if (!revision) return false;
    const RootsMap found = roots(revision);
    const ObjectsMap live = objects_alive(revision);
    for (const auto& [role, oid] : found) {
        const auto it = live.find(oid);
        if (it == live.end() || !validate_tree(it->second, live)) return false;
    }
    return validate_zombies(*revision) && validate_readonly(*revision);
}

bool validate_zombies(const RevisionManifest& revision) {
    const auto base = revision.GetRevDependent();
    if (!base) return true;
    const ObjectsMap all = objects_all(base);
    const ObjectsMap live = objects_alive(base);
    for (const auto& object : revision.GetObjects()) {
        if (!object) continue;
        const UUIDex& oid = object->GetOID();
        if (all.count(oid) && !live.count(oid)) return false;
    }
    return true;
}

bool validate_readonly(const RevisionManifest& revision) {
    const auto base = revision.GetRevDependent();
    if (!base) return true;
    // The object set of the base answers for the whole chain at once.
    const ObjectsMap earlier = objects_all(base);
    for (const auto& object : revision.GetObjects())
        if (object && object->GetJCID().GetIsReadonly() && earlier.count(object->GetOID())) return false;
    return true;
}

bool validate_revisions_cycles(const RevisionManifestList& list) {
    const auto heads = find_root_revisions(list);
    if (heads.empty()) return list.GetRevisions().empty();
    for (const auto& head : heads) {
        std::set<UUIDex> rids;
        for (auto revision = head; revision; revision = revision->GetRevDependent())
            if (!rids.insert(revision->GetRid()).second) return false;
    }
    return true;
}

bool validate_branches(const RevisionManifestList& list) {
    std::set<RoleAndContext> seen;
    for (const auto& head : find_root_revisions(list))
        if (!seen.insert(head->GetRoleAndContext()).second) return false;
    return true;
}

std::set<UUIDex> check_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope, bool& stop,
                            const TreeProblemCallback& missing, const TreeProblemCallback& secondParent) {
    std::set<UUIDex> visited;
    if (node) walkTree(node, scope, visited, stop, missing, secondParent, 0);
    return visited;
}

bool validate_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope) {
    bool sound = true;
    bool stop = false;
    const TreeProblemCallback fail = [&](const std::shared_ptr<ObjectSpaceObject>&, const UUIDex&) {
        sound = false;
        stop = true;
    };
    check_tree(std::move(node), scope, stop, fail, fail);
    return sound;
}

// ============================================================ repairs

ObjectsVector fix_tree(std::shared_ptr<ObjectSpaceObject> node, const ObjectsMap& scope) {
    ObjectsVector out;
    fixTreeInto(node, scope, out);
    return out;
}

ObjectsVector fixed_objects(std::shared_ptr<RevisionManifest> revision) {
    const ObjectsMap all = objects_all(revision);
    ObjectsVector out;
    for (const auto& [role, oid] : roots(std::move(revision))) fixTreeInto(at(all, oid), all, out);
    return out;
}

void fix_objects(std::shared_ptr<RevisionManifest> revision) {
    for (const auto& copy : fixed_objects(revision)) revision->AddObject(copy);
}

int fix_extended_streams(StreamOS& stream) {
    // Node by node on a scratch copy that takes the store's place only once
    // every node is done: a failure midway leaves the store as it was.
    int count = 0;
    _replace_on_success(stream, [&] { count = fixExtendedStreamsHere(stream); });
    return count;
}

int repaire_lost_transactions(StreamOS& stream, int attempts) {
    if (attempts < 1) return 0;
    const auto header = stream.header();
    TransactionLog* log = stream.tLog();
    if (!header || !log)
        throw std::runtime_error("Unable to repair lost transactions: the store is not open");

    const uint32_t original = header->cTransactionsInLog;
    const TransactionLog originalLog = *log;
    uint32_t best = original;
    TransactionLog bestLog = originalLog;
    auto lists = originalLog.GetFNLists();

    // One more transaction at a time: a count is taken only when the log
    // holds that many committed transactions (every sentinel's CRC right),
    // the last one changes some list, and every file node then reads. The
    // first count that fails ends the search: transactions follow one
    // another, so none can read after one that does not.
    for (int more = 1; more <= attempts && best < UINT32_MAX; ++more) {
        header->cTransactionsInLog = best + 1;
        TransactionLog candidate;
        try {
            candidate.Read(stream);
        } catch (const std::exception&) {
            break;
        }
        if (candidate.damaged() || candidate.crcMismatch() || candidate.GetFNLists() == lists) break;
        *log = candidate;
        try {
            walk_file_nodes(stream, [](const FileNodeRef&) {});
        } catch (const std::exception&) {
            break;
        }
        best = header->cTransactionsInLog;
        bestLog = candidate;
        lists = candidate.GetFNLists();
    }

    header->cTransactionsInLog = best;
    *log = bestLog;
    if (best == original) return 0;

    // Puts the count that was read back, in memory and, as far as the store
    // still takes writes, in the file.
    const auto restore = [&]() {
        header->cTransactionsInLog = original;
        *log = originalLog;
        try {
            header->Write(stream);
            stream.Flush();
        } catch (const std::exception&) {
        }
    };
    bool verified = false;
    try {
        header->Write(stream);
        stream.Flush();
        // Read the header back from the file, then the log it now names.
        stream.Seek(0, SeekOriginBegin);
        header->Read(stream);
        TransactionLog reread;
        if (header->cTransactionsInLog == best) {
            reread.Read(stream);
            verified =
                !reread.damaged() && !reread.crcMismatch() && reread.GetFNLists() == bestLog.GetFNLists();
        }
        if (verified) *log = reread;
    } catch (const std::exception&) {
        verified = false;
    }
    if (!verified) {
        restore();
        throw std::runtime_error("Unable to repair lost transactions");
    }
    return static_cast<int>(best - original);
}

}  // namespace Korvanth::MSONESTORE
