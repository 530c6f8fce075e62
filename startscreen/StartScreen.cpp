/*
 * Runs the window where the user starts, opens or restores a lesson, over a changing picture
 * background. The list of minimised lessons is process-wide, so it outlives each start screen, and
 * refreshLessons copies it into the strip row by row. Paths that leave for a lesson window or exit
 * set m_leaving, and closeEvent reads it to decide whether the minimised lessons must still be
 * closed and the account logged out. Background input passes through pointerEvent to the gesture
 * recognizer, whose signals return to the hold slots. Two timers drive the slides and their fades.
 */
#include "startscreen/StartScreen.h"

#include "app/CurrentWindow.h"
#include "app/DataPaths.h"
#include "app/Edition.h"
#include "app/RunHooks.h"
#include "app/Settings.h"
#include "app/Startup.h"

#include "collaboration/AccountUserInterface.h"
#include "app/Translation.h"
#include "importexport/LessonImporter.h"
#include "shapes/media/VlcInstance.h"
#include "startscreen/ConfigDialog.h"
#include "startscreen/LockScreen.h"
#include "startscreen/SlideShowWidget.h"
#include "startscreen/WaterSurface.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/PointerEvent.h"
#include "ui/ProgressWidget.h"
#include "importexport/Progress.h"
#include "mainwindow/AccountWidget.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "startscreen/ImportLessonsDialog.h"
#include "startscreen/SplitScreenWindow.h"
#include "ui/SplashProcess.h"
#include "ui/TapAndHoldListener.h"
#include "ui/WindowShowing.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QTimerEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QWindow>

void installStartScreenOpener()
{
    // The callback is connected before showWindow, so a hasShown emitted during that call still
    // reaches it. The screen is the connection's context object, so the callback goes when the
    // screen is deleted.
    RunHooks::setStartScreenOpener([](std::function<void()> shown) -> QWidget * {
        auto *screen = new StartScreen;
        currentWindow = screen;
        QObject::connect(screen, &StartScreen::hasShown, screen, std::move(shown));
        screen->showWindow(false);
        return screen;
    });
}

