#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeIDs.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/RevisionManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"

namespace Korvanth::MSONESTORE {

namespace {

std::shared_ptr<ObjectSpaceManifestListReferenceFND> rootReference(const StreamOS& stream) {
    const RootFileNode* root = stream.rootFN();
    return root ? find_root_osref(*root) : nullptr;
}

}  // namespace

std::shared_ptr<ISecurityContext> security_context_create(StreamOS& stream, const String& password) {
    if (!rootReference(stream)) return nullptr;
    const auto list = read_rml_try(stream, root_osid(stream));
    if (!list || list->GetRevisions().empty()) return nullptr;
    auto data = list->GetRevisions().front()->GetEncryptionData();
    if (!data) return nullptr;

    auto context = std::make_shared<SecurityContext>(std::move(data));
    if (!password.empty()) {
        const CharBuffer<Encoding::UTF8> utf8 = password.toUTF8();
        // A text that UTF-8 cannot hold must not be tested as the empty
        // password.
        if (utf8.empty() || !context->TestPassword(utf8)) throw WrongPasswordError("Wrong password");
    }
    return context;
}

std::shared_ptr<ISecurityContext> security_context_create(const String& path, const String& password) {
    auto stream = std::make_shared<StreamOS>();
    stream->Open(path, FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
    return security_context_create(*stream, password);
}

std::shared_ptr<EncryptionData> encryption_data(StreamOS& stream) {
    const auto osReference = rootReference(stream);
    if (!osReference) throw DamagedFileError("Root Object Space was not found");
    const auto listReference = ObjectSpaceManifestList().Read(stream, osReference);
    if (!listReference) throw DamagedFileError("Revision manifest list was not found in Root Object Space");

    const auto list = stream.fileNodeList(listReference->GetFndChunkRef(), false, false);
    const auto start = list->ReadNext(FileNodeList::ModeHeader);
    if (!start || start->GetFileNodeId() != FileNodeIDs::RevisionManifestListStartFND)
        throw DamagedFileError(
            "The first file node in RevisionManifestList should be RevisionManifestListStartFND");
    // The start node of the first revision.
    list->ReadNext(FileNodeList::ModeHeader);
    const auto node = list->ReadNext(FileNodeList::ModeFull);
    auto* key = dynamic_cast<ObjectDataEncryptionKeyV2FNDX*>(node.get());
    return key ? key->ReadEncryptionData(stream) : nullptr;
}

bool encrypted(StreamOS& stream) {
    return encryption_data(stream) != nullptr;
}

}  // namespace Korvanth::MSONESTORE
