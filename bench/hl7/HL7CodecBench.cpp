// Parses and re-writes ADT_A01 messages of about 1.2 KB with the pipe codec and
// runs the very same messages, in the same run, through python3-hl7
// (/usr/bin/python3: parse + str) and node-hl7-client (parse + eight field
// reads); prints the three rates and both ratios beside their targets. Also
// times the parse alone and the listener's road of one message (decode, header,
// record, acknowledgement) and reports the peak memory of the process.
//
// node-hl7-client is looked up in the folder that KL_BENCH_NODE_DIR names
// (scripts/bench.sh fills it from npm); when it is missing the bench says so and
// still prints the python ratio.
//
// Usage: bench_hl7_codec [message count] [--codec-only]
//   --codec-only  skips the peers (for profiling the codec alone)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7_24.h"
#include "hl7/MedicalListener.h"
#include "hl7/MessageFactory.h"
#include "hl7/MessageText.h"
#include "hl7/PipeCodec.h"
#include "medical/MedicalRecordReceiver.h"

namespace {

// The targets only decide between "met" and "MISSED" in the output; a missed one does not change
// the exit status.
constexpr double kNodeTarget = 2.0;
constexpr double kPythonTarget = 25.0;

// Derives every varying field from n, so a given count produces the same messages on each run. For
// n = 7 the id is 100007, the operator OP7, the height 157 and the weight 57.5. The remainders
// keep values in a fixed span, such as 150 to 199 for the height.
QString makeMessage(int n)
{
    const QString id = QString::number(100000 + n);
    QStringList s;
    s << QStringLiteral("MSH|^~\\&|LAB|WARD3|kelpa|SCHOOL|20240105083000+0100||ADT^A01^ADT_A01|")
             + id + QStringLiteral("|P|2.4|||AL|NE|DE|UNICODE UTF-8");
    s << QStringLiteral("EVN|A01|20240105082900|||OP%1^Miller^Sam^^^Dr|20240105082900").arg(n % 97);
    s << QStringLiteral("PID|1||%1^^^HOSP^MR~S%1^^^INS^SS||Müller^Jürgen^Karl^^Dr^^L||19700312|M|||"
                        "Hauptstraße %2^^Köln^NW^50667^DE^H~Postfach 9^^Köln^^50600^DE^M||"
                        "0221-555-%2^PRN^PH~^NET^Internet^j.mueller@example.org|0221-777^WPN^PH|de|M|"
                        "CAT||123-45-%2")
             .arg(id)
             .arg(n % 1000);
    s << QStringLiteral("NK1|1|Müller^Anna^Maria|SPO^Spouse^HL70063|Hauptstraße 5^^Köln^^50667^DE|"
                        "0221-555-1212^PRN^PH||EC^Emergency contact^HL70131");
    s << QStringLiteral("PV1|1|I|W3^%1^A^HOSP||||1234^Øster^Lars^^^Dr^MD|5678^Berg^Eva^^^Dr|"
                        "9012^Lind^Per|MED||||ADM|A0||1234^Øster^Lars^^^Dr|IP|V%2^^^HOSP^VN|||||||||||"
                        "||||||||||||20240105083000")
             .arg(n % 300)
             .arg(id);
    s << QStringLiteral("OBX|1|NM|8302-2^Body height^LN||%1|cm^centimeter^UCUM|150-200|N|||F|||"
                        "20240105080000")
             .arg(150 + n % 50);
    s << QStringLiteral("OBX|2|NM|3141-9^Body weight^LN||%1.5|kg^kilogram^UCUM|40-150|N|||F|||"
                        "20240105080500")
             .arg(50 + n % 60);
    s << QStringLiteral("OBX|3|CE|883-9^ABO group^LN||A^A positive^L||||||F|||20240105081000");
    s << QStringLiteral("AL1|1|DA|PEN^Penicillin^L|SV|Rash and swelling|20100101");
    s << QStringLiteral("DG1|1|I10|J18.9^Pneumonia, unspecified^I10||20240105|A");
    s << QStringLiteral("IN1|1|GOLD^Gold plan^L|INS%1^^^HOSP|Health Fund Nord|Postweg 1^^Hamburg^^20095^DE"
                        "||040-123^WPN^PH|GRP7||||20240101|20241231")
             .arg(n % 50);
    // Joined with carriage returns and without a line feed, which leaves the line feed free to
    // part messages in the file written for the peers.
    return s.join(QLatin1Char('\r'));
}

// ru_maxrss is a high-water mark, in kilobytes on Linux. It never falls, so a difference between
// two readings shows how far the peak rose, not what is still held.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds taken by `body` once.
double timed(const std::function<void()> &body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a peer script on the message file; its first output word is the rate.
double peerRate(const QString &program, const QStringList &arguments, QString *failure)
{
    QProcess peer;
    peer.start(program, arguments);
    if (!peer.waitForFinished(-1) || peer.exitStatus() != QProcess::NormalExit
        || peer.exitCode() != 0) {
        *failure = QString::fromLocal8Bit(peer.readAllStandardError()).trimmed();
        // A program that could not be started leaves nothing on standard error, so Qt's own
        // description of the process error is used.
        if (failure->isEmpty())
            *failure = peer.errorString();
        return 0;
    }
    return QString::fromLatin1(peer.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0)
        .toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The record's own log lines would measure the logger, not the road.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Any argument other than --codec-only is read as the count. atoi gives 0 for text that is no
    // number, and the lower bound of 1 keeps the later divisions by count valid.
    int count = 100000;
    bool peers = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--codec-only") == 0)
            peers = false;
        else
            count = std::max(1, std::atoi(argv[i]));
    }

    // Both forms are built before any timing starts: decoded text for the codec runs, UTF-8 bytes
    // for the listener's road and the peers' file. Letters such as ü take two bytes in UTF-8, so
    // the average size is counted on the bytes.
    QVector<QString> messages;
    QVector<QByteArray> received;
    messages.reserve(count);
    received.reserve(count);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        messages.push_back(makeMessage(i));
        received.push_back(messages.back().toUtf8());
        bytes += received.back().size();
    }
    // Taken after the messages exist, so the growth reported later leaves out their storage.
    const long peakBefore = peakKilobytes();

