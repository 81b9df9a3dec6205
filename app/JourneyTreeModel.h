#pragma once
// The journey tree's model over the store's tree of nodes. The nodes are rebuilt by the store,
// so the model resets whenever their structure changes; images come from the window.
#include "TreeNodes.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QVector>
#include <functional>
#include <unordered_map>

namespace corvanta {

class JourneyTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // imageIndex is asked each time a node is shown and may leave the node's image as it was
    // (it receives the current one).
    using ImageIndex = std::function<int(const TreeNode*, int current)>;

    explicit JourneyTreeModel(TreeNodes& nodes, QObject* parent = nullptr);

    void setImages(QVector<QIcon> images) { m_images = std::move(images); }
    void setImageIndex(ImageIndex imageIndex) { m_imageIndex = std::move(imageIndex); }
    int imageOf(const TreeNode* node) const;

    TreeNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const TreeNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The store changed the nodes; the old ones are gone.
    void structureChanged();

private:
    TreeNodes& m_nodes;
    QVector<QIcon> m_images;
    ImageIndex m_imageIndex;
    mutable std::unordered_map<const TreeNode*, int> m_nodeImages;
};

} // namespace corvanta
