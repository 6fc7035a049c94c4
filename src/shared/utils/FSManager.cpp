#include "shared/utils/FSManager.h"

#include <deque>
#include <iostream>
#include <utility>

#include "platform/FileManager.h"
#include "shared/utils/SafeReplace.h"

namespace Korvanth {

namespace {

std::string platformPath(const String& path) {
    return path.utf8();
}

}  // namespace

FSManager::FSManager() : manager_(Platform::FileManager::shared()) {}

FSManager::FSManager(std::shared_ptr<Platform::FileManager> manager)
    : manager_(manager ? std::move(manager) : Platform::FileManager::shared()) {}

bool FSManager::exists(const String& path) const {
    return manager_->exists(platformPath(path));
}

FSNode FSManager::getNode(const String& path) const {
    FSNode node;
    if (const auto attributes = manager_->attributes(platformPath(path))) {
        node.isDirectory = attributes->isDirectory();
        node.size = attributes->size;
        node.modified = DateTime(attributes->modified);
    }
    return node;
}

std::list<String> FSManager::getChilds(const String& path) const {
    std::list<String> names;
    if (const auto entries = manager_->contentsOfDirectory(platformPath(path))) {
        for (const std::string& entry : *entries) {
            String name{CharBuffer<Encoding::UTF8>(entry)};
            // A name that is not UTF-8 decodes to nothing; joined to its
            // folder it would name the folder itself.
            if (!name.empty()) names.push_back(std::move(name));
        }
    }
    return names;
}

void FSManager::makeDir(const String& path) const {
    manager_->createDirectory(platformPath(path));
}

void FSManager::makeFile(const String& path) const {
    manager_->createFile(platformPath(path), std::string());
}

void FSManager::remove(const String& path) const {
    manager_->removeItem(platformPath(path));
}

void FSManager::move(const String& from, const String& to) const {
    manager_->moveItem(platformPath(from), platformPath(to));
}

void FSManager::copy(const String& from, const String& to) const {
    manager_->copyItem(platformPath(from), platformPath(to));
}

void FSManager::replace(const String& path, const std::function<void(std::ostream&)>& write) const {
    SafeReplace replacement(path);
    const std::shared_ptr<std::iostream> out = replacement.stream();
    write(*out);
    replacement.commit();
}

bool FSManager::fileExists(const String& path) {
    return Platform::FileManager::shared()->exists(platformPath(path));
}

void FSManager::walk(const String& root, const Callback& callback, const Filter& filter) const {
    std::deque<String> queue{root};
    while (!queue.empty()) {
        const String path = std::move(queue.front());
        queue.pop_front();
        if (!exists(path)) continue;
        const FSNode node = getNode(path);
        if (!filter(path, node)) continue;
        if (node.isDirectory) {
            for (const String& name : getChilds(path)) queue.push_back(path + L"/" + name);
        }
        callback(path, node);
    }
}

}  // namespace Korvanth
