#pragma once
// MWNotebookExporter: exports an open notebook into a folder in the other of
// the two folder formats, as an operation the caller starts (on a queue or
// directly). The notebook is copied into a stage folder, converted there,
// and the notebook files and section-group folders of the result are moved
// into the target folder; the stage goes in every case. The outcome reaches
// the result handler on the main thread.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Threads/KROperation.h"

class KRDirMonitoringFileManager;

// What the exporter needs of a notebook: the file manager that watches its
// folder and the folder's format.
class MWExportableNotebook {
public:
    virtual ~MWExportableNotebook() = default;
    virtual std::shared_ptr<KRDirMonitoringFileManager> fileManager() const = 0;
    virtual MWFormatPtr format() const = 0;
};

// Thrown by the conversion step that finds its export cancelled.
class MWExportCancelledException : public KRException {
public:
    MWExportCancelledException();
};

struct MWExportResult {
    enum class Status {
        NothingToConvert,  // the notebook is already in the requested format
        Exported,
        Failed,
    };
    Status status = Status::Exported;
    // For Failed: what stopped the export (MWExportCancelledException when
    // it was cancelled, KRException for the engine's failures).
    std::exception_ptr error;
};

class MWNotebookExporter : public KRActiveObject {
public:
    using Notebooks = std::vector<std::shared_ptr<MWExportableNotebook>>;
    using ResultHandler = std::function<void(const MWExportResult& result)>;

    explicit MWNotebookExporter(Notebooks notebooks);
    static std::shared_ptr<MWNotebookExporter> newWithNotebooks(Notebooks notebooks);

    const Notebooks& notebooks() const { return notebooks_; }

    // None, and the handler called at once with NothingToConvert, when the
    // notebook already has `format`. Otherwise an operation, not started,
    // that exports the notebook in the other format into the folder at
    // `path` (created when missing). Items of the result that are already
    // in the target folder are not replaced: the export then fails before it
    // moves anything.
    std::shared_ptr<KRBlockOperation> exportNotebook_ToPath_WithFormat_AndHandleResult(
        const std::shared_ptr<MWExportableNotebook>& notebook, const std::string& path,
        const MWFormatPtr& format, ResultHandler handler);

private:
    Notebooks notebooks_;
};
