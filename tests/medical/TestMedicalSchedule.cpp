// The ward schedule: its columns under QAbstractItemModelTester, received
// records applied by their trigger event (bed events touching only their
// bed), its JSON with the patient map and the typed custom columns, and the
// HL7 listener it starts with the allowed senders of the settings.

#include <QtTest>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "app/Settings.h"
#include "hl7/MllpFramer.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "medical/EquipmentConfig.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalSchedule.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "app/DataPaths.h"
#include "tests/app/FileSizeLimit.h"

namespace {

// Feeds a ward schedule with records built in memory, with JSON and with real HL7 messages over
// loopback sockets, then checks its rows, its patient map and what it logs. Direct tests pass
// received() records to receive or addRecord; network tests set the allowed senders, start the
// listener on port 0 and wait for a nonzero port before connecting. The listener's answers depend
// on the event loop of the test's thread, so waits must keep that loop running. Groups, equipment,
// settings and the captured log are shared by the whole process, so log checks search for texts
// particular to one test.
MedicalRecordPtr received(const QString &event, const QString &id, const QString &name = QString(),
                          const QString &room = QString(), const QString &bed = QString())
{
    auto record = std::make_shared<MedicalRecord>();
    record->triggerEvent = event;
    record->messageControlId = QStringLiteral("C-") + event;
    record->patientId = id;
    record->patientName = name;
    record->roomNumber = room;
    record->bedNumber = bed;
    return record;
}

// A file that cannot be opened reads like an empty one, so a caller that needs the file must check
// for empty bytes.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names in row order, so one comparison checks which rows exist, their order and their names.
QStringList rowNames(const MedicalSchedule &schedule)
{
    QStringList names;
    for (int row = 0; row < schedule.rowCount(); ++row)
        names << schedule.recordAt(row)->patientName;
    return names;
}

// Qt calls the message handler on whichever thread logs, so g_log is touched only with this mutex
// held.
std::mutex g_logMutex;
QStringList g_log;
// Null until initTestCase stores the handler that was active before; captureLog checks for that.
QtMessageHandler g_previousHandler = nullptr;

// Stores the message, then passes it on so that normal test output still appears. The lock is
// released before the call: the mutex is not recursive, and a previous handler that logged itself
// would otherwise deadlock.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Counts lines, not occurrences: a line holding the text twice counts once. The log is not cleared
// between tests, so the text searched for has to be specific, such as a control ID or a port.
int countLog(const QString &part)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    int n = 0;
    for (const QString &line : g_log)
        n += line.contains(part) ? 1 : 0;
    return n;
}

/// An MLLP client bound to `from` on the loopback network, sending to `to`.
class Sender
{
public:
    // Binds to the source address before connecting, because the listener decides by the sender's
    // address. A failed bind or connect leaves connected() false.
    Sender(int port, const char *from, const char *to = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the bind below asks for port 0 and the system picks a free source port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return;
        // The same structure now becomes the destination: first the listener's port, then its
        // address.
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, to, &a.sin_addr);
        // TCP reports success once the kernel has finished the handshake, which may be before the
        // listener has looked at the sender. A sender that is refused afterwards can therefore
        // still count as connected.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    // Closing the socket is what the listener sees as the client leaving.
    ~Sender() { ::close(m_fd); }
    bool connected() const { return m_connected; }

