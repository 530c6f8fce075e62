// The four dialogs of the ward schedule: which button closes them, what they
// hand back, and that nothing reaches a record or the schedule before the
// caller applies an accepted result.

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "files/FileBrowser.h"
#include "mainwindow/FormatToolbar.h"
#include "instruments/GroupMembersModel.h"
#include "mainwindow/LessonDialogServices.h"
#include "hl7/HL7SocketServer.h"
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentModel.h"
#include "medical/MedicalColumnDialog.h"
#include "medical/MedicalDownloadHandler.h"
#include "medical/MedicalConnectDialog.h"
#include "medical/MedicalFieldsDialog.h"
#include "medical/MedicalFieldsModel.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalRecordDialog.h"
#include "medical/MedicalSchedule.h"
#include "online/AudioData.h"
#include "online/ImageData.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Grid.h"
#include "tests/HangLimit.h"
#include "ui/ModalDialogs.h"
#include "ui/VirtualKeyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFontComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cerrno>

#include <QLabel>

#include "shapes/ink/TextEditEx.h"
#include "shapes/structured/AttachmentsModel.h"
#include "ui/CalendarDialog.h"

using Column = MedicalSchedule::CustomColumn;

namespace {

// Reads the display text of column 0, row by row in model order, so a comparison also checks the
// order. The view must already have a model, because the pointer is used unchecked.
QStringList itemTexts(QListView *view)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 0).data().toString();
    return texts;
}

/// Runs `dialog` modally and clicks its child button `button` once shown.
int execClicking(QDialog &dialog, const char *button)
{
    // The zero timer is set before exec() and fires once the dialog's own event loop runs, which
    // is how a click reaches a dialog that blocks its caller. With the dialog as context object,
    // the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, button] {
        auto *b = dialog.findChild<QPushButton *>(QLatin1String(button));
        QVERIFY(b);
        b->click();
    });
    // The return value is the dialog's result code, so a test can tell Accepted from Rejected
    // without looking at the dialog again.
    return dialog.exec();
}

/// A canvas showing one page with the program's own shape factory (the
/// file and online makers of the library).
struct Board
{
    Board()
    {
        canvas.resize(1000, 800);
        // The page goes into the document before the canvas is given either, so the canvas is
        // pointed at a page the document already holds.
        document.insertPage(0, page);
        canvas.setDocument(&document);
        canvas.setPage(page);
        canvas.setShapeFactory(&factory);
    }
    // Writes a 64 by 48 dark cyan picture into the board's temporary folder and returns its full
    // path. The file lasts as long as the board, so the path must not be used after it.
    QString png(const QString &name)
    {
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Members are destroyed from the bottom up: the factory goes before the canvas it points to,
    // the canvas before the page and document it shows, and the folder with the test pictures
    // last. Reordering them would leave a canvas holding a dead document.
    QTemporaryDir dir;
    Document document;
    PagePtr page = std::make_shared<Page>();
    Canvas canvas;
    ShapeFactory factory{&canvas};
};

/// An HTTP server on 127.0.0.1 that answers every request with 404.
class NotFoundServer : public QObject
{
public:
    NotFoundServer()
    {
        // One newConnection signal may stand for several waiting clients, so the loop takes
        // sockets until the queue returns null.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The socket is its own context object, so this handler ends together with the
                // connection it serves.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are gathered per socket. If
                    // "GET /owl.png HT" comes first, it has no blank line yet and the handler
                    // waits for the next readyRead; the reply goes out once the header is
                    // complete.
                    m_request[socket] += socket->readAll();
                    if (!m_request[socket].contains("\r\n\r\n"))
                        return;
                    // The gathered bytes are dropped before replying, so the table keeps no entry
                    // for a socket that has been answered.
                    m_request.remove(socket);
                    ++requests;
                    // A zero Content-Length together with Connection: close tells the client that
                    // no body follows, so it can report the failure at once instead of waiting for
                    // data.
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // disconnectFromHost() closes after the pending bytes are written, so the
                    // reply just queued is still sent.
                    socket->disconnectFromHost();
                });
            }
        });
        // No port is given, so the system picks a free one and test runs side by side do not
        // collide. url() therefore has to ask the server for its port.
        m_server.listen(QHostAddress::LocalHost);
    }
    // The path is appended directly after the port, so it must begin with a slash.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Counts complete request headers, not connections. A test reads it to prove that a download
    // really reached this server.
    int requests = 0;

private:
    QTcpServer m_server;
    // Request bytes received so far, keyed by the socket they came from, for requests whose header
    // has not ended yet.
    QHash<QTcpSocket *, QByteArray> m_request;
};

} // namespace

