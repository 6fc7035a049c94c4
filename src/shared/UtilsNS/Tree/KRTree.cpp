#include "shared/UtilsNS/Tree/KRTree.h"

#include <algorithm>

#include "shared/UtilsNS/NS/KRString.h"

std::shared_ptr<KRFileAttrs> KRFileAttrs::directory() {
    auto attrs = std::make_shared<KRFileAttrs>();
    attrs->fileType = Type::Directory;
    return attrs;
}

// ---------------------------------------------------------------- KRTreeIterator

namespace {

// The hidden root of a tree is the one unit without node and parent.
bool isHiddenRoot(const KRTreeUnitPtr& unit) {
    return unit && !unit->node && !unit->parent.lock();
}

// Index of `unit` among its parent's children; none when it is not there.
std::optional<size_t> slotOf(const KRTreeUnitPtr& unit) {
    const KRTreeUnitPtr parent = unit ? unit->parent.lock() : nullptr;
    if (!parent) return std::nullopt;
    auto found = std::find(parent->childs.begin(), parent->childs.end(), unit);
    if (found == parent->childs.end()) return std::nullopt;
    return static_cast<size_t>(found - parent->childs.begin());
}

}  // namespace

const KRTreeIter& KRTreeIterator::End() {
    // A function-local static: created once, safely under concurrent first use.
    static const KRTreeIter end = std::make_shared<KRTreeIterator>();
    return end;
}

KRTreeNodePtr KRTreeIterator::node() const {
    const KRTreeUnitPtr unit = unit_.lock();
    return unit ? unit->node : nullptr;
}

KRTreeIter KRTreeIterator::goUpst() {
    const KRTreeUnitPtr unit = unit_.lock();
    const KRTreeUnitPtr parent = unit ? unit->parent.lock() : nullptr;
    if (!parent || isHiddenRoot(parent) || isEnd()) return End();
    unit_ = parent;
    return self();
}

KRTreeIter KRTreeIterator::goDown() {
    const KRTreeUnitPtr unit = unit_.lock();
    if (!unit || unit->childs.empty() || isEnd()) return End();
    unit_ = unit->childs.front();
    return self();
}

KRTreeIter KRTreeIterator::goNext() {
    const KRTreeUnitPtr unit = unit_.lock();
    const auto slot = slotOf(unit);
    if (!slot || isEnd()) return End();
    const auto& siblings = unit->parent.lock()->childs;
    if (*slot + 1 >= siblings.size()) return End();
    unit_ = siblings[*slot + 1];
    return self();
}

KRTreeIter KRTreeIterator::goBack() {
    const KRTreeUnitPtr unit = unit_.lock();
    const auto slot = slotOf(unit);
    if (!slot || *slot == 0 || isEnd()) return End();
    unit_ = unit->parent.lock()->childs[*slot - 1];
    return self();
}

bool KRTreeIterator::isEqual(const KRTreeIterator& other) const {
    if (isEnd() || other.isEnd()) return this == &other || (isEnd() && other.isEnd());
    return unit() == other.unit();
}

size_t KRTreeIterator::hash() const {
    return std::hash<KRTreeUnit*>()(unit().get());
}

KRTreeIter KRTreeIterator::copy() const {
    if (isEnd()) return End();
    return newWithUnit(unit());
}

// ---------------------------------------------------------------- proxies

