#include "startscreen/StartScreen.h"

#include "app/CurrentWindow.h"
#include "app/DataPaths.h"
#include "app/Edition.h"
#include "app/RunHooks.h"
#include "app/Settings.h"

#include "collaboration/AccountUserInterface.h"
#include "importexport/LessonImporter.h"
#include "importexport/Progress.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/ImportLessonsDialog.h"
#include "startscreen/SplitScreenWindow.h"
#include "ui/SplashProcess.h"
#include "ui/TapAndHoldListener.h"
#include "ui/WindowShowing.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The launcher opens the start screen through this hook (app/ includes no
// folder above it).
[[maybe_unused]] const bool startScreenRegistered = [] {
    RunHooks::setStartScreenOpener([](std::function<void()> shown) -> QWidget * {
        auto *screen = new StartScreen;
        currentWindow = screen;
        QObject::connect(screen, &StartScreen::hasShown, screen, std::move(shown));
        screen->showWindow(false);
        return screen;
    });
    // A lesson window that closes to the start screen opens it through these.
    MainWindow::startScreenOpener() = [](bool fadeIn, std::function<void()> transitionDone) {
        auto *screen = new StartScreen;
        if (transitionDone)
            QObject::connect(screen, &StartScreen::transitionDone, screen, std::move(transitionDone));
        screen->showWindow(fadeIn);
    };
    MainWindow::minimizer() = [](MainWindow *window) { minimizeToStartScreen(window); };
    return true;
}();

// Distance of the layout button's bottom-right corner from the window's.
constexpr int multipleButtonMargin = 24;

} // namespace

