#pragma once

#include <QIdentityProxyModel>
#include <QPixmap>

/// Passes its source through unchanged, except that a row without decoration
/// picture shows the default avatar. GUI thread only.
class PlaceholderImageProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit PlaceholderImageProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QPixmap m_placeholder;
};