KRTreeNodePtr KRTreeProxyIterator::node() const {
    return target_ ? target_->node() : nullptr;
}
KRTreeIter KRTreeProxyIterator::goUpst() {
    return target_ ? forward(target_->goUpst()) : End();
}
KRTreeIter KRTreeProxyIterator::goDown() {
    return target_ ? forward(target_->goDown()) : End();
}
KRTreeIter KRTreeProxyIterator::goNext() {
    return target_ ? forward(target_->goNext()) : End();
}
KRTreeIter KRTreeProxyIterator::goBack() {
    return target_ ? forward(target_->goBack()) : End();
}
bool KRTreeProxyIterator::isEnd() const {
    return target_ ? target_->isEnd() : false;
}
bool KRTreeProxyIterator::isEqual(const KRTreeIterator& other) const {
    if (other.isEnd()) return isEnd();
    if (!target_) return this == &other;
    if (const auto* proxy = dynamic_cast<const KRTreeProxyIterator*>(&other)) {
        return proxy->target_ && target_->isEqual(*proxy->target_);
    }
    return target_->isEqual(other);
}
size_t KRTreeProxyIterator::hash() const {
    return target_ ? target_->hash() : 0;
}

KRTreeNodePtr KRTreePathIterator::node() const {
    const KRTreeNodePtr held = KRTreeProxyIterator::node();
    const auto* unit = dynamic_cast<const KRTreeWithPathsUnit*>(held.get());
    return unit ? unit->node() : nullptr;
}

std::string KRTreePathIterator::path() const {
    if (!target_ || target_->isEnd()) return "";
    KRTreeUnitPtr unit = target_->unit();
    std::vector<const std::string*> names;
    while (unit && !isHiddenRoot(unit)) {
        const auto* held = dynamic_cast<const KRTreeWithPathsUnit*>(unit->node.get());
        if (!held) break;
        names.push_back(&held->nameRef());
        unit = unit->parent.lock();
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path = name == names.rbegin() ? **name : UtilsNS::stringByAppendingURLComponent(path, **name);
    }
    return path;
}

std::string KRTreePathIterator::rootPath() const {
    if (isEnd()) return "";
    const KRTreeIter top = copy();
    while (!top->goUpst()->isEnd()) {
    }
    return KRTreePathOf(*top);
}

KRTreeIter KRTreePathIterator::copy() const {
    if (isEnd()) return End();
    return std::make_shared<KRTreePathIterator>(target_ ? target_->copy() : nullptr);
}

std::string KRTreeFullPathIterator::rootPath() const {
    if (!rootPath_ && rootBlock_) rootPath_ = rootBlock_();
    return rootPath_.value_or("");
}

std::string KRTreeFullPathIterator::path() const {
    const std::string inner = target_ ? KRTreePathOf(*target_) : "";
    const std::string root = rootPath();
    return root.empty() ? inner : UtilsNS::stringByAppendingURLComponent(root, inner);
}

KRTreeIter KRTreeFullPathIterator::copy() const {
    if (isEnd()) return End();
    return std::make_shared<KRTreeFullPathIterator>(target_ ? target_->copy() : nullptr, rootPath());
}

std::string KRTreePathOf(const KRTreeIterator& iter) {
    const auto* withPath = dynamic_cast<const KRTreePathIterator*>(&iter);
    return withPath ? withPath->path() : "";
}

// ---------------------------------------------------------------- KRTree

KRTree::KRTree() : root_(std::make_shared<KRTreeUnit>(nullptr, nullptr)) {}

KRTreeIter KRTree::root() {
    if (root_->childs.empty()) return KRTreeIterator::End();
    return KRTreeIterator::newWithUnit(root_->childs.front());
}

KRTreeIter KRTree::addNode(KRTreeNodePtr node, const KRTreeIter& parent, const KRTreeIter& position) {
    KRTreeUnitPtr parentUnit = parent->isEnd() ? root_ : parent->unit();
    if (!parentUnit) parentUnit = root_;
    auto unit = std::make_shared<KRTreeUnit>(std::move(node), parentUnit);
    auto& childs = parentUnit->childs;
    const KRTreeUnitPtr before = position->isEnd() ? nullptr : position->unit();
    auto at = before ? std::find(childs.begin(), childs.end(), before) : childs.end();
    childs.insert(at, unit);
    return KRTreeIterator::newWithUnit(unit);
}

void KRTree::replaceNodeAtIter(const KRTreeIter& iter, KRTreeNodePtr node) {
    if (const KRTreeUnitPtr unit = iter->isEnd() ? nullptr : iter->unit()) unit->node = std::move(node);
}

