#pragma once
// Adds a path of texts to a tree as one branch, reusing nodes whose text matches exactly.
#include "TreeNodes.h"

#include <string>
#include <vector>

namespace corvanta {

// The first child of parent (the first root for null) whose text equals text, case and all.
TreeNode* FindChildNode(const TreeNodes& tree, TreeNode* parent, const std::string& text);

// Returns the node of the last text, or null for an empty list. New nodes get the state index
// level + 1; only the last one gets data; with sortParent, a new node's parent is re-sorted.
TreeNode* AddTreePath(TreeNodes& tree, const std::vector<std::string>& texts, void* data = nullptr,
                      bool sortParent = false);

} // namespace corvanta
