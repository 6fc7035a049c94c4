#include "common/PellaryNS/Model/MWModel/MWConcurrentFileManagerDelegate.h"

#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"

void MWFileMonitorDelegate::beforeAddTocFrom(const Manager&, const Source& from, const std::string& to) {
    monitor_->beforeAddTocFrom(from, to);
}
void MWFileMonitorDelegate::beforeUpdateTocFrom(const Manager&, const Source& from, const std::string& to) {
    monitor_->beforeUpdateTocFrom(from, to);
}
void MWFileMonitorDelegate::afterAddTocFrom(const Manager&, const Source& from, const std::string& to) {
    monitor_->afterAddTocFrom(from, to);
}
void MWFileMonitorDelegate::afterUpdateTocFrom(const Manager&, const Source& from, const std::string& to) {
    monitor_->afterUpdateTocFrom(from, to);
}
void MWFileMonitorDelegate::afterRemoveTocFrom(const Manager&, const std::string& path) {
    monitor_->afterRemoveTocFrom(path);
}
void MWFileMonitorDelegate::afterAddSectionFrom(const Manager&, const Source& from, const std::string& to) {
    monitor_->afterAddSectionFrom(from, to);
}
void MWFileMonitorDelegate::afterAddSectionFrom(const Manager&, const Source& from, const std::string& to,
                                                const std::string& afterPath) {
    monitor_->afterAddSectionFrom(from, to, afterPath);
}
void MWFileMonitorDelegate::afterRemoveSectionFrom(const Manager&, const std::string& path) {
    monitor_->afterRemoveSectionFrom(path);
}
void MWFileMonitorDelegate::beforeCreateSectionGroupAt(const Manager& manager, const std::string& path,
                                                       const Source& from) {
    monitor_->beforeCreateSectionGroupAt(manager, path, from);
}
void MWFileMonitorDelegate::afterCreateSectionGroupAt(const Manager& manager, const std::string& path,
                                                      const Source& from) {
    monitor_->afterCreateSectionGroupAt(manager, path, from);
}
void MWFileMonitorDelegate::beforeRemoveSectionGroupAt(const Manager& manager, const std::string& path) {
    monitor_->beforeRemoveSectionGroupAt(manager, path);
}
void MWFileMonitorDelegate::afterRemoveSectionGroupAt(const Manager& manager, const std::string& path) {
    monitor_->afterRemoveSectionGroupAt(manager, path);
}
void MWFileMonitorDelegate::beforeUpdateSectionFrom(const Manager& manager, const Source& from,
                                                    const std::string& to) {
    monitor_->beforeUpdateSectionFrom(manager, from, to);
}
void MWFileMonitorDelegate::afterUpdateSectionFrom(const Manager& manager, const Source& from,
                                                   const std::string& to) {
    monitor_->afterUpdateSectionFrom(manager, from, to);
}
void MWFileMonitorDelegate::afterRenameSection(const Manager& manager, const std::string& path,
                                               const std::string& newName) {
    monitor_->afterRenameSection(manager, path, newName);
}
