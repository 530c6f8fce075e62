// The task card: creation sizes, the edit button, painting, its JSON with
// assignees and attachments (also through a whole lesson package), copies,
// drops, the attachment list model and the download handler, and who an
// edit e-mails.

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "tests/ProbeDialogServices.h"
#include "document/Document.h"
#include "document/Page.h"
#include "instruments/GroupConfig.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Audio.h"
#include "shapes/structured/AttachmentDownloadHandler.h"
#include "shapes/structured/AttachmentsModel.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/IconSet.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <quazip/quazip.h>

namespace {

// Center and size together place the card, so the default rectangle gives a 300 by 200 card around
// (150, 100) whose corner lies at the origin. The painting tests rely on that corner to use card
// positions as pixel positions.
std::shared_ptr<Task> card(QRectF rect = QRectF(0, 0, 300, 200), QObject *parent = nullptr)
{
    auto task = std::make_shared<Task>(parent);
    task->setCenter(rect.center());
    task->setFrameSize(rect.size());
    return task;
}

// The image always starts at (0, 0) and reaches 10 pixels past the card's right and bottom edges,
// so a 300 by 200 card at the origin gives 310 by 210 pixels. What the card leaves unpainted stays
// transparent.
QImage paintedCard(Task &task)
{
    const QRectF b = task.boundingRect();
    QImage image(int(b.right()) + 10, int(b.bottom()) + 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    task.paintCard(&painter);
    // Painting has to end before the image is handed out, because the painter would otherwise
    // still be active on it at the return.
    painter.end();
    return image;
}

// The rectangle is rounded to whole pixels, so two cards of the same size yield regions that can
// be compared pixel by pixel.
QImage region(const QImage &image, QRectF rect)
{
    return image.copy(rect.toRect());
}

// Looks for one light pixel, with every channel above 200, which is how the tests detect text.
// Both loop ends are inclusive because QRect::right() is left + width - 1; a rectangle without
// width or height is never entered and gives false.
bool hasWhite(const QImage &image, QRect rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                return true;
        }
    }
    return false;
}

