#pragma once
// A package carries a notebook folder in a single file. We read cabinets
// (".onepkg", as OneNote writes them) and zip archives (".zip" and our own
// ".pellpkg"); every kind is one shared object with one shared set of traits.
//
// Extraction never trusts the archive: every entry must stay below the target
// folder (no absolute names, no "..", no links), the number of entries and
// the bytes unpacked are bounded, and the entries are unpacked into a staging
// folder beside the target that replaces or joins the target only when every
// entry came out whole. A failure throws and leaves the target as it was.

#include <cstdint>
#include <memory>
#include <string>

#include "common/addin/format/Limits.h"
#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/Threads/KRProgressOperation.h"

class KRFileManager;

struct MWPackageLimits {
    size_t maxEntries = FormatLimits::kMaxPackageEntries;
    uint64_t maxBytes = FormatLimits::kMaxPackageBytes;
    uint64_t maxEntryBytes = FormatLimits::kMaxPackageEntryBytes;
};

class MWArchiveTraits {
public:
    virtual ~MWArchiveTraits() = default;
    virtual std::string fileExtension() const { return {}; }
    virtual MWFormatPtr defaultFormat() const { return nullptr; }
    std::string fileNameForPackage(const std::string& name) const;
    // Case-sensitive suffix test; false for a kind without an extension.
    bool isPathToPackage(const std::string& path) const;
};

class MWOnePkgTraits : public MWArchiveTraits {
public:
    static std::shared_ptr<MWOnePkgTraits> Shared();
    std::string fileExtension() const override { return "onepkg"; }
    MWFormatPtr defaultFormat() const override { return MWOneNote::Format(); }
};

class MWZipTraits : public MWArchiveTraits {
public:
    static std::shared_ptr<MWZipTraits> Shared();
    std::string fileExtension() const override { return "zip"; }
    MWFormatPtr defaultFormat() const override { return MWPellary::Format(); }
};

class MWPellPkgTraits : public MWArchiveTraits {
public:
    static std::shared_ptr<MWPellPkgTraits> Shared();
    std::string fileExtension() const override { return "pellpkg"; }
    MWFormatPtr defaultFormat() const override { return MWPellary::Format(); }
};

class MWArchive {
public:
    virtual ~MWArchive() = default;
    virtual std::string name() const { return {}; }
    // The package icon, the same for every kind; empty when missing.
    MWImage icon() const;
    virtual std::shared_ptr<MWArchiveTraits> traits() const { return nullptr; }
    // An operation that unpacks the package into the target folder when it
    // runs; it throws when the package cannot be unpacked whole. The file
    // manager is not needed by any kind.
    virtual std::shared_ptr<KRProgressOperation> extractPackageAtPath(
        const std::string& packagePath, const std::string& targetPath,
        const std::shared_ptr<KRFileManager>& fileManager) const;
};

class MWOnePkg : public MWArchive {
public:
    static std::shared_ptr<MWOnePkg> Archive();
    std::string name() const override { return "OnePkg"; }
    std::shared_ptr<MWArchiveTraits> traits() const override { return MWOnePkgTraits::Shared(); }
    std::shared_ptr<KRProgressOperation> extractPackageAtPath(
        const std::string& packagePath, const std::string& targetPath,
        const std::shared_ptr<KRFileManager>& fileManager) const override;
};

class MWZip : public MWArchive {
public:
    static std::shared_ptr<MWZip> Archive();
    std::string name() const override { return "Zip"; }
    std::shared_ptr<MWArchiveTraits> traits() const override { return MWZipTraits::Shared(); }
    std::shared_ptr<KRProgressOperation> extractPackageAtPath(
        const std::string& packagePath, const std::string& targetPath,
        const std::shared_ptr<KRFileManager>& fileManager) const override;
};

class MWPellPkg : public MWArchive {
public:
    static std::shared_ptr<MWPellPkg> Archive();
    std::string name() const override { return "PellPkg"; }
    std::shared_ptr<MWArchiveTraits> traits() const override { return MWPellPkgTraits::Shared(); }
    std::shared_ptr<KRProgressOperation> extractPackageAtPath(
        const std::string& packagePath, const std::string& targetPath,
        const std::shared_ptr<KRFileManager>& fileManager) const override;
};

// Unpacks a cabinet through libmspack. Windows writes "\" between folder
// names, so those become sub-folders here. Every error is a KRException named
// "CAB_EXTRACT"; when libmspack cannot open the file at all, its reason is the
// fixed "MWCabDataSource.extract - cabinet reference is nil" that callers
// match on. Answers true when all entries are in place.
class MWMSPackHelper {
public:
    static bool extractCab(const std::string& cabPath, const std::string& targetFolder,
                           const MWPackageLimits& limits = {});
};

// Zip archives (minizip): the same rules; failures raise "ZIP_EXTRACT".
class MWZipHelper {
public:
    static bool unzipFileAtPath(const std::string& zipPath, const std::string& targetFolder,
                                const MWPackageLimits& limits = {});
};
