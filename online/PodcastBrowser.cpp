/*
 * Builds the podcast dialog and runs its podcast searches and episode listings as background jobs,
 * each on a fresh QThread. Starting a job abandons the previous one of its kind and so raises that
 * kind's job number; the new job remembers the number, and its results are taken while it still
 * matches. Podcasts go into the search model, episodes into the episodes view, and a click on an
 * episode leaves through episodeSelected(). Both kinds share one busy count, raised by
 * searchStarted() and lowered by searchFinished() when a thread ends, so the two calls must stay
 * paired.
 */
#include "online/PodcastBrowser.h"

#include "app/Settings.h"
#include "online/FileSearchResults.h"
#include "online/ListenNotesSearchService.h"
#include "online/OnlineSearchWorker.h"
#include "online/PodcastDelegate.h"
#include "online/PodcastsModel.h"
#include "online/SearchResultsModel.h"
#include "ui/ExpandingListView.h"
#include "ui/MessageBox.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

/// The attribution logo shows during the first busy period of a run only.
bool logoShown = false;

// The view gets no scrollbars of its own and takes its size from its contents, so that m_navArea
// scrolls both lists together as one column.
void setupListView(ExpandingListView *view)
{
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    view->setAutoScroll(false);
}

QLabel *headingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    label->setMinimumSize(0, 24);
    label->setContentsMargins(0, 6, 0, 0);
    return label;
}

/// Asks a job's thread to stop without waiting; the thread ends on its own.
/// The job's number moves on, so whatever it still delivers is dropped.
void abandon(QPointer<QThread> &thread, quint64 &job)
{
    // The pointer is null when no job has run or the last thread is already gone; the number below
    // moves on all the same.
    if (thread)
        thread->requestInterruption();
    thread = nullptr;
    ++job;
}

} // namespace

// buildForm() has to run before the connections, since it makes the widgets they use. With
// WA_DeleteOnClose a closed browser deletes itself, so it must be created with new and not be used
// after closing.
PodcastBrowser::PodcastBrowser(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("PodcastBrowser"));
    resize(989, 722);
    buildForm();
    setupDialog();
    setAttribute(Qt::WA_DeleteOnClose);

    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_searchBox, &QLineEdit::returnPressed, this, &PodcastBrowser::search);
    setSearchMode(false);

    m_navArea->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, m_navArea));
    m_navArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_searchModel = new PodcastsModel(m_searchView);
    m_searchView->setModel(m_searchModel);
    // A view does not take ownership of its delegate, hence the views as parents. The flag
    // separates the two kinds: the search list's delegate is wired for adding, the favourites' one
    // for removing.
    auto *addDelegate = new PodcastDelegate(true, m_searchView);
    auto *removeDelegate = new PodcastDelegate(false, m_favoritesView);
    m_searchView->setItemDelegate(addDelegate);
    m_favoritesView->setItemDelegate(removeDelegate);
    connect(addDelegate, &PodcastDelegate::addClicked, this, &PodcastBrowser::addToFavorites);
    connect(removeDelegate, &PodcastDelegate::removeClicked, this, &PodcastBrowser::removeFromFavorites);
    connect(m_searchView, &QAbstractItemView::clicked, this, &PodcastBrowser::searchResultClicked);
    connect(m_favoritesView, &QAbstractItemView::clicked, this, &PodcastBrowser::favoriteClicked);

    Dialog::initFileView(m_episodesView->searchView());
    connect(m_episodesView->searchView(), &QAbstractItemView::clicked, this, &PodcastBrowser::episodeClicked);
    // The on-screen keyboard opens below the search field.
    connect(qApp, &QApplication::focusChanged, this, &PodcastBrowser::widgetFocused);
    keyboard = new VirtualKeyboard(this);
    // Opening the browser does not open the keyboard: a tap on the field does.
    m_favoritesView->setFocus();
    connect(m_clearSearchBtn, &QToolButton::clicked, this, &PodcastBrowser::clearSearchResults);

    m_spinner = new QMovie(QStringLiteral(":/icons/icons/spinner.gif"), QByteArray(), this);
    m_spinner->stop();
    m_busyIndicator->setMovie(m_spinner);
    m_busyIndicator->hide();
    m_logo->hide();
    m_scrollContents->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_scrollContents->setAutoFillBackground(false);
}

