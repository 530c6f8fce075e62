#include "online/FileSearchResults.h"

#include "app/Settings.h"
#include "online/SearchResultsModel.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

FileSearchResults::FileSearchResults(const QString &providerId, QWidget *parent)
    : QWidget(parent)
    , m_providerId(providerId)
    , m_view(new QListView(this))
    , m_model(new SearchResultsModel(this))
    , m_buttons(new QHBoxLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_buttons);
    layout->addWidget(m_view);
    m_view->setObjectName(QStringLiteral("searchView"));
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // White names on the browser's dark panel, as in its local file view.
    m_view->setStyleSheet(QStringLiteral("QFrame { background: transparent; }\n"
                                         "QListView { background: transparent; border-width: 0px; padding-top: 20px; }\n"
                                         "QListView::item { color: white; font-family: \"Lato Semibold\"; "
                                         "font-size: 12pt; font-weight: 700; }\n")
                          + scrollbarsStyleSheet());
    m_view->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, nullptr));
    m_view->setModel(m_model);
    m_view->setResizeMode(QListView::Adjust);
}

FileSearchResults::FileSearchResults(QWidget *parent)
    : FileSearchResults(QStringLiteral("Podcasts"), parent)
{
}

void FileSearchResults::addImageFilters()
{
    static const struct {
        const char *name;
        const char *type;
    } filters[] = {{"filter_photo", "Photo"}, {"filter_animated_gif", "AnimatedGif"}, {"filter_clipart", "Clipart"},
                   {"filter_line", "Line"},   {"filter_transparent", "Transparent"}, {"filter_all", ""}};
    for (const auto &filter : filters) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(filter.name));
        button->setIcon(QIcon(QStringLiteral(":/icons/svg/%1.svg").arg(QString::fromLatin1(filter.name))));
        button->setFixedSize(32, 32);
        button->setCheckable(true);
        const QString type = QString::fromLatin1(filter.type);
        button->setChecked(searchProviders()->bingImageType == type);
        m_buttons->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button, type] {
            for (QToolButton *other : findChildren<QToolButton *>())
                other->setChecked(other == button);
            if (searchProviders()->bingImageType == type)
                return;
            searchProviders()->bingImageType = type;
            emit filterSelected(m_providerId, type);
        });
    }
    m_buttons->addStretch();
}

void FileSearchResults::addItem(MediaDataPtr item)
{
    m_model->append(std::move(item));
}

void FileSearchResults::clear()
{
    m_model->clear();
}

QList<MediaDataPtr> FileSearchResults::selectedItems() const
{
    QList<MediaDataPtr> items;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        MediaDataPtr entry = m_model->item(index);
        if (entry && !items.contains(entry))
            items.append(entry);
    }
    return items;
}