StartScreen::StartScreen(QWidget *parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("StartScreen"));
    setWindowTitle(edition->productName());

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    central->setStyleSheet(QStringLiteral(
        "#centralWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #0b3d5c, stop:1 #00a7c9); }"
        "QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(edition->productName(), central);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSize(48);
    title->setFont(titleFont);
    layout->addWidget(title);
    setCentralWidget(central);

    m_lessonsView = new QListView(central);
    m_lessonsView->setObjectName(QStringLiteral("lessonsView"));
    m_lessonsView->setGeometry(721, 501, 16, 16);
    m_lessonsView->setViewMode(QListView::IconMode);
    m_lessonsView->setSelectionMode(QAbstractItemView::NoSelection);
    m_lessonsView->setFlow(QListView::LeftToRight);
    m_lessonsView->setWrapping(false);
    m_lessonsView->setMovement(QListView::Static);
    m_lessonsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lessonsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lessonsView->setAutoFillBackground(false);
    m_lessonsView->viewport()->setAutoFillBackground(false);
    m_lessonsView->setStyleSheet(QStringLiteral("border: transparent"));
    m_lessonsView->hide();

    m_showMultipleBtn = new QToolButton(central);
    m_showMultipleBtn->setObjectName(QStringLiteral("showMultipleBtn"));
    m_showMultipleBtn->setGeometry(720, 520, 64, 48);
    m_showMultipleBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/layout.svg")));
    m_showMultipleBtn->setIconSize(QSize(48, 48));
    m_showMultipleBtn->setText(QStringLiteral("..."));
    m_showMultipleBtn->hide();

    m_tapAndHold = new TapAndHoldListener(m_lessonsView->viewport());

    connect(m_lessonsView, &QListView::clicked, this, &StartScreen::lessonClicked);
    connect(m_showMultipleBtn, &QToolButton::clicked, this, &StartScreen::showMultiple);
    connect(m_tapAndHold, &TapAndHoldListener::holdDetected, this, &StartScreen::lessonHold);
}

StartScreen::~StartScreen()
{
    forgetCurrentWindow(this);
}

void StartScreen::showWindow(bool fadeIn)
{
    showTopLevelWindow(this, fadeIn, [this] {
        currentWindow = this;
        emit hasShown();
    }, [this] { emit transitionDone(); });
    if (!lessonsImported())
        importLegacyLessons(this);
}

QList<QPointer<MainWindow>> &StartScreen::minimizedWindows()
{
    static QList<QPointer<MainWindow>> windows;
    return windows;
}

QList<MainWindow *> StartScreen::minimizedLessons()
{
    QList<QPointer<MainWindow>> &windows = minimizedWindows();
    windows.removeAll(QPointer<MainWindow>());
    QList<MainWindow *> lessons;
    for (const QPointer<MainWindow> &window : qAsConst(windows))
        lessons.append(window.data());
    return lessons;
}

QPixmap StartScreen::circularThumbnail(const QPixmap &thumbnail)
{
    const int side = qMin(thumbnail.width(), thumbnail.height());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainterPath path;
    path.addEllipse(2, 2, side - 4, side - 4);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(path);
    painter.drawPixmap(0, 0, thumbnail);
    painter.setClipping(false);
    painter.setPen(QPen(QBrush(Qt::green), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(path);
    painter.end();
    return QPixmap::fromImage(image);
}

void StartScreen::refreshLessons()
{
    const QList<MainWindow *> windows = minimizedLessons();
    if (windows.isEmpty()) {
        m_lessonsView->hide();
        m_showMultipleBtn->hide();
        return;
    }
    if (!m_lessonsModel)
        m_lessonsModel = new QStandardItemModel(this);
    m_lessonsModel->clear();
    m_lessonsModel->insertColumn(0);
    m_lessonsModel->insertRows(0, windows.size());
    for (int row = 0; row < windows.size(); ++row)
        m_lessonsModel->setData(m_lessonsModel->index(row, 0), circularThumbnail(windows.at(row)->thumbnail()),
                                Qt::DecorationRole);
    if (m_lessonsView->model() != m_lessonsModel) {
        m_lessonsView->setModel(m_lessonsModel);
        connect(m_lessonsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &StartScreen::lessonSelectionChanged);
    }
    lessonSelectionChanged({}, {});

    const QSize s = windows.first()->thumbnail().size();
    m_lessonsView->setGridSize(QSize(s.width() + 5, s.height() + 5));
    m_lessonsView->setIconSize(s);
    m_lessonsView->setGeometry(0, height() - s.height() - 30, s.width() * windows.size(), s.height() + 10);
    m_lessonsView->show();
}

void StartScreen::lessonHold(QPoint pos)
{
    m_lastPressWasHold = true;
    const QModelIndex index = m_lessonsView->indexAt(pos);
    if (index.isValid())
        m_lessonsView->selectionModel()->select(index, QItemSelectionModel::Toggle);
}

void StartScreen::lessonClicked(const QModelIndex &index)
{
    // The release that ends a hold clicks too; it restores nothing.
    if (m_lastPressWasHold) {
        m_lastPressWasHold = false;
        return;
    }
    const QList<MainWindow *> windows = minimizedLessons();
    if (!index.isValid() || index.row() >= windows.size())
        return;
    MainWindow *window = windows.at(index.row());
    m_leaving = true;
    connect(window, &MainWindow::transitionDone, this, &QWidget::close);
    window->showWindow(true);
    minimizedWindows().removeAll(window);
}

void StartScreen::lessonSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    const QItemSelectionModel *selection = m_lessonsView->selectionModel();
    m_showMultipleBtn->setVisible(selection && selection->selectedIndexes().size() >= 2);
}

void StartScreen::showMultiple()
{
    const QItemSelectionModel *selection = m_lessonsView->selectionModel();
    if (!selection || selection->selectedIndexes().size() < 2)
        return;
    const QList<MainWindow *> minimized = minimizedLessons();
    QList<MainWindow *> chosen;
    for (const QModelIndex &index : selection->selectedIndexes()) {
        if (index.row() < minimized.size())
            chosen.append(minimized.at(index.row()));
    }
    auto *container = new SplitScreenWindow;
    container->setAttribute(Qt::WA_DeleteOnClose);
    container->show();
    if (container->windowHandle() && windowHandle())
        container->windowHandle()->setScreen(windowHandle()->screen());
    container->showFullScreen();
    container->setWindows(chosen);
    for (MainWindow *window : qAsConst(chosen))
        minimizedWindows().removeAll(window);
    m_leaving = true;
    close();
}

// Shows and closes each minimised lesson in turn; false when the user
// cancelled one (it stays shown, the rest stay minimised).
static bool closeMinimizedLessons()
{
    const QList<MainWindow *> windows = StartScreen::minimizedLessons();
    for (MainWindow *window : windows) {
        window->showWindow(false);
        StartScreen::minimizedWindows().removeAll(window);
        if (window->closeLesson(false) == 2)
            return false;
    }
    return true;
}

bool StartScreen::exitApp()
{
    if (!closeMinimizedLessons()) {
        refreshLessons();
        return false;
    }
    AccountUserInterface::instance()->logout();
    m_leaving = true;
    close();
    return true;
}

void StartScreen::closeEvent(QCloseEvent *event)
{
    // A close from outside (the window manager, the update's quit) ends the
    // program when this is the last window: ask about the minimised lessons
    // the way exitApp does.
    if (!m_leaving) {
        if (!closeMinimizedLessons()) {
            refreshLessons();
            event->ignore();
            return;
        }
        AccountUserInterface::instance()->logout();
        m_leaving = true;
    }
    QMainWindow::closeEvent(event);
}

void StartScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_A || !m_lessonsView->model())
        return;
    m_lessonsView->setSelectionMode(QAbstractItemView::MultiSelection);
    m_lessonsView->selectAll();
}

