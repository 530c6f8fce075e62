/*
 * Shows one provider's search results as a list, with an optional row of image type filters above
 * it. Items enter through addItem() into the model, the view draws them from there, and
 * selectedItems() maps the view's selection back to the items. The chosen filter is not kept in
 * the widget but in the shared searchProviders() settings; a change is stored there first and then
 * announced with filterSelected(), which carries the provider id given at construction. This code
 * starts no search itself.
 */
#include "online/FileSearchResults.h"

#include "app/Settings.h"
#include "online/SearchResultsModel.h"
#include "ui/RoundedScrollbar.h"
#include "ui/IconSet.h"
#include "ui/StyleSheets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

FileSearchResults::FileSearchResults(const QString &providerId, QWidget *parent)
    : QWidget(parent)
    , m_providerId(providerId)
    , m_view(new QListView(this))
    , m_model(new SearchResultsModel(this))
    , m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("FileSearchResults"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The top row: the filter buttons, when the section has them, at its right.
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("onlineLabel"));
    const QMargins margins = top->contentsMargins();
    top->setContentsMargins(margins.left(), margins.top(), margins.right(), 2);
    // The expanding spacer takes the free width and so pushes the buttons to the right edge.
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_buttons->setObjectName(QStringLiteral("buttons"));
    // m_buttons was made without a parent; from here on the layout owns it.
    top->addLayout(m_buttons);
    layout->addLayout(top);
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
    // Needs no parent here: the view takes ownership of the bar and deletes its former one.
    m_view->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, nullptr));
    m_view->setModel(m_model);
    // Lays the items out again whenever the view changes size; by default a QListView keeps the
    // first layout.
    m_view->setResizeMode(QListView::Adjust);
}

FileSearchResults::FileSearchResults(QWidget *parent)
    : FileSearchResults(QStringLiteral("Podcasts"), parent)
{
}

// Appends six buttons per call, so it is meant to be called once per widget. The last entry's
// empty type stands for no filter.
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
        // White on the dark panel, the accent colour while chosen.
        const QString path = QStringLiteral(":/icons/svg/%1.svg").arg(QString::fromLatin1(filter.name));
        QIcon icon;
        icon.addPixmap(recoloredSvgIcon(path, QStringLiteral("white")).pixmap(32, 32), QIcon::Normal, QIcon::Off);
        icon.addPixmap(recoloredSvgIcon(path, QStringLiteral("#23b3af")).pixmap(32, 32), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
        button->setIconSize(QSize(28, 28));
        button->setAutoRaise(true);
        button->setFixedSize(32, 32);
        button->setCheckable(true);
        const QString type = QString::fromLatin1(filter.type);
        // The stored type outlives this widget, so a new one starts with the earlier choice
        // marked. An unset type equals the empty one and marks "filter_all".
        button->setChecked(searchProviders()->bingImageType == type);
        m_buttons->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button, type] {
            // Makes the buttons exclusive by hand. A click on the chosen button has already
            // unchecked it, and this loop checks it again: clicking "Photo" twice leaves it
            // chosen, and the second click ends at the comparison below without a signal. The loop
            // reaches every QToolButton below this widget, so one added for another purpose would
            // lose its checked state here as well.
            for (QToolButton *other : findChildren<QToolButton *>())
                other->setChecked(other == button);
            if (searchProviders()->bingImageType == type)
                return;
            // Stored before the signal, so a receiver that starts a new search already reads the
            // new type.
            searchProviders()->bingImageType = type;
            emit filterSelected(m_providerId, type);
        });
    }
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
    // The selection model gives its indexes unsorted, so the result need not follow the order of
    // the rows.
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        MediaDataPtr entry = m_model->item(index);
        // Leaves out indexes without an item and keeps an item once even if several selected
        // indexes lead to it.
        if (entry && !items.contains(entry))
            items.append(entry);
    }
    return items;
}