    // Parse + write, the figure compared with the peers.
    std::size_t written = 0;
    QString out;
    // Creating and destroying the message object lies inside the timed body, so its allocations
    // count towards the rate. Summing the output length gives a total that is printed as well.
    const double codecSeconds = timed([&] {
        for (const QString &text : messages) {
            std::unique_ptr<HL7Message> msg(HL7::createMessage(QStringLiteral("ADT_A01")));
            HL7::pipeToMsg(msg.get(), text);
            HL7::msgToPipe(msg.get(), out);
            written += std::size_t(out.size());
        }
    });
    // Read before the parse-only run and the listener's road, which could raise the peak further
    // and would then be charged to parse + write.
    const long peakCodec = peakKilobytes();
    const double ourRate = count / codecSeconds;

    // Parse alone.
    const double parseSeconds = timed([&] {
        for (const QString &text : messages) {
            std::unique_ptr<HL7Message> msg(HL7::createMessage(QStringLiteral("ADT_A01")));
            HL7::pipeToMsg(msg.get(), text);
        }
    });

    // The listener's road of one message, step by step as MedicalListener
    // takes it: text from the received bytes, the header, the record (which
    // parses the whole message), the acknowledgement and its bytes.
    const HL7::ParseOptions options = MedicalListener::parseOptions();
    MedicalRecordReceiver receiver;
    double headerSeconds = 0, recordSeconds = 0, ackSeconds = 0;
    int accepted = 0;
    std::size_t ackBytes = 0;
    for (const QByteArray &frame : received) {
        // Neighbouring phases share a time stamp: t1 ends the header and starts the record, t2
        // ends the record and starts the acknowledgement. No work between them is left out or
        // counted twice.
        auto t0 = std::chrono::steady_clock::now();
        const QString text = HL7::decodeMessageText(frame);
        std::unique_ptr<HL7_24::MSH> msh = HL7::pipeToMSH(text, options);
        HL7::AckRequest request;
        // Field indexes count from 0 with the field separator as field 0, so each is one below the
        // HL7 number. Index 2 is MSH-3, here LAB; index 8 with component 1 is the A01 of
        // ADT^A01^ADT_A01; index 9 is the control id.
        request.sendingApplication = HL7::componentText(msh.get(), 2, 0);
        request.triggerEvent = HL7::componentText(msh.get(), 8, 1);
        request.controlId = HL7::componentText(msh.get(), 9, 0);
        request.processingId = HL7::componentText(msh.get(), 10, 0);
        const QString structure = HL7::messageStructureOf(msh.get());
        // The object is made only to learn whether the factory knows the structure and is
        // destroyed at once. Its cost falls into the header phase.
        const bool known = std::unique_ptr<HL7Message>(HL7::createMessage(structure)) != nullptr;
        auto t1 = std::chrono::steady_clock::now();
        QString error;
        // The && keeps a message of unknown structure away from the receiver; it is then answered
        // with AE and an empty error text.
        const bool taken = known && receiver.receiveMessage(text, structure, options, &error);
        accepted += taken ? 1 : 0;
        auto t2 = std::chrono::steady_clock::now();
        const QString ack = HL7::acknowledgementText(request, taken ? QStringLiteral("AA")
                                                                    : QStringLiteral("AE"),
                                                     error, HL7::timestampFromSystemTime());
        // Encoding to bytes happens before t3, so it belongs to the acknowledgement time.
        ackBytes += std::size_t(HL7::encodeMessageText(ack).size());
        auto t3 = std::chrono::steady_clock::now();
        headerSeconds += std::chrono::duration<double>(t1 - t0).count();
        recordSeconds += std::chrono::duration<double>(t2 - t1).count();
        ackSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    // Total seconds become microseconds per message: 2.5 s over 100000 messages would be 25 us.
    const double roadUs = (headerSeconds + recordSeconds + ackSeconds) * 1e6 / count;

    std::printf("messages: %d ADT_A01, average size %lld bytes\n", count, bytes / count);
    std::printf("pipe codec: %.0f messages/s (parse + write, %zu characters written)\n", ourRate,
                written);
    // Writing is not timed by itself; its share is the parse + write time less the parse-alone
    // time. With 4 s and 3 s over 100000 messages that would print 30 us parse and 10 us write.
    std::printf("pipe codec: %.0f messages/s (parse alone; %.1f us parse, %.1f us write per "
                "message)\n",
                count / parseSeconds, parseSeconds * 1e6 / count,
                (codecSeconds - parseSeconds) * 1e6 / count);
    std::printf("listener road: %.1f us per message (decode + header %.1f, record %.1f, "
                "acknowledgement %.1f; %d/%d taken, %zu acknowledgement bytes)\n",
                roadUs, headerSeconds * 1e6 / count, recordSeconds * 1e6 / count,
                ackSeconds * 1e6 / count, accepted, count, ackBytes);
    std::printf("peak memory: %ld KB (%ld KB holding the messages, %+ld KB during parse + "
                "write)\n",
                peakKilobytes(), peakBefore, peakCodec - peakBefore);
    // A refused message ends the bench with status 1 before the peers run, and also under
    // --codec-only, since that option is looked at only afterwards.
    if (accepted != count) {
        std::printf("listener road: %d messages were not taken\n", count - accepted);
        return 1;
    }
    if (!peers)
        return 0;

    // The folder and the file in it are removed when dir goes out of scope, so it has to outlive
    // both peer runs.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("messages.txt")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    // One message per line, the carriage returns inside it kept.
    for (const QByteArray &frame : received)
        file.write(frame + '\n');
    // Closing flushes the buffered bytes; a peer started before that could read a shortened file.
    file.close();

    // Turns false only when a peer was started and gave no rate. A node peer that is not available
    // is reported as not measured and leaves the status at 0.
    bool ok = true;
    QString failure;
    // KL_BENCH_SOURCE_DIR has to be a string literal macro, because it is joined with the script's
    // path at compile time.
    const double pythonRate = peerRate(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(KL_BENCH_SOURCE_DIR "/hl7/python_hl7_rate.py"), file.fileName()},
        &failure);
    if (pythonRate > 0) {
        std::printf("python3-hl7: %.0f messages/s (parse + str)\n", pythonRate);
    } else {
        std::printf("python3-hl7 run failed: %s\n", qPrintable(failure));
        ok = false;
    }

