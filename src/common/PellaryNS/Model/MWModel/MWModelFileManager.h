#pragma once
// The file manager of a notebook folder: a monitoring file manager that also
// knows which notebook format the folder is in.

#include <memory>
#include <optional>
#include <string>

#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"

class MWModelFileManager : public KRDirMonitoringFileManager {
public:
    MWModelFileManager(std::optional<std::string> monitoredPath, MWFormatPtr format,
                       std::shared_ptr<KRFSMonitor> monitor = nullptr)
        : KRDirMonitoringFileManager(std::move(monitoredPath), std::move(monitor)),
          format_(std::move(format)) {}

    static std::shared_ptr<MWModelFileManager> newWithMonitoredPath(const std::string& folder,
                                                                    MWFormatPtr format) {
        return std::make_shared<MWModelFileManager>(folder, std::move(format));
    }

    MWFormatPtr format() const { return format_; }

private:
    MWFormatPtr format_;
};