void KRTree::replaceBranchAtIter(const KRTreeIter& target, const KRTreeIter& source) {
    const KRTreeUnitPtr targetUnit = target->isEnd() ? nullptr : target->unit();
    const KRTreeUnitPtr sourceUnit = source->isEnd() ? nullptr : source->unit();
    if (!targetUnit || !sourceUnit || targetUnit == sourceUnit) return;
    // A source that contains the target would be cut loose from the tree.
    for (KRTreeUnitPtr up = targetUnit->parent.lock(); up; up = up->parent.lock()) {
        if (up == sourceUnit) return;
    }
    if (const KRTreeUnitPtr oldParent = sourceUnit->parent.lock()) {
        auto& childs = oldParent->childs;
        childs.erase(std::remove(childs.begin(), childs.end(), sourceUnit), childs.end());
    }
    const KRTreeUnitPtr parent = targetUnit->parent.lock();
    const auto slot = slotOf(targetUnit);
    if (!parent || !slot) return;
    parent->childs[*slot] = sourceUnit;
    sourceUnit->parent = parent;
}

void KRTree::removeNodeAtIter(const KRTreeIter& iter) {
    const KRTreeUnitPtr unit = iter->isEnd() ? nullptr : iter->unit();
    if (!unit) return;
    if (const KRTreeUnitPtr parent = unit->parent.lock()) {
        auto& childs = parent->childs;
        childs.erase(std::remove(childs.begin(), childs.end(), unit), childs.end());
    }
}

uint64_t KRTree::childsCountFor(const KRTreeIter& iter) {
    const KRTreeUnitPtr unit = iter->isEnd() ? nullptr : iter->unit();
    return unit ? unit->childs.size() : 0;
}

// ---------------------------------------------------------------- KRTreeWithPaths

namespace {

KRTreeWithPathsUnit* namedOf(const KRTreeUnitPtr& unit) {
    return unit ? dynamic_cast<KRTreeWithPathsUnit*>(unit->node.get()) : nullptr;
}

bool isTopLevel(const KRTreeUnitPtr& unit) {
    return unit && isHiddenRoot(unit->parent.lock());
}

}  // namespace

KRTreeIter KRTreeWithPaths::targetOf(const KRTreeIter& iter) {
    KRTreeIter plain = iter;
    while (!plain->isEnd()) {
        const auto* proxy = dynamic_cast<const KRTreeProxyIterator*>(plain.get());
        if (!proxy || !proxy->target()) break;
        plain = proxy->target();
    }
    return plain;
}

KRTreeIter KRTreeWithPaths::wrap(const KRTreeIter& plain) const {
    if (plain->isEnd()) return KRTreeIterator::End();
    return std::make_shared<KRTreePathIterator>(plain);
}

KRTreeIter KRTreeWithPaths::root() {
    return wrap(KRTree::root());
}

KRTreeIter KRTreeWithPaths::addNode(KRTreeNodePtr node, const std::string& name, const KRTreeIter& parent,
                                    const KRTreeIter& position) {
    auto unit = std::make_shared<KRTreeWithPathsUnit>(std::move(node), name);
    return wrap(KRTree::addNode(unit, targetOf(parent), targetOf(position)));
}

KRTreeIter KRTreeWithPaths::addNodes(const std::vector<KRTreeNodePtr>& nodes,
                                     const std::vector<std::string>& names, const KRTreeIter& parent) {
    KRTreeIter current = parent;
    const size_t count = std::min(nodes.size(), names.size());
    for (size_t k = 0; k < count; ++k) {
        KRTreeIter insertAt = KRTreeIterator::End();
        KRTreeIter found;
        if (!current->isEnd()) {
            const KRTreeIter child = current->copy();
            for (KRTreeIter moved = child->goDown(); !moved->isEnd(); moved = child->goNext()) {
                const std::string childName = UtilsNS::pathFileName(KRTreePathOf(*child));
                if (insertAt->isEnd() && names[k].compare(childName) < 0) insertAt = child->copy();
                if (names[k] == childName) {
                    found = child->copy();
                    break;
                }
            }
        }
        current = found ? found : addNode(nodes[k], names[k], current, insertAt);
    }
    return current;
}