namespace {

// A lesson window that closes to the start screen opens it through these
// (mainwindow/ includes no folder above it; not a RunHooks hook).
[[maybe_unused]] const bool startScreenRegistered = [] {
    MainWindow::startScreenOpener() = [](bool fadeIn, std::function<void()> transitionDone) {
        auto *screen = new StartScreen;
        // An empty std::function throws when it is called, so it is connected only when the caller
        // passed one.
        if (transitionDone)
            QObject::connect(screen, &StartScreen::transitionDone, screen, std::move(transitionDone));
        screen->showWindow(fadeIn);
    };
    MainWindow::minimizer() = [](MainWindow *window) { minimizeToStartScreen(window); };
    return true;
}();

// Distance of the layout button's bottom-right corner from the window's.
constexpr int multipleButtonMargin = 24;

// The start screen's own background, top to bottom, behind the slide show's
// pictures and under the water before its first picture.
const char *const backgroundTop = "#0b3d5c";
const char *const backgroundBottom = "#00a7c9";

/// The background gradient as a picture for the water (stretched over the
/// whole surface, so a narrow one does).
QImage backgroundPicture()
{
    // Eight pixels of width are enough because the colour changes only from top to bottom; the 512
    // rows carry the gradient.
    QImage picture(8, 512, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor(QLatin1String(backgroundTop)));
    gradient.setColorAt(1, QColor(QLatin1String(backgroundBottom)));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

} // namespace

// Builds the children first and starts the slides last. resizeEvent uses the background, the
// buttons and the lesson strip without null checks, so the window must not be shown or resized
// before they exist.
StartScreen::StartScreen(QWidget *parent)
    : QMainWindow(parent)
{
    // close() therefore also ends the object's life: create it with new, and do not use a plain
    // pointer to it once control has returned to the event loop after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("StartScreen"));
    setWindowTitle(edition->productName());

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    // The id selector keeps the gradient on the central widget; a bare background rule would pass
    // down to the children as well.
    central->setStyleSheet(QStringLiteral("#centralWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                          " stop:0 %1, stop:1 %2); }"
                                          "QLabel { color: white; }")
                               .arg(QLatin1String(backgroundTop), QLatin1String(backgroundBottom)));
    setCentralWidget(central);

    m_buttons = new QWidget(central);
    m_buttons->setObjectName(QStringLiteral("widgets"));
    m_buttons->setGeometry(90, 380, 451, 154);
    auto *buttonRow = new QHBoxLayout(m_buttons);
    m_newBtn = new QPushButton(m_buttons);
    m_newBtn->setObjectName(QStringLiteral("newBtn"));
    m_newBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/plusGreen.svg")));
    m_loadBtn = new QPushButton(m_buttons);
    m_loadBtn->setObjectName(QStringLiteral("loadBtn"));
    m_loadBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/folderBlue.svg")));
    buttonRow->addWidget(m_newBtn);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonRow->addWidget(m_loadBtn);
    // The leading dot matches QPushButton itself and not its subclasses.
    setStyleSheet(QStringLiteral(".QPushButton { background: transparent; }"));

    // The water is drawn with OpenGL, which a run that started without it loads
    // now; where the platform makes no OpenGL context, the slide show shows.
    if (startScreenWater() && openGLContextsAvailable()) {
        // Its window can show the water also where the run's windows are plain
        // raster ones.
        createOpenGLWindow(this);
        auto *water = new WaterSurface(central);
        water->setPointerEventListener(this);
        // Without slide pictures the water would have nothing to show: the
        // start screen's own blue lies under it, as under the slide show.
        water->setBackdrop(backgroundPicture());
        // One object is kept under two types: as SlideShow for pictures, fades and geometry, and
        // as QWidget for stacking and mapping positions. setBackground swaps the first pointer
        // alone.
        m_background = water;
        m_backgroundWidget = water;
    } else {
        auto *slides = new SlideShowWidget(central);
        slides->setPointerEventListener(this);
        m_background = slides;
        m_backgroundWidget = slides;
    }
    m_backgroundWidget->setObjectName(QStringLiteral("background"));
    m_backgroundWidget->show();
    // The button box was created earlier, so without this the background would be stacked above it
    // and cover it.
    m_backgroundWidget->lower();

    m_lessonsView = new QListView(central);
    m_lessonsView->setObjectName(QStringLiteral("lessonsView"));
    m_lessonsView->setGeometry(721, 501, 16, 16);
    m_lessonsView->setViewMode(QListView::IconMode);
    // Taps select nothing by themselves. lessonHold selects through the selection model directly,
    // which this mode does not block.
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

    m_accountWidget = new AccountWidget(central);
    m_accountWidget->setObjectName(QStringLiteral("accountWidget"));
    m_accountWidget->setGeometry(20, 20, 80, 80);
    m_accountWidget->setHostWindow(this);
    m_accountWidget->hide();

    // It listens on the viewport, since that is the widget that gets the list's mouse input and
    // whose coordinates indexAt expects in lessonHold.
    m_tapAndHold = new TapAndHoldListener(m_lessonsView->viewport());
    connect(m_accountWidget, &AccountWidget::requestMenu, this, &StartScreen::showAccountMenu);

    connect(m_lessonsView, &QListView::clicked, this, &StartScreen::lessonClicked);
    connect(m_showMultipleBtn, &QToolButton::clicked, this, &StartScreen::showMultiple);
    connect(m_tapAndHold, &TapAndHoldListener::holdDetected, this, &StartScreen::lessonHold);
    connect(m_newBtn, &QPushButton::clicked, this, &StartScreen::newCanvas);
    connect(m_loadBtn, &QPushButton::clicked, this, &StartScreen::loadCanvas);
    connect(&m_gestures, &GestureRecognizer::holdGesture, this, &StartScreen::holdGesture);
    connect(&m_gestures, &GestureRecognizer::holdStart, this, &StartScreen::holdStart);
    connect(&m_gestures, &GestureRecognizer::holdCancel, this, &StartScreen::holdCancel);
    connect(&m_gestures, &GestureRecognizer::holdProgress, this, &StartScreen::holdProgress);

    const QScreen *primary = QGuiApplication::primaryScreen();
    // The button side is an eighth of the screen height. On a 1080-pixel-high screen that is 135,
    // so the box around the buttons becomes at least 540 by 145; without a screen the side is 128.
    const int a = primary ? primary->size().height() / 8 : 128;
    for (QPushButton *button : {m_newBtn, m_loadBtn}) {
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        button->setMinimumSize(a, a);
        button->setIconSize(QSize(a, a));
    }
    m_buttons->setMinimumSize(4 * a, a + 10);
    m_buttons->resize(m_buttons->minimumSize());

    // This comes last because nextSlide hands the first picture to m_background straight away.
    loadSlides();
    if (!m_slides.isEmpty())
        startSlideShow();
}

