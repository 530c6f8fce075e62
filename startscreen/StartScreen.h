#pragma once

#include <QBasicTimer>
#include <QList>
#include <QStringList>
#include <QMainWindow>
#include <QPointer>

#include "canvas/GestureRecognizer.h"
#include "canvas/TouchState.h"
#include "ui/Menu.h"
#include "ui/PointerEventListener.h"
#include "ui/ProgressWidget.h"

#include <functional>

class AccountWidget;
class ConfigDialog;
class LessonImporter;
class QPushButton;
class SlideShow;
class MainWindow;
class QItemSelection;
class QListView;
class QModelIndex;
class QStandardItemModel;
class QToolButton;
class TapAndHoldListener;

// The window the user meets when the program starts without a lesson to open, and
// when a lesson window is closed or minimised back to it. It shows the lessons
// minimised to it as a strip of round thumbnails at the bottom left: a tap
// restores one, a long press selects it, and two or more selected ones can be
// shown side by side in a split-screen window.
//
// Leaving the program from here (exitApp, or a close from outside) asks about
// every minimised lesson first; a cancel keeps the start screen.
//
// Created without parent and deleted when it is closed (Qt::WA_DeleteOnClose).
// GUI thread only.
class StartScreen : public QMainWindow, public PointerEventListener
{
    Q_OBJECT

public:
    explicit StartScreen(QWidget *parent = nullptr);
    ~StartScreen() override;

    // Shows the start screen full screen when the fullScreen setting is on, else
    // maximised; makes it currentWindow; emits hasShown. With fadeIn, the window
    // opacity then runs from 0.05 to 1 over 1000 ms and transitionDone follows.
    // Offers the legacy lesson import while it has not been made.
    void showWindow(bool fadeIn);

    // The lesson windows minimised to the start screen, oldest first. Guarded:
    // a window deleted on another path drops out.
    static QList<QPointer<MainWindow>> &minimizedWindows();
    // The minimised windows that still exist, oldest first.
    static QList<MainWindow *> minimizedLessons();

    // The round picture of a thumbnail in the strip: its left square part
    // inside a 2 px green ring, transparent outside.
    static QPixmap circularThumbnail(const QPixmap &thumbnail);

    // Rebuilds the strip from minimizedWindows; hidden when there are none.
    void refreshLessons();
    QListView *lessonsView() const { return m_lessonsView; }
    QPushButton *newButton() const { return m_newBtn; }
    QPushButton *loadButton() const { return m_loadBtn; }
    // The ring around a held finger and the open hold or account menu; null
    // when none is shown.
    ProgressWidget *holdRing() const { return m_holdRing; }
    Menu *openMenu() const { return m_openMenu; }
    GestureRecognizer &gestures() { return m_gestures; }
    // The background widget (water surface or slide show).
    QWidget *backgroundWidget() const { return m_backgroundWidget; }

    // The slide pictures: every readable file of slideFolder(), by name.
    // slideFolder() is the program's "wallpapers" folder unless a test sets it.
    static QString &slideFolder();
    QStringList slides() const { return m_slides; }
    bool slideTimerActive() const { return m_slideTimer.isActive(); }
    bool transitionTimerActive() const { return m_transitionTimer.isActive(); }
    int slideTimerId() const { return m_slideTimer.timerId(); }
    int transitionTimerId() const { return m_transitionTimer.timerId(); }
    // Only the very first slide of the process is shown without a fade.
    static bool &firstSlidePending();
    // Replaces the background (not owned: the caller keeps it); for tests.
    void setBackground(SlideShow *background) { m_background = background; }

    // From the background: a press closes the open menu; then the gesture
    // recognizer takes the event.
    bool pointerEvent(PointerEvent *event) override;

    // Writes what an accepted settings dialog holds into the settings, in
    // the one order the settings depend on.
    static void applySettings(const ConfigDialog &dialog);
    // How configure runs the dialog: returns its result. Tests replace it.
    static std::function<int(ConfigDialog &dialog)> &runConfigDialog();
    QToolButton *showMultipleButton() const { return m_showMultipleBtn; }

    // Offers, once, to import the lessons of the legacy lesson database into
    // a folder (created when missing). The prompt is asked through
    // importPrompt: it returns false for Cancel, else true with the folder.
    using ImportPrompt = std::function<bool(QWidget *window, QString *folder)>;
    static ImportPrompt &importPrompt();
    static void importLegacyLessons(QWidget *window);
    static void importLegacyLessons(QWidget *window, LessonImporter &importer);
    // How importLegacyLessons tells the user that the folder cannot be made.
    static std::function<void(QWidget *window, const QString &text)> &showMessage();

signals:
    void hasShown();
    void transitionDone();

public slots:
    void newCanvas();
    void loadCanvas();
    void lessonHold(QPoint pos);
    void lessonClicked(const QModelIndex &index);
    void lessonSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void showMultiple();
    // Closes every minimised lesson (asking about unsaved changes), logs
    // out and closes the start screen; a cancelled question stops it with
    // the start screen open. True when the start screen closes.
    bool exitApp();
    // Shows the account widget's menu at its top-right corner (the widget is
    // hidden on the start screen, so only something that shows it calls this).
    void showAccountMenu(Menu *menu);
    void holdGesture(TouchState *state, GestureState gestureState);
    // Positions are in background pixels, as the recognizer reports them.
    void holdStart(QPointF position);
    void holdCancel();
    void holdProgress(double percentage);
    void configure();
    void lockScreen();
    void minimize();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSlides();
    void startSlideShow();
    void nextSlide();
    void stopTimers();
    void closeMenu();
    void deleteHoldRing();
    QPoint toWindow(QPointF backgroundPos) const;

    QPushButton *m_newBtn = nullptr;
    QPushButton *m_loadBtn = nullptr;
    QWidget *m_buttons = nullptr;
    AccountWidget *m_accountWidget = nullptr;
    QWidget *m_backgroundWidget = nullptr;
    SlideShow *m_background = nullptr;
    GestureRecognizer m_gestures{nullptr};
    QPointer<Menu> m_openMenu;
    QPointer<ProgressWidget> m_holdRing;
    QListView *m_lessonsView = nullptr;
    QToolButton *m_showMultipleBtn = nullptr;
    QStandardItemModel *m_lessonsModel = nullptr;
    TapAndHoldListener *m_tapAndHold = nullptr;
    bool m_lastPressWasHold = false;
    bool m_leaving = false;

    QStringList m_slides;
    int m_slideIndex = 0;
    int m_slideInterval = 10000;
    QBasicTimer m_slideTimer;
    QBasicTimer m_transitionTimer;
    double m_transitionProgress = 0.0;
    int m_transitionStep = 30;
    int m_transitionDuration = 2000;
};

// Minimises a lesson window to the start screen: a window still inside a
// split-screen container is only hidden and listed; otherwise a new start
// screen fades in and the window hides when it is done.
void minimizeToStartScreen(MainWindow *window);

/// Sets this folder's RunHooks: the start screen opener. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installStartScreenOpener();