void StartScreen::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_showMultipleBtn->move(width() - multipleButtonMargin - m_showMultipleBtn->width(),
                            height() - multipleButtonMargin - m_showMultipleBtn->height());
    refreshLessons();
}

StartScreen::ImportPrompt &StartScreen::importPrompt()
{
    static ImportPrompt prompt = [](QWidget *window, QString *folder) {
        ImportLessonsDialog dialog(window);
        dialog.setFolder(lessonsPath());
        dialog.move(window->rect().center() - dialog.rect().center());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *folder = dialog.folder();
        return true;
    };
    return prompt;
}

std::function<void(QWidget *, const QString &)> &StartScreen::showMessage()
{
    static std::function<void(QWidget *, const QString &)> show = [](QWidget *window, const QString &text) {
        QMessageBox::warning(window, tr("Import lessons"), text);
    };
    return show;
}

void StartScreen::importLegacyLessons(QWidget *window)
{
    QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    LessonImporter importer(screen ? screen->size() : window->size());
    importLegacyLessons(window, importer);
}

void StartScreen::importLegacyLessons(QWidget *window, LessonImporter &importer)
{
    if (!importer.lessonsAvailable())
        return;
    QString folder;
    if (importPrompt()(window, &folder)) {
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // A missing folder is made; when that fails the offer stays, so the
        // old lessons are not silently given up.
        if (!QDir().mkpath(folder)) {
            showMessage()(window, tr("The folder %1 cannot be created. The lessons were not imported.")
                                      .arg(QDir::toNativeSeparators(folder)));
            return;
        }
        Progress progress(nullptr);
        progress.setText(tr("Importing lessons to") + QLatin1Char(' ') + folder);
        progress.move(40, 40);
        progress.show();
        progress.raise();
        connect(&importer, &LessonImporter::importProgress, &progress, &Progress::updateAndRepaint);
        importer.importLessons(folder);
        progress.close();
    }
    setLessonsImported(true);
    saveSettings();
}

void minimizeToStartScreen(MainWindow *window)
{
    if (!window)
        return;
    QList<QPointer<MainWindow>> &windows = StartScreen::minimizedWindows();
    // A window inside a split-screen container leaves the other lessons on
    // screen: it is only hidden and listed.
    if (window->parentWidget()) {
        window->hide();
        if (!windows.contains(window))
            windows.append(window);
        return;
    }
    QPointer<QProcess> splash;
    if (LessonWindowServices::instance().useSplash())
        splash = startSplash();
    auto *start = new StartScreen;
    QObject::connect(start, &StartScreen::transitionDone, window, &QWidget::hide);
    QObject::connect(start, &StartScreen::transitionDone, start, [splash] {
        if (splash)
            splash->kill();
    });
    start->showWindow(true);
    if (!windows.contains(window))
        windows.append(window);
    start->refreshLessons();
}