StartScreen::~StartScreen()
{
    // showWindow may have made this window currentWindow, and that pointer must not outlast it.
    forgetCurrentWindow(this);
    // Deleting null does nothing, so it does not matter whether a ring is showing.
    delete m_holdRing.data();
}

void StartScreen::showWindow(bool fadeIn)
{
    // The first callback runs when the window is shown, the second when the transition is over.
    // Code that waits for either signal has to connect before calling showWindow.
    showTopLevelWindow(this, fadeIn, [this] {
        currentWindow = this;
        emit hasShown();
    }, [this] { emit transitionDone(); });
    // Asked after the window has been handed over for showing, since the prompt uses it as its
    // parent.
    if (!lessonsImported())
        importLegacyLessons(this);
}

QList<QPointer<MainWindow>> &StartScreen::minimizedWindows()
{
    // Shared by the start screens of the process: each one is deleted as it closes, and the next
    // must still find the lessons minimised earlier.
    static QList<QPointer<MainWindow>> windows;
    return windows;
}

QList<MainWindow *> StartScreen::minimizedLessons()
{
    QList<QPointer<MainWindow>> &windows = minimizedWindows();
    // A QPointer whose window was deleted compares equal to a null one, so this drops the dead
    // entries from the shared list itself. Rows in the strip and positions in the returned list
    // then match.
    windows.removeAll(QPointer<MainWindow>());
    QList<MainWindow *> lessons;
    for (const QPointer<MainWindow> &window : qAsConst(windows))
        lessons.append(window.data());
    return lessons;
}

QPixmap StartScreen::circularThumbnail(const QPixmap &thumbnail)
{
    // A 200 by 150 thumbnail gives a 150-pixel square. It is drawn from the left edge, so its
    // right 50 columns fall outside the image. The circle starts 2 pixels in and is 146 wide,
    // which leaves room for the ring.
    const int side = qMin(thumbnail.width(), thumbnail.height());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainterPath path;
    path.addEllipse(2, 2, side - 4, side - 4);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(path);
    painter.drawPixmap(0, 0, thumbnail);
    // The pen straddles the path, so with the clip still set the outer half of the ring would be
    // cut off.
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
    // Clearing removes the column too, so it is inserted again. It also resets the view's
    // selection: a refresh, including one caused by a resize, forgets which lessons were selected.
    m_lessonsModel->clear();
    m_lessonsModel->insertColumn(0);
    m_lessonsModel->insertRows(0, windows.size());
    for (int row = 0; row < windows.size(); ++row)
        m_lessonsModel->setData(m_lessonsModel->index(row, 0), circularThumbnail(windows.at(row)->thumbnail()),
                                Qt::DecorationRole);
    // setModel gives the view a new selection model. As the item model is reused, this happens
    // once and the slot is not connected twice.
    if (m_lessonsView->model() != m_lessonsModel) {
        m_lessonsView->setModel(m_lessonsModel);
        connect(m_lessonsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &StartScreen::lessonSelectionChanged);
    }
    // A model reset clears the selection without emitting selectionChanged, so the split-screen
    // button is updated by hand.
    lessonSelectionChanged({}, {});

    // The first thumbnail sets the cell size for the whole strip. With a 150-pixel-high thumbnail
    // in a 1080-pixel-high window, the strip starts at 900 and is 160 high, ending 20 pixels above
    // the bottom.
    const QSize s = windows.first()->thumbnail().size();
    m_lessonsView->setGridSize(QSize(s.width() + 5, s.height() + 5));
    m_lessonsView->setIconSize(s);
    m_lessonsView->setGeometry(0, height() - s.height() - 30, s.width() * windows.size(), s.height() + 10);
    m_lessonsView->show();
}

