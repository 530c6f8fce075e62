// The editors opened from a lesson take their browsers, format bar and modal
// runs from the services their opener hands them: made without any, their
// browse buttons open nothing and their format bar is an empty one; made with
// the lesson window's, the same buttons open the file browser and the format
// bar is the real one; a task card edited on a canvas gets the canvas's.
// Every modal window that opens is noted and rejected at once.

#include "canvas/Canvas.h"
#include "document/Page.h"
#include "mainwindow/FormatToolbar.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/LessonDialogServices.h"
#include "medical/EquipmentDialog.h"
#include "medical/MedicalRecordDialog.h"
#include "shapes/structured/QuizToolbar.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskDialog.h"
#include "sports/SportConfigDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

/// Notes the class of every modal window that opens and rejects it.
struct ModalCloser
{
    ModalCloser()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal)
                return;
            opened << QString::fromLatin1(modal->metaObject()->className());
            if (seen)
                seen(modal);
            modal->reject();
        });
        timer.start();
    }
    QTimer timer;
    QStringList opened;
    std::function<void(QDialog *)> seen;
};

bool isFormatBar(QWidget *bar)
{
    return qobject_cast<FormatToolbar *>(bar) != nullptr;
}

} // namespace

class TestDialogServices : public QObject
{
    Q_OBJECT

private slots:
    void browseButtonsOpenWhatTheServicesHave_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("lesson");
        QTest::addColumn<QStringList>("opened");
        const QStringList browser{QStringLiteral("FileBrowser")};
        for (const QString &button : {QStringLiteral("task attach"), QStringLiteral("record attach"),
                                      QStringLiteral("equipment photo"), QStringLiteral("quiz picture"),
                                      QStringLiteral("sport shirt")}) {
            QTest::newRow(qPrintable(button + " without services")) << button << false << QStringList();
            QTest::newRow(qPrintable(button + " with the lesson's")) << button << true << browser;
        }
    }
    void browseButtonsOpenWhatTheServicesHave()
    {
        QFETCH(QString, button);
        QFETCH(bool, lesson);
        QFETCH(QStringList, opened);
        DialogServices &services = lesson ? static_cast<DialogServices &>(LessonDialogServices::instance())
                                          : DialogServices::none();
        ModalCloser closer;
        if (button == QLatin1String("task attach")) {
            TaskDialog dialog(services);
            QCOMPARE(isFormatBar(dialog.formatToolbar), lesson);
            dialog.attachBtn->click();
        } else if (button == QLatin1String("record attach")) {
            MedicalRecordDialog dialog(nullptr, services);
            QCOMPARE(isFormatBar(dialog.formatToolbar()), lesson);
            dialog.addAttachment();
        } else if (button == QLatin1String("equipment photo")) {
            EquipmentDialog dialog(services);
            dialog.selectPhoto();
        } else if (button == QLatin1String("quiz picture")) {
            QuizToolbar bar(services);
            QSignalSpy chosen(&bar, &QuizToolbar::imageSelected);
            bar.findChild<QToolButton *>(QStringLiteral("imageBtn"))->click();
            QCOMPARE(chosen.count(), 0);
        } else {
            SportConfigDialog dialog(services);
            dialog.findChild<QPushButton *>(QStringLiteral("homeKeeperShirtBtn"))->click();
            QVERIFY(dialog.homeKeeperShirtImage().isNull());
        }
        QCOMPARE(closer.opened, opened);
    }

    // A task card's editor comes with the dialog services of the card's canvas.
    void taskEditorTakesItsCanvasServices_data()
    {
        QTest::addColumn<bool>("lesson");
        QTest::newRow("canvas without services") << false;
        QTest::newRow("canvas with the lesson's") << true;
    }
    void taskEditorTakesItsCanvasServices()
    {
        QFETCH(bool, lesson);
        Canvas canvas;
        if (lesson)
            canvas.setServices(&LessonCanvasServices::instance());
        canvas.setPage(std::make_shared<Page>());
        auto task = std::make_shared<Task>(&canvas);
        ModalCloser closer;
        bool formatBar = !lesson;
        closer.seen = [&formatBar](QDialog *modal) {
            if (auto *editor = qobject_cast<TaskDialog *>(modal))
                formatBar = isFormatBar(editor->formatToolbar);
        };
        QVERIFY(!task->edit(false));
        QCOMPARE(closer.opened, QStringList({"TaskDialog"}));
        QCOMPARE(formatBar, lesson);
        canvas.setServices(nullptr);
    }
};

QTEST_MAIN(TestDialogServices)
#include "TestDialogServices.moc"
