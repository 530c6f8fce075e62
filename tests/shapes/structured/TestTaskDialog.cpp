// The task editor: focus and the format bar, the due-date calendar, typed and
// picked assignees, attachments from the file browser and from online items,
// the attachment cells, rejecting and accepting, copies placed on the page.
// Modal runs, the browser and online items' titles go through the dialog
// services of the board (the lesson window's, answered by the test where it
// sets them); one test runs the real exec().

#include "../../instruments/GroupsFixture.h"

#include "canvas/Canvas.h"
#include "mainwindow/FormatToolbar.h"
#include "mainwindow/LessonDialogServices.h"
#include "tests/HangLimit.h"
#include "tests/ProbeDialogServices.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupListSetup.h"
#include "instruments/GroupMembersModel.h"
#include "online/MediaData.h"
#include "shapes/ink/Text.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/structured/AttachmentsModel.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/CalendarDialog.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// An online item of the test: a title and an icon, nothing to fetch.
class TestItem : public MediaData
{
public:
    explicit TestItem(QString title)
        : MediaData(QUrl())
        , m_title(std::move(title))
    {
    }
    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return QUrl(QStringLiteral("https://example.org/item")); }

private:
    QString m_title;
};

// A canvas showing one page, with a shape factory that makes a text box for
// every local file and every online item; its editors take the lesson
// window's dialog services, with the test's answers in `dialogs`.
struct Board
{
    // The body runs after every member has been built, so it can already use the page, which is
    // declared last. The two makers are static on ShapeFactory and hold for the whole process, not
    // just for this board, until the destructor takes them back.
    Board()
    {
        canvas.setServices(&services);
        canvas.resize(1000, 800);
        canvas.setPage(page);
        canvas.setShapeFactory(&factory);
        ShapeFactory::setFileShapeMaker([](const QString &path, QObject *parent) -> ShapePtr {
            // A path with another ending gets no shape, which is how a test plays a file type that
            // cannot be attached. The comparison is case-sensitive.
            if (!path.endsWith(QLatin1String(".txt")))
                return nullptr;
            auto text = std::make_shared<Text>(parent);
            // Keeps only the part after the last slash, so "/tmp/x/first.txt" gives a box reading
            // "first.txt".
            text->setHtml(QStringLiteral("<p>%1</p>").arg(path.section('/', -1)));
            text->setCenter(QPointF(50, 50));
            text->setFrameSize(QSizeF(100, 60));
            return text;
        });
        ShapeFactory::setMediaShapeMaker(
            [](ShapeFactory *, MediaDataPtr item, DownloadHandler *, QObject *parent) -> ShapePtr {
                // The title "nothing" is the agreed mark for an online item that no shape can be
                // made from.
                if (item->title() == QLatin1String("nothing"))
                    return nullptr;
                auto text = std::make_shared<Text>(parent);
                text->setHtml(item->title());
                return text;
            });
        // Answers from the item itself, so the title a test gives its TestItem is the one the
        // editor gets back.
        dialogs.describer = [](const MediaDataPtr &item) {
            return DialogServices::MediaDescription{item->title(), item->icon()};
        };
    }
    // Runs while all members are still alive. Without the two resets the next test would inherit
    // this board's makers, and the canvas lets go of the services before they are destroyed.
    ~Board()
    {
        ShapeFactory::setFileShapeMaker(nullptr);
        ShapeFactory::setMediaShapeMaker(nullptr);
        canvas.setServices(nullptr);
    }
    // The card is tied to the canvas but not put on the page, so whatever a test later finds in
    // the page's shapes was placed by the editor.
    std::shared_ptr<Task> card()
    {
        auto task = std::make_shared<Task>(&canvas);
        task->setCenter(QPointF(300, 300));
        task->setFrameSize(QSizeF(200, 250));
        return task;
    }
    // Writes a real file into the temporary directory and returns its full path. The file is
    // closed when f goes out of scope and removed together with the directory.
    QString file(const QString &name)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("content");
        return f.fileName();
    }
    QTemporaryDir dir;
    // Declared before the canvas and therefore destroyed after it, as the canvas holds a pointer
    // to it. The reference below must follow it, because it is bound to a part of this object.
    ProbeCanvasServices services{CanvasServices::none(), LessonDialogServices::instance()};
    // The same object that the canvas hands out, so an answer set here reaches editors that a card
    // opens itself as well as dialogs built directly on it.
    ProbeDialogServices &dialogs = services.dialogServices;
    Canvas canvas;
    ShapeFactory factory{&canvas};
    PagePtr page = std::make_shared<Page>();
};