void StartScreen::lessonHold(QPoint pos)
{
    // Remembered for lessonClicked, which runs when the finger is lifted and would otherwise
    // restore the lesson that was just selected. A second hold on the same lesson deselects it.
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
    // A lesson window may have been deleted since the strip was built, so the row is checked
    // against the current list.
    const QList<MainWindow *> windows = minimizedLessons();
    if (!index.isValid() || index.row() >= windows.size())
        return;
    MainWindow *window = windows.at(index.row());
    stopTimers();
    // The close that follows the fade must not ask about the other minimised lessons: they stay in
    // the list for the next start screen.
    m_leaving = true;
    connect(window, &MainWindow::transitionDone, this, &QWidget::close);
    window->showWindow(true);
    minimizedWindows().removeAll(window);
}

void StartScreen::lessonSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // The view has no selection model until refreshLessons first finds a lesson, hence the null
    // check.
    const QItemSelectionModel *selection = m_lessonsView->selectionModel();
    m_showMultipleBtn->setVisible(selection && selection->selectedIndexes().size() >= 2);
}

void StartScreen::showMultiple()
{
    const QItemSelectionModel *selection = m_lessonsView->selectionModel();
    if (!selection || selection->selectedIndexes().size() < 2)
        return;
    // The chosen windows are collected before any is taken off the list, because each removal
    // would shift the rows behind it.
    const QList<MainWindow *> minimized = minimizedLessons();
    QList<MainWindow *> chosen;
    for (const QModelIndex &index : selection->selectedIndexes()) {
        if (index.row() < minimized.size())
            chosen.append(minimized.at(index.row()));
    }
    auto *container = new SplitScreenWindow;
    container->setAttribute(Qt::WA_DeleteOnClose);
    // The native window exists only once the container is shown; before that windowHandle() is
    // null and no screen could be set.
    container->show();
    QScreen *screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (container->windowHandle() && screen)
        container->windowHandle()->setScreen(screen);
    // Without a window manager a full-screen request alone leaves the size.
    if (screen)
        container->setGeometry(screen->geometry());
    container->showFullScreen();
    container->setWindows(chosen);
    for (MainWindow *window : qAsConst(chosen))
        minimizedWindows().removeAll(window);
    stopTimers();
    m_leaving = true;
    close();
}

// Shows and closes each minimised lesson in turn; false when the user
// cancelled one (it stays shown, the rest stay minimised). The lessons do not
// log the account out as they close: the caller does once all are closed.
static bool closeMinimizedLessons()
{
    // This is a copy, so taking entries off the shared list inside the loop does not disturb the
    // iteration.
    const QList<MainWindow *> windows = StartScreen::minimizedLessons();
    for (MainWindow *window : windows) {
        window->showWindow(false);
        // Taken off the list before the question, so a lesson whose close is cancelled is an
        // ordinary open window again and no longer in the strip.
        StartScreen::minimizedWindows().removeAll(window);
        // The result 2 stops the loop; other results move on to the next lesson. Lessons closed
        // before a cancel stay closed.
        if (window->closeLesson(false, false) == 2)
            return false;
    }
    return true;
}

