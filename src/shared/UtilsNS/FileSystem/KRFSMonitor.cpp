#include "shared/UtilsNS/FileSystem/KRFSMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "shared/UtilsNS/FileSystem/KRFSExplorer.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/UtilsNS/Tree/KRTreeBuild.h"

namespace {

const KRTreeSyncNode* syncNodeOf(const KRTreeIter& iter) {
    return dynamic_cast<const KRTreeSyncNode*>(iter->node().get());
}

const KRFileAttrs* attrsOf(const KRTreeNodePtr& node) {
    const auto* attrNode = dynamic_cast<const KRTreeAttrNode*>(node.get());
    return attrNode ? attrNode->attrs().get() : nullptr;
}

bool sameFile(const KRFileAttrs* a, const KRFileAttrs* b) {
    if (!a || !b) return a == b;
    // Same-second rewrites and files replaced by others keep or restore the
    // modification time: size, change time and inode tell them apart.
    return a->modificationDate == b->modificationDate && a->size == b->size &&
           a->changeDate == b->changeDate && a->inode == b->inode;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool folderExists(const std::string& path) {
    std::error_code error;
    const auto attrs = KRFileAttrsAtPath(UtilsNS::pathNotSlashTermd(path), error, true);
    return attrs && attrs->isDirectory();
}

// The snapshot node of a file as it is now; an unreadable file gets a node
// without attributes, so the next check sees it as changed.
KRTreeNodePtr currentNode(const std::string& path, bool isDir) {
    std::error_code error;
    auto attrs = KRFileAttrsAtPath(path, error);
    if (isDir || (attrs && attrs->isDirectory()))
        return KRTreeAttrNode::newWithIsDir(true, KRFileAttrs::directory());
    auto held = std::make_shared<KRFileAttrs>(attrs ? *attrs : KRFileAttrs());
    return KRTreeAttrNode::newWithIsDir(false, held);
}

// A renamed or moved file has a new change time: its node is read again.
void refreshFile(KRTreeWithPaths& tree, const KRTreeIter& item) {
    const KRTreeNodePtr node = item->node();
    if (node && node->isDir() == 0) tree.replaceNodeAtIter(item, currentNode(KRTreePathOf(*item), false));
}

struct Difference {
    std::string path;
    KRTreeNodePtr before, after;
};

}  // namespace

// ---------------------------------------------------------------- strategy

bool KRMonitorStrategyForSnapshot::shouldGoDownWithIter(const KRTreeIter& iter) const {
    const auto* node = syncNodeOf(iter);
    return KRTreeStrategy::shouldGoDownWithIter(iter) && node && node->nodes()->size() == 2 &&
           node->nodes()->at(0) && node->nodes()->at(1);
}

bool KRMonitorStrategyForSnapshot::shouldProcessIter(const KRTreeIter& iter, int32_t) const {
    const auto* node = syncNodeOf(iter);
    if (!node || node->nodes()->size() != 2) return false;
    const KRTreeNodePtr& before = node->nodes()->at(0);
    const KRTreeNodePtr& after = node->nodes()->at(1);
    if (!before || !after) return before != after;
    if (before->isDir() != 0) return false;
    return !sameFile(attrsOf(before), attrsOf(after));
}

// ---------------------------------------------------------------- creation

std::shared_ptr<KRFSMonitor> KRFSMonitor::Daemon() {
    // Never released: its thread serves the whole process, up to its exit.
    static const auto* shared = new std::shared_ptr<KRFSMonitor>(new KRFSMonitor());
    return *shared;
}

std::shared_ptr<KRFSMonitor> KRFSMonitor::newWithPaths(const std::vector<std::string>& paths, double period,
                                                       Options options) {
    static std::once_flag once;
    const auto shared = Daemon();
    std::call_once(once, [&] { shared->configure(paths, period, std::move(options)); });
    return shared;
}

std::shared_ptr<KRFSMonitor> KRFSMonitor::newPrivate(const std::vector<std::string>& paths, double period,
                                                     Options options) {
    std::shared_ptr<KRFSMonitor> monitor(new KRFSMonitor());
    monitor->configure(paths, period, std::move(options));
    return monitor;
}

KRFSMonitor::~KRFSMonitor() {
    stopEvents();
    std::shared_ptr<KRThread> thread = this->thread();
    if (!thread) return;
    stopping_ = true;
    thread->stop();
    if (!thread->isCurrent()) thread->waitUntilFinished();
}

void KRFSMonitor::configure(const std::vector<std::string>& paths, double period, Options options) {
    options_ = std::move(options);
    period_ = period;
    for (const auto& path : paths) paths_.push_back(UtilsNS::pathSlashTermd(path));
    for (const auto& root : paths_) {
        try {
            addTreeForPath(root);
        } catch (...) {
            KRReportUncaught("fsmonitor snapshot of " + root, std::current_exception());
        }
    }
    const std::string identifier = Platform::bundleIdentifier();
    const std::string name = (identifier.empty() ? std::string("app") : identifier) + ".fsmonitor";
    auto thread = KRThread::start(name, [this](KRThread& self) {
        const auto periodLength =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period_));
        auto nextTick = options_.now() + periodLength;
        while (!stopping_) {
            // The timer's deadline is on the monitor's clock; a slice never
            // waits longer than 5 seconds or than the time to the next tick.
            const auto untilTick = nextTick - options_.now();
            self.runUntil(Clock::now() +
                          std::max(Clock::duration::zero(), std::min<Clock::duration>(untilTick, kSlice)));
            if (stopping_) break;
            if (options_.now() >= nextTick) {
                nextTick = options_.now() + periodLength;
                KRRunReporting("fsmonitor timer", [this] { onTimer(); });
            }
        }
    });
    {
        std::lock_guard<std::mutex> guard(lock_);
        thread_ = thread;
    }
    if (options_.events) perform([this] { startEvents(); });
}