PodcastBrowser::~PodcastBrowser()
{
    // Closing moves the focus; this is no Dialog any more by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (keyboard) {
        // Detached first, because as a child the keyboard would be deleted at once by the base
        // class destructor; deleteLater() leaves that to the event loop.
        keyboard->setParent(nullptr);
        keyboard->deleteLater();
        keyboard = nullptr;
    }
    // The threads have no parent and outlive the browser. Their connections to it end with it,
    // while those that quit and delete the thread and its worker do not involve it and still do
    // their work.
    abandon(m_searchThread, m_searchJob);
    abandon(m_episodesThread, m_episodesJob);
}

// Makes the widgets and layouts without connecting anything. The left column has a fixed width, so
// extra width goes to the episodes view, which has the stretch factor.
void PodcastBrowser::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    columns->addLayout(left);
    auto *searchLbl = new QLabel(tr("Find podcasts:"), this);
    searchLbl->setObjectName(QStringLiteral("searchLbl"));
    left->addWidget(searchLbl);
    auto *searchRow = new QHBoxLayout;
    left->addLayout(searchRow);
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setMinimumSize(0, 24);
    m_clearSearchBtn = new QToolButton(this);
    m_clearSearchBtn->setObjectName(QStringLiteral("clearSearchBtn"));
    m_clearSearchBtn->setStyleSheet(QStringLiteral("border: none;"));
    m_clearSearchBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/home_close.svg")));
    m_clearSearchBtn->setIconSize(QSize(24, 24));
    m_busyIndicator = new QLabel(this);
    m_busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    m_busyIndicator->setFixedSize(28, 28);
    m_busyIndicator->setScaledContents(true);
    searchRow->addWidget(m_searchBox, 1);
    searchRow->addWidget(m_clearSearchBtn);
    searchRow->addWidget(m_busyIndicator);

    m_navArea = new QScrollArea(this);
    m_navArea->setObjectName(QStringLiteral("navArea"));
    m_navArea->setStyleSheet(QStringLiteral(
        "QScrollArea\n{\n\tbackground-color: transparent;\n\tborder-right: 20px solid transparent;\n}"));
    m_navArea->setFrameShape(QFrame::NoFrame);
    m_navArea->setWidgetResizable(true);
    m_scrollContents = new QWidget;
    m_scrollContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    // 317 is the area's fixed width of 337 less the 20 pixels of transparent right border in its
    // style sheet.
    m_scrollContents->setGeometry(0, 0, 317, 599);
    auto *lists = new QVBoxLayout(m_scrollContents);
    // Keeps the contents at least as tall as the layout needs: when the lists grow, the area
    // scrolls instead of squeezing them.
    lists->setSizeConstraint(QLayout::SetMinimumSize);
    lists->setContentsMargins(0, 0, 0, 0);
    m_searchResultsLbl = headingLabel(tr("Search results:"), m_scrollContents);
    m_searchView = new ExpandingListView(m_scrollContents);
    m_searchView->setObjectName(QStringLiteral("searchView"));
    m_favoritesLbl = headingLabel(tr("Favorites:"), m_scrollContents);
    m_favoritesView = new ExpandingListView(m_scrollContents);
    m_favoritesView->setObjectName(QStringLiteral("favoritesView"));
    setupListView(m_searchView);
    setupListView(m_favoritesView);
    lists->addWidget(m_searchResultsLbl);
    lists->addWidget(m_searchView);
    lists->addWidget(m_favoritesLbl);
    lists->addWidget(m_favoritesView);
    // Takes the spare height, so that short lists stay at the top.
    lists->addStretch(1);
    m_navArea->setWidget(m_scrollContents);
    m_navArea->setMinimumWidth(337);
    m_navArea->setMaximumWidth(337);
    left->addWidget(m_navArea, 1);

    m_episodesView = new FileSearchResults(this);
    m_episodesView->setObjectName(QStringLiteral("episodesView"));
    columns->addWidget(m_episodesView, 1);

    auto *bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("listenNotesLogo"));
    m_logo->setMinimumSize(0, 28);
    m_logo->setMaximumSize(308, 28);
    m_logo->setScaledContents(true);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/icons/icons/ListenNotes.png")));
    bottom->addWidget(m_logo);
    bottom->addStretch(1);
    m_closeBtn = new QPushButton(tr("Close"), this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    bottom->addWidget(m_closeBtn);
}

// Until this is called m_favoritesModel is null, and adding, removing or clicking a favourite does
// nothing. The view does not take ownership of the model.
void PodcastBrowser::setFavoritesModel(PodcastsModel *model)
{
    m_favoritesModel = model;
    m_favoritesView->setModel(model);
}