bool StartScreen::exitApp()
{
    if (!closeMinimizedLessons()) {
        // Some lessons may have been closed or shown before the cancel, so the strip is rebuilt
        // from what is left.
        refreshLessons();
        return false;
    }
    AccountUserInterface::instance()->logout();
    stopTimers();
    // Set before close(), or closeEvent would go through the lessons and log out a second time.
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
            // An ignored close event keeps the window open, and with it the object, despite
            // WA_DeleteOnClose.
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
    // Modifiers are not checked, so A alone works like Ctrl+A. Without a model there is no strip
    // to select from.
    if (event->key() != Qt::Key_A || !m_lessonsView->model())
        return;
    // selectAll selects nothing in NoSelection mode. The new mode stays, so taps change the
    // selection from then on.
    m_lessonsView->setSelectionMode(QAbstractItemView::MultiSelection);
    m_lessonsView->selectAll();
}

void StartScreen::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_background->setGeometry(rect());
    m_buttons->move(rect().center().x() - m_buttons->width() / 2, rect().center().y() - m_buttons->height() / 2);
    // In a 1920 by 1080 window the 64 by 48 button lands at 1832, 1008.
    m_showMultipleBtn->move(width() - multipleButtonMargin - m_showMultipleBtn->width(),
                            height() - multipleButtonMargin - m_showMultipleBtn->height());
    // The strip is placed from the window height, so it has to be laid out again. The resize that
    // comes with showing the window also builds it for the first time.
    refreshLessons();
}

StartScreen::ImportPrompt &StartScreen::importPrompt()
{
    // Returned by reference, so a caller can put in another prompt for the rest of the process.
    // The folder is written only when the dialog is accepted.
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
    // A window that has no native handle yet falls back to the primary screen, and without any
    // screen to its own size.
    QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    LessonImporter importer(screen ? screen->size() : window->size());
    importLegacyLessons(window, importer);
}

void StartScreen::importLegacyLessons(QWidget *window, LessonImporter &importer)
{
    // The imported flag stays unset here, so the check is repeated the next time a start screen is
    // shown.
    if (!importer.lessonsAvailable())
        return;
    QString folder;
    if (importPrompt()(window, &folder)) {
        // Gives the importer a path that ends in a slash: "/home/lessons" becomes
        // "/home/lessons/".
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // A missing folder is made; when that fails the offer stays, so the
        // old lessons are not silently given up.
        if (!QDir().mkpath(folder)) {
            showMessage()(window, tr("The folder %1 cannot be created. The lessons were not imported.")
                                      .arg(QDir::toNativeSeparators(folder)));
            return;
        }
        // Lives on the stack; Qt drops the signal connection when it is destroyed, so the caller's
        // importer may outlive it.
        Progress progress(nullptr);
        progress.setText(tr("Importing lessons to") + QLatin1Char(' ') + folder);
        progress.move(40, 40);
        progress.show();
        progress.raise();
        connect(&importer, &LessonImporter::importProgress, &progress, &Progress::updateAndRepaint);
        importer.importLessons(folder);
        progress.close();
    }
    // Reached after Cancel as well as after an import, so the user is asked once. It is saved at
    // once rather than left to the program's end.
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
        // The contains check keeps a window that is minimised twice from getting two places in the
        // strip.
        window->hide();
        if (!windows.contains(window))
            windows.append(window);
        return;
    }
    // Guarded, because the process object may be gone before the fade ends and the lambda runs.
    QPointer<QProcess> splash;
    if (LessonWindowServices::instance().useSplash())
        splash = startSplash();
    auto *start = new StartScreen;
    // The lesson window stays visible behind the new screen until the fade is over, so the desktop
    // does not show through.
    QObject::connect(start, &StartScreen::transitionDone, window, &QWidget::hide);
    QObject::connect(start, &StartScreen::transitionDone, start, [splash] {
        if (splash)
            splash->kill();
    });
    start->showWindow(true);
    if (!windows.contains(window))
        windows.append(window);
    // The strip may already have been built while the screen was being shown, before this window
    // was listed.
    start->refreshLessons();
}