std::shared_ptr<KRThread> KRFSMonitor::thread() const {
    std::lock_guard<std::mutex> guard(lock_);
    return thread_;
}

void KRFSMonitor::perform(KRWork work) {
    if (const auto thread = this->thread()) thread->performAction(std::move(work));
}

void KRFSMonitor::waitUntilIdle() {
    if (const auto thread = this->thread()) thread->performAction([] {}, true);
}

// ---------------------------------------------------------------- public operations

void KRFSMonitor::appendSlot(Slot slot, const std::string& path) {
    perform([this, slot = std::move(slot), path] { doAppendSlot(slot, path); });
}

void KRFSMonitor::removeSlotForPath(const std::string& path) {
    perform([this, path] { doRemoveSlot(path); });
}

void KRFSMonitor::suppressNotificationForPath(const std::string& path, KRFSMonitorArgs args) {
    perform([this, path, args = std::move(args)] { doSuppress(path, args); });
}

void KRFSMonitor::forceCheck() {
    perform([this] { checkDelta(); });
}

// ---------------------------------------------------------------- on the monitor thread

template <class Map>
std::string KRFSMonitor::findRootForPath(const std::string& path, const Map& keys) {
    // Keys end with "/", so a prefix is always a whole folder: "/nb/" is not
    // a prefix of "/nb2/x".
    const std::string inside = UtilsNS::pathSlashTermd(path);
    std::string best;
    for (const auto& entry : keys) {
        if (entry.first.size() > best.size() && startsWith(inside, entry.first)) best = entry.first;
    }
    return best;
}

void KRFSMonitor::onTimer() {
    checkDelta();
}

void KRFSMonitor::checkOrReport(const std::string& path) {
    // One failing check (a folder that cannot be read) must not keep the
    // others from running or end the thread.
    try {
        checkDeltaForPath(path);
    } catch (...) {
        KRReportUncaught("fsmonitor check of " + path, std::current_exception());
    }
}

void KRFSMonitor::checkDelta() {
    std::vector<std::string> keys;
    for (const auto& [key, tree] : trees_) {
        if (std::find(paths_.begin(), paths_.end(), key) == paths_.end()) keys.push_back(key);
    }
    for (const auto& key : keys) checkOrReport(key);
    const auto marks = defered_;
    for (const auto& [key, mark] : marks) {
        if (std::chrono::duration<double>(options_.now() - mark) <= options_.markInterval) continue;
        defered_.erase(key);
        if (trees_.count(key)) checkOrReport(key);
    }
}

