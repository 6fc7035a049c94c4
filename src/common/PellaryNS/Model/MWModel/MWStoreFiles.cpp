#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

std::shared_ptr<StreamOS> openStream(const std::string& path, bool write, FileReadMode mode) {
    auto stream = std::make_shared<StreamOS>();
    const FileOpenMode open = write ? (FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary)
                                    : (FileOpenModeRead | FileOpenModeBinary);
    stream->Open(copyXX(path), open, mode);
    return stream;
}

}  // namespace

MWFileHeaderInfo MWReadFileHeader(const std::string& path) {
    auto stream = openStream(path, false, FileReadModeHeader);
    const Header& header = *stream->header();
    MWFileHeaderInfo info;
    info.guidFile = KRUUID(header.guidFile);
    info.guidAncestor = KRUUID(header.guidAncestor);
    info.guidFileVersion = KRUUID(header.guidFileVersion);
    info.nFileVersionGeneration = header.nFileVersionGeneration;
    info.isPackaged = header.fileType(String()) == OneFileTypeFSSHTTP;
    info.isToc = header.guidFileType == Header::FILETYPE_ONETOC2;
    info.isSection = header.guidFileType == Header::FILETYPE_ONE && !info.isPackaged;
    info.is2007 = !info.isPackaged && header.is2007() && header.fileType(String()) == OneFileTypeSection;
    stream->Close();
    return info;
}

bool MWStampFileHeader(const std::string& path, const std::optional<KRUUID>& guidFile,
                       const std::optional<KRUUID>& guidAncestor) {
    const MWFileHeaderInfo info = MWReadFileHeader(path);
    if (info.isPackaged)
        throw std::runtime_error("The file is in a packaging that cannot be written: " + path);
    // A damaged header is no place to stamp identities into.
    if (!info.isToc && !info.isSection)
        throw std::runtime_error("Not a section or table of contents: " + path);
    auto stream = openStream(path, true, FileReadModeHeader);
    Header& header = *stream->header();
    bool changed = false;
    if (guidFile && header.guidFile != guidFile->copyXX()) {
        header.guidFile = guidFile->copyXX();
        changed = true;
    }
    if (guidAncestor && header.guidAncestor != guidAncestor->copyXX()) {
        header.guidAncestor = guidAncestor->copyXX();
        changed = true;
    }
    const uint32_t crc = header.crcName;
    header.UpdateCRC(copyXX(path));
    changed = changed || crc != header.crcName;
    if (changed) header.Write(*stream);
    stream->Close();
    return changed;
}

void MWWriteTocRevision(const std::string& path, const KRUUID& ancestor, const KRUUID& fileGuid,
                        const std::shared_ptr<RevisionManifestNew>& revision) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(path, error)) {
        // Built under a temporary name in the same folder and renamed into
        // place only when complete; an existing file is never replaced here.
        const std::string temp = path + ".new-" + newGuidString();
        try {
            auto stream = openStream(temp, true, FileReadModeAll);
            write_new(*stream, Header::FILETYPE_ONETOC2, fileGuid.copyXX(), ancestor.copyXX(),
                      UUIDex::Generate(), 0);
            auto list = read_rml(*stream, root_osid(*stream));
            list->Insert(revision, true);
            list->Write();
            stream->Close();
            if (fs::exists(path, error))
                throw std::runtime_error("A table of contents appeared meanwhile: " + path);
            fs::rename(temp, path);
        } catch (...) {
            fs::remove(temp, error);
            throw;
        }
        MWStampFileHeader(path, std::nullopt, std::nullopt);
        return;
    }
    // Checked before the file is opened for writing, which would start
    // changing it.
    if (!MWReadFileHeader(path).isToc) throw std::runtime_error("Not a table of contents: " + path);
    auto stream = openStream(path, true, FileReadModeAll);
    auto list = read_rml(*stream, root_osid(*stream));
    list->Insert(revision, true);
    list->Write();
    stream->Close();
    MWStampFileHeader(path, fileGuid.isZero() ? std::nullopt : std::optional<KRUUID>(fileGuid),
                      ancestor.isZero() ? std::nullopt : std::optional<KRUUID>(ancestor));
}

void MWCreateEmptySectionFile(const std::string& path, const KRUUID& fileGuid, const KRUUID& ancestor) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(path, error)) throw std::runtime_error("A file is already there: " + path);
    const std::string temp = path + ".new-" + newGuidString() + ".one";
    try {
        auto stream = openStream(temp, true, FileReadModeAll);
        const UUIDex osid = UUIDex::Generate();
        write_new(*stream, Header::FILETYPE_ONE, fileGuid.copyXX(), ancestor.copyXX(), osid, 0);
        auto factory =
            std::make_shared<MSONE::FormatObjectFactory>(osid, nullptr, std::vector<RootReference>{});
        MSONE::SectionObjectSpace space(osid, factory, nullptr);
        if (!space.SectionNode() || !space.SectionMetaData())
            throw std::runtime_error("Unable to make a section");
        auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
        revision->SetRoleAndContext(RoleAndContext::Default);
        revision->AddObject(space.SectionNode()->GetObjectSpaceObject());
        revision->AddObject(space.SectionMetaData()->GetObjectSpaceObject());
        revision->AddRootReference(RootReference(space.SectionNode()->GetOid(), 1));
        revision->AddRootReference(RootReference(space.SectionMetaData()->GetOid(), 2));
        auto list = read_rml(*stream, root_osid(*stream));
        list->Insert(revision, true);
        list->Write();
        stream->Close();
        if (fs::exists(path, error)) throw std::runtime_error("A file appeared meanwhile: " + path);
        fs::rename(temp, path);
    } catch (...) {
        fs::remove(temp, error);
        throw;
    }
    MWStampFileHeader(path, std::nullopt, std::nullopt);
}
