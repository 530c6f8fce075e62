// The editors opened from a lesson take their browsers, format bar and modal
// runs from the services their opener hands them: made without any, their
// browse buttons open nothing and their format bar is an empty one; made with
// the lesson window's, the same buttons open the file browser and the format
// bar is the real one; a task card edited on a canvas gets the canvas's.
// Every modal window that opens is noted and rejected at once. A font chosen
// in that bar comes back when the text is opened again, in the editors' notes
// as in a text box.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/FormatToolbar.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/LessonDialogServices.h"
#include "mainwindow/TextEditSession.h"
#include "medical/EquipmentDialog.h"
#include "medical/MedicalRecord.h"
#include "medical/MedicalRecordDialog.h"
#include "shapes/ink/Text.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/structured/QuizToolbar.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskDialog.h"
#include "sports/SportConfigDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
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

/// Where a text is edited with the lesson window's format bar: `edit` opens
/// the editor on `html` and makes the change in its bar, and answers the HTML
/// the text is saved with; `open` answers the format of the first character
/// of `html` opened there again.
struct FormattedText
{
    std::function<QString(const QString &html, const std::function<void(QTextEdit *, FormatToolbar *)> &change)> edit;
    std::function<QTextCharFormat(const QString &html)> open;
};

QTextCharFormat firstCharacter(QTextEdit *edit)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(1);
    return cursor.charFormat();
}

FormattedText recordNotes()
{
    return {[](const QString &html, const std::function<void(QTextEdit *, FormatToolbar *)> &change) {
                auto record = std::make_shared<MedicalRecord>();
                record->notesFormatted = html;
                MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
                dialog.loadRecord(record);
                change(dialog.notesBox(), qobject_cast<FormatToolbar *>(dialog.formatToolbar()));
                dialog.saveRecord(record);
                return record->notesFormatted;
            },
            [](const QString &html) {
                auto record = std::make_shared<MedicalRecord>();
                record->notesFormatted = html;
                MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
                dialog.loadRecord(record);
                return firstCharacter(dialog.notesBox());
            }};
}

FormattedText taskNotes()
{
    return {[](const QString &html, const std::function<void(QTextEdit *, FormatToolbar *)> &change) {
                auto task = std::make_shared<Task>();
                task->setDescription(html);
                TaskDialog dialog(LessonDialogServices::instance());
                dialog.setTask(task);
                change(dialog.descriptionBox, qobject_cast<FormatToolbar *>(dialog.formatToolbar));
                dialog.applyTo(task);
                return task->description();
            },
            [](const QString &html) {
                auto task = std::make_shared<Task>();
                task->setDescription(html);
                TaskDialog dialog(LessonDialogServices::instance());
                dialog.setTask(task);
                return firstCharacter(dialog.descriptionBox);
            }};
}

FormattedText textBox()
{
    return {[](const QString &html, const std::function<void(QTextEdit *, FormatToolbar *)> &change) {
                Document document;
                auto page = std::make_shared<Page>(&document);
                document.replacePages({page}, 0);
                Canvas canvas;
                canvas.resize(1000, 800);
                canvas.setDocument(&document);
                canvas.setPage(page);
                auto box = std::make_shared<Text>(&canvas);
                box->setHtml(html);
                box->setBoundingRect(QRectF(300, 300, 300, 100));
                canvas.addShape(box);
                box->startEditing(false);
                TextEditSession *session = TextEditSession::of(box.get());
                if (!session)
                    return QString();
                change(session->editor(), session->toolbar());
                session->finish();
                // What the lesson file holds of the box.
                return box->toHtml();
            },
            [](const QString &html) {
                // As a lesson file's box is read.
                Text box;
                box.setHtml(html);
                QTextCursor cursor(box.document());
                cursor.setPosition(1);
                return cursor.charFormat();
            }};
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

    // A font chosen for the whole text, saved and opened again, and then
    // another one: each time the text comes back in the family and size
    // chosen last, which the saved HTML names first.
    void aChosenFontComesBack_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("record notes") << "record";
        QTest::newRow("task notes") << "task";
        QTest::newRow("text box") << "text";
    }
    void aChosenFontComesBack()
    {
        QFETCH(QString, where);
        const FormattedText text = where == QLatin1String("record") ? recordNotes()
                                   : where == QLatin1String("task") ? taskNotes()
                                                                    : textBox();
        QString html = QStringLiteral("Check the dressing at noon");
        for (const auto &choice : {std::pair<QString, QString>{QStringLiteral("Lato Semibold"), QStringLiteral("14")},
                                   {QStringLiteral("Lato Heavy"), QStringLiteral("18")}}) {
            // (Named copies: a lambda cannot capture a structured binding in C++17.)
            const QString family = choice.first;
            const QString size = choice.second;
            bool changed = false;
            html = text.edit(html, [&](QTextEdit *edit, FormatToolbar *bar) {
                QVERIFY(edit && bar);
                edit->selectAll();
                bar->fontFamilyChanged(family);
                bar->textSizeChanged(size);
                changed = true;
            });
            QVERIFY(changed);
            QVERIFY2(html.contains(QStringLiteral("font-family:'%1';").arg(family)), qPrintable(html));
            const QTextCharFormat format = text.open(html);
            QCOMPARE(format.fontFamily(), family);
            QCOMPARE(format.font().family(), family);
            QCOMPARE(format.fontPointSize(), size.toDouble());
        }
    }
};

QTEST_MAIN(TestDialogServices)
#include "TestDialogServices.moc"