std::shared_ptr<KRTreeWithPaths> KRFSMonitor::makeSnapshotForPath(const std::string& key) {
    auto explorer = KRFSExplorer::newWithFileManager(Platform::FileManager::shared());
    auto iter = KRTreeBuildIterator::newWithExplorer(explorer, UtilsNS::pathNotSlashTermd(key));
    iter->setSort(KRTreeCompareLastComponents());
    KRTreeRecursiveWalker walker(iter, std::make_shared<KRTreeStrategy>());
    while (walker.nextObject()) {
    }
    return iter->tree();
}

void KRFSMonitor::addTreeForPath(const std::string& key) {
    if (findRootForPath(key, trees_).empty()) trees_[key] = makeSnapshotForPath(key);
    for (auto it = trees_.begin(); it != trees_.end();) {
        if (it->first.size() > key.size() && startsWith(it->first, key)) {
            it = trees_.erase(it);
        } else {
            ++it;
        }
    }
}

void KRFSMonitor::checkDeltaForPath(const std::string& path) {
    const std::string key = findRootForPath(path, trees_);
    if (key.empty()) return;
    auto mark = defered_.find(key);
    if (mark != defered_.end() &&
        std::chrono::duration<double>(options_.now() - mark->second) < options_.markInterval) {
        return;
    }
    const std::shared_ptr<KRTreeWithPaths> tree = trees_[key];
    const std::string folder = UtilsNS::pathNotSlashTermd(path);
    if (tree->iterForPath(folder)->isEnd()) return;

    if (!folderExists(path)) {
        auto slot = slots_.find(UtilsNS::pathSlashTermd(path));
        if (slot != slots_.end()) {
            const Slot callback = slot->second;
            const std::string reported = UtilsNS::pathSlashTermd(path);
            KRRunReporting("fsmonitor callback", [&] { callback(reported, true, KRFSMonitorFolderGone); });
            KRRunReporting("fsmonitor callback", [&] { callback(reported, true, KRFSMonitorRemoved); });
        }
        removeSlotForPath(path);
        return;
    }

    const std::shared_ptr<KRTreeWithPaths> fresh = makeSnapshotForPath(path);
    // A name that is a file on one side and a folder on the other stops the
    // merge. The old item is then taken out of the old snapshot and the
    // comparison starts again, so it is reported as removed and the new item
    // as created.
    std::vector<Difference> differences;
    std::vector<std::pair<std::string, KRTreeNodePtr>> retyped;
    for (size_t attempt = 0;; ++attempt) {
        differences.clear();
        const KRTreeIter old = tree->iterForPath(folder);
        const KRTreeIter sync = KRTreeSyncIterator::newWithIterators({old->copy(), fresh->root()->copy()});
        const KRTreeIter full = KRTreeFullPathIterator::newWithTarget(sync, folder);
        KRTreeRecursiveWalker walker(full, std::make_shared<KRMonitorStrategyForSnapshot>());
        try {
            while (KRTreeIter position = walker.nextObject()) {
                const auto* node = syncNodeOf(position);
                differences.push_back({KRTreePathOf(*position), node->nodes()->at(0), node->nodes()->at(1)});
            }
            break;
        } catch (const KRTreeNodeTypeMismatchException& mismatch) {
            const std::string itemPath = UtilsNS::stringByAppendingURLComponent(folder, mismatch.path());
            const KRTreeIter item = tree->iterForPath(itemPath);
            if (item->isEnd() || attempt > 1000) throw;
            retyped.emplace_back(itemPath, item->node());
            tree->removeNodeAtIter(item);
        }
    }

    auto report = [&](const std::string& itemPath, bool isDir, int32_t action) {
        const std::string slotKey = findRootForPath(itemPath, slots_);
        if (slotKey.empty()) return;
        const Slot callback = slots_[slotKey];
        KRRunReporting("fsmonitor callback", [&] { callback(itemPath, isDir, action); });
    };
    for (const auto& difference : differences) {
        for (auto it = retyped.begin(); it != retyped.end(); ++it) {
            if (it->first != difference.path) continue;
            report(it->first, it->second && it->second->isDir() != 0, KRFSMonitorRemoved);
            retyped.erase(it);
            break;
        }
        if (!difference.before) {
            report(difference.path, difference.after->isDir() != 0, KRFSMonitorCreated);
        } else if (!difference.after) {
            report(difference.path, difference.before->isDir() != 0, KRFSMonitorRemoved);
        } else {
            report(difference.path, false, KRFSMonitorChanged);
        }
    }
    for (const auto& [itemPath, node] : retyped)
        report(itemPath, node && node->isDir() != 0, KRFSMonitorRemoved);
    if (!differences.empty()) {
        const KRTreeIter old = tree->iterForPath(folder);
        const KRTreeIter freshRoot = fresh->root();
        if (!old->isEnd() && !freshRoot->isEnd()) {
            if (old->isEqual(*tree->root())) {
                // The snapshot's own root: the fresh tree takes its place whole.
                trees_[key] = fresh;
            } else {
                tree->replaceBranchAtIter(old, freshRoot);
            }
        }
    }
}

