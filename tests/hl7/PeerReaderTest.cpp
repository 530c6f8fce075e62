// python3-hl7 (Debian) as an independent reader of our sample messages and of
// what msgToPipe writes. tests/hl7/peer_read.py prints what it reads as JSON.

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "hl7/MessageFactory.h"
#include "hl7/MessageText.h"
#include "hl7/PipeCodec.h"
#include "tests/HangLimit.h"
#include "tests/TestFolders.h"
#include "tests/PeerCheck.h"

using HL7::HL7Object;

namespace {

const QString kPython = PeerCheck::python3();

QString dataPath(const QString &name)
{
    return TestFolders::source(QStringLiteral("data/") + name);
}

// Runs the script on one file and returns its JSON array. A failed start, a timeout, a non-zero
// exit and output that is not JSON all give an empty array, which the caller then sees as a wrong
// segment count.
QJsonArray peerRead(const QString &path)
{
    QProcess python;
    python.start(kPython, {TestFolders::source(QStringLiteral("peer_read.py")), path});
    if (!python.waitForFinished(HangLimit::kMs) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// One line of the message: a segment object with one of its storages. The pointers are borrowed,
// so a view is usable only while the message it came from lives.
struct SegmentView
{
    QString name;
    const HL7Object *segment;
    const HL7Object::Storage *storage;
};

// Walks depth first and appends to out, occurrence by occurrence and then position by position, so
// the lines of a group's first occurrence come before those of its second. A null child is a
// position without a value.
void collectSegments(const HL7Object *object, QVector<SegmentView> &out)
{
    for (const HL7Object::Storage *storage : object->storages) {
        for (const HL7Object *child : storage->items) {
            if (!child)
                continue;
            if (child->kind == HL7::Segment) {
                // A repeated segment is one object with several storages, while the peer lists
                // lines. Two OBX lines held by one object must therefore give two views.
                for (const HL7Object::Storage *occurrence : child->storages)
                    out.push_back({QString(child->typeName()), child, occurrence});
            } else {
                collectSegments(child, out);
            }
        }
    }
}

QString firstLeaf(const HL7Object *o)
{
    while (o && o->kind == HL7::Data) {
        if (o->isEmpty() || o->storages.front()->items.empty())
            return QString();
        o = o->storages.front()->items.front();
    }
    return o ? o->storages.front()->value : QString();
}

// Our values of one field, keyed like the peer's "repetition.component.sub".
QJsonObject ourLeaves(const HL7Object *field)
{
    QJsonObject leaves;
    // A primitive field is not split, so its text counts as the first part of everything. Empty
    // values get no key here or below, which makes an empty part and an absent one compare equal.
    if (field->kind == HL7::DataElement) {
        if (!field->storages.front()->value.isEmpty())
            leaves.insert(QStringLiteral("1.1.1"), field->storages.front()->value);
        return leaves;
    }
    // Indexes count from 0 and keys from 1: the text 12^^^H&1.2 in a field whose fourth component
    // is composite gives 1.1.1 = 12, 1.4.1 = H and 1.4.2 = 1.2.
    for (int r = 0; r < field->storages.size(); ++r) {
        const auto &items = field->storages[r]->items;
        for (std::size_t c = 0; c < items.size(); ++c) {
            const HL7Object *component = items[c];
            if (!component)
                continue;
            if (component->kind == HL7::DataElement) {
                const QString v = component->storages.front()->value;
                if (!v.isEmpty())
                    leaves.insert(QStringLiteral("%1.%2.1").arg(r + 1).arg(c + 1), v);
                continue;
            }
            if (component->isEmpty())
                continue;
            const auto &subs = component->storages.front()->items;
            for (std::size_t s = 0; s < subs.size(); ++s) {
                // No separator is left below a sub-component, so one whose type is itself
                // composite is compared by its first leaf.
                const QString v = subs[s] ? firstLeaf(subs[s]) : QString();
                if (!v.isEmpty())
                    leaves.insert(QStringLiteral("%1.%2.%3").arg(r + 1).arg(c + 1).arg(s + 1), v);
            }
        }
    }
    return leaves;
}

// The peer's leaves limited to what the field's type defines.
QJsonObject definedLeaves(const QJsonObject &peer, const HL7Object *field)
{
    QJsonObject kept;
    for (auto it = peer.begin(); it != peer.end(); ++it) {
        const QStringList key = it.key().split(QLatin1Char('.'));
        const int component = key.value(1).toInt();
        // With six components defined, key 1.6.1 is kept and 1.7.1 dropped. Primitive fields have
        // no such limit and keep every key.
        if (field->kind == HL7::Data && component > int(field->definitions.size()))
            continue;
        kept.insert(it.key(), it.value());
    }
    return kept;
}

} // namespace

class PeerReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void peerReadsWhatWeRead_data();
    void peerReadsWhatWeRead();
};

void PeerReaderTest::initTestCase()
{
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import hl7")});
    KL_REQUIRE_PEER(probe.waitForFinished(HangLimit::kMs) && probe.exitCode() == 0,
                    "python3-hl7 is missing: run scripts/install-deps.sh");
}

void PeerReaderTest::peerReadsWhatWeRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("structure");
    // The count is checked against both readers, so a line that both of them lost would still fail
    // the row.
    QTest::addColumn<int>("segments");
    QTest::newRow("A01 with OBX, two IN1, a Z-segment") << "adt_a01.hl7" << "ADT_A01" << 12;
    QTest::newRow("A03") << "adt_a03.hl7" << "ADT_A03" << 5;
    QTest::newRow("A04 without MSH-9.3") << "adt_a04.hl7" << "ADT_A01" << 4;
    QTest::newRow("A08 with escapes") << "adt_a08.hl7" << "ADT_A01" << 5;
    QTest::newRow("A08 in Latin-1") << "adt_a08_latin1.hl7" << "ADT_A01" << 4;
    QTest::newRow("A17 two patients") << "adt_a17.hl7" << "ADT_A17" << 8;
    QTest::newRow("A39 two patients") << "adt_a39.hl7" << "ADT_A39" << 7;
}

