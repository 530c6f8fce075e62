#include "instruments/PlaceholderImageProxyModel.h"

PlaceholderImageProxyModel::PlaceholderImageProxyModel(QObject *parent)
    : QIdentityProxyModel(parent)
    , m_placeholder(QStringLiteral(":/icons/icons/default_avatar.png"))
{
}

QVariant PlaceholderImageProxyModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole)
        return QIdentityProxyModel::data(index, role);
    const QPixmap picture = QIdentityProxyModel::data(index, role).value<QPixmap>();
    return picture.isNull() ? m_placeholder : picture;
}
