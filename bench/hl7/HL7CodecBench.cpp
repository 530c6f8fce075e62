// Parses and re-writes 100,000 ADT_A01 messages of about 1 KB with the pipe
// codec and prints messages per second, then runs the same messages through
// python3-hl7 (/usr/bin/python3) for comparison.
//
// Usage: bench_hl7_codec [message count]

#include <chrono>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "hl7/MessageFactory.h"
#include "hl7/PipeCodec.h"

namespace {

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
    return s.join(QLatin1Char('\r'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    QVector<QString> messages;
    messages.reserve(count);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        messages.push_back(makeMessage(i));
        bytes += messages.back().toUtf8().size();
    }

    std::size_t written = 0;
    QString out;
    const auto start = std::chrono::steady_clock::now();
    for (const QString &text : messages) {
        std::unique_ptr<HL7Message> msg(HL7::createMessage(QStringLiteral("ADT_A01")));
        HL7::pipeToMsg(msg.get(), text);
        HL7::msgToPipe(msg.get(), out);
        written += std::size_t(out.size());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double ourRate = count / seconds;
    std::printf("messages: %d, average size %lld bytes\n", count, bytes / count);
    std::printf("pipe codec: %.0f messages/s (parse + write, %zu characters written)\n", ourRate,
                written);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("messages.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    for (const QString &text : messages)
        file.write(text.toUtf8() + '\n');
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KL_BENCH_SOURCE_DIR "/hl7/python_hl7_rate.py"), file.fileName()});
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::printf("python3-hl7 run failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    const double pythonRate = python.readAllStandardOutput().split(' ').value(0).toDouble();
    std::printf("python3-hl7: %.0f messages/s (parse + str)\n", pythonRate);
    std::printf("ratio: %.1fx (target 20x)\n", ourRate / pythonRate);
    return 0;
}