// Qt Test runs the private slots one after another in a single process, and a slot ending in _data
// supplies the rows for the slot of the same name. The list of allowed senders, the equipment and
// people groups and the modal dialog runner are shared by the whole process, so what one test
// leaves in them is seen by the next.
class TestMedicalDialogs : public QObject
{
    Q_OBJECT

private slots:
    void connectDialogReportsButtonAndPort_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("port");
        // A null text means the port box is left alone, so the default 7711 must come back.
        QTest::newRow("start untouched") << "startBtn" << QString() << int(QDialog::Accepted) << false << 7711;
        QTest::newRow("start typed") << "startBtn" << "2575" << int(QDialog::Accepted) << false << 2575;
        // Text that is no number still closes the dialog as accepted and gives port 0, so a caller
        // has to expect 0 as an answer.
        QTest::newRow("not a number") << "startBtn" << "abc" << int(QDialog::Accepted) << false << 0;
        // Stop also ends as Accepted; what separates it from Start is stopRequested(), not the
        // result code.
        QTest::newRow("stop") << "stopBtn" << QString() << int(QDialog::Accepted) << true << 7711;
    }

    void connectDialogReportsButtonAndPort()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(bool, stop);
        QFETCH(int, port);
        MedicalConnectDialog dialog;
        QCOMPARE(dialog.portBox()->text(), QStringLiteral("7711"));
        QVERIFY(!dialog.stopRequested());
        // isNull() rather than isEmpty(): a null string marks a row that does not type, while an
        // empty one would be a real edit that clears the box.
        if (!text.isNull())
            dialog.portBox()->setText(text);
        // The temporary byte array made by toLatin1() lives until the end of this full statement.
        // That covers the whole modal run, so the char pointer held by the timer stays valid.
        QCOMPARE(execClicking(dialog, button.toLatin1().constData()), result);
        QCOMPARE(dialog.stopRequested(), stop);
        QCOMPARE(dialog.port(), port);
    }

    // The line under the port box names the senders the listener accepts.
    void connectDialogNamesTheSenders()
    {
        // An empty list of senders is the state in which the label speaks of this computer only.
        setHl7AllowedSenders({});
        QCOMPARE(MedicalConnectDialog().sendersLabel()->text(),
                 QStringLiteral("Accepts messages from this computer only."));
        // The list belongs to the process and not to a dialog, so a new dialog is built after the
        // change and must show the addresses in list order, joined by a comma.
        setHl7AllowedSenders({QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.6")});
        QCOMPARE(MedicalConnectDialog().sendersLabel()->text(),
                 QStringLiteral("Accepts messages from 10.0.0.5, 10.0.0.6."));
        // Puts back the empty list for the tests that follow.
        setHl7AllowedSenders({});
    }

    // Reopened while the listener runs, the dialog shows the port in use, so
    // Start keeps the listener where it is; with none running, 7711.
    void connectionPromptShowsThePortInUse_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("no listener") << false;
        QTest::newRow("listener running") << true;
    }
    void connectionPromptShowsThePortInUse()
    {
        QFETCH(bool, listening);
        setHl7AllowedSenders({});
        MedicalSchedule schedule;
        int expected = 7711;
        if (listening) {
            // Port 0 asks the system for a free port. The listener comes up asynchronously, so the
            // real number is polled for on the next line.
            schedule.startListening(0);
            QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, 30000);
            expected = schedule.listeningPort();
            // If the listener happened to sit on 7711, the dialog could show the default and the
            // test would pass without proving anything.
            QVERIFY(expected != 7711);
        }
        QString shown;
        // The prompt builds its dialog itself, so the test has to find it from outside. This
        // function looks for it as the active modal window and sets itself a new 10 ms timer until
        // it is there. It refers to itself and to "shown" by reference, which works because the
        // call to connection() below blocks while these locals are alive.
        std::function<void()> look = [&shown, &look] {
            auto *dialog = qobject_cast<MedicalConnectDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, look);
                return;
            }
            // The text is read before the click, because the click closes the dialog and the
            // prompt may destroy it.
            shown = dialog->portBox()->text();
            dialog->findChild<QPushButton *>(QStringLiteral("startBtn"))->click();
        };
        QTimer::singleShot(0, look);
        // Both start with values opposite to the expected ones, so the test fails if the prompt
        // returns without writing them.
        int port = 0;
        bool stop = true;
        QVERIFY(MedicalGridSupport::defaultPrompts().connection(&schedule, port, stop));
        QCOMPARE(shown, QString::number(expected));
        QCOMPARE(port, expected);
        QVERIFY(!stop);
        schedule.stopListening();
    }

    // The port problem line says what the bind error means: only a port in
    // use is another table's or program's.
    void portProblemLineFitsTheError_data()
    {
        // Each row pairs an errno value from the bind with the sentence the user should read.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("address in use") << EADDRINUSE << QStringLiteral("Another table or program is listening on it.");
        QTest::newRow("permission denied")
            << EACCES
            << QStringLiteral("The system does not let this program open it (ports below 1024 are usually kept for "
                              "the system's own services).");
        QTest::newRow("address not available")
            << EADDRNOTAVAIL << QStringLiteral("The system does not let this program listen on it now.");
    }
    void portProblemLineFitsTheError()
    {
        QFETCH(int, error);
        QFETCH(QString, sentence);
        MedicalConnectDialog dialog;
        // Only the text is set here; no port is opened. The system's wording for the error is
        // passed in, so the expected line is built with the same function and does not depend on
        // the platform's language.
        dialog.setPortProblem(80, socketErrorText(error));
        const QString line = dialog.problemLabel()->text();
        QVERIFY2(line.startsWith(QStringLiteral("Not listening: port 80 cannot be opened (%1). ").arg(socketErrorText(error))),
                 qPrintable(line));
        QVERIFY2(line.contains(sentence), qPrintable(line));
        // Checked in both directions: the sentence about another table or program appears for
        // EADDRINUSE and must be absent for the two other errors, where it would send the user
        // looking for a conflict that does not exist.
        QCOMPARE(line.contains(QStringLiteral("Another table or program")), error == EADDRINUSE);
        QVERIFY(line.endsWith(QStringLiteral("This table tries again every second. Stop, then Start on another port.")));
    }

    void connectDialogClosedOtherwiseRejects()
    {
        MedicalConnectDialog dialog;
        // reject() is the slot QDialog also uses for the Escape key, so this stands for leaving
        // the dialog by neither of its buttons.
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        // A rejected dialog must not look like a stop request, or a caller that reads the flag
        // would end a running listener.
        QVERIFY(!dialog.stopRequested());
    }

    // Given one column Weight of category 7, when columns are added and
    // deleted, then the list and the two flags follow, and duplicates are
    // ignored (case-sensitively).
    void columnDialogAddsAndRemoves()
    {
        MedicalColumnDialog dialog;
        // The 18 categories have the indexes 0 to 17. Index 18 is the first one outside, and
        // columnTypeName() answers it with an empty string.
        QCOMPARE(dialog.typeCombo()->count(), 18);
        QCOMPARE(dialog.typeCombo()->currentIndex(), 0);
        QCOMPARE(dialog.typeCombo()->currentText(), QStringLiteral("Custom"));
        QCOMPARE(MedicalColumnDialog::columnTypeName(18), QString());
        dialog.setColumns({{QStringLiteral("Weight"), 7}});
        // A column given through setColumns() is listed with its category's name in parentheses.
        QCOMPARE(itemTexts(dialog.fieldsView()), QStringList{QStringLiteral("Weight (Observation/Result)")});

        dialog.nameBox()->setText(QStringLiteral("Weight"));
        dialog.addColumn();
        // The name is already taken, so nothing is added and the dialog does not count as
        // modified, although a button was in effect pressed.
        QCOMPARE(dialog.columns().size(), 1);
        QVERIFY(!dialog.isModified());

        dialog.nameBox()->setText(QStringLiteral("Height"));
        dialog.typeCombo()->setCurrentIndex(7);
        dialog.addColumn();
        // A successful add empties the name box, ready for the next name.
        QVERIFY(dialog.nameBox()->text().isEmpty());
        // Differs from "Weight" in case alone and is accepted as a separate column, here with
        // category 0.
        dialog.nameBox()->setText(QStringLiteral("weight"));
        dialog.typeCombo()->setCurrentIndex(0);
        dialog.addColumn();
        // A row added in the dialog shows its bare name: "Height" carries category 7 just as
        // "Weight" does, yet has no parentheses. The text of a row is therefore not a source for
        // its category; columns() is.
        QCOMPARE(itemTexts(dialog.fieldsView()),
                 (QStringList{QStringLiteral("Weight (Observation/Result)"), QStringLiteral("Height"),
                              QStringLiteral("weight")}));
        QCOMPARE(dialog.columns(),
                 (QVector<Column>{{QStringLiteral("Weight"), 7},
                                  {QStringLiteral("Height"), 7},
                                  {QStringLiteral("weight"), 0}}));
        // Adding sets the modified flag but leaves the removed flag alone, so a caller can tell a
        // harmless extension from the loss of a column.
        QVERIFY(dialog.isModified());
        QVERIFY(!dialog.columnRemoved());

        dialog.removeColumn(); // no current item
        QCOMPARE(dialog.columns().size(), 3);
        QVERIFY(!dialog.columnRemoved());

        // Removal works on the view's current item, so one has to be chosen first. Row 0 is
        // "Weight".
        dialog.fieldsView()->setCurrentIndex(dialog.fieldsView()->model()->index(0, 0));
        dialog.removeColumn();
        // The column list and the view's model must shrink together, because the row number is
        // what links the two.
        QCOMPARE(dialog.columns().first().name, QStringLiteral("Height"));
        QCOMPARE(dialog.fieldsView()->model()->rowCount(), 2);
        QVERIFY(dialog.columnRemoved());
    }

    void columnDialogOkAcceptsCancelRejects()
    {
        MedicalColumnDialog ok;
        // An empty column list is valid input, and OK still accepts it.
        ok.setColumns({});
        QCOMPARE(execClicking(ok, "okBtn"), int(QDialog::Accepted));
        MedicalColumnDialog cancel;
        cancel.setColumns({});
        QCOMPARE(execClicking(cancel, "cancelBtn"), int(QDialog::Rejected));
    }

    // A cell shows the typed value, else the imported text of the column's
    // category; an edit lands in the typed values only, and confirming the
    // shown text stores nothing.
    void fieldsModelPrefersTypedValues()
    {
        MedicalSchedule schedule;
        // Ward has category 0 and Result category 7. The imported values further down use the
        // category number, written as text, as their key.
        schedule.setCustomColumns({{QStringLiteral("Ward"), 0}, {QStringLiteral("Result"), 7}},
                                  true);
        MedicalFieldsDialog dialog(&schedule);
        dialog.setCustomFieldValues({{QStringLiteral("Ward"), QStringLiteral("A")}});
        // The typed values alone do not create the model; it appears with the call that sets the
        // imported values. Callers therefore need both calls, in this order, before they use
        // model().
        QVERIFY(!dialog.model());
        // Key "7" matches the category of Result, so that column shows "positive". Ward has a
        // typed "A" and shows it without consulting the imported values.
        dialog.setImportedFieldValues({{QStringLiteral("7"), QStringLiteral("positive")}});
        MedicalFieldsModel *model = dialog.model();
        QVERIFY(model);
        QCOMPARE(dialog.tableView()->model(), model);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->columnCount(), 1);
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("Result"));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("positive"));

        // Committing an editor without changing its text ends up here. The call reports success,
        // yet the imported text must not turn into a typed value, since a typed value would then
        // hide later imports.
        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("positive")));
        QVERIFY(!dialog.customFieldValues().contains(QStringLiteral("Result")));
        // A different text is stored as typed and from now on wins over the imported "positive".
        QVERIFY(model->setData(model->index(1, 0), QStringLiteral("negative")));
        QCOMPARE(dialog.customFieldValues().value(QStringLiteral("Result")), QStringLiteral("negative"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("negative"));
        // Ward is editable, but a role other than the edit role is refused and leaves the value
        // alone.
        QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("x"), Qt::DecorationRole));
        // Editing fields creates no record in the schedule.
        QCOMPARE(schedule.rowCount(), 0);
    }

    // "New field" replaces the table's rows and sets the flags for good;
    // a cancelled column editor changes nothing.
    void fieldsDialogNewField()
    {
        MedicalSchedule schedule;
        schedule.setCustomColumns({{QStringLiteral("Ward"), 0}}, true);
        MedicalFieldsDialog dialog(&schedule);
        // The editor below captures this by reference, so one function plays first the cancelled
        // and later the confirmed column editor.
        bool answer = false;
        dialog.setColumnEditor([&](QVector<Column> &columns, bool &removed) {
            if (!answer)
                return false;
            // A confirming editor replaces the whole list and reports the removal through its
            // reference parameters. Returning true is what makes the dialog take them over.
            columns = {{QStringLiteral("Bed"), 0}};
            removed = true;
            return true;
        });
        dialog.newField(); // before the model: nothing
        dialog.setCustomFieldValues({});
        // This second call builds the model, even from empty maps, so newField() has something to
        // work on from here.
        dialog.setImportedFieldValues({});
        dialog.newField();
        QVERIFY(!dialog.columnsChanged());
        answer = true;
        dialog.newField();
        QVERIFY(dialog.columnsChanged());
        QVERIFY(dialog.columnRemoved());
        QCOMPARE(dialog.columns(), (QVector<Column>{{QStringLiteral("Bed"), 0}}));
        // The model shown in the table follows the new column at once.
        QCOMPARE(dialog.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Bed"));
        // The schedule still has its old column: the dialog hands its changes back through
        // columns() and its flags, and does not apply them.
        QCOMPARE(schedule.customColumns().first().name, QStringLiteral("Ward"));
    }

    // Given an existing record, when it is loaded, edited and saved, then
    // the record holds the form and column changes made under "Custom
    // fields" reach the schedule only then.
    void recordDialogLoadsAndSaves()
    {
        MedicalSchedule schedule;
        schedule.setCustomColumns({{QStringLiteral("Ward"), 0}}, true);
        auto record = std::make_shared<MedicalRecord>();
        record->patientName = QStringLiteral("Ann Lee");
        // 0 stands for female, as the check of the radio button below shows; 1 is male, and 2 is
        // neither.
        record->patientSex = 0;
        record->customFieldValues.insert(QStringLiteral("Ward"), QStringLiteral("A"));
        MedicalRecordDialog dialog(&schedule, LessonDialogServices::instance());
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("Add"));
        // The same dialog serves new and existing records; edit mode changes the wording of its
        // two buttons.
        dialog.setEditMode();
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("Edit"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Close"));
        dialog.loadRecord(record);
        QCOMPARE(dialog.nameBox()->text(), QStringLiteral("Ann Lee"));
        QVERIFY(dialog.femaleButton()->isChecked());

        // Takes the place of the real fields dialog. It writes through the references it is given,
        // which are the dialog's working copies, and returns true as an accepted dialog would.
        dialog.setFieldsEditor([](QVector<Column> &columns, QMap<QString, QString> &values,
                                  const QMap<QString, QString> &, bool &changed, bool &removed) {
            values.insert(QStringLiteral("Bed"), QStringLiteral("4"));
            columns = {{QStringLiteral("Bed"), 0}};
            changed = true;
            removed = true;
            return true;
        });
        dialog.editCustomFields();
        dialog.nameBox()->setText(QStringLiteral("Ann Smith"));
        dialog.maleButton()->setChecked(true);
        // Name, sex and columns have all been changed in the form by now, yet neither the record
        // nor the schedule has moved.
        QCOMPARE(record->patientName, QStringLiteral("Ann Lee"));
        QCOMPARE(schedule.customColumns().first().name, QStringLiteral("Ward"));

        // saveRecord() is the one step that writes both ways: the form into the record, and the
        // changed columns into the schedule.
        dialog.saveRecord(record);
        QCOMPARE(record->patientName, QStringLiteral("Ann Smith"));
        QCOMPARE(record->patientSex, 1);
        QCOMPARE(record->customFieldValues.value(QStringLiteral("Bed")), QStringLiteral("4"));
        QCOMPARE(schedule.customColumns(), (QVector<Column>{{QStringLiteral("Bed"), 0}}));
    }

    void recordDialogNewRecordKeepsUnknownSex()
    {
        // The dialog works without a schedule, so a null pointer is a valid argument here.
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        auto record = std::make_shared<MedicalRecord>();
        dialog.setRecord(record);
        QVERIFY(!dialog.femaleButton()->isChecked() && !dialog.maleButton()->isChecked());
        dialog.nameBox()->setText(QStringLiteral("New Patient"));
        // Accepting the dialog does not write the record. The caller calls saveRecord() itself
        // after seeing Accepted.
        QCOMPARE(execClicking(dialog, "okBtn"), int(QDialog::Accepted));
        dialog.saveRecord(record);
        QCOMPARE(record->patientName, QStringLiteral("New Patient"));
        // With neither button checked the saved sex is 2. Defaulting to 0 would silently turn an
        // unanswered question into "female".
        QCOMPARE(record->patientSex, 2);
    }

    // Given a record with a stay, when it is loaded, edited and saved, then
    // room, bed, date, notes, personnel and equipment travel both ways;
    // unknown equipment is dropped, people deleted from the groups are
    // neither listed (as an empty row) nor saved as a null id, and picking
    // twice adds once.
    void recordDialogVisitFields()
    {
        EquipmentItem monitor;
        monitor.name = QStringLiteral("Monitor");
        EquipmentItem pump;
        pump.name = QStringLiteral("Pump");
        // The dialog resolves equipment ids against these shared groups, so the items have to be
        // registered before the record is loaded.
        equipmentGroups().append({QStringLiteral("Ward"), {monitor, pump}});
        const QUuid doctor = MedicalGroups::findOrAddDoctor(QStringLiteral("D-dlg"), "Ann", QString(), "Kay");
        GroupMember assistant;
        assistant.name = QStringLiteral("Sam");
        // The list receives a copy, and the copy keeps the id. That is why the local "assistant"
        // can be handed out by the picker later and its id compared after saving.
        MedicalGroups::assistants().append(assistant);

        auto record = std::make_shared<MedicalRecord>();
        record->patientSex = 2;
        record->roomNumber = QStringLiteral("12");
        record->bedNumber = QStringLiteral("3");
        record->admissionDate = QDate(2024, 3, 1);
        record->notesFormatted = QStringLiteral("<p>Diet <b>low salt</b></p>");
        // Contradicts the formatted notes on purpose: the form has to show the text of the HTML,
        // not this field.
        record->notesPlain = QStringLiteral("stale");
        // Two fresh ids that no group contains stand for people who have since been deleted.
        const QUuid leftDoctor = QUuid::createUuid();
        const QUuid leftAssistant = QUuid::createUuid();
        record->doctors = {leftDoctor, doctor};
        record->assistants = {leftAssistant};
        // The unknown id comes first, so a loader that stops at the first failed lookup, or adds
        // an empty row for it, is caught.
        record->equipment = {QUuid::createUuid(), monitor.id};

        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.loadRecord(record);
        QCOMPARE(dialog.roomBox()->text(), QStringLiteral("12"));
        QCOMPARE(dialog.bedBox()->text(), QStringLiteral("3"));
        QCOMPARE(dialog.admissionDateBox()->date(), QDate(2024, 3, 1));
        QCOMPARE(dialog.notesBox()->toPlainText(), QStringLiteral("Diet low salt"));
        // Of two doctors and one assistant, one person can still be resolved, so exactly one row
        // is listed.
        QCOMPARE(itemTexts(dialog.personnelView()), QStringList{QStringLiteral("Ann Kay")});
        QCOMPARE(itemTexts(dialog.equipmentView()), QStringList{QStringLiteral("Monitor")});
        QVERIFY(!dialog.femaleButton()->isChecked() && !dialog.maleButton()->isChecked());

        // Returns the same person on both calls. The second call must find the id already listed
        // and add nothing.
        dialog.setPersonnelPicker([&](GroupMember &member) { member = assistant; return true; });
        dialog.addPersonnel();
        dialog.addPersonnel();
        dialog.setEquipmentPicker([&](EquipmentItem &item) { item = pump; return true; });
        dialog.addEquipment();
        dialog.addEquipment();
        // An accepted picker may still deliver the null item; that adds no row.
        dialog.setEquipmentPicker([&](EquipmentItem &item) { item = EquipmentItem::nullItem(); return true; });
        dialog.addEquipment();
        // A name edited in the list changes the dialog's copy only.
        dialog.equipmentModel()->setData(dialog.equipmentModel()->index(0), QStringLiteral("Renamed"));
        // The lookup goes to the shared groups, which must keep the original name, or a rename in
        // one patient's form would show up for the others.
        QCOMPARE(findEquipmentItem(monitor.id).name, QStringLiteral("Monitor"));
        dialog.roomBox()->setText(QStringLiteral("14"));
        dialog.bedBox()->setText(QString());
        dialog.admissionDateBox()->setDate(QDate(2024, 3, 2));
        dialog.notesBox()->setPlainText(QStringLiteral("Visit at noon"));
        // The form already says 14; the record follows at saveRecord().
        QCOMPARE(record->roomNumber, QStringLiteral("12"));

        dialog.saveRecord(record);
        QCOMPARE(record->roomNumber, QStringLiteral("14"));
        QCOMPARE(record->bedNumber, QString());
        QCOMPARE(record->admissionDate, QDate(2024, 3, 2));
        QCOMPARE(record->notesPlain, QStringLiteral("Visit at noon"));
        QVERIFY(record->notesFormatted.contains(QStringLiteral("Visit at noon")));
        QCOMPARE(record->patientSex, 2);
        // The ids of people who left stay as they were; none is added as null.
        QCOMPARE(record->doctors, (QList<QUuid>{leftDoctor, doctor}));
        // The unresolved id keeps its place at the front and the picked assistant is appended.
        QCOMPARE(record->assistants, (QList<QUuid>{leftAssistant, assistant.id}));
        // Unlike people, equipment that cannot be resolved is dropped: the unknown id is gone, and
        // Monitor and Pump remain, each once despite the repeated pick.
        QCOMPARE(record->equipment, (QList<QUuid>{monitor.id, pump.id}));
    }

    // Given a patient's record open in the form, when the hospital system
    // sends an update (another admission date, name and doctor), then the
    // fields the teacher has not touched show it, and saving writes only
    // what the teacher changed: nothing the update brought is overwritten.
    void recordDialogFollowsTheWard_data()
    {
        QTest::addColumn<QString>("touched");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        // These two are the values the update brings. A row expects them wherever the teacher did
        // not touch the field.
        const QDate sent(2024, 2, 2);
        const QString sentName = QStringLiteral("Ann Hall");
        QTest::newRow("nothing touched") << QString() << sent << sentName << QString();
        QTest::newRow("notes typed") << "notes" << sent << sentName << QStringLiteral("Visit at noon");
        // 12 January differs both from the loaded 10 January and from the sent 2 February, so the
        // result shows where the date came from. Form and record must both end at 12 January,
        // while the untouched name becomes "Ann Hall".
        QTest::newRow("date picked") << "date" << QDate(2024, 1, 12) << sentName << QString();
        QTest::newRow("name typed") << "name" << sent << QStringLiteral("Ann Lea") << QString();
    }

    void recordDialogFollowsTheWard()
    {
        QFETCH(QString, touched);
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        MedicalSchedule schedule;
        const auto message = [](const char *event) {
            // Built with an invalid date, so a message carries an admission date only when the
            // test sets one.
            auto record = std::make_shared<MedicalRecord>(QDate());
            record->triggerEvent = QString::fromLatin1(event);
            record->patientId = QStringLiteral("P-follow");
            return record;
        };
        MedicalRecordPtr admission = message("A01");
        admission->patientName = QStringLiteral("Ann Lee");
        admission->admissionDate = QDate(2024, 1, 10);
        admission->roomNumber = QStringLiteral("12");
        admission->bedNumber = QStringLiteral("1");
        schedule.receive(admission);
        // The record is fetched from the schedule, so the form is opened on the object the
        // schedule itself keeps up to date.
        const MedicalRecordPtr record = schedule.patient(QStringLiteral("P-follow"));
        QVERIFY(record);

        MedicalRecordDialog dialog(&schedule, LessonDialogServices::instance());
        dialog.setEditMode();
        dialog.loadRecord(record);
        // The edit comes before the update. This is the order that matters: the form has to
        // remember which fields differ from what was loaded.
        if (touched == QLatin1String("notes"))
            dialog.notesBox()->setPlainText(QStringLiteral("Visit at noon"));
        else if (touched == QLatin1String("date"))
            dialog.admissionDateBox()->setDate(QDate(2024, 1, 12));
        else if (touched == QLatin1String("name"))
            dialog.nameBox()->setText(QStringLiteral("Ann Lea"));

        // The doctor has to be known to the groups first; an id that cannot be resolved would give
        // no row in the personnel list.
        const QUuid doctor = MedicalGroups::findOrAddDoctor(QStringLiteral("D-follow"), "Rita", QString(), "Moss");
        MedicalRecordPtr update = message("A08");
        update->patientName = QStringLiteral("Ann Hall");
        update->admissionDate = QDate(2024, 2, 2);
        update->doctors = {doctor};
        // Nothing is called on the dialog after this. It has to notice the change in the schedule
        // by itself.
        schedule.receive(update);
        QCOMPARE(dialog.admissionDateBox()->date(), date);
        QCOMPARE(dialog.nameBox()->text(), name);
        QCOMPARE(itemTexts(dialog.personnelView()), QStringList{QStringLiteral("Rita Moss")});
        // The update carries no room, and a blank in a message must not wipe the room 12 from the
        // admission.
        QCOMPARE(dialog.roomBox()->text(), QStringLiteral("12"));

        dialog.saveRecord(record);
        QCOMPARE(record->admissionDate, date);
        QCOMPARE(record->patientName, name);
        // Empty in the rows without typed notes, which shows that saving does not invent notes
        // either.
        QCOMPARE(record->notesPlain, notes);
        // The doctor arrived after loading, so writing back the list as it was loaded would lose
        // it.
        QCOMPARE(record->doctors, QList<QUuid>{doctor});
        QCOMPARE(record->roomNumber, QStringLiteral("12"));
    }

    // Given a record open in the form with notes typed, when the hospital
    // system discharges its patient or gives its bed's row another record,
    // then the form says so at its top at once and its buttons become the
    // choice: keep the notes with the record, apply them to the bed's new
    // record, or (with no record left) only discard them. Ann Lee has a
    // patient id; room 14, bed 2 is a bed's row without one (Bo Park).
    void recordDialogSaysWhenItsRecordLeaves_data()
    {
        // An empty title means that no notice is shown, an empty keep that the first button is
        // hidden, and an empty target that there is no record to write to.
        QTest::addColumn<bool>("bed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QString>("target");

        QTest::newRow("its patient discharged") << false << QStringList{"A03"} << "Discharged by the hospital meanwhile"
                                                << "Keep with the record" << "Ann Lee";
        // The second admission undoes the discharge, so the notice disappears again and the
        // buttons return to their normal wording.
        QTest::newRow("its patient discharged and admitted again")
            << false << QStringList{"A03", "A01"} << QString() << "Edit" << "Ann Lee";
        QTest::newRow("its patient transferred") << false << QStringList{"A02"} << QString() << "Edit" << "Ann Lee";
        QTest::newRow("its bed admitting another") << true << QStringList{"A01"} << "Bed given to a new record meanwhile"
                                                   << "Apply to the new record" << "Cy Dunn";
        QTest::newRow("its bed receiving a transfer") << true << QStringList{"A02"}
                                                      << "Bed given to a new record meanwhile"
                                                      << "Apply to the new record" << "Cy Dunn";
        // A row without a patient id has nothing to be found by once its bed is empty, so no
        // target is left and the remaining button is Discard.
        QTest::newRow("its bed discharged") << true << QStringList{"A03"} << "Discharged by the hospital meanwhile"
                                            << QString() << QString();
        // The notice follows the latest state: the earlier "discharged" gives way to the new
        // record, and writing becomes possible again.
        QTest::newRow("its bed discharged, then admitting another")
            << true << QStringList{"A03", "A01"} << "Bed given to a new record meanwhile" << "Apply to the new record"
            << "Cy Dunn";
    }

    void recordDialogSaysWhenItsRecordLeaves()
    {
        QFETCH(bool, bed);
        QFETCH(QStringList, messages);
        QFETCH(QString, title);
        QFETCH(QString, keep);
        QFETCH(QString, target);
        MedicalSchedule schedule;
        // For a bed's row the patient id stays empty, leaving room 14, bed 2 as what ties a
        // message to the row. Each message names that same place.
        const auto message = [bed](const QString &event, const QString &name) {
            auto record = std::make_shared<MedicalRecord>(QDate(2024, 1, 10));
            record->triggerEvent = event;
            record->patientId = bed ? QString() : QStringLiteral("P-ann");
            record->patientName = name;
            record->roomNumber = QStringLiteral("14");
            record->bedNumber = QStringLiteral("2");
            return record;
        };
        QCOMPARE(schedule.receive(message(QStringLiteral("A01"), bed ? QStringLiteral("Bo Park") : QStringLiteral("Ann Lee"))),
                 QString());
        // The schedule holds this one admission, so row 0 is the record under test.
        const MedicalRecordPtr record = schedule.recordAt(0);
        QVERIFY(record);

        MedicalRecordDialog dialog(&schedule, LessonDialogServices::instance());
        dialog.setEditMode();
        dialog.loadRecord(record);
        // isVisible() is false for a child of a hidden window. Without showing the dialog, the
        // checks of the notice and the button would say nothing.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        // The notes are typed before the messages arrive, so there is unsaved work that the form
        // has to offer a choice about.
        dialog.notesBox()->setPlainText(QStringLiteral("Fasting from midnight"));
        auto *notice = dialog.findChild<QLabel *>(QStringLiteral("placeNotice"));
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        // A discharge is sent under the name Ann Lee even when the bed's row belongs to Bo Park.
        // It must still take effect, so a row without an id is not matched by name.
        for (const QString &event : qAsConst(messages))
            QCOMPARE(schedule.receive(message(event, event == QLatin1String("A03") || !bed ? QStringLiteral("Ann Lee")
                                                                                            : QStringLiteral("Cy Dunn"))),
                     QString());

        QCOMPARE(notice->isVisible(), !title.isEmpty());
        if (!title.isEmpty())
            QVERIFY2(notice->text().contains(title), qPrintable(notice->text()));
        QCOMPARE(dialog.okButton()->isVisible(), !keep.isEmpty());
        if (!keep.isEmpty())
            QCOMPARE(dialog.okButton()->text(), keep);
        // The second button changes its wording together with the notice, since closing the form
        // now means giving up the typed notes.
        QCOMPARE(dialog.cancelButton()->text(), title.isEmpty() ? QStringLiteral("Close") : QStringLiteral("Discard"));

        // What an accepted form writes goes to the record chosen, the notes
        // typed and nothing the teacher did not touch.
        const MedicalRecordPtr written = dialog.writeTarget();
        QCOMPARE(written ? written->patientName : QString(), target);
        // Only the row with the discharged bed ends here; there is nothing to save into.
        if (!written)
            return;
        dialog.saveRecord(written);
        QCOMPARE(written->notesPlain, QStringLiteral("Fasting from midnight"));
        // Cy Dunn keeps the name from the message. The form was loaded with Bo Park, so a save
        // that wrote untouched fields too would rename the new patient.
        QCOMPARE(written->patientName, target);
        QCOMPARE(written->roomNumber, QStringLiteral("14"));
    }

    void recordDialogMapsSexAndDate_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("savedSex");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QDate>("savedDate");
        const QDate known(2024, 3, 1);
        const QDate picked(2023, 12, 24);
        QTest::newRow("female, known date") << 0 << 0 << known << QDate() << known;
        QTest::newRow("male, date picked") << 1 << 1 << known << picked << picked;
        QTest::newRow("sex unknown") << 2 << 2 << known << QDate() << known;
        // 7 is outside the known values 0 to 2 and is saved as 2, the same as unknown.
        QTest::newRow("sex out of range") << 7 << 2 << known << QDate() << known;
        // An invalid date has to survive loading and saving, as a date widget would otherwise put
        // a valid one in its place.
        QTest::newRow("date unknown stays unknown") << 2 << 2 << QDate() << QDate() << QDate();
        QTest::newRow("date unknown, then picked") << 2 << 2 << QDate() << picked << picked;
    }

    // Given a record, when it is loaded and saved (with a date picked in the
    // calendar or not), then the sex the buttons cannot show is kept as
    // "unknown", an unknown admission date shows as unknown and is never
    // replaced by today's, and the plain notes are rebuilt from the HTML.
    void recordDialogMapsSexAndDate()
    {
        QFETCH(int, sex);
        QFETCH(int, savedSex);
        QFETCH(QDate, date);
        QFETCH(QDate, picked);
        QFETCH(QDate, savedDate);
        auto record = std::make_shared<MedicalRecord>();
        record->patientSex = sex;
        record->admissionDate = date;
        record->notesFormatted = QStringLiteral("<p>Rest <i>in bed</i></p>");
        record->notesPlain = QStringLiteral("stale");
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.loadRecord(record);
        QCOMPARE(dialog.femaleButton()->isChecked(), sex == 0);
        QCOMPARE(dialog.maleButton()->isChecked(), sex == 1);
        // The date field itself cannot be empty, so the unknown state is checked through its text.
        if (!date.isValid())
            QCOMPARE(dialog.admissionDateBox()->text(), QStringLiteral("Unknown"));
        if (picked.isValid()) {
            // Stands in for running the calendar modally: it selects the day, reports it through
            // dateSelected() as a click would, and answers Accepted. An invalid "picked" skips the
            // calendar altogether.
            dialog.setCalendarRunner([&](CalendarDialog *calendar) {
                auto *days = calendar->findChild<QCalendarWidget *>();
                if (!days)
                    return int(QDialog::Rejected);
                days->setSelectedDate(picked);
                calendar->dateSelected(picked);
                return int(QDialog::Accepted);
            });
            dialog.dueDatePopup();
        }
        dialog.saveRecord(record);
        QCOMPARE(record->patientSex, savedSex);
        QCOMPARE(record->admissionDate, savedDate);
        // The plain text comes from the HTML without its tags. The stale value would survive if
        // saving copied the field instead of deriving it.
        QCOMPARE(record->notesPlain, QStringLiteral("Rest in bed"));
    }

    // Whichever of the room, bed and name fields has the focus, the on-screen
    // keyboard leaves all three uncovered: a click on the name field after
    // the room field reaches the name field, and typing lands there.
    void recordKeyboardLeavesTheLineFieldsFree()
    {
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.setRecord(std::make_shared<MedicalRecord>());
        dialog.move(100, 50);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.activateWindow();
        // Widgets receive keyboard focus in an active window, so the focus steps below depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dialog, HangLimit::kMs));
        auto *keys = dialog.findChild<VirtualKeyboard *>();
        QVERIFY(keys);
        const QList<QLineEdit *> fields{dialog.roomBox(), dialog.bedBox(), dialog.nameBox()};
        // The keyboard and the fields have different parents, so their rectangles can be compared
        // only after mapping them to global coordinates.
        auto onScreen = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
        for (QLineEdit *field : fields) {
            field->setFocus();
            // The keyboard reacts to the focus change through the event loop, so its appearance is
            // waited for.
            QTRY_VERIFY(keys->isVisible());
            // (the keyboard's top edge may share the last field's bottom row)
            for (QLineEdit *other : fields)
                QVERIFY2(onScreen(keys).intersected(onScreen(other)).height() <= 1, qPrintable(other->objectName()));
        }
        // The focus starts on another field, so the click below has to move it; if the keyboard
        // covered the name field, a user's click would hit a key instead.
        dialog.roomBox()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.roomBox()));
        QTest::mouseClick(dialog.nameBox(), Qt::LeftButton, {}, dialog.nameBox()->rect().center());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.nameBox()));
        // The keys go to whichever widget holds the focus, not directly to the name box. Text in
        // the name box then proves that the click moved the focus.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ada"));
        QCOMPARE(dialog.nameBox()->text(), QStringLiteral("Ada"));
        QCOMPARE(dialog.roomBox()->text(), QString());
    }

    // The format bar stays while the focus is inside it: in its font box, its
    // size box and the list the size box opens; any other field hides it.
    void recordFormatBarStaysWhileInUse_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("font box") << "font";
        QTest::newRow("size box") << "size";
        QTest::newRow("size list open") << "size list";
    }
    void recordFormatBarStaysWhileInUse()
    {
        QFETCH(QString, box);
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.setRecord(std::make_shared<MedicalRecord>());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, HangLimit::kMs));
        auto *bar = qobject_cast<FormatToolbar *>(dialog.formatToolbar());
        QVERIFY(bar);
        // The notes are the way in: focusing them brings up the bar, and the focus then moves on
        // into one of its boxes.
        dialog.notesBox()->setFocus();
        QTRY_VERIFY(bar->isVisible());
        QComboBox *combo = box == "font" ? static_cast<QComboBox *>(bar->fontComboBox()) : bar->sizeComboBox();
        if (box == "size list") {
            combo->showPopup();
            // The open list is a popup window of its own. The focus there is outside the dialog's
            // widgets as seen from the window, and the bar must still count it as its own.
            QTRY_VERIFY(combo->view()->isVisible());
            combo->view()->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(combo->view()));
        } else {
            combo->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(combo));
        }
        QVERIFY(bar->isVisible());
        // The popup has to be closed first, since while open it keeps the focus from reaching the
        // room field.
        if (box == "size list")
            combo->hidePopup();
        dialog.activateWindow();
        dialog.roomBox()->setFocus();
        QTRY_VERIFY(!bar->isVisible());
    }

    // The format bar shows only while the notes have the focus; focusing the
    // date opens the calendar instead of typing, and a closed calendar
    // keeps the date.
    void recordDialogFocusRules()
    {
        auto record = std::make_shared<MedicalRecord>();
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.setRecord(record);
        int calendars = 0;
        // While this is invalid the runner answers as a closed calendar would; once set, it
        // answers as a picked day.
        QDate answer;
        dialog.setCalendarRunner([&](CalendarDialog *calendar) {
            ++calendars;
            if (!answer.isValid())
                return int(QDialog::Rejected);
            auto *days = calendar->findChild<QCalendarWidget *>();
            if (!days)
                return int(QDialog::Rejected);
            days->setSelectedDate(answer);
            calendar->dateSelected(answer);
            return int(QDialog::Accepted);
        });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, HangLimit::kMs));
        // The lesson window's format bar, bound to the notes.
        auto *bar = qobject_cast<FormatToolbar *>(dialog.formatToolbar());
        QVERIFY(bar);
        // The bar has to edit this dialog's notes, not the text of some other editor.
        QCOMPARE(bar->textEdit(), dialog.notesBox());
        QVERIFY(!dialog.formatToolbar()->isVisible());
        // Focus changes as the application reports them (no window manager
        // activates windows here).
        dialog.widgetFocused(nullptr, dialog.notesBox());
        QVERIFY(dialog.formatToolbar()->isVisible());
        dialog.widgetFocused(dialog.notesBox(), dialog.roomBox());
        QVERIFY(!dialog.formatToolbar()->isVisible());

        dialog.widgetFocused(dialog.roomBox(), dialog.admissionDateBox());
        // Still 0 right after the focus call: the calendar opens later from the event loop and not
        // inside the focus handler, where a modal loop would run in the middle of a focus change.
        QCOMPARE(calendars, 0);
        QTRY_COMPARE(calendars, 1);
        // The first calendar was rejected, so the date the new record's form started with, today,
        // is unchanged.
        QCOMPARE(dialog.admissionDateBox()->date(), QDate::currentDate());
        QVERIFY(!dialog.openCalendar());
        answer = QDate(2023, 12, 24);
        dialog.widgetFocused(nullptr, dialog.admissionDateBox());
        QTRY_COMPARE(calendars, 2);
        QCOMPARE(dialog.admissionDateBox()->date(), answer);
        dialog.saveRecord(record);
        // The picked day passes from the calendar into the field, and from there into the record
        // on saving.
        QCOMPARE(record->admissionDate, answer);
    }

    // A failed online attachment leaves the record: only the entry holding
    // that very shape, once.
    void recordRemovesAttachmentBySameShape()
    {
        // Two shapes of the same type with the same content, so nothing but their identity tells
        // them apart.
        const ShapePtr first = createShapeOfType(QStringLiteral("text"));
        const ShapePtr second = createShapeOfType(QStringLiteral("text"));
        QVERIFY(first && second);
        Attachment a;
        a.image = first;
        a.name = QStringLiteral("a");
        Attachment b;
        b.image = second;
        b.name = QStringLiteral("b");
        MedicalRecord record;
        // The first shape is listed twice, around the second one, to show that a single call takes
        // out one entry.
        record.attachments = {a, b, a};
        // A third shape, equal in type but held by no entry, removes nothing.
        record.removeAttachment(createShapeOfType(QStringLiteral("text")));
        QCOMPARE(record.attachments.size(), 3);
        record.removeAttachment(first);
        // From a, b, a the first entry goes and b, a remain, so the later entry with the same
        // shape is kept.
        QCOMPARE(record.attachments.size(), 2);
        QCOMPARE(record.attachments.at(0).name, QStringLiteral("b"));
        QCOMPARE(record.attachments.at(1).image, first);
    }

    // Without a canvas or an existing file, attaching adds nothing.
    void recordDialogAttachNeedsCanvasAndFile()
    {
        auto record = std::make_shared<MedicalRecord>();
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.setRecord(record);
        // This file exists, so the first attempt fails for want of a canvas alone. The second path
        // does not exist either.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/attachXXXXXX.png"));
        QVERIFY(file.open());
        dialog.attachLocalFile(file.fileName());
        dialog.attachLocalFile(QStringLiteral("/nonexistent/file.png"));
        // An invalid index is what a click beside the rows would give; it has to be tolerated.
        dialog.attachmentClicked(QModelIndex());
        QCOMPARE(dialog.attachmentsModel()->rowCount(), 0);
        dialog.saveRecord(record);
        QVERIFY(record->attachments.isEmpty());
    }

    // Given a canvas, when the lesson window's browser reports a local picture,
    // then it becomes one attachment named after the file, with a
    // thumbnail, and the browser's button reads "Attach".
    void recordDialogAttachesThroughTheBrowser()
    {
        Board board;
        const QString png = board.png(QStringLiteral("scan.png"));
        auto record = std::make_shared<MedicalRecord>();
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.setRecord(record);
        // The canvas has to be set before attaching, since the attached file becomes a shape made
        // by the canvas's factory.
        dialog.setCanvas(&board.canvas);
        QVERIFY(dialog.services().canBrowseForAttachments());
        QString buttonText;
        // Takes the place of showing modal dialogs for the whole process. Whatever is not the file
        // browser is rejected, so an unexpected message box cannot block the test.
        ModalDialogs::setRunner([&](QDialog *shown) {
            auto *browser = qobject_cast<FileBrowser *>(shown);
            if (!browser)
                return int(QDialog::Rejected);
            if (auto *button = browser->findChild<QPushButton *>(QStringLiteral("addFilesBtn")))
                buttonText = button->text();
            // The attachment is made by this signal, not by the dialog's result. The runner
            // therefore returns Rejected, as a browser that is simply closed after adding would.
            emit browser->addFile(png);
            return int(QDialog::Rejected);
        });
        dialog.addAttachment();
        // The runner holds references to local variables, so it must be removed before they go out
        // of scope.
        ModalDialogs::setRunner(nullptr);
        QCOMPARE(buttonText, QStringLiteral("Attach"));
        QCOMPARE(dialog.attachmentsModel()->rowCount(), 1);
        const Attachment row = dialog.attachmentsModel()->attachments().first();
        QCOMPARE(row.name, QStringLiteral("scan.png"));
        QVERIFY(row.image);
        QVERIFY(!row.thumbnail.isNull());
        // The row exists in the form alone until saveRecord() copies it to the record.
        QVERIFY(record->attachments.isEmpty());
        dialog.saveRecord(record);
        QCOMPARE(record->attachments.size(), 1);
    }

    // Given an online picture whose server answers 404, when its download
    // fails, then the attachment leaves the record and the open form (so
    // OK cannot write it back) and its handler is gone.
    void recordDialogDropsAFailedDownload()
    {
        NotFoundServer server;
        Board board;
        auto record = std::make_shared<MedicalRecord>();
        MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
        dialog.setRecord(record);
        dialog.setCanvas(&board.canvas);
        // Attaching returns at once: the row, its name and a thumbnail are there while the
        // download is still under way.
        dialog.attachOnlineFile(std::make_shared<ImageData>(server.url(QStringLiteral("/owl.png")), QUrl(),
                                                            QStringLiteral("Owl"), QStringLiteral("png"), false));
        QCOMPARE(dialog.attachmentsModel()->rowCount(), 1);
        QCOMPARE(dialog.attachmentsModel()->attachments().first().name, QStringLiteral("Owl"));
        QVERIFY(!dialog.attachmentsModel()->attachments().first().thumbnail.isNull());
        QCOMPARE(dialog.downloadHandlers().size(), 1);
        // QPointer turns null when the handler is deleted, which lets the test see the end of a
        // handler it does not own.
        const QPointer<OnlineAttachmentHandler> handler = dialog.downloadHandlers().first();
        QVERIFY(handler);
        // Saved while the download runs: the record holds it too.
        dialog.saveRecord(record);
        QCOMPARE(record->attachments.size(), 1);

        // The handler's deletion is the sign that the failure has been dealt with. The long limit
        // is for slow machines; the wait ends as soon as the pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(handler.isNull(), 30000);
        // Makes sure that the failure came from the server's 404 and not from a request that was
        // never sent.
        QVERIFY(server.requests > 0);
        QCOMPARE(dialog.attachmentsModel()->rowCount(), 0);
        QVERIFY(record->attachments.isEmpty());
        // Saving again must not bring the attachment back from the form's own list.
        dialog.saveRecord(record);
        QVERIFY(record->attachments.isEmpty());
    }

    // A handler the factory never calls (a shape without a download) ends
    // with the form.
    void recordDialogReleasesAnUncalledHandler()
    {
        NotFoundServer server;
        Board board;
        // Declared outside the block so that it outlives the dialog and can report whether the
        // handler went with it.
        QPointer<OnlineAttachmentHandler> handler;
        {
            auto record = std::make_shared<MedicalRecord>();
            MedicalRecordDialog dialog(nullptr, LessonDialogServices::instance());
            dialog.setRecord(record);
            dialog.setCanvas(&board.canvas);
            // An episode streams: nothing is downloaded, nobody calls the handler.
            dialog.attachOnlineFile(std::make_shared<AudioData>(server.url(QStringLiteral("/ep.mp3")), QUrl(),
                                                                QStringLiteral("Episode")));
            QCOMPARE(dialog.attachmentsModel()->rowCount(), 1);
            // value(0) gives a null pointer for an empty list instead of failing an assertion, so
            // the next check reports it properly.
            handler = dialog.downloadHandlers().value(0);
            QVERIFY(handler);
        }
        QVERIFY(handler.isNull());
    }

    void recordAttachmentsSurviveASavedLesson_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("saved here") << false;
        QTest::newRow("saved in the background") << true;
    }

    // Given a ward table whose record has an attached picture, when the
    // lesson is saved (the window's background save writes a copy of the
    // page) and opened again, then the attachment keeps its picture and its
    // thumbnail (the copy used to write both as empty entries).
    void recordAttachmentsSurviveASavedLesson()
    {
        QFETCH(bool, inBackground);
        QTemporaryDir dir;
        // Picture and thumbnail differ in both size and colour, so a file that swaps them or
        // writes one twice is detected after loading.
        QPixmap picture(64, 48);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        // Image receives the encoded PNG bytes along with the pixmap, so the bytes are produced
        // here in memory.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        QPixmap thumbnail(40, 30);
        thumbnail.fill(Qt::red);

        auto *schedule = new MedicalSchedule;
        auto record = std::make_shared<MedicalRecord>();
        record->patientId = QStringLiteral("P-1");
        record->patientName = QStringLiteral("Ann Lee");
        Attachment attachment;
        attachment.image = std::make_shared<Image>(picture, nullptr, png, QStringLiteral("scan.png"));
        attachment.name = QStringLiteral("scan.png");
        attachment.thumbnail = thumbnail;
        record->attachments = {attachment};
        schedule->addRecord(record);
        Document document;
        auto page = std::make_shared<Page>();
        document.insertPage(0, page);
        // The table reaches the file as part of a page: the schedule is the grid's model, the
        // record sits in the schedule, and the attachment in the record.
        auto ward = std::make_shared<Grid>(schedule);
        ward->setScheduleSupport(MedicalGridSupport::shared());
        page->addShape(ward);

        const QString path = dir.filePath(QStringLiteral("ward.klp"));
        QString error;
        bool saved = false;
        if (inBackground) {
            // The snapshot is taken on this thread before the worker starts, so the worker reads
            // its own copy and not the live document.
            const DocumentSnapshot snapshot = document.snapshot();
            SaveReport report;
            // The function refers to local variables by reference. Waiting for the thread before
            // reading "saved" and "report" keeps the two threads from using them at once.
            QThread *thread = QThread::create(
                [&] { saved = Document::writeSnapshot(snapshot, path, QPixmap(), {}, &report); });
            thread->start();
            QVERIFY(thread->wait(120000));
            // QThread::create() hands the thread object to its caller, so it is deleted here,
            // after it has finished.
            delete thread;
            // The background route reports its error in a structure; copying it lets one check
            // serve both ways of saving.
            error = report.error;
        } else {
            saved = document.save(path, QPixmap(), &error);
        }
        QVERIFY2(saved, qPrintable(error));

        // A new document shares nothing with the saved one, so what is found below can only have
        // come from the file.
        Document opened;
        QVERIFY2(opened.load(path, &error), qPrintable(error));
        std::shared_ptr<Grid> grid;
        // Shapes are held by their base type, so the grid is found by casting each one.
        for (const ShapePtr &shape : opened.pageAt(0)->shapes()) {
            if (auto found = std::dynamic_pointer_cast<Grid>(shape))
                grid = found;
        }
        QVERIFY(grid);
        auto *reopened = qobject_cast<MedicalSchedule *>(grid->tableModel());
        QVERIFY(reopened);
        // The record itself is checked first, so a failure further down points to the attachment
        // and not to the whole table.
        QCOMPARE(reopened->recordAt(0)->patientName, QStringLiteral("Ann Lee"));
        const QVector<Attachment> attachments = reopened->recordAt(0)->attachments;
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first().name, QStringLiteral("scan.png"));
        QCOMPARE(attachments.first().thumbnail.size(), QSize(40, 30));
        // Size and one pixel together show that the thumbnail is the red one that was saved and
        // not an empty image of the right size.
        QCOMPARE(attachments.first().thumbnail.toImage().pixelColor(5, 5), QColor(Qt::red));
        auto image = std::dynamic_pointer_cast<Image>(attachments.first().image);
        QVERIFY(image);
        const QPixmap shown = image->toPixmap();
        QVERIFY(!shown.isNull());
        // The middle pixel is taken relative to the pixmap's own size, so the check holds whatever
        // size the picture is rendered at.
        QCOMPARE(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkCyan));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMedicalDialogs)
#include "TestMedicalDialogs.moc"