// --- Leaving through new and open -------------------------------------------

void StartScreen::newCanvas()
{
    QPointer<QProcess> splash;
    if (LessonWindowServices::instance().useSplash())
        splash = startSplash();
    auto *window = new MainWindow;
    stopTimers();
    // Set before the fade, since the close arrives later through transitionDone and must then pass
    // without questions.
    m_leaving = true;
    connect(window, &MainWindow::transitionDone, this, &QWidget::close);
    // Still runs although close is connected first: WA_DeleteOnClose deletes through the event
    // loop, not inside close().
    connect(window, &MainWindow::transitionDone, this, [splash] {
        if (splash)
            splash->kill();
    });
    window->showWindow(true);
}

void StartScreen::loadCanvas()
{
    const LessonWindowServices::ChosenPath chosen = LessonWindowServices::instance().choosePath(
        2, saveLocation(), QString(),
        {QStringLiteral("*.klp"), QStringLiteral("*.klx"), QStringLiteral("*.iwb"), QStringLiteral("*.notebook")});
    // The user chose no file. Nothing has been changed yet, so the start screen simply goes on.
    if (chosen.first.isEmpty())
        return;
    QPointer<QProcess> splash;
    if (LessonWindowServices::instance().useSplash())
        splash = startSplash();
    auto *window = new MainWindow;
    connect(window, &MainWindow::transitionDone, this, &QWidget::close);
    connect(window, &MainWindow::transitionDone, this, [splash] {
        if (splash)
            splash->kill();
    });
    window->showWindow(true);
    // The lesson window's fade may end while the lesson is read (the progress
    // box lets events through), and with it this screen closes and goes.
    QPointer<StartScreen> self(this);
    try {
        window->loadLesson(chosen.first, chosen.second, true);
    } catch (...) {
        // The window has told the user; the start screen stays as it was.
        if (self)
            disconnect(window, nullptr, this, nullptr);
        // The splash lambda had this screen as its context, so the disconnect above removed it too
        // and the splash must be ended here.
        if (splash)
            splash->kill();
        window->close();
        return;
    }
    // The screen was deleted while the lesson loaded; touching a member now would access freed
    // memory.
    if (!self)
        return;
    // Done after the load rather than before it, so that after a failed load the slides keep
    // running and a later close still asks about the minimised lessons.
    stopTimers();
    m_leaving = true;
}

// --- Hold menu ----------------------------------------------------------------

QPoint StartScreen::toWindow(QPointF backgroundPos) const
{
    // The background sits below the menu bar: its positions are mapped.
    return m_backgroundWidget->mapTo(this, QPoint(0, 0)) + backgroundPos.toPoint();
}

bool StartScreen::pointerEvent(PointerEvent *event)
{
    // A press outside the menu dismisses it, and the same press can still begin a new hold.
    if (event->eventType() == PointerPress)
        closeMenu();
    return m_gestures.processPointerEvent(event);
}

void StartScreen::closeMenu()
{
    if (m_openMenu)
        m_openMenu->close();
}

void StartScreen::deleteHoldRing()
{
    // The QPointer becomes null by itself on deletion, so repeated calls do no harm.
    delete m_holdRing.data();
}

void StartScreen::holdStart(QPointF position)
{
    // Clears a ring left from an earlier hold, as m_holdRing can track just one.
    deleteHoldRing();
    m_holdRing = new ProgressWidget(this);
    const QPoint origin = m_backgroundWidget->mapTo(this, QPoint(0, 0));
    // Subtracting 40 centres the 80-pixel ring on the finger: a hold at 300, 200 puts its corner
    // at 260, 160 plus the background's offset.
    m_holdRing->setGeometry(origin.x() + int(position.x() - 40), origin.y() + int(position.y() - 40), 80, 80);
    m_holdRing->show();
}

