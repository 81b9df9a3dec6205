/*
 * Walks a list of texts down the tree one level per text, reusing the first child whose text
 * matches and creating nodes only from the first text with no match onward.
 */
#include "TreeFunc.h"

namespace corvanta {

TreeNode* FindChildNode(const TreeNodes& tree, TreeNode* parent, const std::string& text)
{
    // In sibling order, first match wins.
    for (const auto& n : parent ? parent->children() : tree.roots())
        if (n->text() == text)
            return n.get();
    return nullptr;
}

TreeNode* AddTreePath(TreeNodes& tree, const std::vector<std::string>& texts, void* data,
                      bool sortParent)
{
    TreeNode* current = nullptr;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (TreeNode* found = FindChildNode(tree, current, texts[i])) {
            current = found;
            continue;
        }
        // A reused last node keeps its own data, so data reaches the tree only when the last text
        // was new.
        void* nodeData = i + 1 == texts.size() ? data : nullptr;
        TreeNode* added = current ? tree.addChild(current, texts[i], nodeData)
                                  : tree.addRoot(texts[i], nodeData);
        // A root gets 1, its child 2, and so on.
        added->stateIndex = added->level() + 1;
        // Sorting moves only the owning pointers, so added stays valid as the next level's parent.
        if (sortParent && current)
            tree.sortChildren(current, false);
        current = added;
    }
    return current;
}

} // namespace corvanta
