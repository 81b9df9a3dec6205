#pragma once
// A tree of text nodes for the journey tree: the store builds it, the main window shows it
// through an item model. Nodes carry a text, a state index and an optional data pointer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvanta {

class TreeNode {
public:
    const std::string& text() const { return m_text; }
    int level() const; // 0 for a root
    TreeNode* parent() const { return m_parent; }
    int stateIndex = -1;
    void* data = nullptr;
    const std::vector<std::unique_ptr<TreeNode>>& children() const { return m_children; }
    TreeNode* firstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    TreeNode* nextSibling() const;
    int indexInParent() const; // among the parent's children or the roots

private:
    friend class TreeNodes;
    std::string m_text;
    TreeNode* m_parent = nullptr;
    class TreeNodes* m_owner = nullptr;
    std::vector<std::unique_ptr<TreeNode>> m_children;
};

class TreeNodes {
public:
    // Compares two node texts for sorting; by default the user's collation, case-sensitive.
    using Compare = std::function<int(const std::string&, const std::string&)>;

    TreeNodes();
    void clear();
    void beginUpdate() { ++m_updating; }
    void endUpdate();
    bool updating() const { return m_updating > 0; }

    TreeNode* addRoot(const std::string& text, void* data = nullptr);
    TreeNode* addChild(TreeNode* parent, const std::string& text, void* data = nullptr);
    const std::vector<std::unique_ptr<TreeNode>>& roots() const { return m_roots; }
    TreeNode* firstRoot() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }
    int count() const { return m_count; }

    // Orders the children of parent (the roots for null) by text; recursively when asked.
    void sortChildren(TreeNode* parent, bool recursive);
    void alphaSort() { sortChildren(nullptr, true); }
    void setCompare(Compare compare) { m_compare = std::move(compare); }

    // Depth first: 0 is the first root, then its children.
    TreeNode* nodeAt(int absoluteIndex) const;
    int absoluteIndex(const TreeNode* node) const;

    TreeNode* selected() const { return m_selected; }
    // Selecting runs the change handler (also for the node already selected).
    void select(TreeNode* node);
    std::function<void(TreeNode*)> onChange;
    // Called after every change of the nodes outside an update, and at the end of an update.
    std::function<void()> onStructureChanged;

private:
    friend class TreeNode;
    void structureChanged();

    std::vector<std::unique_ptr<TreeNode>> m_roots;
    TreeNode* m_selected = nullptr;
    Compare m_compare;
    int m_updating = 0;
    int m_count = 0;
};

// The user's collation (from the locale environment), case-sensitive.
TreeNodes::Compare localeCompare();

} // namespace corvanta