void PeerReaderTest::peerReadsWhatWeRead()
{
    QFETCH(QString, file);
    QFETCH(QString, structure);
    QFETCH(int, segments);

    QFile in(dataPath(file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    auto msh = HL7::pipeToMSH(bytes);
    QVERIFY(msh);
    // Positions count from 0: field 8 is MSH-9 and its component 2 is MSH-9.3. Empty is accepted
    // for messages that leave it out; a name that is there must match the row.
    const QString named = msh->getObjectSafe(0, 8)->getObjectSafe(0, 2)->getData();
    QVERIFY(named.isEmpty() || named == structure);
    std::unique_ptr<HL7Message> msg(HL7::createMessage(structure));
    HL7::pipeToMsg(msg.get(), bytes);

    const QJsonArray peer = peerRead(dataPath(file));
    QVector<SegmentView> ours;
    collectSegments(msg.get(), ours);
    QCOMPARE(ours.size(), segments);
    QCOMPARE(peer.size(), segments);

    for (int i = 0; i < ours.size(); ++i) {
        const QJsonObject peerSegment = peer[i].toObject();
        const QJsonObject peerFields = peerSegment[QStringLiteral("fields")].toObject();
        QCOMPARE(ours[i].name, peerSegment[QStringLiteral("name")].toString());
        const auto &items = ours[i].storage->items;
        for (std::size_t p = 0; p < items.size(); ++p) {
            const QString k = QString::number(p + 1);
            const QString where = ours[i].name + QLatin1Char('.') + k;
            const HL7Object *field = items[p];
            const QJsonObject peerField = peerFields[k].toObject();
            if (!field) {
                QVERIFY2(peerField.isEmpty(), qPrintable(where + " lost"));
                continue;
            }
            const HL7::HL7StorageData *text = field->kind == HL7::DataElement ? field->storages.front()
                                                                          : nullptr;
            // MSH-1 and MSH-2 are the separators themselves, so cutting them into leaves would
            // give nonsense. They and the fields marked verbatim are compared with the peer's
            // uncut text.
            if (text && (text->verbatim || (ours[i].name == QLatin1String("MSH") && p < 2))) {
                QCOMPARE(text->value, peerField[QStringLiteral("raw")].toString());
                continue;
            }
            const QJsonObject expected = definedLeaves(
                peerField[QStringLiteral("leaves")].toObject(), field);
            QVERIFY2(ourLeaves(field) == expected,
                     qPrintable(where + ": ours "
                                + QJsonDocument(ourLeaves(field)).toJson(QJsonDocument::Compact)
                                + " peer "
                                + QJsonDocument(expected).toJson(QJsonDocument::Compact)));
        }
    }

    // Second half: the peer also reads what we write, and must get the same result as from the
    // original file.
    QString written;
    HL7::msgToPipe(msg.get(), written);
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("written.hl7")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(HL7::encodeMessageText(written));
    // Flushes the buffered bytes; the peer is another process and could otherwise find a file that
    // is still short.
    out.close();
    QCOMPARE(peerRead(out.fileName()), peer);
}

QTEST_GUILESS_MAIN(PeerReaderTest)
#include "PeerReaderTest.moc"