// Every pixel is compared with the top left one. An untouched transparent region therefore counts
// as uniform, and so does an empty image.
bool isUniform(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

// Saves with a null second argument, so the tests that use this compare the JSON object alone; the
// package is covered by the round trip through Document.
QJsonObject jsonOf(Shape &shape)
{
    QJsonObject json;
    shape.save(json, nullptr);
    return json;
}

// The box covers (0, 0) to (120, 80). As in card(), a canvas is passed as parent where the test
// needs the shape to work with one.
std::shared_ptr<Text> textBox(const QString &html, QObject *parent = nullptr)
{
    auto text = std::make_shared<Text>(parent);
    text->setHtml(html);
    text->setCenter(QPointF(60, 40));
    text->setFrameSize(QSizeF(120, 80));
    return text;
}

// The default of 40 by 30 is relied on by attachmentsModel, which checks the decoration's size
// against it.
QPixmap solid(QColor color, QSize size = QSize(40, 30))
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

// No id is set here. A test that needs the id of a group member has to read the member back from
// the group list.
GroupMember storedMember(const QString &name, const QString &email, QColor photo)
{
    GroupMember member;
    member.name = name;
    member.emailAddress = email;
    member.storedPhoto = solid(photo, QSize(16, 16));
    return member;
}

// A canvas showing one page; its shapes' editors run through `dialogs`.
struct Board
{
    // The page is declared last but is already made when this body runs, since member initializers
    // come first, so the canvas gets a real page.
    Board()
    {
        canvas.resize(1000, 800);
        canvas.setPage(page);
        canvas.setServices(&services);
    }
    // Takes the services from the canvas before any member goes. After that the page and the
    // canvas are destroyed ahead of the services, as they are declared later.
    ~Board() { canvas.setServices(nullptr); }
    ProbeCanvasServices services;
    // Refers into `services`, so a test that sets `dialogs.modal` changes the very object the
    // canvas was given.
    ProbeDialogServices &dialogs = services.dialogServices;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

// A canvas showing one page in a QML scene of its own.
struct SceneBoard
{
    // The scene is written to a real file because QQuickWidget loads from a URL. Its root object
    // becomes the parent that cascadeShowsOnTheCanvasScene expects for the adorner.
    SceneBoard()
    {
        QFile file(dir.filePath(QStringLiteral("Scene.qml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("import QtQuick 2.0\nItem { objectName: \"sceneRoot\"; width: 1000; height: 800 }\n");
        // Closing flushes the text to disk, which must happen before the widget reads the file.
        file.close();
        quick = std::make_unique<QQuickWidget>(QUrl::fromLocalFile(file.fileName()));
        canvas.resize(1000, 800);
        canvas.setQuickWidget(quick.get());
        canvas.setPage(page);
    }
    // Declaration order matters: destruction runs backwards, so the canvas goes before the quick
    // widget it points to, and the directory with the scene file goes last.
    QTemporaryDir dir;
    std::unique_ptr<QQuickWidget> quick;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

} // namespace

// Cards are made afresh in each test, but the group list and the sender address live outside the
// class and carry over from one test to the next. A test that changes them has to clean up or set
// its own value first.
class TestTask : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, ahead of the first test, so the icons and the group list are in
    // place before a card is painted or an assignee is looked up.
    void initTestCase()
    {
        initIcons();
        ensureGroupsLoaded();
    }
    // --- card --------------------------------------------------------------
    void creationSizesAndTheEditorOpens_data()
    {
        QTest::addColumn<QSizeF>("drawn");
        QTest::addColumn<QSizeF>("made");
        // A tap gives a fixed 200 by 250 card, taller than the 200 by 120 that a 50 by 50 drag is
        // raised to. The 300 by 180 drag is larger than that and keeps its size.
        QTest::newRow("tap") << QSizeF(1, 1) << QSizeF(200, 250);
        QTest::newRow("small drag") << QSizeF(50, 50) << QSizeF(200, 120);
        QTest::newRow("large drag") << QSizeF(300, 180) << QSizeF(300, 180);
    }
    void creationSizesAndTheEditorOpens()
    {
        QFETCH(QSizeF, drawn);
        QFETCH(QSizeF, made);
        Board board;
        QSignalSpy resets(&board.canvas, &Canvas::requestResetTool);
        QStringList labels;
        // The hook stands in for a person at the dialog: it notes the button texts and answers
        // Rejected. Other kinds of dialog leave the list empty, so the comparison below also
        // proves that a TaskDialog was opened.
        board.dialogs.modal = [&labels](QDialog *dialog) {
            if (auto *editor = qobject_cast<TaskDialog *>(dialog))
                labels << editor->okBtn->text() << editor->cancelBtn->text();
            return int(QDialog::Rejected);
        };
        auto task = card(QRectF(QPointF(100, 100), drawn), &board.canvas);
        task->finish(task);
        QCOMPARE(task->boundingRect().size(), made);
        // The corner stays where drawing began while the size grows. For the tap the center thus
        // moves from (100.5, 100.5) to (200, 225).
        QCOMPARE(task->boundingRect().topLeft(), QPointF(100, 100));
        QCOMPARE(resets.count(), 1);
        // The check is retried while events are processed, so the editor may open after finish()
        // has returned. The edit button's test compares directly, as there the editor has to run
        // within tap().
        QTRY_COMPARE(labels, QStringList({"OK", "Cancel"}));
        QVERIFY(task->creatableByTap());
    }

    void editButtonOpensTheEditorElsewhereNotHandled()
    {
        Board board;
        QStringList labels;
        board.dialogs.modal = [&labels](QDialog *dialog) {
            if (auto *editor = qobject_cast<TaskDialog *>(dialog))
                labels << editor->okBtn->text() << editor->cancelBtn->text();
            return int(QDialog::Rejected);
        };
        auto task = card(QRectF(100, 100, 300, 200), &board.canvas);
        QCOMPARE(task->controlButtonCount(), 2);
        // (250, 200) is the center of the card. A tap there must return false and open nothing, so
        // that it is left for others to handle.
        QVERIFY(!task->tap(QPointF(250, 200), task));
        QVERIFY(labels.isEmpty());
        QVERIFY(task->tap(task->controlButtonRect().center(), task));
        // An existing card's editor reads Edit and Close, where a card just drawn gets OK and
        // Cancel.
        QCOMPARE(labels, QStringList({"Edit", "Close"}));
    }

    void priorityIcon_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("blocker");
        QTest::newRow("0 blocker") << 0 << true;
        QTest::newRow("1 major") << 1 << false;
        QTest::newRow("3 trivial") << 3 << false;
        // Priorities outside the known range, here 9 and -1, must paint the same icon as the
        // blocker instead of none.
        QTest::newRow("9 blocker") << 9 << true;
        QTest::newRow("-1 blocker") << -1 << true;
    }
    void priorityIcon()
    {
        QFETCH(int, priority);
        QFETCH(bool, blocker);
        const QRectF icon(Task::iconInset, Task::iconInset, Task::iconSize, Task::iconSize);
        auto reference = card();
        reference->setPriority(Task::Blocker);
        auto task = card();
        task->setPriority(priority);
        // Two freshly painted cards are compared only in the icon square. The rows with false
        // matter as much as the others: priorities 1 and 3 have to look different from the
        // blocker.
        QCOMPARE(region(paintedCard(*task), icon) == region(paintedCard(*reference), icon), blocker);
    }

    void assigneePhoto()
    {
        auto task = card();
        // The photo square mirrors the priority icon: it sits in the top right corner, its right
        // edge iconInset away from the card's edge at 300.
        const QRectF photo(300 - Task::iconSize - Task::iconInset, Task::iconInset, Task::iconSize, Task::iconSize);
        QVERIFY(isUniform(region(paintedCard(*task), photo)));

        // An assignee without a stored photo must still draw something in the square that was
        // uniform before.
        task->setAssignees({GroupMember::fromName(QStringLiteral("No Photo"))});
        const QImage avatar = region(paintedCard(*task), photo);
        QVERIFY(!isUniform(avatar));

        // With several assignees the first one's photo is shown, so red has to win over blue. Four
        // pixels are cut from each side and only the middle one is read, which keeps the photo's
        // border out of the check.
        task->setAssignees({storedMember("Red", "", Qt::red), storedMember("Blue", "", Qt::blue)});
        const QImage red = region(paintedCard(*task), photo.adjusted(4, 4, -4, -4));
        QCOMPARE(red.pixelColor(red.width() / 2, red.height() / 2), QColor(Qt::red));
    }

    void titleOnOneLineDescriptionOnlyWithRoom()
    {
        auto task = card(QRectF(0, 0, 300, 200));
        // 200 wide letters cannot fit into a 300 pixel card, so the title would reach the next
        // line or the right margin if it were wrapped or left uncut.
        task->setTitle(QString(200, QLatin1Char('W')));
        task->setDescription(QString());
        const QImage titleOnly = paintedCard(*task);
        // These metrics only find the end of the title line if the card draws its title in this
        // same font and size; a change there has to be repeated here.
        const QFontMetricsF metrics([] {
            QFont f(QStringLiteral("Lato Semibold"));
            f.setPointSize(14);
            return f;
        }());
        const int lineBottom = int(Task::textInsetY + metrics.height()) + 1;
        // The title stays in its line and inside the text rectangle.
        QVERIFY(hasWhite(titleOnly, QRect(44, 12, 212, lineBottom - 12)));
        // Covers columns 44 to 255 and the rows from just below the title line to 187, which is
        // lineBottom + 1 + (200 - lineBottom - 13) - 1. The same area must hold light pixels once
        // there is a description.
        QVERIFY(!hasWhite(titleOnly, QRect(44, lineBottom + 1, 212, 200 - lineBottom - 13)));
        QVERIFY(!hasWhite(titleOnly, QRect(257, 12, 30, lineBottom)));

        task->setDescription(QStringLiteral("<p>Read chapter three and answer the questions</p>"));
        QVERIFY(hasWhite(paintedCard(*task), QRect(44, lineBottom + 1, 212, 200 - lineBottom - 13)));

        // One text line plus 24 pixels leaves no room for a description, so it must be left out
        // altogether. The area checked runs to the last row but one of the image and so also
        // catches text spilling below the card.
        auto low = card(QRectF(0, 0, 300, metrics.height() + 24));
        low->setDescription(task->description());
        const QImage lowImage = paintedCard(*low);
        QVERIFY(!hasWhite(lowImage, QRect(44, lineBottom + 1, 212, lowImage.height() - lineBottom - 2)));
    }

    void eightHandles()
    {
        auto task = card();
        const QRectF r(10, 20, 100, 50);
        const QList<QPointF> points = task->handlePoints(r);
        QCOMPARE(points.size(), 8);
        // The last four handles are the middles of the left, right, top and bottom edges, in that
        // order: 20 + 50 / 2 = 45 and 10 + 100 / 2 = 60. Code that picks a handle by its index
        // depends on this order.
        QCOMPARE(points.mid(4), QList<QPointF>({QPointF(10, 45), QPointF(110, 45), QPointF(60, 20), QPointF(60, 70)}));
    }

    // --- JSON and files ------------------------------------------------------
    void assigneesReloadFromTheGroups()
    {
        GroupMember pupil = storedMember("Ada Pupil", "ada@school.example", Qt::green);
        groupList().addGroup(QStringLiteral("Reload class"), {pupil});
        // Read back from the list, because the id expected in the JSON must be the one the groups
        // hold.
        pupil = groupList().members(groupList().groupCount() - 1).first();

        auto task = card();
        task->setAssignees({pupil, GroupMember::fromName(QStringLiteral("Typed Name"))});
        const QJsonObject saved = jsonOf(*task);
        const QJsonArray assignees = saved.value("assignees").toArray();
        QCOMPARE(assignees.at(0).toObject().value("assigneeId").toString(), pupil.id.toString(QUuid::WithoutBraces));
        // The whole object is compared, so a typed name must be saved without any assigneeId key.
        QCOMPARE(assignees.at(1).toObject(), QJsonObject({{"assignee", "Typed Name"}}));

        // The member's address changes in the groups before the card is read.
        const int group = groupList().groupCount() - 1;
        GroupMember changed = pupil;
        changed.emailAddress = QStringLiteral("ada.new@school.example");
        // Only the address differs and the id stays the same. The loaded card must show the new
        // address, which proves that it looks the member up by id and does not take the data from
        // the time of saving.
        groupList().setMember(group, 0, changed);

        Task loaded;
        loaded.load(saved, nullptr);
        QCOMPARE(loaded.assignees().size(), 2);
        QCOMPARE(loaded.assignees().at(0).id, pupil.id);
        QCOMPARE(loaded.assignees().at(0).emailAddress, QStringLiteral("ada.new@school.example"));
        QCOMPARE(loaded.assignees().at(0).storedPhoto.toImage(), pupil.storedPhoto.toImage());
        QVERIFY(!loaded.assignees().at(1).hasId());
        QCOMPARE(loaded.assignees().at(1).name, QStringLiteral("Typed Name"));
        // Other tests share the group list, so the added group is taken out again. Its index is
        // still valid as no group was added or removed in between.
        groupList().removeGroup(group);
    }

    void vanishedMemberKeepsIdAndName()
    {
        // A new random id belongs to no group member, so the lookup on loading finds nobody. The
        // card must then fall back on the id and name in the JSON and write both again.
        const QUuid gone = QUuid::createUuid();
        QJsonObject json = jsonOf(*card());
        json.insert("assignees", QJsonArray({QJsonObject({{"assigneeId", gone.toString(QUuid::WithoutBraces)},
                                                          {"assignee", "Left School"}})}));
        Task loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.assignees().size(), 1);
        QCOMPARE(loaded.assignees().first().id, gone);
        QCOMPARE(loaded.assignees().first().name, QStringLiteral("Left School"));
        const QJsonObject again = jsonOf(loaded).value("assignees").toArray().first().toObject();
        QCOMPARE(again.value("assigneeId").toString(), gone.toString(QUuid::WithoutBraces));
        QCOMPARE(again.value("assignee").toString(), QStringLiteral("Left School"));
    }

    void unreadableAssigneeIdsAreKept_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        // None of these values identifies a member: one is not a uuid, one is empty, one is the
        // null uuid and one is not even a string. Each has to survive loading and saving with its
        // JSON type unchanged.
        QTest::newRow("no uuid") << QJsonValue(QStringLiteral("pupil-17"));
        QTest::newRow("empty") << QJsonValue(QString(""));
        QTest::newRow("nil uuid") << QJsonValue(QStringLiteral("00000000-0000-0000-0000-000000000000"));
        QTest::newRow("a number") << QJsonValue(17);
    }
    void unreadableAssigneeIdsAreKept()
    {
        QFETCH(QJsonValue, stored);
        QJsonObject json = jsonOf(*card());
        json.insert("assignees", QJsonArray({QJsonObject({{"assigneeId", stored}, {"assignee", "Ada"}}),
                                             QJsonObject({{"assignee", "Typed Name"}})}));
        Task loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.assignees().size(), 2);
        // The member counts as having no id, yet the next save must return the stored value
        // exactly, so the card has to keep it beside the member.
        QVERIFY(!loaded.assignees().first().hasId());
        QCOMPARE(loaded.assignees().first().name, QStringLiteral("Ada"));
        QCOMPARE(jsonOf(loaded).value("assignees"), json.value("assignees"));

        // The editor hands the assignees back (here with one more typed name
        // of the same name): the value stays with the member it was read with.
        QVector<GroupMember> edited = loaded.assignees();
        // The second Ada rules out matching by name alone: entry 0 keeps the stored value, while
        // entry 2 must be saved without one.
        edited.append(GroupMember::fromName(QStringLiteral("Ada")));
        loaded.setAssignees(edited);
        const QJsonArray again = jsonOf(loaded).value("assignees").toArray();
        QCOMPARE(again.size(), 3);
        QCOMPARE(again.at(0).toObject().value("assigneeId"), stored);
        QCOMPARE(again.at(2).toObject(), QJsonObject({{"assignee", "Ada"}}));
        // A clone without attachments still has to carry the unreadable value along.
        QCOMPARE(jsonOf(*loaded.clone(false)).value("assignees").toArray().at(0), again.at(0));

        // Removed from the card, it goes.
        loaded.setAssignees({GroupMember::fromName(QStringLiteral("Typed Name"))});
        QCOMPARE(jsonOf(loaded).value("assignees").toArray(), QJsonArray({QJsonObject({{"assignee", "Typed Name"}})}));
    }

    void missingKeysReadAsDefaults()
    {
        Task loaded;
        // Only the type is present. The default priority of 0 is the one that paints the blocker
        // icon.
        loaded.load(QJsonObject({{"type", "task"}}), nullptr);
        QCOMPARE(loaded.title(), QString());
        QCOMPARE(loaded.priority(), 0);
        QVERIFY(!loaded.dueDate().isValid());
        QVERIFY(loaded.assignees().isEmpty());
        QVERIFY(loaded.attachments().isEmpty());
    }

    void attachmentsRoundTripThroughTheLessonPackage()
    {
        auto task = card(QRectF(50, 50, 300, 200));
        task->setTitle(QStringLiteral("Homework"));
        task->setPriority(Task::Minor);
        task->setDueDate(QDate(2026, 12, 24));
        Attachment attachment;
        attachment.image = textBox(QStringLiteral("<p>Chapter <b>three</b></p>"));
        attachment.name = QStringLiteral("notes.txt");
        attachment.thumbnail = solid(QColor(10, 200, 30));
        task->setAttachments({attachment});

        Document original;
        auto page = std::make_shared<Page>(&original);
        page->addShape(task);
        original.replacePages({page}, 0);
        QTemporaryDir dir;
        const QString first = dir.filePath("first.klp");
        QString error;
        QVERIFY2(original.save(first, QPixmap(), &error), qPrintable(error));

        Document copy;
        QVERIFY2(copy.load(first, &error), qPrintable(error));
        auto loaded = std::dynamic_pointer_cast<Task>(copy.pageAt(0)->shapes().first());
        // The cast gives null if the first shape is not a task, and this check stops the test
        // before the pointer is used.
        QVERIFY(loaded);
        QCOMPARE(loaded->title(), QStringLiteral("Homework"));
        QCOMPARE(loaded->dueDate(), QDate(2026, 12, 24));
        QCOMPARE(loaded->attachments().size(), 1);
        const Attachment &back = loaded->attachments().first();
        QCOMPARE(back.name, QStringLiteral("notes.txt"));
        QVERIFY(back.image);
        QCOMPARE(back.image->typeName(), QStringLiteral("text"));
        QCOMPARE(jsonOf(*back.image), jsonOf(*attachment.image));
        // Both sides are brought to one pixel format first, since images that differ in format
        // compare as unequal even when they look alike. The match is exact, so the thumbnail has
        // to be stored without loss.
        QCOMPARE(back.thumbnail.toImage().convertToFormat(QImage::Format_RGB32),
                 attachment.thumbnail.toImage().convertToFormat(QImage::Format_RGB32));

        // Saved again, the thumbnail goes into the new package again.
        const QString second = dir.filePath("second.klp");
        QVERIFY2(copy.save(second, QPixmap(), &error), qPrintable(error));
        Document third;
        QVERIFY2(third.load(second, &error), qPrintable(error));
        auto again = std::dynamic_pointer_cast<Task>(third.pageAt(0)->shapes().first());
        QCOMPARE(again->attachments().first().thumbnail.toImage().convertToFormat(QImage::Format_RGB32),
                 attachment.thumbnail.toImage().convertToFormat(QImage::Format_RGB32));
    }

    void unknownAndDisallowedTypesAreSkipped()
    {
        QJsonObject json = jsonOf(*card());
        QJsonObject text;
        textBox(QStringLiteral("kept"))->save(text, nullptr);
        QJsonObject nested = jsonOf(*card());
        // Three entries that must be dropped come before the one that is kept: a card inside a
        // card, an unknown type and a line. Checking the name of the survivor shows that names do
        // not slip to another shape when entries are skipped.
        json.insert("attachments", QJsonArray({
                                       QJsonObject({{"name", "card"}, {"shape", nested}}),
                                       QJsonObject({{"name", "nothing"}, {"shape", QJsonObject({{"type", "noSuchType"}})}}),
                                       QJsonObject({{"name", "line"}, {"shape", QJsonObject({{"type", "line"}})}}),
                                       QJsonObject({{"name", "text"}, {"shape", text}}),
                                   }));
        Task loaded;
        loaded.load(json, nullptr);
        QCOMPARE(loaded.attachments().size(), 1);
        QCOMPARE(loaded.attachments().first().name, QStringLiteral("text"));
        QVERIFY(loaded.attachments().first().thumbnail.isNull());
    }

    void clonesShallowWithoutDeepIndependent()
    {
        auto task = card();
        task->setTitle(QStringLiteral("Original"));
        task->setAssignees({GroupMember::fromName(QStringLiteral("Someone"))});
        Attachment attachment;
        attachment.image = textBox(QStringLiteral("attached"));
        attachment.name = QStringLiteral("a");
        task->setAttachments({attachment});

        // Cloning with false copies title and assignees but leaves the attachments out.
        auto shallow = std::dynamic_pointer_cast<Task>(task->clone(false));
        QCOMPARE(shallow->title(), QStringLiteral("Original"));
        QCOMPARE(shallow->assignees().size(), 1);
        QVERIFY(shallow->attachments().isEmpty());

        auto deep = std::dynamic_pointer_cast<Task>(task->clone(true));
        QCOMPARE(deep->attachments().size(), 1);
        QVERIFY(deep->attachments().first().image);
        // The deep copy needs a shape of its own. If it shared the pointer, moving the original by
        // 100 below would move the copy's attachment too.
        QVERIFY(deep->attachments().first().image != attachment.image);
        QCOMPARE(deep->attachments().first().name, QStringLiteral("a"));
        attachment.image->moveBy(100, 0);
        QVERIFY(deep->attachments().first().image->boundingRect() != attachment.image->boundingRect());
    }

    // --- drops and model ------------------------------------------------------
    void droppedTextLeavesThePageForTheStack()
    {
        Board board;
        auto task = card(QRectF(100, 100, 300, 200), &board.canvas);
        auto text = textBox(QStringLiteral("dropped"), &board.canvas);
        board.page->addShape(task);
        board.page->addShape(text);
        QVERIFY(task->acceptsDrop(text));
        // Cleared after the shapes were added, so that the flag checked below can only come from
        // the steps of the drop.
        board.canvas.setModified(false);
        task->dragEnter(text);
        QVERIFY(task->isDropHighlighted());
        QVERIFY(task->drop(text));
        QVERIFY(board.canvas.isModified());
        QVERIFY(!task->isDropHighlighted());
        QVERIFY(!board.page->shapes().contains(text));
        QCOMPARE(task->attachments().size(), 1);
        // The stack holds the dropped shape itself and not a copy, which is why it also has to
        // leave the page. It arrives without a name but with a thumbnail.
        QCOMPARE(task->attachments().first().image, ShapePtr(text));
        QVERIFY(task->attachments().first().name.isEmpty());
        QVERIFY(!task->attachments().first().thumbnail.isNull());
    }

    void cascadeShowsOnTheCanvasScene()
    {
        SceneBoard board;
        auto task = card(QRectF(100, 100, 300, 200), &board.canvas);
        auto text = textBox(QStringLiteral("dropped"), &board.canvas);
        board.page->addShape(task);
        board.page->addShape(text);
        // Nothing is attached yet, so the card rests without an item in the scene; this is the
        // state that the drop has to change.
        QVERIFY(!task->isInScene());
        QVERIFY(task->drop(text));
        // The resting card takes an item of its own, whose adorner draws the stack.
        QVERIFY(task->needsOwnItem());
        QVERIFY(task->isInScene());
        QVERIFY(task->adornerItem());
        QCOMPARE(task->adornerItem()->parentItem(), board.quick->rootObject());

        // A card that is not on the shown page (as in a board) keeps its adorner out.
        auto loose = card(QRectF(0, 0, 200, 120), &board.canvas);
        Attachment attachment;
        attachment.image = textBox(QStringLiteral("x"));
        loose->setAttachments({attachment});
        QVERIFY(loose->adornerItem());
        QVERIFY(!loose->adornerItem()->parentItem());
    }

    void linesAndSoundsAreRefused()
    {
        auto task = card();
        QVERIFY(!task->acceptsDrop(std::make_shared<Line>(false)));
        QVERIFY(!task->acceptsDrop(std::make_shared<Audio>(QStringLiteral("/nonexistent.mp3"))));
        // A card refuses other cards, in line with unknownAndDisallowedTypesAreSkipped, which
        // drops nested cards on loading.
        QVERIFY(!task->acceptsDrop(card()));
        // Without a canvas nothing is taken.
        QVERIFY(!task->drop(textBox("x")));
        QVERIFY(task->attachments().isEmpty());
    }

    void attachmentsModel()
    {
        Attachment first;
        first.image = textBox("one");
        first.name = QStringLiteral("one.txt");
        first.thumbnail = solid(Qt::red);
        AttachmentsModel model({first});
        // The tester reports broken model rules as test failures. It stays alive to the end so
        // that it also watches the insertion made by addAttachment.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 1);
        // In a flat list an entry has no children, so a valid parent has to give 0 rows.
        QCOMPARE(model.rowCount(model.index(0)), 0);
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("one.txt"));
        QCOMPARE(model.data(model.index(0), Qt::DecorationRole).value<QPixmap>().size(), QSize(40, 30));
        QVERIFY(!model.data(model.index(0), Qt::ToolTipRole).isValid());
        // Row 1 lies just past the only entry. Like the invalid index below, it must give an empty
        // value and not reach into the list.
        QVERIFY(!model.data(model.index(1, 0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());

        QListView view;
        view.setModel(&model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        Attachment second;
        second.image = textBox("two");
        second.name = QStringLiteral("two.txt");
        model.addAttachment(second);
        // A reset would make the attached view lose its selection, so adding must be announced as
        // an insertion. Argument 1 of rowsInserted is the first new row, here 1, directly after
        // the existing row 0.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(inserts.first().at(1).toInt(), 1);
        QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("two.txt"));
        QCOMPARE(model.attachments().size(), 2);
    }

    void completedDownloadWithoutAdornerOnlyDeletesTheHandler()
    {
        auto task = card();
        auto media = textBox("media");
        Attachment attachment;
        attachment.image = media;
        // As a card that has never been shown holds it: no adorner item.
        task->setCaptureEntries({attachment});
        QVERIFY(!task->adornerItem());
        // The test never deletes the handler. The guarded pointer turns null once the handler is
        // gone, and the retried check at the end leaves time for events in case that happens
        // later.
        QPointer<AttachmentDownloadHandler> handler = new AttachmentDownloadHandler(task, media);
        handler->downloadComplete(nullptr);
        QCOMPARE(task->attachments().size(), 1);
        QTRY_VERIFY(handler.isNull());
    }

    void failedDownloadRemovesCardAndEditorRows()
    {
        auto task = card();
        auto media = textBox("media");
        auto other = textBox("other");
        Attachment a;
        a.image = other;
        Attachment b;
        b.image = media;
        task->setAttachments({a, b});
        AttachmentsModel editorRows({a, b});
        QPointer<AttachmentDownloadHandler> handler = new AttachmentDownloadHandler(task, media);
        // The card and an open editor keep separate lists of the same attachments, so a failed
        // download has to remove the row from both. The handler also works without a model, as the
        // test above shows.
        handler->setEditorModel(&editorRows);
        // The shape it is given does not matter: it acts on its own attachment.
        handler->downloadFailed(other);
        QCOMPARE(task->attachments().size(), 1);
        QCOMPARE(task->attachments().first().image, ShapePtr(other));
        QCOMPARE(editorRows.rowCount(), 1);
        QCOMPARE(editorRows.attachments().first().image, ShapePtr(other));
        QTRY_VERIFY(handler.isNull());
    }

    // --- who is mailed ---------------------------------------------------------
    void recipients_data()
    {
        QTest::addColumn<QStringList>("previous");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<bool>("whenAssigned");
        QTest::addColumn<bool>("whenUnassigned");
        QTest::addColumn<QStringList>("assigned");
        QTest::addColumn<QStringList>("unassigned");
        const QString a = QStringLiteral("a@school.example"), b = QStringLiteral("b@school.example");
        // The first list of a row is who was assigned before, the second who is now. Only the
        // difference is mailed, so an edit that leaves the assignees alone mails nobody.
        QTest::newRow("added") << QStringList() << QStringList{a} << true << true << QStringList{a} << QStringList();
        QTest::newRow("removed") << QStringList{a} << QStringList() << true << true << QStringList() << QStringList{a};
        QTest::newRow("unchanged (title edit)") << QStringList{a} << QStringList{a} << true << true << QStringList()
                                               << QStringList();
        // Addresses that differ only in case count as two people: the old spelling is told of the
        // removal and the new one of the assignment.
        QTest::newRow("exact comparison") << QStringList{"A@school.example"} << QStringList{a} << true << true
                                          << QStringList{a} << QStringList{"A@school.example"};
        // Results keep the order of the list they come from; b before a must not be sorted.
        QTest::newRow("orders") << QStringList{b, a} << QStringList{"c@x.example", "d@x.example"} << true << true
                                << QStringList{"c@x.example", "d@x.example"} << QStringList{b, a};
        // Each switch silences its own list only: with assignment mails off, a is still told of
        // the removal while b hears nothing.
        QTest::newRow("assigned off") << QStringList{a} << QStringList{b} << false << true << QStringList()
                                      << QStringList{a};
        QTest::newRow("unassigned off") << QStringList{a} << QStringList{b} << true << false << QStringList{b}
                                        << QStringList();
    }
    void recipients()
    {
        QFETCH(QStringList, previous);
        QFETCH(QStringList, current);
        QFETCH(bool, whenAssigned);
        QFETCH(bool, whenUnassigned);
        // Called on the class with plain lists, so the rules are tested without a card, settings
        // or mail.
        const Task::Recipients to = Task::recipients(previous, current, whenAssigned, whenUnassigned);
        QTEST(to.assigned, "assigned");
        QTEST(to.unassigned, "unassigned");
    }

    void assigneeEmailsSkipEmptyAddresses()
    {
        auto task = card();
        // The typed name in the middle has no address. It must leave no empty entry behind, and
        // the others keep their order.
        task->setAssignees({storedMember("A", "a@x.example", Qt::red), GroupMember::fromName("typed"),
                            storedMember("B", "b@x.example", Qt::blue)});
        QCOMPARE(task->assigneeEmails(), QStringList({"a@x.example", "b@x.example"}));
    }

    void unconfiguredSenderStartsNoThread_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("empty") << QString();
        QTest::newRow("placeholder") << QStringLiteral("your.name@gmail.com");
    }
    void unconfiguredSenderStartsNoThread()
    {
        QFETCH(QString, sender);
        // Set anew for every row, because the previous row ends with a configured sender in the
        // settings.
        setEmailAddress(sender);
        auto task = card();
        task->setAssignees({storedMember("A", "a@x.example", Qt::red)});
        // With no previous addresses the assignee counts as newly added, so there is someone to
        // write to and the refusal is down to the sender.
        QVERIFY(!task->sendAssignmentEmails(QStringList()));
        setEmailAddress(QStringLiteral("teacher@school.example"));
        // Now the sender is set, but the previous addresses equal the current ones. Nobody is left
        // to mail, so this call must return false as well.
        QVERIFY(!task->sendAssignmentEmails(QStringList({"a@x.example"})));
    }
};

// Builds the main function with the application object that the widgets and pixmaps here need. The
// moc file is included after it because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestTask)
#include "TestTask.moc"
