/*
 * These tests load and save equipment.config in one temporary folder and check the result three
 * ways: in the list behind equipmentGroups(), through findEquipmentItem, and in the file on disk.
 * That list and the folder are shared by the test methods, so a test that needs known contents
 * first puts its own file in place and loads it. The refused save has to run before the first
 * load, which is why it sits in initTestCase.
 */
#include "app/ConfigProblems.h"
#include "medical/EquipmentConfig.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/JsonTool.h"
#include "tests/TestFolders.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path)
{
    // A missing file reads as a marker text, so it can't be mistaken for an empty one in a
    // comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QUuid ecgId("a1b2c3d4-0000-4000-8000-0000000000aa");
const QUuid pumpId("b1b2c3d4-0000-4000-8000-0000000000bb");

} // namespace

/// equipment.config and the equipment catalogue.
class TestEquipmentConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString folderWithFixture()
    {
        // QFile::copy refuses to overwrite, so the copy left by the previous test has to go first
        // or the next call would end in qFatal.
        QFile::remove(m_dir.filePath("equipment.config"));
        if (!QFile::copy(TestFolders::source(QStringLiteral("fixtures/equipment.config")),
                         m_dir.filePath("equipment.config")))
            qFatal("cannot copy the fixture");
        return m_dir.path();
    }

private slots:
    void initTestCase()
    {
        const QString folder = folderWithFixture();
        // The expected warning is announced before the call that logs it; QtTest also fails the
        // test if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("never loaded"));
        QVERIFY(!saveEquipment(folder));
    }

    // Problems reported in one test must not add to the count that corruptFileIsKeptAside takes.
    void cleanup() { ConfigProblems::take(); }

    void roundTrip()
    {
        const QString folder = folderWithFixture();
        loadEquipment(folder);
        EquipmentGroups &groups = equipmentGroups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).groupName, QString("Monitors"));
        QCOMPARE(groups.at(0).equipment.size(), 3);
        QCOMPARE(groups.at(0).equipment.at(0).id, ecgId);
        QCOMPARE(groups.at(0).equipment.at(0).storedPhoto.size(), QSize(3, 2));
        QCOMPARE(groups.at(0).equipment.at(2).storedPhoto.size(), QSize(2, 2)); // BMP
        // Held as a copy, because the id from this first load is compared with the saved text and
        // looked up again after the reload.
        const EquipmentItem noId = groups.at(0).equipment.at(1);
        QVERIFY(noId.hasId());
        QVERIFY(noId.storedPhoto.isNull());
        QVERIFY(groups.at(1).groupName.isEmpty());
        QVERIFY(groups.at(1).equipment.isEmpty());

        QVERIFY(saveEquipment(folder));
        const QJsonObject json = JsonTool::parse(m_dir.filePath("equipment.config"));
        QCOMPARE(json.keys(), QStringList{"groups"});
        const QJsonArray jsonGroups = json.value("groups").toArray();
        QCOMPARE(jsonGroups.at(1).toObject(), (QJsonObject{{"groupName", ""}, {"equipment", QJsonArray()}}));
        const QJsonArray items = jsonGroups.at(0).toObject().value("equipment").toArray();
        // QJsonObject::keys() is sorted, so the lists here are alphabetical whatever the order in
        // the file.
        for (const QJsonValue &item : items)
            QCOMPARE(item.toObject().keys(), (QStringList{"id", "name", "photo"}));
        QCOMPARE(items.at(0).toObject().value("id").toString(), QString("a1b2c3d4-0000-4000-8000-0000000000aa"));
        QCOMPARE(items.at(1).toObject().value("photo"), QJsonValue(""));
        QCOMPARE(QUuid(items.at(1).toObject().value("id").toString()), noId.id);

        loadEquipment(folder);
        QCOMPARE(findEquipmentItem(pumpId).name, QString("Pump"));
        QCOMPARE(findEquipmentItem(noId.id).name, QString("No id"));
        QCOMPARE(findEquipmentItem(ecgId).storedPhoto.toImage().pixelColor(1, 1), QColor(Qt::red));
        // Views show a stored photo at its own size, not the default icon.
        QCOMPARE(findEquipmentItem(ecgId).photo().size(), QSize(3, 2));
    }

    // Photos are kept as the file holds them: a PNG is written back byte for
    // byte, a photo of another format as a PNG of the same pixels.
    void photosAreWrittenAsRead()
    {
        const QString folder = folderWithFixture();
        // Read before the save, which replaces this file.
        const QJsonObject before = QJsonDocument::fromJson(readAll(m_dir.filePath("equipment.config"))).object();
        loadEquipment(folder);
        QVERIFY(saveEquipment(folder));
        const QJsonObject after = JsonTool::parse(m_dir.filePath("equipment.config"));
        auto photoText = [](const QJsonObject &json, int item) {
            return json.value("groups").toArray().at(0).toObject().value("equipment").toArray().at(item)
                .toObject().value("photo").toString();
        };
        QCOMPARE(photoText(after, 0), photoText(before, 0));
        const QByteArray bmp = QByteArray::fromBase64(photoText(before, 2).toLatin1());
        const QByteArray png = QByteArray::fromBase64(photoText(after, 2).toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));
        // QImage equality also compares the pixel format, so both sides are brought to one format
        // first.
        QCOMPARE(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32),
                 QImage::fromData(bmp).convertToFormat(QImage::Format_ARGB32));
    }

    void nullIdFindsNothing()
    {
        loadEquipment(folderWithFixture());
        EquipmentItem typed;
        typed.id = QUuid();
        typed.name = "null id item";
        // With an item that really has a null id in the list, a plain comparison of ids would find
        // it; the lookup must still come back empty.
        equipmentGroups()[0].equipment.append(typed);
        QVERIFY(!findEquipmentItem(QUuid()).hasId());
        QVERIFY(findEquipmentItem(QUuid()).name.isEmpty());
        QVERIFY(!findEquipmentItem(QUuid::createUuid()).hasId());
    }

    void corruptFileIsKeptAside()
    {
        const QString path = m_dir.filePath("equipment.config");
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The closing brace is missing, so this does not parse as JSON.
        file.write("{\"groups\": 5");
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable"));
        loadEquipment(m_dir.path());
        QVERIFY(equipmentGroups().isEmpty());
        QCOMPARE(ConfigProblems::take().size(), 1);
        // A load that failed on a corrupt file still permits saving, and the old bytes must
        // survive under the other name.
        QVERIFY(saveEquipment(m_dir.path()));
        const QStringList aside = QDir(m_dir.path()).entryList({"equipment.config.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(m_dir.filePath(aside.first())), QByteArray("{\"groups\": 5"));
    }

    void failedSaveReportsFailureAndKeepsOldFile()
    {
        const QString folder = folderWithFixture();
        loadEquipment(folder);
        const QByteArray before = readAll(m_dir.filePath("equipment.config"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        {
            // The inner block ends the limit's life before the file is read back and compared.
            FileSizeLimit limit(64);
            QVERIFY(!saveEquipment(folder));
        }
        QCOMPARE(readAll(m_dir.filePath("equipment.config")), before);
    }
};

QTEST_MAIN(TestEquipmentConfig)
#include "TestEquipmentConfig.moc"