    const QString nodeDir = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("KL_BENCH_NODE_DIR"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Stays 0 in each branch that does not measure, which also suppresses the ratio line below.
    double nodeRate = 0;
    if (nodeDir.isEmpty()) {
        std::printf("node-hl7-client: not measured (KL_BENCH_NODE_DIR is not set; "
                    "scripts/bench.sh sets it)\n");
    } else if (node.isEmpty()) {
        std::printf("node-hl7-client: not measured (no node program)\n");
    } else if (!QFileInfo::exists(nodeDir + QStringLiteral("/node_modules/node-hl7-client"))) {
        std::printf("node-hl7-client: not measured (not installed in %s: npm could not be "
                    "reached)\n",
                    qPrintable(nodeDir));
    } else {
        // The script gets the folder as its second argument, after the message file.
        nodeRate = peerRate(node,
                            {QStringLiteral(KL_BENCH_SOURCE_DIR "/hl7/node_hl7_rate.js"),
                             file.fileName(), nodeDir},
                            &failure);
        if (nodeRate > 0) {
            std::printf("node-hl7-client: %.0f messages/s (parse + eight field reads)\n",
                        nodeRate);
        } else {
            std::printf("node-hl7-client run failed: %s\n", qPrintable(failure));
            ok = false;
        }
    }

    // Both ratios divide the parse + write rate, not the faster parse-alone one. At 50000
    // messages/s against 20000 the ratio is 2.50 and the node target of 2 is met.
    if (nodeRate > 0)
        std::printf("ratio to node-hl7-client: %.2fx (target %.0fx) %s\n", ourRate / nodeRate,
                    kNodeTarget, ourRate / nodeRate >= kNodeTarget ? "met" : "MISSED");
    if (pythonRate > 0)
        std::printf("ratio to python3-hl7: %.1fx (target %.0fx) %s\n", ourRate / pythonRate,
                    kPythonTarget, ourRate / pythonRate >= kPythonTarget ? "met" : "MISSED");
    return ok ? 0 : 1;
}