void StartScreen::holdProgress(double percentage)
{
    if (!m_holdRing)
        return;
    m_holdRing->setProgress(percentage);
    // Compared exactly, so a value just below 100 leaves the ring in place; holdGesture and
    // holdCancel remove it as well.
    if (percentage == 100.0)
        deleteHoldRing();
}

void StartScreen::holdCancel()
{
    deleteHoldRing();
}

void StartScreen::holdGesture(TouchState *state, GestureState)
{
    closeMenu();
    deleteHoldRing();
    const QList<QWidget *> items{
        new MenuItem(tr("Configure"), [this] { configure(); }, nullptr),
        new MenuItem(tr("Lock screen"), [this] { lockScreen(); }, nullptr),
        new MenuItem(tr("Minimize"), [this] { minimize(); }, nullptr),
        new MenuItem(tr("Exit Kelpa"), [this] { exitApp(); }, nullptr),
    };
    auto *menu = new Menu(items, this, true);
    m_openMenu = menu;
    // The menu needs its real size before it is shown, because the checks below use its width and
    // height.
    menu->adjustSize();
    // Without a touch state the menu opens at the window's top-left corner.
    QPoint pos = state ? toWindow(state->pos) : QPoint();
    // Pushes the menu back inside the window: 200 pixels wide and opened at 1800 in a 1920-pixel
    // window, it moves to 1720. The height is treated the same way.
    if (pos.x() + menu->width() > width())
        pos.setX(width() - menu->width());
    if (pos.y() + menu->height() > height())
        pos.setY(height() - menu->height());
    menu->move(pos);
    menu->show();
    menu->raise();
}

void StartScreen::showAccountMenu(Menu *menu)
{
    closeMenu();
    if (!menu)
        return;
    // Changing the parent hides a widget, so show() has to come after it. The screen now owns the
    // menu, and m_openMenu lets the next press on the background close it.
    menu->setParent(this);
    m_openMenu = menu;
    menu->move(m_accountWidget->geometry().topRight());
    menu->show();
    menu->raise();
}

void StartScreen::lockScreen()
{
    LockScreen lock(nullptr);
    centerOnParent(&lock, this);
    lock.exec();
}

void StartScreen::minimize()
{
    // Adds the flag to the current state, so a full-screen or maximised window comes back as it
    // was.
    setWindowState(windowState() | Qt::WindowMinimized);
}

// --- Settings -----------------------------------------------------------------

std::function<int(ConfigDialog &)> &StartScreen::runConfigDialog()
{
    static std::function<int(ConfigDialog &)> run = [](ConfigDialog &dialog) { return dialog.exec(); };
    return run;
}

void StartScreen::configure()
{
    ConfigDialog dialog(this);
    centerOnParent(&dialog, this);
    // Any result other than Accepted leaves the settings as they were, because applySettings is
    // not reached.
    if (runConfigDialog()(dialog) != QDialog::Accepted)
        return;
    applySettings(dialog);
    // What OK confirmed is on disk as the dialog closes (each file replaced
    // whole or kept), not only once the program ends: a run that ends
    // otherwise keeps it too.
    saveSettings();
}

