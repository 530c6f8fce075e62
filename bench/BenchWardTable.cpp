// Times a ward table at the schedule's row bound (MedicalSchedule::maxRows,
// 100,000 patients) on a lesson page, as the teacher and the hospital system
// meet it:
// 1. a tap on a heading sorts the rows (the step on the undo history and the
//    table's new texture included): by "Room / bed", by "Patient name"
//    ascending, the same heading again (descending), and the undo of that;
// 2. into the table sorted by name, sent over MLLP on 127.0.0.1, from the
//    message sent to its acknowledgement read (the GUI thread's event loop
//    running meanwhile) and the table's texture painted: the discharge (A03)
//    of a patient in the middle of the rows, the update (A08) of another
//    one's name, which moves its row, then the admission (A01) of a new
//    patient, which brings the rows back to the bound;
// 3. the teacher's edits by hand, each from the accepted form or picker to
//    the table's texture painted, and its undo and redo: a record added with
//    the new-record button (into the rows one below the bound, brought to it),
//    a record's form edited (name and notes: its row moves), a doctor and an
//    item of equipment given from the row menu, a custom field value set;
// each within 200 ms, printed beside its target (5 runs each; the worst
// counts). Exits 1 when one is over its target, an answer is not AA or an
// edit, undo or redo did not do what it should.
#include "BenchSupport.h"

#include "app/EducationEdition.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "hl7/HL7SocketConnection.h"
#include "hl7/MllpFramer.h"
#include "instruments/GroupConfig.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalGroups.h"
#include "medical/MedicalSchedule.h"
#include "shapes/structured/Grid.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using BenchSupport::maximum;
using BenchSupport::median;

