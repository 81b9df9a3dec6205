/*
 * Exposes the store's node tree as a one-column Qt model whose indexes carry raw TreeNode
 * pointers, with the store's roots as the top-level rows. Node images are cached by pointer and
 * passed through an optional callback each time one is shown. structureChanged resets both the
 * model and the cache once the store has rebuilt its nodes.
 */
#include "JourneyTreeModel.h"

namespace corvanta {

JourneyTreeModel::JourneyTreeModel(TreeNodes& nodes, QObject* parent)
    : QAbstractItemModel(parent)
    , m_nodes(nodes)
{
}

void JourneyTreeModel::structureChanged()
{
    beginResetModel();
    // The cache is keyed by pointers to nodes that no longer exist. Clearing it keeps a new node
    // at a reused address from inheriting an old node's image.
    m_nodeImages.clear();
    endResetModel();
}

TreeNode* JourneyTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex JourneyTreeModel::indexOf(const TreeNode* node) const
{
    if (!node)
        return {};
    // The row comes from the node's position among its siblings. A null node, which is a root's
    // parent, gives the invalid index.
    return createIndex(node->indexInParent(), 0, const_cast<TreeNode*>(node));
}

QModelIndex JourneyTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists, so any other column yields no index.
    if (column != 0 || row < 0)
        return {};
    const TreeNode* p = nodeOf(parent);
    const auto& siblings = p ? p->children() : m_nodes.roots();
    if (row >= static_cast<int>(siblings.size()))
        return {};
    return createIndex(row, 0, siblings[static_cast<size_t>(row)].get());
}

QModelIndex JourneyTreeModel::parent(const QModelIndex& child) const
{
    const TreeNode* node = nodeOf(child);
    return node ? indexOf(node->parent()) : QModelIndex();
}

int JourneyTreeModel::rowCount(const QModelIndex& parent) const
{
    // Children hang only off column 0.
    if (parent.column() > 0)
        return 0;
    const TreeNode* p = nodeOf(parent);
    return static_cast<int>(p ? p->children().size() : m_nodes.roots().size());
}

int JourneyTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

int JourneyTreeModel::imageOf(const TreeNode* node) const
{
    auto it = m_nodeImages.find(node);
    // A node not yet seen starts at image 0. The callback's answer is stored and passed back as
    // current the next time the node is drawn.
    int image = it == m_nodeImages.end() ? 0 : it->second;
    if (m_imageIndex)
        image = m_imageIndex(node, image);
    m_nodeImages[node] = image;
    return image;
}

QVariant JourneyTreeModel::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = nodeOf(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(node->text());
    if (role == Qt::DecorationRole) {
        const int image = imageOf(node);
        // An image number outside the icon list, including a negative one, gives no decoration.
        if (image >= 0 && image < m_images.size())
            return m_images[image];
    }
    return {};
}

} // namespace corvanta
