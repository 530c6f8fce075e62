#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class LessonImporter;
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
class StartScreen : public QMainWindow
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
    void lessonHold(QPoint pos);
    void lessonClicked(const QModelIndex &index);
    void lessonSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void showMultiple();
    // Closes every minimised lesson (asking about unsaved changes), logs
    // out and closes the start screen; a cancelled question stops it with
    // the start screen open. True when the start screen closes.
    bool exitApp();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QListView *m_lessonsView = nullptr;
    QToolButton *m_showMultipleBtn = nullptr;
    QStandardItemModel *m_lessonsModel = nullptr;
    TapAndHoldListener *m_tapAndHold = nullptr;
    bool m_lastPressWasHold = false;
    bool m_leaving = false;
};

// Minimises a lesson window to the start screen: a window still inside a
// split-screen container is only hidden and listed; otherwise a new start
// screen fades in and the window hides when it is done.
void minimizeToStartScreen(MainWindow *window);
