#pragma once

#include "online/MediaData.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QListView;
class SearchResultsModel;

/// One result section of an online search or a cloud or archive folder: a
/// list of items and, for services that offer it, a row of image-type filter
/// buttons. GUI thread only.
class FileSearchResults : public QWidget
{
    Q_OBJECT

public:
    FileSearchResults(const QString &providerId, QWidget *parent);
    explicit FileSearchResults(QWidget *parent);

    QString providerId() const { return m_providerId; }
    /// Adds the six image-type filter buttons; the one of the settings' image
    /// type starts checked.
    void addImageFilters();
    QListView *searchView() const { return m_view; }
    SearchResultsModel *model() const { return m_model; }
    void addItem(MediaDataPtr item);
    void clear();
    /// The items of the selected rows, in selection order, each once.
    QList<MediaDataPtr> selectedItems() const;

signals:
    /// The user chose an image type other than the current one.
    void filterSelected(const QString &providerId, const QString &filter);

private:
    QString m_providerId;
    QListView *m_view;
    SearchResultsModel *m_model;
    QHBoxLayout *m_buttons;
};