namespace {

/// The health edition: the ward table's controls are on.
class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

constexpr double kTargetMs = 200;
constexpr int kRuns = 5;

const char *const kSurnames[] = {"Smith", "Müller", "García", "Nowak", "Rossi", "Dubois", "Jensen", "Kowalski",
                                 "Novák", "Horvat", "Silva", "Murphy", "Virtanen", "Papadopoulos", "Öztürk",
                                 "Ivanova", "Andersson", "Costa", "Schneider", "Lefèvre"};
const char *const kGivenNames[] = {"Anna", "Jonas", "Émile", "Sofia", "Luka", "Maja", "Noah", "Zoë",
                                   "Mateo", "Ingrid", "Kai", "Léa", "Oskar", "Nina", "Ömer", "Clara"};

MedicalRecordPtr patient(QRandomGenerator &random, int i)
{
    auto record = std::make_shared<MedicalRecord>(QDate(2024, 1, 1).addDays(random.bounded(365)));
    record->patientId = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
    record->patientName = QStringLiteral("%1 %2")
                              .arg(QString::fromUtf8(kSurnames[random.bounded(int(std::size(kSurnames)))]),
                                   QString::fromUtf8(kGivenNames[random.bounded(int(std::size(kGivenNames)))]));
    record->patientSex = int(random.bounded(3));
    record->roomNumber = QStringLiteral("W%1-%2").arg(1 + random.bounded(40)).arg(random.bounded(1000), 3, 10, QLatin1Char('0'));
    record->bedNumber = QString(QLatin1Char(char('A' + random.bounded(4))));
    record->notesPlain = QStringLiteral("Observation %1").arg(random.bounded(100000));
    record->patientIsAdmitted = true;
    return record;
}

QByteArray hl7Message(const QByteArray &event, const QByteArray &id, const QByteArray &patientId)
{
    // A03 has a message structure of its own; A01 and A08 share ADT_A01's.
    const QByteArray structure = event == "A03" ? "ADT_A03" : "ADT_A01";
    return "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^" + event + "^" + structure + "|" + id + "|P|2.4\r"
         + "EVN|" + event + "|20240105082900\r"
         + "PID|1||" + patientId + "^^^HOSP^MR||Nowak^Zoë||19700312|F\r"
         + "PV1|1|I|W7^201^B";
}

/// Sends `text` over MLLP to 127.0.0.1:port from a thread of its own while
/// this thread's event loop runs (the schedule answers on it); returns the
/// acknowledgement, empty when none came.
QByteArray roundTrip(int port, const QByteArray &text)
{
    QByteArray ack;
    QEventLoop loop;
    std::thread sender([&] {
        FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket && ::connect(socket.get(), reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
            HL7SocketConnection connection(std::move(socket));
            connection.idleTimeoutMs = 60000;
            if (writeMllpMessage(connection, text) > 0)
                readMllpMessage(connection, ack);
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    sender.join();
    return ack;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A home of its own: nothing of the bench reaches the user's settings.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    setHl7AllowedSenders({});
    initIcons();
    HealthEdition health;
    Grid::setEdition(&health);
    QTextStream out(stdout);
    bool ok = true;
    const auto report = [&](const QString &what, const QVector<double> &times) {
        const double worst = maximum(times);
        out << what << ": median " << median(times) << " ms, worst " << worst << " ms (target <= " << kTargetMs
            << " ms)\n";
        out.flush();
        ok = ok && worst <= kTargetMs;
    };

    auto *schedule = new MedicalSchedule;
    QRandomGenerator random(20261218);
    MedicalSchedule::Contents contents;
    for (int i = 0; i < MedicalSchedule::maxRows; ++i) {
        MedicalRecordPtr record = patient(random, i);
        contents.patients.insert(record->patientId, record);
        contents.records.append(record);
    }
    schedule->setContents(contents);

    Canvas canvas;
    canvas.resize(1920, 1080);
    Document document;
    auto page = std::make_shared<Page>();
    document.insertPage(0, page);
    canvas.setDocument(&document);
    canvas.setPage(page);
    auto grid = std::make_shared<Grid>(schedule, &canvas);
    grid->setScheduleSupport(MedicalGridSupport::shared());
    grid->setBoundingRect(QRectF(0, 0, 1600, 900));
    grid->updateContentHeight();
    page->addShape(grid);

    QImage texture(1600, 900, QImage::Format_ARGB32_Premultiplied);
    const auto repaint = [&] {
        texture.fill(Qt::transparent);
        QPainter painter(&texture);
        grid->paintContent(&painter);
    };
    // The table is on the board before: fonts and icons are loaded once per run.
    repaint();
    const auto headingOf = [&](int column) {
        const int k = grid->columnOrder().indexOf(column);
        return QPointF(grid->columnLeft(k) + 10, grid->boundingRect().top() + grid->headerHeight() / 2);
    };
    const auto tap = [&](int column) {
        grid->tap(headingOf(column), grid);
        repaint();
    };

    // Each run sorts by the room (the first from the rows' own order), then
    // by the name twice, and undoes the last sort.
    QVector<double> ascending, descending, byRoom, undone;
    for (int run = 0; run < kRuns; ++run) {
        byRoom << BenchSupport::timeMs([&] { tap(MedicalSchedule::RoomBedColumn); });
        ascending << BenchSupport::timeMs([&] { tap(MedicalSchedule::NameColumn); });
        descending << BenchSupport::timeMs([&] { tap(MedicalSchedule::NameColumn); });
        undone << BenchSupport::timeMs([&] {
            document.undo();
            repaint();
        });
    }
    const QString rows = QStringLiteral(" (%L1 rows)").arg(schedule->rowCount());
    report(QStringLiteral("sort by room / bed") + rows, byRoom);
    report(QStringLiteral("sort by patient name") + rows, ascending);
    report(QStringLiteral("sort by patient name again, descending") + rows, descending);
    report(QStringLiteral("undo of that sort") + rows, undone);
    if (grid->sortedColumn() != MedicalSchedule::NameColumn || grid->sortOrder() != 0) {
        out << "the undo did not give the ascending sort by name back\n";
        ok = false;
    }

    schedule->startListening(0);
    while (schedule->listeningPort() == 0)
        app.processEvents(QEventLoop::WaitForMoreEvents, 10);
    const int port = schedule->listeningPort();
    QVector<double> admissions, discharges, updates;
    int answered = 0;
    for (int run = 0; run < kRuns; ++run) {
        // One row below the bound, so that the admission brings it to the bound.
        const QByteArray middle = schedule->recordAt(schedule->rowCount() / 2)->patientId.toLatin1();
        discharges << BenchSupport::timeMs([&] {
            if (roundTrip(port, hl7Message("A03", "OUT-" + QByteArray::number(run), middle)).contains("MSA|AA|"))
                ++answered;
            repaint();
        });
        // The hospital's update of a patient's name: the row moves.
        const QByteArray other = schedule->recordAt(schedule->rowCount() / 3)->patientId.toLatin1();
        updates << BenchSupport::timeMs([&] {
            if (roundTrip(port, hl7Message("A08", "UPD-" + QByteArray::number(run), other)).contains("MSA|AA|"))
                ++answered;
            repaint();
        });
        admissions << BenchSupport::timeMs([&] {
            if (roundTrip(port, hl7Message("A01", "IN-" + QByteArray::number(run), "N" + QByteArray::number(run)))
                    .contains("MSA|AA|"))
                ++answered;
            repaint();
        });
    }
    schedule->stopListening();
    report(QStringLiteral("admission A01 into the table sorted by name, sent to answered and painted") + rows,
           admissions);
    report(QStringLiteral("discharge A03 from the middle of it"), discharges);
    report(QStringLiteral("update A08 of a patient's name, its row moving"), updates);
    if (answered != 3 * kRuns) {
        out << answered << " of " << 3 * kRuns << " messages answered AA\n";
        ok = false;
    }

    // The edits by hand: the dialogs answer at once, as the teacher's
    // accepted form or picker would.
    ensureGroupsLoaded();
    GroupMember doctor = GroupMember::fromName(QStringLiteral("Dr Moss"));
    doctor.id = QUuid::createUuid();
    MedicalGroups::doctors().append(doctor);
    int edits = 0;
    MedicalGridSupport::Prompts prompts;
    prompts.newRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                            MedicalGridSupport::RecordWrite &write) {
        write = [record, n = edits] {
            record->patientName = QStringLiteral("Hand Added %1").arg(n);
            record->roomNumber = QStringLiteral("W9-%1").arg(n);
            record->bedNumber = QStringLiteral("B");
            record->notesPlain = QStringLiteral("Came by ambulance");
        };
        return true;
    };
    prompts.editRecord = [&](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                             MedicalGridSupport::RecordWrite &write) {
        write = [record, n = edits] {
            record->patientName = QStringLiteral("Aa Edited %1").arg(n);
            record->notesPlain = QStringLiteral("Nil by mouth");
        };
        return true;
    };
    prompts.personnel = [&](GroupMember &member) {
        member = doctor;
        return true;
    };
    prompts.equipment = [](QUuid &id) {
        id = QUuid::createUuid();
        return true;
    };
    prompts.fields = [](MedicalSchedule &, MedicalRecord &record, QVector<MedicalSchedule::CustomColumn> &, bool &) {
        record.customFieldValues.insert(QStringLiteral("Diet"), QStringLiteral("soft"));
        return true;
    };
    MedicalGridSupport::setPrompts(prompts);
    struct HandStep {
        QString what;
        std::function<void(int row)> edit;
        /// What the edited record shows when the edit holds.
        std::function<bool(const MedicalRecord &)> holds;
    };
    struct Times {
        QVector<double> done, undone, redone;
    };
    const QPointF newRecordButton = grid->controlButtonRect().center();
    QVector<HandStep> steps{
        {QStringLiteral("a record added by hand, one row below the bound"),
         [&](int) { grid->tap(newRecordButton, grid); },
         [&](const MedicalRecord &r) { return r.patientName == QStringLiteral("Hand Added %1").arg(edits); }},
        {QStringLiteral("a record's form edited: name and notes, its row moving"), [&](int row) { grid->editRecord(row); },
         [&](const MedicalRecord &r) { return r.patientName == QStringLiteral("Aa Edited %1").arg(edits); }},
        {QStringLiteral("a doctor given from the row menu"), [&](int row) { grid->assignPersonnel(row); },
         [&](const MedicalRecord &r) { return r.doctors.contains(doctor.id); }},
        {QStringLiteral("an item of equipment given from the row menu"), [&](int row) { grid->assignEquipment(row); },
         [&](const MedicalRecord &r) { return r.equipment.size() == 1; }},
        {QStringLiteral("a custom field value set from the row menu"), [&](int row) { grid->editFields(row); },
         [&](const MedicalRecord &r) { return r.customFieldValues.contains(QStringLiteral("Diet")); }},
    };
    QVector<Times> times(steps.size());
    int failedSteps = 0;
    for (int run = 0; run < kRuns; ++run) {
        // One row below the bound, which the added record fills.
        auto discharge = std::make_shared<MedicalRecord>(QDate());
        discharge->triggerEvent = QStringLiteral("A03");
        discharge->patientId = schedule->recordAt(run)->patientId;
        schedule->receive(discharge);
        for (int k = 0; k < steps.size(); ++k) {
            const HandStep &step = steps.at(k);
            Times &took = times[k];
            ++edits;
            // The added record is the last row; the others edit a row of the
            // middle, another each run.
            const int row = schedule->rowCount() / 2 + 7 * run + k;
            const int rowsBefore = schedule->rowCount();
            const int history = document.historyPosition();
            took.done << BenchSupport::timeMs([&] {
                step.edit(row);
                repaint();
            });
            const MedicalRecordPtr record = k == 0 ? schedule->recordAt(schedule->rowCount() - 1) : schedule->recordAt(row);
            const bool made = document.historyPosition() == history + 1 && record && step.holds(*record)
                && schedule->rowCount() == rowsBefore + (k == 0 ? 1 : 0);
            took.undone << BenchSupport::timeMs([&] {
                document.undo();
                repaint();
            });
            const bool undone = schedule->rowCount() == rowsBefore && (k == 0 || !step.holds(*record));
            took.redone << BenchSupport::timeMs([&] {
                document.redo();
                repaint();
            });
            const bool redone = schedule->rowCount() == rowsBefore + (k == 0 ? 1 : 0) && step.holds(*record);
            if (!made || !undone || !redone) {
                out << step.what << ", run " << run << ": " << (made ? "" : "not made ") << (undone ? "" : "not undone ")
                    << (redone ? "" : "not redone") << "\n";
                ++failedSteps;
            }
        }
    }
    for (int k = 0; k < steps.size(); ++k) {
        report(steps.at(k).what + rows, times.at(k).done);
        report(QStringLiteral("  its undo"), times.at(k).undone);
        report(QStringLiteral("  its redo"), times.at(k).redone);
    }
    if (failedSteps > 0)
        ok = false;
    out.flush();
    return ok ? 0 : 1;
}