    /// Sends one message and returns MSA-1 of the answer; empty when the
    /// listener closed the connection or did not answer in time. The event
    /// loop runs meanwhile: the schedule decides the answer on this thread.
    QString send(const QByteArray &text)
    {
        // MLLP framing: a 0x0B byte, the message, then 0x1C and 0x0D.
        const QByteArray frame = QByteArray("\x0B") + text + QByteArray("\x1C\x0D");
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program. A partly sent frame counts as a failure too.
        if (::send(m_fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
            return {};
        QByteArray ack;
        bool closed = false;
        // The condition is tried again and again with events processed in between, until it
        // returns true or 30 seconds pass.
        const bool answered = QTest::qWaitFor(
            [&] {
                // Used with a zero timeout, so the check returns at once when no data is there. A
                // blocking recv here would stall the very event loop that has to produce the
                // answer.
                pollfd fd{m_fd, POLLIN, 0};
                // An answer may come in several pieces, so reading goes on until the framer yields
                // a whole frame.
                while (!m_framer.takeFrame(ack)) {
                    if (::poll(&fd, 1, 0) <= 0)
                        return false;
                    char buffer[4096];
                    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                    // Zero means the peer closed and a negative value means an error. Both set
                    // closed and return true, which ends the wait at once instead of using up the
                    // 30 seconds; send then returns an empty string.
                    if (n <= 0)
                        return closed = true;
                    m_framer.append(QByteArray(buffer, int(n)));
                }
                return true;
            },
            30000);
        if (!answered || closed)
            return {};
        // HL7 segments end in a carriage return. "MSA|AA|L1" splits into MSA, AA and L1, and the
        // code at index 1 is returned.
        for (const QByteArray &line : ack.split('\r'))
            if (line.startsWith("MSA|"))
                return QString::fromLatin1(line.split('|').value(1));
        return {};
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    MllpFramer m_framer;
};

// The id serves both as control ID (MSH-10) and as patient ID (PID-3), so one text identifies the
// message in the log and the patient in the map. The name is in HL7 order: "Doe^Jane" shows as
// "Jane Doe". The bed is the same for each message, room 12, bed 2.
QByteArray admission(const QByteArray &id, const QByteArray &name)
{
    return "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|" + id
        + "|P|2.4\rEVN|A01|20240105082900\rPID|1||" + id + "||" + name + "\rPV1|1|I|W3^12^2";
}

} // namespace

class TestMedicalSchedule : public QObject
{
    Q_OBJECT

private slots:
    // Installed before the first test and left in place, so countLog sees the messages of the
    // whole run up to its call.
    void initTestCase() { g_previousHandler = qInstallMessageHandler(captureLog); }

    // Seven fixed columns, then the custom ones, announced as 7..n; every
    // change passes the model tester.
    void columnsUnderModelTester()
    {
        MedicalSchedule schedule;
        QAbstractItemModelTester tester(&schedule, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(schedule.columnCount(), 7);
        QCOMPARE(schedule.rowCount(), 0);
        const QStringList headers{"Room / bed",     "Patient name", "Sex", "Doctor / assistant", "Admission date",
                                  "Notes / files / treatment limitations", "Equipment"};
        for (int section = 0; section < headers.size(); ++section)
            QCOMPARE(schedule.headerData(section, Qt::Horizontal).toString(), headers.at(section));
        // One past the last column gives an empty string, not an invalid variant.
        QCOMPARE(schedule.headerData(7, Qt::Horizontal), QVariant(QString()));

        QSignalSpy inserted(&schedule, &QAbstractItemModel::columnsInserted);
        QSignalSpy reset(&schedule, &QAbstractItemModel::modelReset);
        schedule.setCustomColumns({{"Diagnosis", 9}, {"Diet", 0}}, false);
        QCOMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of columnsInserted are the first and last new column: two columns
        // after the seven fixed ones are 7 and 8.
        QCOMPARE(inserted.at(0).at(1).toInt(), 7);
        QCOMPARE(inserted.at(0).at(2).toInt(), 8);
        // The full list is passed again, yet just the added third column is announced, as 9 to 9,
        // and no reset happens.
        schedule.setCustomColumns({{"Diagnosis", 9}, {"Diet", 0}, {"Visit", 3}}, false);
        QCOMPARE(inserted.at(1).at(1).toInt(), 9);
        QCOMPARE(inserted.at(1).at(2).toInt(), 9);
        QCOMPARE(schedule.headerData(9, Qt::Horizontal).toString(), QStringLiteral("Visit"));
        QCOMPARE(reset.count(), 0);
        // Going from three custom columns to one is announced as a model reset, leaving 7 + 1
        // columns.
        schedule.setCustomColumns({{"Diagnosis", 9}}, true);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(schedule.columnCount(), 8);

        // One patient row and one bed row are added, the patient is renamed and the bed is
        // cleared, so the tester sees rows inserted, changed and removed.
        schedule.receive(received("A01", "P1", "Ann Lee", "12", "3"));
        schedule.receive(received("A01", QString(), "bed only", "4", "4"));
        schedule.receive(received("A08", "P1", "Ann Smith"));
        schedule.receive(received("A03", QString(), QString(), "4", "4"));
        QJsonObject json;
        schedule.save(json);
        // Loading into the schedule that was just saved also runs the replacement of existing rows
        // under the tester.
        QVERIFY(schedule.load(json));
        QCOMPARE(rowNames(schedule), QStringList{"Ann Smith"});
    }

    // Cells of the fixed columns and the custom column's fallback.
    void cells()
    {
        GroupMember doctor, secondDoctor, assistant;
        doctor.name = QStringLiteral("Dr Who");
        secondDoctor.name = QStringLiteral("Dr No");
        assistant.name = QStringLiteral("Nurse Joy");
        groupList().addMember(MedicalGroups::doctorsGroupIndex(), doctor);
        groupList().addMember(MedicalGroups::doctorsGroupIndex(), secondDoctor);
        groupList().addMember(MedicalGroups::assistantsGroupIndex(), assistant);
        // The item named deleted goes into no equipment group, so its id behaves like one left in
        // a record after its item was removed.
        EquipmentItem ecg, pump, deleted;
        ecg.name = QStringLiteral("ECG");
        pump.name = QStringLiteral("Pump");
        equipmentGroups().append(EquipmentGroup{QStringLiteral("Monitors"), {ecg, pump}});

        MedicalSchedule schedule;
        QAbstractItemModelTester tester(&schedule, QAbstractItemModelTester::FailureReportingMode::QtTest);
        schedule.setCustomColumns({{"Diagnosis", 9}, {"Diet", 0}}, false);
        auto full = std::make_shared<MedicalRecord>();
        full->patientName = QStringLiteral("Ann Lee");
        full->patientSex = 0;
        full->bedNumber = QStringLiteral("2");
        // Two doctors are assigned, but the doctor cell shows the first alone.
        full->doctors = {doctor.id, secondDoctor.id};
        full->assistants = {assistant.id};
        full->admissionDate = QDate(2024, 1, 15);
        full->notesPlain = QStringLiteral("Fasting");
        full->equipment = {ecg.id, deleted.id, pump.id};
        full->customFieldValues = {{"Diagnosis", "typed"}};
        // Imported texts are keyed by the column's type number as text: "9" feeds Diagnosis. The
        // entry under "0" is there to show that Diet, of type 0, does not pick it up.
        full->importedFieldValues = {{"9", "Hypertension\n"}, {"0", "no type"}};
        auto sparse = std::make_shared<MedicalRecord>();
        sparse->roomNumber = QStringLiteral("101");
        // A fresh id matches no group member, as if the doctor had been removed from the list.
        sparse->doctors = {QUuid::createUuid()};
        sparse->assistants = {assistant.id};
        sparse->admissionDate = QDate();
        sparse->importedFieldValues = {{"9", "Asthma\n"}};
        auto nobody = std::make_shared<MedicalRecord>();
        nobody->doctors = {QUuid::createUuid()};
        schedule.addRecord(full);
        schedule.addRecord(sparse);
        schedule.addRecord(nobody);

        const auto cell = [&schedule](int row, int column) { return schedule.index(row, column).data(); };
        // This cell keeps its separator when one side is empty, unlike the doctor cell, so a lone
        // bed "2" and a lone room "101" stay distinguishable.
        QCOMPARE(cell(0, 0), QVariant(QStringLiteral(" / 2")));
        QCOMPARE(cell(1, 0), QVariant(QStringLiteral("101 / ")));
        QCOMPARE(cell(0, 1), QVariant(QStringLiteral("Ann Lee")));
        QCOMPARE(cell(0, 2), QVariant(0));
        // The sex was not set on this record; 2 is the default.
        QCOMPARE(cell(1, 2), QVariant(2));
        QCOMPARE(cell(0, 3), QVariant(QStringLiteral("Dr Who / Nurse Joy")));
        // The unknown doctor is dropped together with the separator, leaving the assistant alone.
        QCOMPARE(cell(1, 3), QVariant(QStringLiteral("Nurse Joy")));
        QCOMPARE(cell(2, 3), QVariant(QString()));
        QCOMPARE(cell(0, 4), QVariant(QDate(2024, 1, 15)));
        // A null date is still a variant of type QDate, not an invalid variant.
        QCOMPARE(cell(1, 4), QVariant(QDate()));
        QCOMPARE(cell(0, 5), QVariant(QStringLiteral("Fasting")));
        // The unknown id between the two items leaves no gap or doubled comma.
        QCOMPARE(cell(0, 6), QVariant(QStringLiteral("ECG, Pump")));
        QCOMPARE(cell(2, 6), QVariant(QString()));
        // A typed value wins over the imported text; without one the text
        // of the column's type shows; a "Custom" column has no imported text.
        QCOMPARE(cell(0, 7), QVariant(QStringLiteral("typed")));
        QCOMPARE(cell(1, 7), QVariant(QStringLiteral("Asthma\n")));
        QVERIFY(!cell(2, 7).isValid());
        QVERIFY(!cell(0, 8).isValid());
        // With seven fixed and two custom columns the last index is 8, so column 9 has no cell.
        QVERIFY(!cell(0, 9).isValid());
        // Cells answer the display role; the edit role gets nothing.
        QVERIFY(!schedule.index(0, 1).data(Qt::EditRole).isValid());

        QCOMPARE(MedicalSchedule::joinNonEmpty({"", "a", "", "b", ""}, " / "), QStringLiteral("a / b"));
        QCOMPARE(MedicalSchedule::joinNonEmpty({"", ""}, ", "), QString());
    }

    // Given a patient known only from registration, when admitted, updated
    // and discharged, then the row follows the admission and the patient
    // stays known with the merged data.
    void patientEventsFollowAdmission()
    {
        MedicalSchedule schedule;
        schedule.receive(received("A04", "P1", "Ann Lee"));
        QCOMPARE(schedule.rowCount(), 0);
        QCOMPARE(schedule.patientCount(), 1);
        // Kept through the whole test to check that later events change this same object instead
        // of replacing it.
        const MedicalRecordPtr known = schedule.patient("P1");
        QVERIFY(known && !known->patientIsAdmitted);

        // The admission carries no name, so the one from registration must survive while room and
        // bed are taken over.
        schedule.receive(received("A01", "P1", QString(), "12", "3"));
        QCOMPARE(schedule.rowCount(), 1);
        // Compares pointers: the row and the patient map share one record, so a change through
        // either shows in both.
        QCOMPARE(schedule.recordAt(0), known);
        QVERIFY(known->patientIsAdmitted);
        QCOMPARE(known->patientName, QStringLiteral("Ann Lee"));
        QCOMPARE(known->roomNumber, QStringLiteral("12"));

        // Created after the admission, so the count covers the update alone.
        QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
        schedule.receive(received("A08", "P1", "Ann Smith"));
        QCOMPARE(schedule.rowCount(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(known->patientName, QStringLiteral("Ann Smith"));
        // An update without PID-5 (the name " ") keeps the name.
        schedule.receive(received("A08", "P1", " "));
        QCOMPARE(known->patientName, QStringLiteral("Ann Smith"));

        // Discharge removes the row but keeps the record in the patient map, marked as not
        // admitted.
        schedule.receive(received("A03", "P1"));
        QCOMPARE(schedule.rowCount(), 0);
        QCOMPARE(schedule.patient("P1"), known);
        QVERIFY(!known->patientIsAdmitted);
        // Transfer readmits.
        schedule.receive(received("A02", "P1", QString(), "14", "1"));
        QCOMPARE(schedule.rowCount(), 1);
        QCOMPARE(known->roomNumber, QStringLiteral("14"));
    }

    // Records without patient id act on their bed's row alone: a row whose
    // room and bed are set and equal and whose record has no id. The ward
    // before each event: a patient added by hand (an id, no room), an
    // anonymous bed row 101/1, the identified patient P1 in 101/2 and an
    // anonymous row without room from an older lesson.
    void bedEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("bed");
        QTest::addColumn<QStringList>("rows");

        // Expected rows are given as names in order; a case that expects this list checks that the
        // event changed neither the rows nor their names.
        const QStringList ward{"Hand", "Anon", "P1", "Legacy"};
        // Hand and Legacy have an empty room and bed too. If empty values counted as a match, an
        // event without a room would remove one of them.
        QTest::newRow("A03 without id or room keeps every row") << "A03" << "" << "" << "" << ward;
        QTest::newRow("A11 without id or room keeps every row") << "A11" << "" << "" << "" << ward;
        QTest::newRow("A03 of a bed row removes it") << "A03" << "" << "101" << "1"
                                                    << QStringList{"Hand", "P1", "Legacy"};
        // Bed 101/2 matches by place, but its record has a patient ID, so an event without one
        // must not discharge P1.
        QTest::newRow("A03 on an identified patient's bed keeps it") << "A03" << "" << "101" << "2" << ward;
        // A room alone is not enough to name a bed: 101 with no bed must not fall back to 101/1 or
        // 101/2.
        QTest::newRow("A03 with room but no bed keeps every row") << "A03" << "" << "101" << "" << ward;
        QTest::newRow("anonymous A01 on an identified patient's bed appends")
            << "A01" << "New" << "101" << "2" << QStringList{"Hand", "Anon", "P1", "Legacy", "New"};
        QTest::newRow("anonymous A01 without room appends")
            << "A13" << "New" << "" << "" << QStringList{"Hand", "Anon", "P1", "Legacy", "New"};
        // The new record takes the old row's position instead of being appended, so the order of
        // the others stays.
        QTest::newRow("anonymous A01 on a bed row replaces it")
            << "A01" << "New" << "101" << "1" << QStringList{"Hand", "New", "P1", "Legacy"};
        // Unlike an admission, a transfer that finds no bed row adds none.
        QTest::newRow("A02 without a matching bed changes nothing") << "A02" << "X" << "300" << "1" << ward;
        QTest::newRow("A12 without room changes nothing") << "A12" << "X" << "" << "" << ward;
        QTest::newRow("A02 to a bed row replaces it") << "A02" << "Moved" << "101" << "1"
                                                     << QStringList{"Hand", "Moved", "P1", "Legacy"};
        // A single space is the name of a record whose message had none, so it has to count as
        // empty.
        QTest::newRow("A08 without name keeps the name") << "A08" << " " << "101" << "1" << ward;
        QTest::newRow("A08 renames its bed row") << "A08" << "Renamed" << "101" << "1"
                                                << QStringList{"Hand", "Renamed", "P1", "Legacy"};
        QTest::newRow("A08 without room renames nobody") << "A08" << "Renamed" << "" << "" << ward;
        QTest::newRow("other event") << "A05" << "X" << "101" << "1" << ward;
        QTest::newRow("A01 naming no patient adds no row") << "A01" << "" << "" << "" << ward;
        // Here too the space counts as no name; without that check a blank row would appear for
        // bed 300/1.
        QTest::newRow("A01 naming no patient with a new bed adds no row") << "A01" << " " << "300" << "1" << ward;
        QTest::newRow("A13 naming no patient on a bed row keeps it") << "A13" << "" << "101" << "1" << ward;
        QTest::newRow("A02 naming no patient keeps the bed row") << "A02" << "" << "101" << "1" << ward;
    }

    void bedEvents()
    {
        QFETCH(QString, event);
        QFETCH(QString, name);
        QFETCH(QString, room);
        QFETCH(QString, bed);
        QFETCH(QStringList, rows);

        MedicalSchedule schedule;
        QAbstractItemModelTester tester(&schedule, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Added directly, as a patient entered by hand: it has an id, so it joins the patient map,
        // but it has no room or bed.
        schedule.addRecord(received("A01", QUuid::createUuid().toString(QUuid::WithoutBraces), "Hand"));
        schedule.receive(received("A01", QString(), "Anon", "101", "1"));
        schedule.receive(received("A01", "P1", "P1", "101", "2"));
        // Has neither id nor room, so it joins the rows but not the patient map.
        schedule.addRecord(received("A01", QString(), "Legacy"));
        // Checks the starting ward first, so a later mismatch comes from the event under test.
        QCOMPARE(rowNames(schedule), (QStringList{"Hand", "Anon", "P1", "Legacy"}));
        const MedicalRecordPtr p1 = schedule.patient("P1");

        // The event under test carries no patient ID, so room and bed are all it has to find a
        // row.
        schedule.receive(received(event, QString(), name, room, bed));
        QCOMPARE(rowNames(schedule), rows);
        // Bed events leave the known patients alone.
        QCOMPARE(schedule.patientCount(), 2);
        QCOMPARE(schedule.patient("P1"), p1);
        QVERIFY(p1->patientIsAdmitted);
        // P1 is normally at row 2 and moves up to row 1 when the Anon row before it is removed.
        QVERIFY(schedule.recordAt(2) == p1 || schedule.recordAt(1) == p1);
    }

    // A bed event that names no bed row is logged with its control ID.
    void ignoredBedEventIsLogged()
    {
        MedicalSchedule schedule;
        // The schedule is empty, so bed 9/9 cannot match a row.
        const MedicalRecordPtr lost = received("A03", QString(), QString(), "9", "9");
        lost->messageControlId = QStringLiteral("LOST-7");
        schedule.receive(lost);
        QCOMPARE(countLog(QStringLiteral("LOST-7 A03 without patient ID names no bed")), 1);
    }

    // An ADT^A01 without a patient segment, sent by python3-hl7's MLLP
    // client: refused with AE saying so, logged with its control id, and no
    // row; the admission after it gets AA and its row.
    void admissionNamingNoPatientAddsNoRow()
    {
        const QString tool = QStringLiteral("/usr/bin/mllp_send");
        KL_REQUIRE_PEER(PeerCheck::programExists(tool),
                        "python3-hl7's mllp_send is not installed (scripts/install-deps.sh)");
        setHl7AllowedSenders({});
        MedicalSchedule schedule;
        // Port 0 lets the system choose a free port. The port is not known at once, hence the wait
        // for a nonzero value.
        schedule.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, 30000);
        // The control ID is NOPID-5, and PV1 follows EVN with no PID between them. PV1 also names
        // no bed, so nothing in the message points to a patient.
        const QByteArray nobody = "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|NOPID-5|P|2.4"
                                  "\rEVN|A01|20240105082900\rPV1|1|I";
        QTemporaryDir dir;
        QFile stream(dir.filePath(QStringLiteral("two.mllp")));
        QVERIFY(stream.open(QIODevice::WriteOnly));
        // Both messages go into one file as two frames, so the order in which they are sent is
        // fixed.
        for (const QByteArray &text : {nobody, admission("AFTER-6", "Doe^Jane")})
            stream.write(QByteArray("\x0b") + text + QByteArray("\x1c\r"));
        // Closing writes out buffered data before the other process opens the file.
        stream.close();
        QProcess peer;
        peer.start(tool, {QStringLiteral("-p"), QString::number(schedule.listeningPort()), QStringLiteral("-f"),
                          stream.fileName(), QStringLiteral("127.0.0.1")});
        // The answers wait for this thread's event loop.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 30000);
        QCOMPARE(peer.exitCode(), 0);
        QStringList answers;
        for (const QByteArray &line : peer.readAllStandardOutput().split('\r')) {
            // The segment is searched for inside the line, since framing bytes or a line break may
            // stand before it. The closing 0x1C is removed below for the same reason.
            const int at = line.indexOf("MSA|");
            if (at >= 0)
                answers << QString::fromLatin1(line.mid(at)).remove(QChar(0x1C)).trimmed();
        }
        QCOMPARE(answers, (QStringList{"MSA|AE|NOPID-5|No patient is named in the message", "MSA|AA|AFTER-6"}));
        // Records arrive in order: once the second has its row, the first was seen.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(schedule), QStringList{"Jane Doe"}, 30000);
        // The control ID occurs in this test alone, so one match means the message was reported
        // exactly once.
        QCOMPARE(countLog(QStringLiteral("HL7 message NOPID-5 A01 names no patient: ignored")), 1);
        schedule.stopListening();
    }

    // A row that is a known patient is stored as the id; loading makes row
    // and patient one object again, and discharged patients come back too.
    void jsonKeepsPatientMap()
    {
        MedicalSchedule schedule;
        schedule.receive(received("A01", "P1", "Ann Lee"));
        schedule.receive(received("A01", "P2", "Bo Roe"));
        schedule.receive(received("A03", "P2"));
        schedule.receive(received("A01", QString(), "bed only", "4", "4"));
        QJsonObject json;
        schedule.save(json);
        const QJsonArray records = json.value("records").toArray();
        // P1 and the bed row are the two rows. P2 was discharged and has none, but still counts
        // among the two patients below.
        QCOMPARE(records.size(), 2);
        // A known patient's row is just the id, while the bed row has no id to refer to and is
        // stored as a whole object.
        QCOMPARE(records.at(0).toString(), QStringLiteral("P1"));
        QVERIFY(records.at(1).isObject());
        QCOMPARE(json.value("patients").toArray().size(), 2);

        MedicalSchedule loaded;
        QVERIFY(loaded.load(json));
        QCOMPARE(rowNames(loaded), (QStringList{"Ann Lee", "bed only"}));
        // Pointer comparison: two equal copies would fail here, and later updates to the patient
        // would miss the row.
        QCOMPARE(loaded.recordAt(0), loaded.patient("P1"));
        QVERIFY(loaded.patient("P1")->patientIsAdmitted);
        QVERIFY(loaded.patient("P2") && !loaded.patient("P2")->patientIsAdmitted);

        // An id that no patient holds is skipped.
        json.insert("records", QJsonArray{"nobody", "P1"});
        // Loading over a filled schedule replaces its rows: the bed row is gone, and "nobody" adds
        // none.
        QVERIFY(loaded.load(json));
        QCOMPARE(rowNames(loaded), QStringList{"Ann Lee"});
    }

    // Custom columns are stored as {"name", "type"}; lessons saved with the
    // type as "category" text still load, and an unknown type reads 0.
    void customColumnsJson_data()
    {
        QTest::addColumn<QJsonObject>("column");
        QTest::addColumn<int>("type");

        QTest::newRow("type") << QJsonObject{{"name", "C"}, {"type", 9}} << 9;
        QTest::newRow("type 0") << QJsonObject{{"name", "C"}, {"type", 0}} << 0;
        QTest::newRow("category text") << QJsonObject{{"name", "C"}, {"category", "7"}} << 7;
        QTest::newRow("empty category text") << QJsonObject{{"name", "C"}, {"category", ""}} << 0;
        // The older text is consulted just when "type" is absent; here 3 is used and "7" is
        // ignored.
        QTest::newRow("type wins over category") << QJsonObject{{"name", "C"}, {"type", 3}, {"category", "7"}} << 3;
        QTest::newRow("unknown type") << QJsonObject{{"name", "C"}, {"type", 18}} << 0;
        QTest::newRow("negative type") << QJsonObject{{"name", "C"}, {"type", -1}} << 0;
        // 2.5 is not rounded or cut to 2; a number that is not whole counts as unknown.
        QTest::newRow("fractional type") << QJsonObject{{"name", "C"}, {"type", 2.5}} << 0;
        // Text is accepted under "category" but not under "type", so "9" here reads as 0.
        QTest::newRow("type as text") << QJsonObject{{"name", "C"}, {"type", "9"}} << 0;
        QTest::newRow("no type") << QJsonObject{{"name", "C"}} << 0;
    }

    void customColumnsJson()
    {
        QFETCH(QJsonObject, column);
        QFETCH(int, type);
        MedicalSchedule loaded;
        // The object has no patients or records, and loading must still succeed.
        QVERIFY(loaded.load(QJsonObject{{"customColumns", QJsonArray{column}}}));
        QCOMPARE(loaded.customColumns(), (QVector<MedicalSchedule::CustomColumn>{{"C", type}}));

        QJsonObject json;
        loaded.save(json);
        // Saving writes the numeric type whichever form was read: a column loaded with category
        // "7" is stored with type 7, and an unknown 18 becomes 0.
        QCOMPARE(json.value("customColumns").toArray(), (QJsonArray{QJsonObject{{"name", "C"}, {"type", type}}}));
        MedicalSchedule again;
        QVERIFY(again.load(json));
        QCOMPARE(again.customColumns(), loaded.customColumns());
    }

    // A second Start keeps the running listener (and its connected sender).
    // Doctors added from HL7 messages stay marked until groups.config is
    // really written; a failed write keeps the old file, is told once and is
    // tried again at the next occasion.
    void importedDoctorsStayUnsavedUntilWritten()
    {
        const QString path = dataPath() + QStringLiteral("groups.config");
        loadGroups();
        // Writes the file once so that there is a known good content to compare with after the
        // failed writes.
        QVERIFY(saveGroups());
        const QByteArray before = fileBytes(path);
        QVERIFY(!before.isEmpty());
        QStringList told;
        // Collects the titles instead of showing them. The function refers to the local list, so
        // it has to be unregistered before this test returns.
        MedicalSchedule::setDoctorsNotSavedTeller(
            [&told](const QString &title, const QString &) { told.append(title); });
        // Ids of this run: the data folder keeps what earlier runs saved.
        const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString first = QStringLiteral("DOC-") + run + QStringLiteral("-1");
        const QString second = QStringLiteral("DOC-") + run + QStringLiteral("-2");
        // Cleared first, so that the true value checked below comes from the doctor added here.
        // The flag is shared, not part of a schedule.
        MedicalGroups::doctorsImported = false;
        MedicalGroups::findOrAddDoctor(first, QStringLiteral("Ann"), QString(), QStringLiteral("Lee"));
        QVERIFY(MedicalGroups::doctorsImported);

        MedicalSchedule schedule;
        {
            // Ten bytes above the present size is too little for another doctor entry, whose id
            // alone is longer, so the write fails while this object lives.
            FileSizeLimit full(before.size() + 10);
            schedule.saveDoctorsIfImported();
            QVERIFY(MedicalGroups::doctorsImported);
            // The second attempt fails as well but must not add a second title to the list.
            schedule.saveDoctorsIfImported();
            QVERIFY(MedicalGroups::doctorsImported);
        }
        QCOMPARE(told, QStringList{QStringLiteral("Doctors not saved")});
        // The failed attempts must leave the file byte for byte as it was, not cut short or half
        // written.
        QCOMPARE(fileBytes(path), before);

        // The limit ended with the block, so the same call now succeeds and clears the flag
        // without a new title.
        schedule.saveDoctorsIfImported();
        QVERIFY(!MedicalGroups::doctorsImported);
        QVERIFY(fileBytes(path).contains(first.toLatin1()));
        QCOMPARE(told.size(), 1);

        // After a success, the next failure is told again.
        MedicalGroups::findOrAddDoctor(second, QStringLiteral("Bo"), QString(), QStringLiteral("Ek"));
        {
            // Measured again, because the file has grown by the first doctor since.
            FileSizeLimit full(fileBytes(path).size() + 10);
            schedule.saveDoctorsIfImported();
        }
        QCOMPARE(told.size(), 2);
        QVERIFY(MedicalGroups::doctorsImported);
        // Writes the second doctor too, so the shared flag is clear when the test ends.
        schedule.saveDoctorsIfImported();
        QVERIFY(!MedicalGroups::doctorsImported);
        MedicalSchedule::setDoctorsNotSavedTeller(nullptr);
    }

    void startWhileListeningIsIgnored()
    {
        setHl7AllowedSenders({});
        MedicalSchedule schedule;
        schedule.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, 30000);
        const int port = schedule.listeningPort();
        Sender sender(port, "127.0.0.1");
        QVERIFY(sender.connected());
        // A successful connect does not yet mean that the listener has taken the client, so this
        // waits for its side.
        QTRY_VERIFY_WITH_TIMEOUT(schedule.isClientConnected(), 30000);
        // Asks for port 0 again: a real restart would most likely land on another port and would
        // drop the sender, and both are checked next.
        schedule.startListening(0);
        QCOMPARE(schedule.listeningPort(), port);
        QCOMPARE(sender.send(admission("KEPT", "Doe^John")), QStringLiteral("AA"));
        // The row can appear after the answer, so it is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(schedule.rowCount(), 1, 30000);
        schedule.stopListening();
        QVERIFY(!schedule.isListening());
    }

    // A schedule kept as the lesson file held it (beyond what a ward holds)
    // takes nothing: no record, column or message (a message reaching its
    // listener is answered AE, with the reason), no listener starts on it,
    // and its text stays as it was.
    void keptScheduleTakesNothing()
    {
        setHl7AllowedSenders({});
        MedicalSchedule schedule;
        schedule.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, 30000);
        Sender sender(schedule.listeningPort(), "127.0.0.1");
        // Shows that the listener works before the kept text is loaded, so the later AE comes from
        // the kept schedule and not from the connection.
        QCOMPARE(sender.send(admission("FIRST", "Doe^John")), QStringLiteral("AA"));
        QTRY_COMPARE_WITH_TIMEOUT(schedule.rowCount(), 1, 30000);

        QByteArray rows;
        // The loop includes maxRows itself, giving maxRows + 1 entries, one more than allowed.
        // With a limit of 2 it would write "P","P","P".
        for (int k = 0; k <= MedicalSchedule::maxRows; ++k)
            rows += k > 0 ? ",\"P\"" : "\"P\"";
        const QByteArray kept = R"({"patients":[{"patientId":"P","record":{}}],"records":[)" + rows + "]}";
        // Loading reports failure, yet the text is held, as the next check and the final saveText
        // show.
        QVERIFY(!schedule.loadText(kept));
        QVERIFY(schedule.holdsKeptSchedule());
        QSignalSpy told(&schedule, &MedicalSchedule::hl7Received);
        // Uses the connection opened before the load: the listener still runs and has to answer
        // the refusal itself.
        QCOMPARE(sender.send(admission("REFUSED-1", "Roe^Ann")), QStringLiteral("AE"));
        QTRY_COMPARE_WITH_TIMEOUT(countLog(QStringLiteral("REFUSED-1 ADT_A01 answered AE - ")), 1, HangLimit::kMs);
        QCOMPARE(countLog(QStringLiteral("This ward schedule holds more than a ward schedule can")), 1);
        schedule.receive(received("A01", "P2", "Bo Roe", "7", "1"));
        schedule.addRecord(received("A01", "P3", "Cy Dunn"));
        schedule.setCustomColumns({{QStringLiteral("Diet"), 0}}, false);
        // Zero also means that the row of the first admission is gone: the kept text has replaced
        // what the schedule held.
        QCOMPARE(schedule.rowCount(), 0);
        QCOMPARE(schedule.patientCount(), 0);
        QVERIFY(schedule.customColumns().isEmpty());
        // The spy was created after the first admission, so neither the refused message nor the
        // direct calls may emit hl7Received.
        QCOMPARE(told.count(), 0);
        // Stopped first, because a start on a running listener is ignored and would not show that
        // the kept schedule refuses it.
        schedule.stopListening();
        schedule.startListening(0);
        QVERIFY(!schedule.isListening());
        // The saved text is the loaded one byte for byte, so storing the lesson again loses
        // nothing of it.
        QCOMPARE(schedule.saveText(), kept);
    }

    // The schedule's listener takes its senders from the settings: with none
    // it binds the loopback address and accepts 127.0.0.1 alone; naming
    // 127.0.0.2 binds every interface and accepts that sender only.
    void listenerTakesAllowedSenders()
    {
        {
            setHl7AllowedSenders({});
            MedicalSchedule schedule;
            schedule.startListening(0);
            QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(countLog(QStringLiteral("port %1 of 127.0.0.1").arg(schedule.listeningPort())), 1, HangLimit::kMs);
            QVERIFY(!Sender(schedule.listeningPort(), "127.0.0.2", "127.0.0.2").connected());
            Sender local(schedule.listeningPort(), "127.0.0.1");
            QCOMPARE(local.send(admission("L1", "Doe^John")), QStringLiteral("AA"));
            QTRY_COMPARE_WITH_TIMEOUT(rowNames(schedule), QStringList{"John Doe"}, 30000);
        }
        // Set before the new schedule starts listening, so that its listener begins with this
        // list.
        setHl7AllowedSenders({QStringLiteral("127.0.0.2")});
        MedicalSchedule schedule;
        schedule.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(countLog(QStringLiteral("port %1 of 0.0.0.0").arg(schedule.listeningPort())), 1, HangLimit::kMs);
        {
            Sender allowed(schedule.listeningPort(), "127.0.0.2");
            QVERIFY(allowed.connected());
            QCOMPARE(allowed.send(admission("A1", "Roe^Ann")), QStringLiteral("AA"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(schedule), QStringList{"Ann Roe"}, 30000);
        // The inner block has closed its socket; waiting until the listener notices keeps that
        // client out of the refusals below.
        QTRY_VERIFY_WITH_TIMEOUT(!schedule.isClientConnected(), 30000);
        for (const char *refused : {"127.0.0.3", "127.0.0.1"}) {
            Sender other(schedule.listeningPort(), refused);
            // The TCP connection itself succeeds because the listener is bound to all interfaces.
            // The refusal shows in the next step, where send gets no answer and returns an empty
            // string.
            QVERIFY(other.connected());
            QCOMPARE(other.send(admission("R1", "Poe^Ed")), QString());
            QTRY_COMPARE_WITH_TIMEOUT(countLog(QStringLiteral("%1 refused").arg(QLatin1String(refused))), 1, HangLimit::kMs);
        }
        // Neither refused sender's message for "Ed Poe" may have become a row.
        QCOMPARE(rowNames(schedule), QStringList{"Ann Roe"});
        // Puts the shared setting back to the empty list.
        setHl7AllowedSenders({});
    }
};

// Creates an application object without a GUI; its event loop serves the sockets, the child
// process and the timed waits.
QTEST_GUILESS_MAIN(TestMedicalSchedule)
#include "TestMedicalSchedule.moc"
