// The lesson window's class groups commands: the group list editor and the
// randomizer's set-up, and the draw that follows the set-up's OK.

#include "mainwindow/MainWindow.h"

#include "app/Edition.h"
#include "instruments/GroupListSetup.h"
#include "instruments/RandomizerOverlay.h"
#include "instruments/RandomizerSetup.h"
#include "mainwindow/LessonDialogServices.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

GroupListSetup *MainWindow::openGroupListSetup() const
{
    return m_groupListSetup;
}

RandomizerSetup *MainWindow::openRandomizerSetup() const
{
    return m_randomizerSetup;
}

RandomizerOverlay *MainWindow::randomizerOverlay() const
{
    return m_randomizerOverlay;
}

void MainWindow::showGroups()
{
    if (m_groupListSetup) {
        GroupListSetup *editor = m_groupListSetup;
        m_groupListSetup = nullptr;
        editor->deleteLater();
        editor->close();
        refreshPopups();
        return;
    }
    edition->beforeShowGroups();
    auto *editor = new GroupListSetup(LessonDialogServices::instance(), this);
    m_groupListSetup = editor;
    const auto done = [this, editor] {
        editor->deleteLater();
        if (m_groupListSetup == editor)
            m_groupListSetup = nullptr;
        refreshPopups();
    };
    connect(editor, &QDialog::rejected, this, done);
    connect(editor, &QDialog::accepted, this, done);
    centerOnParent(editor, this);
    editor->show();
    refreshPopups();
}

void MainWindow::showRandomizer()
{
    if (m_randomizerSetup) {
        RandomizerSetup *setup = m_randomizerSetup;
        m_randomizerSetup = nullptr;
        setup->close();
        refreshPopups();
        return;
    }
    auto *setup = new RandomizerSetup(LessonDialogServices::instance(), this);
    m_randomizerSetup = setup;
    connect(setup, &QDialog::rejected, this, [this, setup] {
        if (m_randomizerSetup == setup)
            m_randomizerSetup = nullptr;
        refreshPopups();
    });
    connect(setup, &QDialog::accepted, this, [this, setup] { runRandomizerDraw(setup); });
    centerOnParent(setup, this);
    setup->show();
    refreshPopups();
}

void MainWindow::runRandomizerDraw(RandomizerSetup *setup)
{
    const QVector<GroupMember> members = setup->members();
    const int mode = setup->gameMode();
    if (m_randomizerSetup == setup)
        m_randomizerSetup = nullptr;
    refreshPopups();
    if (members.isEmpty() || mode < 0)
        return;

    // The draw asks its question in a modal box, so it starts once the set-up's
    // accept has returned: a box opened inside the set-up's accepted signal runs
    // an event loop that may delete the set-up (it deletes itself on close) while
    // QDialog is still emitting that signal's followers from it.
    QMetaObject::invokeMethod(
        this,
        [this, members, mode] {
            auto *overlay = new RandomizerOverlay(this);
            overlay->setAttribute(Qt::WA_DeleteOnClose);
            overlay->setGeometry(rect());
            overlay->setMembers(members);
            overlay->show();
            overlay->raise();
            m_randomizerOverlay = overlay;

            MessageBox box(this);
            box.setWindowTitle(tr("Randomizer"));
            box.setText(tr("Start Randomize"));
            centerOnParent(&box, this);
            box.exec();
            // A tap may have closed the overlay while the box was up.
            if (m_randomizerOverlay == overlay)
                overlay->start(mode);
        },
        Qt::QueuedConnection);
}
