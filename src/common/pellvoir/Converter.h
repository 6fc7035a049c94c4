#pragma once
// Conversion of notebook files between OneNote's formats (.one, .onetoc2)
// and the product container (.pyldoc, .pyltoc). A file converter writes one
// file anew in the other format beside the source, with fresh identifiers,
// and removes the source; a folder converter converts every file of its
// source format below a folder.
//
// A folder is converted as a whole or not at all: name conflicts and
// password-protected sections are looked for before anything changes, the
// conversion runs on a copy of the folder beside it (so on the same file
// system), and the copy takes the folder's place only once every file
// converted. Whatever fails, the folder is left as it was.

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "shared/utils/FSManager.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {
class Facade;
}

namespace Korvanth::Pellvoir {

// A file the conversion would write is already there.
class ConvertException : public std::runtime_error {
public:
    explicit ConvertException(const String& fileName);
};

// A password-protected section: its content cannot be read without the
// password, so it cannot be converted.
class ProtectedSectionException : public std::runtime_error {
public:
    explicit ProtectedSectionException(const String& fileName);
};

class Converter {
public:
    using Task = std::function<void()>;
    // Runs the step it is given (or throws to stop the conversion).
    using ActionHook = std::function<void(const Task& task)>;

    virtual ~Converter() = default;

    virtual void process(const String& path) const = 0;
    void operator()(const String& path) const { process(path); }

    ActionHook actionHook = [](const Task& task) { task(); };
};

class FileConverter : public Converter {
public:
    FileConverter(const std::vector<String>& srcExtensions, const std::vector<String>& dstExtensions,
                  std::shared_ptr<FSManager> srcFM, std::shared_ptr<FSManager> dstFM);

    // Converts the file at `path` beside it and removes it. A source whose
    // target name is taken throws ConvertException; a protected section
    // throws ProtectedSectionException. A file already in the target format
    // is left alone (a table of contents of the target format is removed:
    // it belongs to the format being replaced).
    void process(const String& path) const override;
    virtual std::shared_ptr<MSONE::Facade> srcFacade(const String& path) const = 0;
    virtual std::shared_ptr<MSONE::Facade> dstFacade(const String& path) const = 0;

    std::shared_ptr<FSManager> srcFM() const { return srcFM_; }
    std::shared_ptr<FSManager> dstFM() const { return dstFM_; }

    // The path the conversion of `path` writes; empty when `path` is not a
    // file of the source format.
    String targetPath(const String& path) const;
    // Throws what process would throw before it changes anything: the
    // target is taken, or the section is protected.
    void check(const String& path) const;

private:
    const std::vector<String>& srcExtensions_;
    const std::vector<String>& dstExtensions_;
    std::shared_ptr<FSManager> srcFM_;
    std::shared_ptr<FSManager> dstFM_;
};

class FileConverterToOneNote : public FileConverter {
public:
    FileConverterToOneNote(std::shared_ptr<FSManager> srcFM, std::shared_ptr<FSManager> dstFM);
    std::shared_ptr<MSONE::Facade> srcFacade(const String& path) const override;
    std::shared_ptr<MSONE::Facade> dstFacade(const String& path) const override;
};

class FileConverterFromOneNote : public FileConverter {
public:
    FileConverterFromOneNote(std::shared_ptr<FSManager> srcFM, std::shared_ptr<FSManager> dstFM);
    std::shared_ptr<MSONE::Facade> srcFacade(const String& path) const override;
    std::shared_ptr<MSONE::Facade> dstFacade(const String& path) const override;
};

class FolderConverter : public Converter {
public:
    FolderConverter(const std::vector<String>& extensions, std::shared_ptr<FSManager> fileManager,
                    std::shared_ptr<Converter> fileConverter);

    // Converts every file of the source format below the folder, all or
    // nothing (see above). Each file's conversion is one step of the action
    // hook.
    void process(const String& path) const override;
    // Every folder; a file whose extension (exactly as written) is one of
    // the source format's.
    virtual bool shouldProcessNode(const FSNode& node, const String& path) const;

    const std::shared_ptr<Converter>& fileConverter() const { return fileConverter_; }

private:
    std::vector<String> sourceFiles(const String& root) const;

    const std::vector<String>& extensions_;
    std::shared_ptr<FSManager> fileManager_;
    std::shared_ptr<Converter> fileConverter_;
};

class FolderConverterToOneNote : public FolderConverter {
public:
    // Walks with the target (OneNote) manager.
    FolderConverterToOneNote(std::shared_ptr<FSManager> srcFM, std::shared_ptr<FSManager> dstFM);
    FolderConverterToOneNote(std::shared_ptr<Converter> fileConverter,
                             std::shared_ptr<FSManager> fileManager);
    // Attachment folders ("...__files") are no part of the walk.
    bool shouldProcessNode(const FSNode& node, const String& path) const override;
};

class FolderConverterFromOneNote : public FolderConverter {
public:
    // Walks with the source (OneNote) manager.
    FolderConverterFromOneNote(std::shared_ptr<FSManager> srcFM, std::shared_ptr<FSManager> dstFM);
    FolderConverterFromOneNote(std::shared_ptr<Converter> fileConverter,
                               std::shared_ptr<FSManager> fileManager);
};

}  // namespace Korvanth::Pellvoir
