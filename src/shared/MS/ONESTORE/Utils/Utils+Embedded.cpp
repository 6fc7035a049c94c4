#include <algorithm>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/FileRefObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/Utils/FileExtractor.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

// Copies all of `in` to `out`. An empty input leaves `out` good, which a
// stream-buffer insertion would not.
void copyAll(std::istream& in, std::ostream& out) {
    std::vector<char> piece(64 * 1024);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        out.write(piece.data(), got);
    }
}

}  // namespace

std::list<UUID> embedded_list_read(StreamOS& stream) {
    return stream.fileExtractor()->List();
}

std::function<void(const FileNodeRef&)> _embedded_list_find_func(StreamOS& stream, std::list<UUID>& out) {
    auto table = std::make_shared<GlobalIdentificationTableStub>();
    return [&stream, &out, table](const FileNodeRef& ref) {
        auto* node = dynamic_cast<FileRefObjectSpaceObjectFileNode*>(ref.node.get());
        if (!node) return;
        // Read again with a table that resolves every CompactID, so that the
        // list's table (if any) plays no part.
        node->SetGIT(table);
        fnd_ref_read(stream, ref);
        if (node->GetEmbeddedFile()) out.push_back(node->GetEmbeddedFile());
    };
}

std::list<UUID> embedded_list_find(StreamOS& stream) {
    std::list<UUID> guids;
    walk_file_nodes(stream, _embedded_list_find_func(stream, guids));
    guids.unique();
    return guids;
}

std::list<UUID> embedded_list_find(StreamOS& stream, const UUIDex& osid) {
    std::list<UUID> guids;
    object_space_walk_file_nodes(stream, osid, _embedded_list_find_func(stream, guids));
    guids.unique();
    return guids;
}

void embedded_extract(StreamOS& stream, std::ostream& out, const UUID& guid) {
    if (std::shared_ptr<std::istream> data = stream.fileExtractor()->Get(guid)) {
        copyAll(*data, out);
        // A file cut short must not pass for the whole file.
        if (data->bad()) throw StoreIOError("Unable to extract embedded file");
    }
    out.flush();
}

void embedded_extract(StreamOS& stream, const String& path, const UUID& guid) {
    FSManager().replace(path, [&](std::ostream& out) {
        embedded_extract(stream, out, guid);
        if (!out) throw StoreIOError("Unable to write the embedded file");
    });
}

UUID embedded_append(std::istream& in, StreamOS& stream, const UUID& guid) {
    return stream.fileExtractor()->Put(in, guid);
}

UUID embedded_append(const String& path, StreamOS& stream, const UUID& guid) {
    const FSManager files;
    if (!files.exists(path)) return UUID::Empty();
    const FSNode node = files.getNode(path);
    if (node.isDirectory || node.size == 0) return UUID::Empty();
    std::ifstream in(path.utf8(), std::ios_base::in | std::ios_base::binary);
    if (!in) throw StoreIOError("Unable to read the file to embed");
    return embedded_append(in, stream, guid);
}

void embedded_copy(StreamOS& source, StreamOS& destination) {
    _embedded_copy(source, destination, embedded_list_read(source));
}

void embedded_copy(StreamOS& source, StreamOS& destination, const std::list<UUID>& wanted) {
    if (!wanted.empty()) _embedded_copy(source, destination, wanted);
}

void _embedded_copy(StreamOS& source, StreamOS& destination, const std::list<UUID>& wanted) {
    const std::list<UUID> files = embedded_list_read(source);
    const std::set<UUID> wantedSet(wanted.begin(), wanted.end());
    std::shared_ptr<FileExtractor> from = source.fileExtractor();
    std::shared_ptr<FileExtractor> to = destination.fileExtractor();
    for (const UUID& guid : files) {
        const UUID target = destination.resolve(guid);
        if (!guid || !wantedSet.count(target)) continue;
        std::shared_ptr<std::istream> data = from->Get(guid);
        if (!data) throw DamagedFileError("Unable to extract embedded file");
        if (size(*data) != std::streampos(0)) to->Put(*data, target);
    }
}

bool _check(StreamOS& stream, const std::list<UUID>& guids, const std::list<UUID>& in) {
    return std::all_of(guids.begin(), guids.end(), [&](const UUID& guid) {
        return std::find(in.begin(), in.end(), stream.resolve(guid)) != in.end();
    });
}

}  // namespace Korvanth::MSONESTORE
