/*
 * Each node is owned through unique_ptr, by its parent's children or by the TreeNodes roots, and
 * records its owner and parent for sibling lookups. Every mutation calls structureChanged, which
 * stays silent while beginUpdate calls outnumber endUpdate calls. Absolute indexes are positions
 * in a depth-first, parent-before-children walk.
 */
#include "TreeNodes.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>

namespace corvanta {

TreeNodes::Compare localeCompare()
{
    // Copies of the returned function share this one collator.
    auto collator = std::make_shared<QCollator>(QLocale());
    collator->setCaseSensitivity(Qt::CaseSensitive);
    return [collator](const std::string& a, const std::string& b) {
        return collator->compare(QString::fromStdString(a), QString::fromStdString(b));
    };
}

int TreeNode::level() const
{
    int l = 0;
    // Counts ancestors by following parent links, so the cost grows with depth.
    for (const TreeNode* p = m_parent; p; p = p->m_parent)
        ++l;
    return l;
}

int TreeNode::indexInParent() const
{
    // A root has no parent, so its siblings are the owner's roots; -1 means the node is not in
    // that list.
    const auto& siblings = m_parent ? m_parent->m_children : m_owner->m_roots;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

TreeNode* TreeNode::nextSibling() const
{
    const auto& siblings = m_parent ? m_parent->m_children : m_owner->m_roots;
    const int i = indexInParent();
    // The last sibling yields null.
    return i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(i) + 1].get()
                                                     : nullptr;
}

TreeNodes::TreeNodes()
    : m_compare(localeCompare())
{
}

void TreeNodes::clear()
{
    // The selection is dropped before the nodes are destroyed, so no dangling pointer survives;
    // onChange is not called.
    m_selected = nullptr;
    m_roots.clear();
    m_count = 0;
    structureChanged();
}

void TreeNodes::endUpdate()
{
    // An endUpdate with no open update is ignored, and only the outermost one notifies.
    if (m_updating > 0 && --m_updating == 0)
        structureChanged();
}

TreeNode* TreeNodes::addRoot(const std::string& text, void* data)
{
    auto node = std::make_unique<TreeNode>();
    node->m_text = text;
    node->data = data;
    node->m_owner = this;
    m_roots.push_back(std::move(node));
    // Counts every added node; only clear resets it.
    ++m_count;
    structureChanged();
    return m_roots.back().get();
}

TreeNode* TreeNodes::addChild(TreeNode* parent, const std::string& text, void* data)
{
    if (!parent)
        return addRoot(text, data);
    auto node = std::make_unique<TreeNode>();
    node->m_text = text;
    node->data = data;
    node->m_owner = this;
    node->m_parent = parent;
    parent->m_children.push_back(std::move(node));
    ++m_count;
    structureChanged();
    return parent->m_children.back().get();
}

void TreeNodes::sortChildren(TreeNode* parent, bool recursive)
{
    auto& list = parent ? parent->m_children : m_roots;
    // Equal texts keep their earlier order, and nodes keep their addresses because only owning
    // pointers move.
    std::stable_sort(list.begin(), list.end(), [this](const auto& a, const auto& b) {
        return m_compare(a->m_text, b->m_text) < 0;
    });
    if (recursive)
        for (auto& child : list)
            sortChildren(child.get(), true);
    // Each recursive call also notifies, so alphaSort outside an update reports once per sorted
    // list.
    structureChanged();
}

TreeNode* TreeNodes::nodeAt(int absoluteIndex) const
{
    if (absoluteIndex < 0)
        return nullptr;
    int remaining = absoluteIndex;
    std::function<TreeNode*(const std::vector<std::unique_ptr<TreeNode>>&)> walk =
        [&](const auto& list) -> TreeNode* {
        for (const auto& n : list) {
            // Each visited node uses up one index. For roots A (children A1, A2) and B, the
            // indexes are 0 A, 1 A1, 2 A2, 3 B.
            if (remaining-- == 0)
                return n.get();
            if (TreeNode* found = walk(n->m_children))
                return found;
        }
        return nullptr;
    };
    return walk(m_roots);
}

int TreeNodes::absoluteIndex(const TreeNode* node) const
{
    int index = 0;
    std::function<bool(const std::vector<std::unique_ptr<TreeNode>>&)> walk = [&](const auto& list) {
        for (const auto& n : list) {
            if (n.get() == node)
                return true;
            ++index;
            if (walk(n->m_children))
                return true;
        }
        return false;
    };
    // The result is the number of nodes walked before node; -1 when node is null or not in the
    // tree.
    return walk(m_roots) ? index : -1;
}

void TreeNodes::select(TreeNode* node)
{
    // Membership is not checked, and null is stored and passed to the handler as given.
    m_selected = node;
    if (onChange)
        onChange(node);
}

void TreeNodes::structureChanged()
{
    if (m_updating == 0 && onStructureChanged)
        onStructureChanged();
}

} // namespace corvanta