void KRFSMonitor::doAppendSlot(const Slot& slot, const std::string& path) {
    const std::string key = UtilsNS::pathSlashTermd(path);
    if (std::find(paths_.begin(), paths_.end(), key) != paths_.end()) {
        slots_[key] = slot;
        return;
    }
    for (const auto& root : paths_) {
        if (startsWith(root, key)) return;  // above a root folder: refused
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            addTreeForPath(key);
            slots_[key] = slot;
            return;
        } catch (...) {
            KRReportUncaught("fsmonitor register " + key, std::current_exception());
            if (attempt < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void KRFSMonitor::doRemoveSlot(const std::string& path) {
    const std::string key = UtilsNS::pathSlashTermd(path);
    slots_.erase(key);
    const std::string treeKey = findRootForPath(key, trees_);
    if (treeKey.empty()) return;
    for (const auto& root : paths_) {
        if (startsWith(root, treeKey)) return;
    }
    for (const auto& [slotKey, slot] : slots_) {
        if (startsWith(slotKey, treeKey)) return;
    }
    trees_.erase(treeKey);
    defered_.erase(treeKey);
}

KRTreeIter KRFSMonitor::addNodeAtPath(const std::string& path, bool isDir, KRTreeWithPaths& tree,
                                      const std::string& key) {
    std::vector<std::string> names;
    const std::string rest = path.size() > key.size() ? path.substr(key.size()) : "";
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) names.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    std::vector<KRTreeNodePtr> nodes;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        nodes.push_back(last ? currentNode(path, isDir)
                             : KRTreeAttrNode::newWithIsDir(true, KRFileAttrs::directory()));
    }
    return tree.addNodes(nodes, names, tree.root());
}

void KRFSMonitor::doSuppress(const std::string& path, const KRFSMonitorArgs& args) {
    const std::string key = findRootForPath(path, trees_);
    if (key.empty()) return;
    defered_[key] = options_.now();
    const auto tree = trees_[key];
    const KRTreeIter item = tree->iterForPath(path);
    switch (args.action) {
        case KRFSMonitorChanged:
            if (!args.isdir) {
                if (!item->isEnd()) tree->replaceNodeAtIter(item, currentNode(path, false));
                break;
            }
            [[fallthrough]];  // a folder replaced by a copy: its content is read again
        case KRFSMonitorCreated: {
            const KRTreeIter added = addNodeAtPath(path, args.isdir, *tree, key);
            if (args.isdir && !added->isEnd()) {
                // A folder that arrives with content (a copy, a move from
                // elsewhere) enters the snapshot whole; otherwise its files would
                // be reported as someone else's once the mark has passed.
                const auto content = makeSnapshotForPath(path);
                if (!content->root()->isEnd()) tree->replaceBranchAtIter(added, content->root());
            }
            break;
        }
        case KRFSMonitorRemoved:
            if (!item->isEnd()) tree->removeNodeAtIter(item);
            break;
        case KRFSMonitorMoved:
            if (!item->isEnd()) {
                if (!startsWith(args.newPath, key)) {
                    tree->removeNodeAtIter(item);  // moved out of this snapshot
                    break;
                }
                KRTreeIter place = tree->iterForPath(args.newPath);
                if (place->isEnd()) place = addNodeAtPath(args.newPath, args.isdir, *tree, key);
                tree->replaceBranchAtIter(place, item);
                // The branch carries its old name; it now stands under the new one.
                tree->renameNodeAtPath(item, UtilsNS::pathFileName(args.newPath));
                refreshFile(*tree, item);
            }
            break;
        case KRFSMonitorRenamed:
            if (!item->isEnd()) {
                tree->renameNodeAtPath(item, args.newName);
                refreshFile(*tree, item);
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- inotify

namespace {
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW |
                                IN_ONLYDIR;
}

void KRFSMonitor::startEvents() {
    if (paths_.empty()) return;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wakeFd_ < 0) {
        KRReportUncaught(
            "fsmonitor events",
            std::make_exception_ptr(KRException(std::error_code(errno, std::generic_category()))));
        return;
    }
    for (const auto& root : paths_) watchTree(UtilsNS::pathNotSlashTermd(root));
    reader_ = std::thread([this] { KRRunReporting("fsmonitor events", [this] { readEvents(); }); });
}

void KRFSMonitor::stopEvents() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
    if (reader_.joinable()) reader_.join();
    if (inotify_ >= 0) ::close(inotify_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    inotify_ = wakeFd_ = -1;
}

void KRFSMonitor::watchTree(const std::string& folder) {
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kWatchMask);
    if (wd < 0) return;  // gone already, or out of watches: the timer-less roots then rely on rescans
    {
        std::lock_guard<std::mutex> guard(watchLock_);
        watches_[wd] = folder;
    }
    std::error_code error;
    const auto names = Platform::FileManager::shared()->contentsOfDirectory(folder, error);
    if (!names) return;
    for (const auto& name : *names) {
        const std::string child = UtilsNS::stringByAppendingURLComponent(folder, name);
        std::error_code itemError;
        const auto attrs = KRFileAttrsAtPath(child, itemError);  // links are not followed
        if (attrs && attrs->isDirectory()) watchTree(child);
    }
}

void KRFSMonitor::queueEventCheck(const std::string& folder) {
    {
        std::lock_guard<std::mutex> guard(watchLock_);
        if (!pendingChecks_.insert(folder).second) return;  // already queued
    }
    perform([this, folder] {
        {
            std::lock_guard<std::mutex> guard(watchLock_);
            pendingChecks_.erase(folder);
        }
        if (folderExists(folder)) checkOrReport(UtilsNS::pathSlashTermd(folder));
    });
}

void KRFSMonitor::readEvents() {
    // Checks start a moment after a folder's first event: the application's
    // own changes reach the monitor as suppressions right after they are
    // made, and a burst of events in one folder costs one check.
    constexpr auto kLatency = std::chrono::milliseconds(300);
    std::map<std::string, Clock::time_point> due;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
        int timeout = -1;
        if (!due.empty()) {
            auto earliest = Clock::time_point::max();
            for (const auto& [folder, when] : due) earliest = std::min(earliest, when);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, wait.count()));
        }
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        const auto noteFolder = [&](const std::string& folder) {
            due.emplace(folder, Clock::now() + kLatency);
        };
        const ssize_t length = (fds[0].revents & POLLIN) ? ::read(inotify_, buffer, sizeof buffer) : 0;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every root is looked at again.
                for (const auto& root : paths_) noteFolder(UtilsNS::pathNotSlashTermd(root));
                continue;
            }
            std::string folder;
            {
                std::lock_guard<std::mutex> guard(watchLock_);
                auto found = watches_.find(event->wd);
                if (found == watches_.end()) continue;
                folder = found->second;
                if (event->mask & IN_IGNORED) watches_.erase(found);
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                noteFolder(UtilsNS::pathParentDir(folder));
                continue;
            }
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                watchTree(UtilsNS::stringByAppendingURLComponent(folder, event->name));
            }
            noteFolder(folder);
        }
        const auto now = Clock::now();
        for (auto it = due.begin(); it != due.end();) {
            if (it->second <= now) {
                queueEventCheck(it->first);
                it = due.erase(it);
            } else {
                ++it;
            }
        }
    }
}