uint64_t KRTreeWithPaths::childsCountFor(const KRTreeIter& iter) {
    return KRTree::childsCountFor(targetOf(iter));
}

void KRTreeWithPaths::replaceNodeAtIter(const KRTreeIter& iter, KRTreeNodePtr node) {
    const KRTreeIter plain = targetOf(iter);
    const KRTreeUnitPtr unit = plain->isEnd() ? nullptr : plain->unit();
    const auto* named = namedOf(unit);
    if (!named) return;
    // The position keeps its name as it is: a top-level name that is a whole
    // path stays whole, so no path in the tree changes.
    KRTree::replaceNodeAtIter(plain,
                              std::make_shared<KRTreeWithPathsUnit>(std::move(node), named->nameRef()));
}

void KRTreeWithPaths::replaceBranchAtIter(const KRTreeIter& target, const KRTreeIter& source) {
    const KRTreeIter plainTarget = targetOf(target);
    const KRTreeIter plainSource = targetOf(source);
    const KRTreeUnitPtr targetUnit = plainTarget->isEnd() ? nullptr : plainTarget->unit();
    const KRTreeUnitPtr sourceUnit = plainSource->isEnd() ? nullptr : plainSource->unit();
    if (isTopLevel(sourceUnit) && !isTopLevel(targetUnit)) {
        if (auto* named = namedOf(sourceUnit)) named->setName(UtilsNS::pathFileName(named->nameRef()));
    }
    KRTree::replaceBranchAtIter(plainTarget, plainSource);
}

void KRTreeWithPaths::removeNodeAtIter(const KRTreeIter& iter) {
    KRTree::removeNodeAtIter(targetOf(iter));
}

KRTreeIter KRTreeWithPaths::iterForPath(const std::string& path) {
    const KRTreeIter current = root();
    if (current->isEnd()) return KRTreeIterator::End();
    const std::string rootPath = KRTreePathOf(*current);
    if (path.size() < rootPath.size()) return KRTreeIterator::End();
    const std::string rest = path.substr(rootPath.size());
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string component = rest.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        bool matched = false;
        const KRTreeIter child = current->copy();
        for (KRTreeIter moved = child->goDown(); !moved->isEnd(); moved = child->goNext()) {
            if (UtilsNS::pathFileName(KRTreePathOf(*child)) == component) {
                matched = true;
                break;
            }
        }
        if (!matched) return KRTreeIterator::End();
        std::static_pointer_cast<KRTreePathIterator>(current)->target()->setUnit(
            std::static_pointer_cast<KRTreePathIterator>(child)->target()->unit());
    }
    return current;
}

void KRTreeWithPaths::renameNodeAtPath(const KRTreeIter& iter, const std::string& name) {
    const KRTreeIter plain = targetOf(iter);
    const KRTreeUnitPtr unit = plain->isEnd() ? nullptr : plain->unit();
    auto* named = namedOf(unit);
    if (!named || named->nameRef() == name) return;
    KRTreeIter parent = iter->copy();
    if (parent->goUpst()->isEnd()) parent = KRTreeIterator::End();
    const KRTreeIter place = addNodes({nullptr}, {name}, parent);
    replaceBranchAtIter(place, iter);
    named->setName(name);
}

// ---------------------------------------------------------------- exceptions

KRTreeNodeTypeMismatchException::KRTreeNodeTypeMismatchException(std::string path)
    : KRTreeNodeMissingException("mismatch", "Node type mismatch at path '" + path + "'.", KRUserInfo{}),
      path_(std::move(path)) {}