// The favourites list itself stays visible in both modes; its heading is needed only when the
// search results stand above it.
void PodcastBrowser::setSearchMode(bool on)
{
    m_clearSearchBtn->setVisible(on);
    m_searchResultsLbl->setVisible(on);
    m_searchView->setVisible(on);
    m_favoritesLbl->setVisible(on);
}

// Starts a new job even if an older search still runs: that one is told to stop and may finish at
// its own pace beside the new one. The list is emptied at once, so results of two searches do not
// mix.
void PodcastBrowser::search()
{
    abandon(m_searchThread, m_searchJob);
    m_searchModel->clear();
    setSearchMode(true);

    auto *thread = new QThread;
    auto *service = new ListenNotesSearchService(m_searchBox->text(), false);
    service->setSearchFilter(searchFilter());
    service->moveToThread(thread);
    m_searchThread = thread;
    // Read after abandon() has raised it, so this is the new job's own number. If it was 4 before
    // the call, the older job holds 4, this one 5, and the older job's podcasts fail the test
    // below.
    const quint64 job = m_searchJob;
    searchStarted();

    // With the browser as context the call is queued to the GUI thread. Podcasts already queued
    // when the job is abandoned still arrive, which is why the number is compared on delivery and
    // not on sending.
    connect(service, &ListenNotesSearchService::podcastFound, this, [this, job](PodcastPtr podcast) {
        if (m_searchJob == job)
            podcastFound(podcast);
    });
    connect(thread, &QThread::started, service, &ListenNotesSearchService::searchPodcasts);
    // The QThread object lives on the GUI thread, so quit() is queued there; it needs no browser
    // and works after closing too.
    connect(service, &ListenNotesSearchService::finished, thread, &QThread::quit);
    // The service lives on the ending thread; Qt still carries out deferred deletions there after
    // finished() is emitted.
    connect(thread, &QThread::finished, service, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Connected for abandoned jobs as well, without a number test: each started job raised the
    // busy count and has to lower it again.
    connect(thread, &QThread::finished, this, &PodcastBrowser::searchFinished);
    connect(thread, &QThread::finished, this, [this, thread] {
        // A newer search may have put its own thread here by now, and that pointer must be kept.
        // The captured address is compared, not dereferenced.
        if (m_searchThread == thread)
            m_searchThread = nullptr;
    });
    thread->start(QThread::InheritPriority);
}

// Works like search(), with its own thread pointer and job number, so a listing and a podcast
// search can run side by side without cancelling each other. The podcast must not be null; both
// click handlers check that.
void PodcastBrowser::showEpisodes(const PodcastPtr &podcast)
{
    abandon(m_episodesThread, m_episodesJob);
    m_episodesView->clear();

    auto *thread = new QThread;
    // Here the service gets the podcast's identifier and true, where search() passes the typed
    // text and false.
    auto *service = new ListenNotesSearchService(podcast->id, true);
    service->setSearchFilter(searchFilter());
    // The worker gives every episode its picture on its own thread before
    // the episode crosses to this one, so the list never waits for one.
    auto *worker = new OnlineSearchWorker(service);
    worker->moveToThread(thread);
    m_episodesThread = thread;
    const quint64 job = m_episodesJob;
    searchStarted();

    connect(worker, &OnlineSearchWorker::resultReady, this,
            [this, job](const QString &providerId, MediaDataPtr episode) {
                // A superseded listing may still deliver what it had.
                if (m_episodesJob == job)
                    episodeFound(providerId, episode);
            });
    connect(thread, &QThread::started, worker, &OnlineSearchWorker::searchSelectedService);
    connect(worker, &OnlineSearchWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, &PodcastBrowser::searchFinished);
    connect(thread, &QThread::finished, this, [this, thread] {
        if (m_episodesThread == thread)
            m_episodesThread = nullptr;
    });
    thread->start(QThread::InheritPriority);
}

void PodcastBrowser::podcastFound(PodcastPtr podcast)
{
    m_searchModel->append(podcast);
    // The list has grown by a row, so the layout has to ask for its size again.
    m_searchView->updateGeometry();
}

void PodcastBrowser::episodeFound(const QString &, MediaDataPtr episode)
{
    m_episodesView->addItem(std::move(episode));
}

// Call once per job, before its thread starts. The flag for the logo is shared by all browsers of
// the process, so a browser opened later does not show the logo again.
void PodcastBrowser::searchStarted()
{
    if (!logoShown) {
        logoShown = true;
        m_logo->show();
    }
    if (++m_busyCount == 1) {
        m_busyIndicator->show();
        m_spinner->start();
    }
}

// Tests for 1 before lowering the count, so the spinner stops with the last job. Two overlapping
// searches raise the count to 2; the first thread to end just lowers it to 1, the second hides the
// spinner and leaves 0.
void PodcastBrowser::searchFinished()
{
    if (m_busyCount == 1) {
        m_busyIndicator->hide();
        m_spinner->stop();
        // The logo stays ten seconds longer than the spinner. The label is the timer's receiver,
        // so nothing is called if the browser is deleted before then.
        if (m_logo->isVisible())
            QTimer::singleShot(10000, m_logo, &QWidget::hide);
    }
    --m_busyCount;
}

void PodcastBrowser::searchResultClicked(const QModelIndex &index)
{
    if (const PodcastPtr podcast = m_searchModel->podcastAt(index))
        showEpisodes(podcast);
}

void PodcastBrowser::favoriteClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_favoritesModel)
        return;
    if (const PodcastPtr podcast = m_favoritesModel->podcastAt(index))
        showEpisodes(podcast);
}