// Replaces whatever address the fixture gave, so a test can compare with the exact text; an empty
// address stays empty.
GroupMember member(const QString &name, const QString &email)
{
    GroupMember m = GroupsFixture::person(name);
    m.emailAddress = email;
    return m;
}

// Keeps the order of the model, so comparing the list checks the order of the assignees as well as
// who they are.
QStringList names(const GroupMembersModel *model)
{
    QStringList list;
    for (const GroupMember &m : model->members())
        list << m.name;
    return list;
}

} // namespace

class TestTaskDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, because the group list is shared by the whole process.
    // Groups are removed at index 0 until none is left, as the rest move up each time. The tests
    // rely on the result: Ada in row 0 with an address, Ben in row 1 without one.
    void init()
    {
        loadGroups();
        while (groupList().groupCount() > 0)
            groupList().removeGroup(0);
        groupList().addGroup(QStringLiteral("Class 4b"),
                             {member("Ada Lovelace", "ada@school.example"), member("Ben Byte", "")});
    }

    void summarySelectedFormatBarFollowsTheDescription()
    {
        Board board;
        auto task = board.card();
        task->setTitle(QStringLiteral("Worksheet"));
        TaskDialog dialog(board.dialogs);
        dialog.setTask(task);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, HangLimit::kMs));
        QCOMPARE(dialog.summaryBox->selectedText(), QStringLiteral("Worksheet"));
        // Asks the dialog for its own focus child and waits for it. The cast is there because
        // QCOMPARE needs the same type on both sides.
        QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget *>(dialog.summaryBox));
        QVERIFY(dialog.formatToolbar->isHidden());

        // One row of cells 3/4 as wide as high, as high as the view allows.
        dialog.resize(dialog.width(), dialog.height() + 100);
        // The cell height is the view's height less 32, and the width is three quarters of that in
        // whole pixels: a view 132 high gives cells of 75 by 100. It waits because the new layout
        // arrives through events.
        QTRY_COMPARE(dialog.attachmentsView->gridSize(),
                     QSize((dialog.attachmentsView->height() - 32) * 3 / 4, dialog.attachmentsView->height() - 32));
        // A view only 32 high would meet the comparison above with empty cells, so the height is
        // checked on its own.
        QVERIFY(dialog.attachmentsView->gridSize().height() > 0);

        dialog.descriptionBox->setFocus();
        QTRY_VERIFY(dialog.formatToolbar->isVisible());
        dialog.priorityCombo->setFocus();
        QTRY_VERIFY(dialog.formatToolbar->isHidden());
        QCOMPARE(dialog.backgroundColor().name(), QStringLiteral("#565656"));
    }

    // The format bar stays while the focus is inside it: in its font box, its
    // size box and the list the size box opens; any other field hides it.
    void formatBarStaysWhileInUse_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("font box") << "font";
        QTest::newRow("size box") << "size";
        QTest::newRow("size list open") << "size list";
    }
    // The bar appears once the description has the focus, so each row starts there, moves the
    // focus into the bar, checks that it stays, then moves to the summary and waits for it to go.
    void formatBarStaysWhileInUse()
    {
        QFETCH(QString, box);
        Board board;
        ProbeDialogServices services(LessonDialogServices::instance());
        TaskDialog dialog(services);
        dialog.setTask(board.card());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, HangLimit::kMs));
        auto *bar = qobject_cast<FormatToolbar *>(dialog.formatToolbar);
        // Stops the test here if the widget is of another type, before the null pointer would be
        // used.
        QVERIFY(bar);
        dialog.descriptionBox->setFocus();
        QTRY_VERIFY(bar->isVisible());
        // Only "font" selects the font box; "size" and "size list" both lead to the size box, and
        // the latter also opens its list.
        QComboBox *combo = box == "font" ? static_cast<QComboBox *>(bar->fontComboBox()) : bar->sizeComboBox();
        if (box == "size list") {
            combo->showPopup();
            // The open list is a window of its own, so the focus is set on its view and looked up
            // through the application instead of the dialog.
            QTRY_VERIFY(combo->view()->isVisible());
            combo->view()->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(combo->view()));
        } else {
            combo->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(combo));
        }
        // Checked only after the focus has arrived, so the editor has already had its chance to
        // hide the bar.
        QVERIFY(bar->isVisible());
        if (box == "size list")
            combo->hidePopup();
        // The list may have taken the activation, so the dialog is made active again before the
        // summary can get the focus.
        dialog.activateWindow();
        dialog.summaryBox->setFocus();
        QTRY_VERIFY(!bar->isVisible());
    }

    void focusingTheDateOpensTheCalendar()
    {
        Board board;
        auto task = board.card();
        task->setDueDate(QDate(2026, 3, 1));
        int calendars = 0;
        // Answers in place of a modal run: no dialog opens, calendars are counted, and whatever is
        // asked for is rejected.
        board.dialogs.modal = [&calendars](QDialog *dialog) {
            if (qobject_cast<CalendarDialog *>(dialog))
                ++calendars;
            return int(QDialog::Rejected);
        };
        TaskDialog dialog(board.dialogs);
        dialog.setTask(task);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, HangLimit::kMs));
        dialog.dateEdit->setFocus();
        QTRY_COMPARE(calendars, 1);
        // By the time the calendar has been turned down the date field has given up the focus, and
        // the date is still the card's own.
        QVERIFY(!dialog.dateEdit->hasFocus());
        QCOMPARE(dialog.dateEdit->date(), QDate(2026, 3, 1));
        // The modal answer is still Rejected, and a calendar that was turned down is reported as
        // false.
        QVERIFY(!dialog.openCalendar());
    }

    void typedNamesAddMembersOrNames()
    {
        Board board;
        TaskDialog dialog(board.dialogs);
        dialog.setTask(board.card());
        // Typed in lower case on purpose: the name is matched to the group's Ada Lovelace
        // regardless of case, and the row takes her id, address and spelling from there.
        dialog.assigneeBox->setText(QStringLiteral("ada lovelace"));
        dialog.assignFromGroup();
        QCOMPARE(dialog.assigneesModel()->rowCount(), 1);
        const GroupMember ada = dialog.assigneesModel()->member(0);
        QVERIFY(ada.hasId());
        QCOMPARE(ada.emailAddress, QStringLiteral("ada@school.example"));
        // The box has to be emptied after a name is taken; with an empty box the same call opens
        // the picker.
        QVERIFY(dialog.assigneeBox->text().isEmpty());

        // Nobody in the group has this name, so it is added as a bare name, without an id, after
        // Ada.
        dialog.assigneeBox->setText(QStringLiteral("Visiting Author"));
        dialog.assignFromGroup();
        QCOMPARE(names(dialog.assigneesModel()), QStringList({"Ada Lovelace", "Visiting Author"}));
        QVERIFY(!dialog.assigneesModel()->member(1).hasId());

        // Both kinds of duplicate are tried, a bare name and a group member. Neither adds a row,
        // so the count stays at 2, and the second attempt does not open the picker because the box
        // has text.
        dialog.assigneeBox->setText(QStringLiteral("Visiting Author"));
        dialog.assignFromGroup();
        dialog.assigneeBox->setText(QStringLiteral("Ada Lovelace"));
        dialog.assignFromGroup();
        QCOMPARE(dialog.assigneesModel()->rowCount(), 2);
    }

    void emptyBoxOpensThePicker()
    {
        Board board;
        TaskDialog dialog(board.dialogs);
        dialog.setTask(board.card());
        // Switches the answer below between accepting with no row chosen and accepting with Ben's
        // row chosen.
        bool pick = false;
        int pickers = 0;
        board.dialogs.modal = [&](QDialog *d) {
            auto *picker = qobject_cast<GroupListSetup *>(d);
            if (!picker)
                return int(QDialog::Rejected);
            ++pickers;
            // A group list opened outside picker mode is counted but rejected, so the later checks
            // for Ben would fail.
            if (!picker->isPickerMode())
                return int(QDialog::Rejected);
            if (pick) {
                QAbstractItemModel *members = picker->membersView->model();
                // Row 1 is Ben Byte, the second member that init() puts into the only group.
                picker->membersView->setCurrentIndex(members->index(1, 0));
            }
            return int(QDialog::Accepted);
        };
        // Accepting the picker without choosing anyone opens it once and adds nobody.
        dialog.assignFromGroup();
        QCOMPARE(pickers, 1);
        QCOMPARE(dialog.assigneesModel()->rowCount(), 0);

        pick = true;
        dialog.assignFromGroup();
        QCOMPARE(pickers, 2);
        QCOMPARE(names(dialog.assigneesModel()), QStringList({"Ben Byte"}));
        // The picker returns Ben a second time, and he is not added again.
        dialog.assignFromGroup();
        QCOMPARE(dialog.assigneesModel()->rowCount(), 1);
    }

    void browserItemsBecomeRowsInOrder()
    {
        Board board;
        const QString first = board.file("first.txt");
        const QString second = board.file("second.txt");
        const QString unknown = board.file("other.bin");
        // Stands in for the file browser and calls the two sinks in a fixed order, as if the user
        // had attached six things in one visit.
        board.dialogs.attachments = [&](QWidget *, const QString &, DialogServices::LocalFileSink localFile,
                                        DialogServices::OnlineItemSink onlineItem) {
            localFile(first);
            // This file was not created. The board's maker would give a shape for its name, so a
            // missing file has to be turned down before the maker is asked.
            localFile(board.dir.filePath("gone.txt"));
            localFile(unknown);
            localFile(second);
            onlineItem(std::make_shared<TestItem>(QStringLiteral("Online page")));
            onlineItem(std::make_shared<TestItem>(QStringLiteral("nothing")));
        };
        TaskDialog dialog(board.dialogs);
        dialog.setTask(board.card());
        dialog.addAttachment();
        const QVector<Attachment> rows = dialog.attachmentsModel()->attachments();
        // Six calls leave three rows: the missing file, the unknown type and the item titled
        // "nothing" are dropped without leaving gaps or disturbing the order.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].name, QStringLiteral("first.txt"));
        QCOMPARE(rows[1].name, QStringLiteral("second.txt"));
        QCOMPARE(rows[2].name, QStringLiteral("Online page"));
        for (const Attachment &row : rows) {
            QVERIFY(row.image);
            QVERIFY(!row.thumbnail.isNull());
        }
    }

    void attachingWithoutCanvasDoesNothing()
    {
        Board board;
        // Built without a canvas, unlike the board's card. The file exists and has an ending the
        // maker accepts, so only the lacking canvas keeps the rows away.
        auto loose = std::make_shared<Task>();
        TaskDialog dialog(board.dialogs);
        dialog.setTask(loose);
        dialog.attachLocalFile(board.file("a.txt"));
        dialog.attachOnlineFile(std::make_shared<TestItem>(QStringLiteral("x")));
        QCOMPARE(dialog.attachmentsModel()->rowCount(), 0);
    }

    void uncalledHandlerEndsWithTheEditor()
    {
        Board board;
        // Turns null by itself when the object is deleted, which is how the test follows the
        // handler's life without owning it.
        QPointer<QObject> handler;
        // Replaces the board's maker to get hold of the handler. It neither calls the handler nor
        // starts a download; the board's destructor removes this maker too.
        ShapeFactory::setMediaShapeMaker([&handler](ShapeFactory *, MediaDataPtr, DownloadHandler *h, QObject *parent) {
            handler = dynamic_cast<QObject *>(h);
            return std::make_shared<Text>(parent);
        });
        {
            TaskDialog dialog(board.dialogs);
            dialog.setTask(board.card());
            dialog.attachOnlineFile(std::make_shared<TestItem>(QStringLiteral("no download")));
            // Still alive although the maker has returned without using it: it lasts as long as
            // the editor does.
            QVERIFY(handler);
        }
        QVERIFY(handler.isNull());

        // A handler still waiting for its download outlives the editor.
        ShapeFactory::setMediaShapeMaker([&handler](ShapeFactory *factory, MediaDataPtr, DownloadHandler *h, QObject *parent) {
            handler = dynamic_cast<QObject *>(h);
            // Reporting the download to the factory is the one difference from the first half, and
            // it is what keeps the handler alive after the editor.
            factory->beginDownload(h);
            return std::make_shared<Text>(parent);
        });
        DownloadHandler *waiting = nullptr;
        {
            TaskDialog dialog(board.dialogs);
            dialog.setTask(board.card());
            dialog.attachOnlineFile(std::make_shared<TestItem>(QStringLiteral("downloading")));
            // Taken while the handler is known to exist; the cast goes back from the QObject side
            // to the handler interface.
            waiting = dynamic_cast<DownloadHandler *>(handler.data());
        }
        QVERIFY(handler);
        // The download is ended first, because the failure call leads to the handler's deletion
        // and the pointer must not be used after that. The deletion may need the event loop, so
        // the check below waits for it.
        board.factory.endDownload(waiting);
        waiting->downloadFailed(nullptr);
        QTRY_VERIFY(handler.isNull());
    }

    void rejectingLeavesTheCardAcceptingApplies()
    {
        Board board;
        auto task = board.card();
        task->setTitle(QStringLiteral("Before"));
        task->setPriority(Task::Major);
        task->setAssignees({GroupMember::fromName(QStringLiteral("Kept"))});
        bool accept = false;
        // Makes the same edits on every run and varies only the answer, so any difference on the
        // card comes from rejecting or accepting. It is reached through the canvas, whose services
        // the card uses to run its editor.
        board.dialogs.modal = [&](QDialog *d) {
            auto *editor = qobject_cast<TaskDialog *>(d);
            if (!editor)
                return int(QDialog::Rejected);
            editor->summaryBox->setText(QStringLiteral("After"));
            // The enum value serves as the row number, so the combo box has to list the priorities
            // in the order of the enum.
            editor->priorityCombo->setCurrentIndex(Task::Trivial);
            editor->assigneesModel()->addMember(GroupMember::fromName(QStringLiteral("Added")));
            editor->dateEdit->setDate(QDate(2027, 1, 2));
            editor->descriptionBox->setPlainText(QStringLiteral("Described"));
            editor->attachLocalFile(board.file("kept.txt"));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        // Read beforehand because the test sets no due date on this card and so has no fixed value
        // to expect.
        const QDate due = task->dueDate();
        QVERIFY(!task->edit(true));
        QCOMPARE(task->title(), QStringLiteral("Before"));
        QCOMPARE(task->priority(), int(Task::Major));
        QCOMPARE(task->assignees().size(), 1);
        QCOMPARE(task->dueDate(), due);
        QVERIFY(task->attachments().isEmpty());

        // Cleared so that the modified mark checked below can come only from the accepted edit.
        board.canvas.setModified(false);
        accept = true;
        QVERIFY(task->edit(true));
        QVERIFY(board.canvas.isModified());
        QCOMPARE(task->title(), QStringLiteral("After"));
        QCOMPARE(task->priority(), int(Task::Trivial));
        // "Kept" from before plus one "Added". A second "Added" left over from the rejected run
        // would show up here.
        QCOMPARE(task->assignees().size(), 2);
        QCOMPARE(task->dueDate(), QDate(2027, 1, 2));
        QCOMPARE(task->descriptionText(), QStringLiteral("Described"));
        // The file was attached in both runs, so a count of 1 also shows that the rejected run
        // left nothing behind.
        QCOMPARE(task->attachments().size(), 1);
        QCOMPARE(task->attachments().first().name, QStringLiteral("kept.txt"));
    }

    void tappedAttachmentLandsAtTheNextInsertPositions()
    {
        Board board;
        auto task = board.card();
        auto attached = std::make_shared<Text>(&board.canvas);
        attached->setHtml(QStringLiteral("copy me"));
        // Far from the first insert position, which is where a copy is expected to go instead of
        // the place of the original.
        attached->setCenter(QPointF(500, 500));
        attached->setFrameSize(QSizeF(100, 60));
        Attachment attachment;
        attachment.image = attached;
        task->setAttachments({attachment});
        TaskDialog dialog(board.dialogs);
        dialog.setTask(task);
        QCOMPARE(board.canvas.insertPosition(), QPointF(20, 20));
        dialog.attachmentClicked(dialog.attachmentsModel()->index(0));
        dialog.attachmentClicked(dialog.attachmentsModel()->index(0));
        // The model has a single row, so index 5 is invalid and the tap places nothing; the two
        // taps before it account for the two shapes.
        dialog.attachmentClicked(dialog.attachmentsModel()->index(5));
        const QList<ShapePtr> shapes = board.page->shapes();
        QCOMPARE(shapes.size(), 2);
        // The page gets copies, each a shape of its own, while the attached shape stays with the
        // card.
        QVERIFY(!shapes.contains(attached));
        QVERIFY(shapes[0] != shapes[1]);
        QCOMPARE(shapes[0]->typeName(), QStringLiteral("text"));
        // The insert position moves on after each placing, so the second copy lies to the right of
        // the first and does not cover it.
        QVERIFY(shapes[1]->boundingRect().center().x() > shapes[0]->boundingRect().center().x());
        QCOMPARE(task->attachments().first().image, ShapePtr(attached));
    }

    void realModalRunsOfCalendarPickerAndBrowser()
    {
        Board board;
        TaskDialog dialog(board.dialogs);
        dialog.setTask(board.card());
        // Each modal run is answered once it is open: found, then rejected.
        QStringList opened;
        // Has to be called before the dialog is opened, since the modal call blocks. The timers
        // then fire inside the dialog's own event loop, look for the active modal widget and
        // reject it.
        const auto rejectWhenOpen = [&opened](const char *className) {
            // The function is held by a shared pointer so that it can name itself when it asks for
            // another turn.
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [&opened, className, poll] {
                QWidget *modal = QApplication::activeModalWidget();
                // Only the expected class is answered; with no modal widget yet, or a different
                // one, it tries again after 10 ms.
                if (modal && modal->inherits(className)) {
                    QStringList buttons;
                    for (QPushButton *button : modal->findChildren<QPushButton *>())
                        buttons << button->text();
                    // Notes the class name and, after the colon, "Attach" if a button has that
                    // text. A calendar gives "CalendarDialog:", the browser "FileBrowser:Attach".
                    opened << QString::fromLatin1(className) + ":" + (buttons.contains("Attach") ? "Attach" : "");
                    static_cast<QDialog *>(modal)->reject();
                    return;
                }
                QTimer::singleShot(10, *poll);
            };
            QTimer::singleShot(0, *poll);
        };
        const QDate before = dialog.dateEdit->date();
        rejectWhenOpen("CalendarDialog");
        dialog.dueDatePopup();
        QCOMPARE(dialog.dateEdit->date(), before);
        rejectWhenOpen("GroupListSetup");
        dialog.assignFromGroup();
        QCOMPARE(dialog.assigneesModel()->rowCount(), 0);
        // The lesson window's file browser, with its add button reading "Attach".
        rejectWhenOpen("FileBrowser");
        dialog.addAttachment();
        // One entry for each dialog, in the order of the calls, shows that all three really opened
        // and none opened twice.
        QCOMPARE(opened, QStringList({"CalendarDialog:", "GroupListSetup:", "FileBrowser:Attach"}));
        QCOMPARE(dialog.attachmentsModel()->rowCount(), 0);
    }

    void realExecAcceptsWithOk()
    {
        Board board;
        auto task = board.card();
        TaskDialog dialog(board.dialogs);
        dialog.setTask(task);
        dialog.useEditLabels();
        QCOMPARE(dialog.okBtn->text(), QStringLiteral("Edit"));
        QCOMPARE(dialog.cancelBtn->text(), QStringLiteral("Close"));
        // Queued before the modal run, which blocks until the click ends it. With the dialog as
        // context, the timer does not fire once the dialog is gone.
        QTimer::singleShot(50, &dialog, [&dialog] { dialog.okBtn->click(); });
        QCOMPARE(dialog.runModal(&dialog), int(QDialog::Accepted));
    }

};

QTEST_MAIN(TestTaskDialog)
#include "TestTaskDialog.moc"