void StartScreen::applySettings(const ConfigDialog &dialog)
{
    // The language is stored before loadTranslation, which takes no argument. Nothing is reloaded
    // when the language is unchanged.
    if (dialog.uiLanguage() != uiLanguage()) {
        setUiLanguage(dialog.uiLanguage());
        loadTranslation();
    }
    setDefaultLineWidth(dialog.lineWidth());
    setDefaultLineColor(dialog.lineColor());
    // Read in the constructor, so a change shows with the next start screen and not on the open
    // one.
    setStartScreenWater(dialog.startScreenWater());
    setSystemKeyboard(dialog.systemKeyboard());
    if (dialog.suppressClickSynthesis() != suppressClickSynthesis()) {
        setSuppressClickSynthesis(dialog.suppressClickSynthesis());
        // The meaning is inverted: suppressing clicks means that Qt must not synthesize mouse
        // events from unhandled touches.
        QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, !suppressClickSynthesis());
    }
    setSearchFilter(dialog.searchFilter());
    setSaveLocation(dialog.saveLocation());
    setExportLocation(dialog.exportLocation());
    // The password is written only when the dialog reports a change, so accepting the dialog for
    // another setting leaves it alone.
    if (dialog.lockScreenPinChanged())
        setLockScreenPassword(dialog.lockScreenPassword());
    setDefaultRecordingSize(dialog.videoRecordingSize());
    setDirectSound(dialog.directSound());
    if (dialog.videoHttpProxy() != videoHttpProxy()) {
        setVideoHttpProxy(dialog.videoHttpProxy());
        // A player instance that already exists is told directly; without one, storing the setting
        // is enough.
        if (vlcInstance)
            vlcInstance->setHttpProxy(dialog.videoHttpProxy());
    }
    setEmailServer(dialog.emailServer());
    setEmailAddress(dialog.emailAddress());
    setEmailPassword(dialog.emailPassword());
    setEmailPort(dialog.emailPort());
    setEmailEncryption(dialog.emailEncryption());
    setTaskTemplate(dialog.taskTemplate());
    setEmailWhenAssigned(dialog.emailWhenAssigned());
    setEmailWhenUnassigned(dialog.emailWhenUnassigned());
    dialog.writeSearchProviders(searchProviders());
    // applyCloudAccounts is not const, hence the cast. It is well defined as long as the caller's
    // dialog was not itself declared const, as in configure.
    if (dialog.cloudAccountsModified())
        const_cast<ConfigDialog &>(dialog).applyCloudAccounts();
}

// --- Slide show ---------------------------------------------------------------

QString &StartScreen::slideFolder()
{
    // Worked out on the first call, which must come after the application object exists, as
    // applicationDirPath depends on it.
    static QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/wallpapers");
    return folder;
}

bool &StartScreen::firstSlidePending()
{
    // Belongs to the process, not to a window: a start screen opened later fades its first picture
    // in too.
    static bool pending = true;
    return pending;
}

void StartScreen::loadSlides()
{
    // Every readable file counts: one that is no picture is still handed on.
    const QFileInfoList entries = QDir(slideFolder()).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    // A missing folder gives an empty list; the constructor then starts no slide show.
    for (const QFileInfo &entry : entries)
        m_slides.append(entry.absoluteFilePath());
}

void StartScreen::startSlideShow()
{
    m_slideTimer.start(m_slideInterval, this);
    // Called at once, so the first picture does not wait for the first 10-second tick.
    nextSlide();
    update();
}

void StartScreen::nextSlide()
{
    if (m_slides.isEmpty())
        return;
    // Advances before showing: with three pictures the indexes run 1, 2, 0, and with one picture
    // the index wraps back to 0 each time.
    ++m_slideIndex;
    if (m_slideIndex >= m_slides.size())
        m_slideIndex = 0;
    m_background->setImage(m_slides.at(m_slideIndex));
    // Starting a running timer restarts it, so each later picture gets a full fade from 0.
    if (!firstSlidePending()) {
        m_transitionTimer.start(m_transitionStep, this);
        m_transitionProgress = 0.0;
        m_background->setTransition(0.0);
    }
    firstSlidePending() = false;
}

void StartScreen::stopTimers()
{
    m_transitionTimer.stop();
    m_slideTimer.stop();
}

void StartScreen::timerEvent(QTimerEvent *event)
{
    // With two timers in this class, an id that is not the slide timer's is taken as the fade's.
    if (event->timerId() == m_slideTimer.timerId()) {
        nextSlide();
        return;
    }
    // Each 30 ms tick adds 30 / 2000 = 0.015. After 66 ticks the progress is about 0.99 and the
    // 67th takes it to about 1.005, so the background can receive a value slightly above 1 before
    // the timer stops.
    m_transitionProgress += double(m_transitionStep) / double(m_transitionDuration);
    m_background->setTransition(m_transitionProgress);
    if (m_transitionProgress >= 1.0)
        m_transitionTimer.stop();
}