// The model is taken from the index, so no pointer to it is kept here; an index of another kind of
// model, or one without an item, is ignored.
void PodcastBrowser::episodeClicked(const QModelIndex &index)
{
    auto *model = qobject_cast<const SearchResultsModel *>(index.model());
    if (model)
        if (const MediaDataPtr item = model->item(index))
            emit episodeSelected(item);
}

// The row counts in the search model, whereas removeFromFavorites() takes a row of the favourites
// model.
void PodcastBrowser::addToFavorites(int row)
{
    const PodcastPtr podcast = m_searchModel->podcastAt(row);
    if (!podcast || !m_favoritesModel)
        return;
    m_favoritesModel->append(podcast);
    m_favoritesChanged = true;
}

void PodcastBrowser::removeFromFavorites(int row)
{
    // The range test has to precede the question, which reads the podcast's title without a null
    // check. With three favourites, rows 0 to 2 pass.
    if (!m_favoritesModel || row < 0 || row >= m_favoritesModel->rowCount())
        return;
    MessageBox box;
    box.setWindowTitle(tr("Remove from favorites"));
    box.setText(tr("Are you sure you want to remove %1 from favorites?").arg(m_favoritesModel->podcastAt(row)->title));
    box.setButtonTexts(tr("Yes"), tr("No"));
    if (box.exec() != QDialog::Accepted)
        return;
    m_favoritesModel->removeRows(row, 1);
    m_favoritesChanged = true;
}

void PodcastBrowser::clearSearchResults()
{
    // Abandoned before the list is emptied, so that podcasts still on their way cannot fill it
    // again. The spinner goes on until the abandoned thread has ended.
    abandon(m_searchThread, m_searchJob);
    setSearchMode(false);
    m_searchModel->clear();
}

int PodcastBrowser::keyboardPlacement(QWidget *widget)
{
    return widget == m_searchBox ? 0 : Dialog::keyboardPlacement(widget);
}

// Measured on each call from the episodes view's left edge in dialog coordinates, so it follows
// the current layout.
int PodcastBrowser::secondaryPaneOffset()
{
    return m_episodesView->mapTo(this, QPoint(0, 0)).x();
}

bool PodcastBrowser::secondaryPaneOnRight()
{
    // The episodes stand on a solid strip from their left edge to the right.
    return true;
}

QColor PodcastBrowser::secondaryPaneColor()
{
    return QColor(QStringLiteral("#383838"));
}

void PodcastBrowser::resizeEvent(QResizeEvent *event)
{
    // No size grip for this dialog: QWidget's own handling only.
    QWidget::resizeEvent(event);
    // Reached on every resize, but takes effect on the first one.
    applyStyleSheets();
}

// The scrollbar sheet is appended to what each widget already has, which keeps the transparent
// background that buildForm() gave m_navArea. Without the flag the sheets would grow with every
// resize.
void PodcastBrowser::applyStyleSheets()
{
    if (m_stylesApplied)
        return;
    const QString sheet = scrollbarsStyleSheet() + QStringLiteral("\nQListView { color: white; }");
    m_searchView->setStyleSheet(m_searchView->styleSheet() + sheet);
    m_favoritesView->setStyleSheet(m_favoritesView->styleSheet() + sheet);
    m_navArea->setStyleSheet(m_navArea->styleSheet() + sheet);
    m_scrollContents->setStyleSheet(QStringLiteral("background: transparent;"));
    m_stylesApplied = true;
}
