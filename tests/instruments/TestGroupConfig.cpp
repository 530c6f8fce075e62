/*
 * Exercises loading, saving and looking up class groups against a real groups.config in a
 * temporary folder. Most tests copy the fixture there, call loadGroups() and then check the shared
 * store behind groupList(), or the bytes and JSON that saveGroups() wrote. The store outlives a
 * test function, so the refusal to save before a first load can be checked only in initTestCase(),
 * which runs ahead of the rest. One folder serves the whole class, so a test that needs its own
 * groups.config removes the earlier one first.
 */
#include "app/ConfigProblems.h"
#include "instruments/GroupConfig.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/JsonTool.h"
#include "tests/TestFolders.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

namespace {

QString fixturePath(const QString &name)
{
    return TestFolders::source(QStringLiteral("fixtures/") + name);
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened yields a marker, so it cannot pass for an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QPixmap solid(int w, int h, const QColor &color)
{
    QPixmap pixmap(w, h);
    pixmap.fill(color);
    return pixmap;
}

// A PNG that declares a picture of width x height and holds no pixels (the
// header chunks carry correct checksums, so only the size can refuse it).
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // A chunk is the data length in big-endian order, the four type letters, the data and a
    // checksum. The length counts the data alone, while the checksum covers type and data. For
    // IHDR the length is 13: two sizes of 4 bytes and five single bytes.
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray bytes;
        const quint32 length = quint32(data.size());
        bytes.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        const QByteArray typed = type + data;
        bytes.append(typed);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
        bytes.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
        return bytes;
    };
    QByteArray header;
    for (quint32 v : {width, height})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    // The five bytes after the sizes are bit depth 8, colour type 6 (RGB with alpha), compression
    // 0, filter 0 and no interlacing.
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // IHDR is followed directly by IEND, so the result is 8 + 25 + 12 = 45 bytes whatever size it
    // declares.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IEND", {});
}

// The ids the fixture gives Anna and Ben. Anna's id occurs in two groups, which lookUps() relies
// on.
const QUuid annaId("6b29fc40-ca47-1067-b31d-00dd010662da");
const QUuid benId("3f2504e0-4f89-11d3-9a0c-0305e82c3301");

} // namespace

/// groups.config and the class groups store: the file's documented form, the
/// loaded mark that guards saving, and the look-ups.
class TestGroupConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString folderWithFixture()
    {
        // QFile::copy never overwrites, so a copy left or changed by an earlier test has to go
        // first; otherwise the copy fails and qFatal ends the run.
        QFile::remove(m_dir.filePath("groups.config"));
        if (!QFile::copy(fixturePath("groups.config"), m_dir.filePath("groups.config")))
            qFatal("cannot copy the fixture");
        return m_dir.path();
    }

private slots:
    void initTestCase()
    {
        // Before anything was loaded, saving must not replace the file with
        // the empty store.
        const QString folder = folderWithFixture();
        // Announcing the warning also makes it mandatory: the test fails if the message never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("never loaded"));
        QVERIFY(!saveGroups(folder));
        QCOMPARE(readAll(m_dir.filePath("groups.config")), readAll(fixturePath("groups.config")));
    }

    // Takes the problems the last test reported, so that they do not count in the next one;
    // corruptFileIsKeptAside() expects exactly one.
    void cleanup() { ConfigProblems::take(); }

    void readsEveryFieldOfTheFile()
    {
        loadGroups(folderWithFixture());
        const GroupList &groups = groupList();
        // Names that differ only in case stay separate groups in file order, so the first "Class
        // 5b" is index 0 and "class 5b" is index 1.
        QCOMPARE(groups.groupNames(), (QStringList{"Class 5b", "class 5b", "Empty group"}));
        QCOMPARE(groups.members(0).size(), 4);
        QVERIFY(groups.members(2).isEmpty());

        const GroupMember anna = groups.member(0, 0);
        QCOMPARE(anna.id, annaId); // braces and upper case accepted
        QCOMPARE(anna.externalId, QString("ext-1"));
        QCOMPARE(anna.name, QString("Anna"));
        QCOMPARE(anna.emailAddress, QString("anna@example.org"));
        QCOMPARE(anna.phone, QString("+49 30 1234"));
        QCOMPARE(anna.number, 7);
        QCOMPARE(anna.storedPhoto.size(), QSize(3, 2));
        // The bottom right pixel of the 3 x 2 picture, to show that pixels were decoded and not
        // just a size.
        QCOMPARE(anna.storedPhoto.toImage().pixelColor(2, 1), QColor(Qt::red));

        const GroupMember noId = groups.member(0, 1);
        QCOMPARE(noId.number, 1); // missing number
        QVERIFY(noId.storedPhoto.isNull());
        const GroupMember badId = groups.member(0, 2);
        // 0 is a number of its own and is not replaced by the 1 that a missing number gets.
        QCOMPARE(badId.number, 0);
        // Members without a usable id get fresh ids of their own.
        QVERIFY(noId.hasId());
        QVERIFY(badId.hasId());
        QVERIFY(noId.id != badId.id);

        const GroupMember ben = groups.member(0, 3);
        QCOMPARE(ben.storedPhoto.size(), QSize(2, 2)); // a BMP photo is recognised
    }

    void writesTheDocumentedForm()
    {
        const QString folder = folderWithFixture();
        loadGroups(folder);
        // The member read without id and photo gets a half-transparent picture, so one member
        // carries both the fresh id and the alpha value through saving and reloading.
        groupList().members(0)[1].storedPhoto = solid(5, 4, QColor(10, 20, 30, 128));
        QVERIFY(saveGroups(folder));

        const QJsonObject json = JsonTool::parse(m_dir.filePath("groups.config"));
        // keys() comes back sorted, so the expected lists are alphabetical, and an extra key fails
        // as surely as a missing one.
        QCOMPARE(json.keys(), QStringList{"groups"});
        const QJsonArray groups = json.value("groups").toArray();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).toObject().keys(), (QStringList{"groupName", "members"}));
        // A missing key would give an undefined value, which differs from an empty array, so an
        // empty group must still write its "members".
        QCOMPARE(groups.at(2).toObject().value("members"), QJsonValue(QJsonArray()));

        const QJsonArray members = groups.at(0).toObject().value("members").toArray();
        const QStringList allKeys{"emailAddress", "externalId", "id", "name", "number", "phone", "photo"};
        for (const QJsonValue &m : members)
            QCOMPARE(m.toObject().keys(), allKeys);
        const QJsonObject anna = members.at(0).toObject();
        QCOMPARE(anna.value("id").toString(), QString("6b29fc40-ca47-1067-b31d-00dd010662da"));
        QCOMPARE(anna.value("number").toInt(), 7);
        QCOMPARE(members.at(2).toObject().value("number"), QJsonValue(0));
        // A member without photo is written with the empty text.
        QCOMPARE(members.at(2).toObject().value("photo"), QJsonValue(""));
        // Photos are PNG whatever they were read as.
        const QByteArray benPhoto = QByteArray::fromBase64(members.at(3).toObject().value("photo").toString().toLatin1());
        QVERIFY(benPhoto.startsWith("\x89PNG"));
        // The fresh id of a member read without one is written, and kept.
        const QString freshId = members.at(1).toObject().value("id").toString();
        // 36 characters are 32 hex digits and 4 hyphens, the form without braces.
        QCOMPARE(freshId.size(), 36);
        QVERIFY(!QUuid(freshId).isNull());

        loadGroups(folder);
        // Equal ids show that the fresh id is made once and then read from the file, not made anew
        // by each load.
        QCOMPARE(groupList().member(0, 1).id, QUuid(freshId));
        const QImage photo = groupList().member(0, 1).storedPhoto.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(photo.size(), QSize(5, 4));
        QCOMPARE(photo.pixel(0, 0), qRgba(10, 20, 30, 128));
        QCOMPARE(groupList().member(0, 0).storedPhoto.toImage().pixelColor(0, 0), QColor(Qt::red));
    }

    void changesAfterStartUpLoadAreKeptAndSaved()
    {
        const QString folder = folderWithFixture();
        loadGroups(folder); // as at start-up
        groupList().addGroup("New class", {GroupMember::fromName("Carla")});
        // Later users do not re-read the file and drop the new group.
        QCOMPARE(groupList().groupNames().last(), QString("New class"));
        QCOMPARE(findGroupMemberByName("carla").name, QString("Carla"));
        QVERIFY(saveGroups(folder));
        loadGroups(folder); // the editors' "cancel"
        // The fixture's 3 groups and the new one, now read from the file; without the save this
        // reload would give 3.
        QCOMPARE(groupList().groupCount(), 4);
    }

    void lookUps()
    {
        loadGroups(folderWithFixture());
        QCOMPARE(findGroupMember(annaId).name, QString("Anna")); // the earlier group wins
        QCOMPARE(findGroupMember("class 5b", annaId).name, QString("Anna again"));
        // Group names are compared with their case, so "CLASS 5B" is neither of the two groups and
        // the result has the null id.
        QCOMPARE(findGroupMember("CLASS 5B", annaId).id, QUuid());
        QCOMPARE(findGroupMember("Class 5b", benId).name, QString("Ben"));
        QCOMPARE(findGroupMemberByExternalId("class 5b", "ext-1").name, QString("Anna again"));
        QVERIFY(!findGroupMemberByExternalId("class 5b", "EXT-1").hasId());
        // Member names ignore case, unlike the group names and external ids above.
        QCOMPARE(findGroupMemberByName("BEN").id, benId);

        // An unknown name still gives a filled member: the name asked for and the default number
        // 1. Only hasId() tells it from a stored one.
        const GroupMember unknown = findGroupMemberByName("Nobody");
        QVERIFY(!unknown.hasId());
        QCOMPARE(unknown.name, QString("Nobody"));
        QCOMPARE(unknown.number, 1);
    }

    void nullIdNeverFindsARealMember()
    {
        loadGroups(folderWithFixture());
        // Even a name-only member put into the store is not handed out for "no id".
        groupList().addMember(0, GroupMember::fromName("Typed name"));
        // The empty name shows that neither a fixture member nor "Typed name" was returned.
        QCOMPARE(findGroupMember(QUuid()).name, QString());
        QCOMPARE(findGroupMember("Class 5b", QUuid()).name, QString());
        QVERIFY(!groupList().containsMember(0, QUuid()));
        // The counter-check: a real id in the same group is found.
        QVERIFY(groupList().containsMember(0, benId));
    }

    void photosAreDecodedWithinLimits_data()
    {
        QTest::addColumn<QByteArray>("photo");
        // At 4 bytes a pixel this picture would take 40 GB once decoded, so it has to be turned
        // down on its header.
        QTest::newRow("header declaring a huge size is refused") << pngDeclaring(100000, 100000);
        // Only 20000 pixels in all, about 80 KB at 4 bytes each, so this row is about the length
        // of one side and not the total.
        QTest::newRow("header wider than the limit is refused") << pngDeclaring(20000, 1);
        QTest::newRow("not a picture") << QByteArray("hello");
    }

    void photosAreDecodedWithinLimits()
    {
        QFETCH(QByteArray, photo);
        const QString path = m_dir.filePath("groups.config");
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Base64 has no quotes or backslashes, so it can go into the JSON text without escaping.
        file.write("{\"groups\": [{\"groupName\": \"Class 5b\", \"members\": [{\"name\": \"Anna\", \"photo\": \""
                   + photo.toBase64() + "\"}]}]}");
        // Closing writes out the buffered text before loadGroups() opens the same path.
        file.close();

        loadGroups(m_dir.path());
        QCOMPARE(groupList().members(0).size(), 1);
        const GroupMember anna = groupList().member(0, 0);
        QCOMPARE(anna.name, QString("Anna")); // the rest of the member is kept
        QVERIFY(anna.storedPhoto.isNull());
    }

    void memberDefaults()
    {
        const GroupMember a;
        const GroupMember b;
        QVERIFY(a.hasId());
        // Each default member gets an id of its own; nullMember() is the way to have one without.
        QVERIFY(a.id != b.id);
        QCOMPARE(a.number, 1);
        QVERIFY(a.storedPhoto.isNull());
        QVERIFY(!GroupMember::nullMember().hasId());
        QCOMPARE(GroupMember::fromName("X").name, QString("X"));
    }

    void corruptFileIsKeptAside()
    {
        const QString folder = m_dir.path();
        const QString path = m_dir.filePath("groups.config");
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text stops inside the members array, so the file as a whole cannot be parsed, unlike
        // a bad photo, which costs only the photo.
        file.write("{\"groups\": [{\"groupName\": \"Class 5b\", \"members\": [");
        file.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable"));
        loadGroups(folder);
        QCOMPARE(groupList().groupCount(), 0);
        QCOMPARE(ConfigProblems::take().size(), 1);
        groupList().addGroup("Typed again", {});
        // A load that met an unusable file still lets the store be saved afterwards. The damaged
        // text must then be found under its own name beside the new file.
        QVERIFY(saveGroups(folder));
        const QStringList aside = QDir(folder).entryList({"groups.config.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(readAll(m_dir.filePath(aside.first())).startsWith("{\"groups\": [{\"groupName\": \"Class 5b\""));
        // The folder outlives this test, so the set-aside file is removed by hand.
        QFile::remove(m_dir.filePath(aside.first()));
    }

    void failedSaveReportsFailureAndKeepsOldFile()
    {
        const QString folder = folderWithFixture();
        loadGroups(folder);
        const QByteArray before = readAll(m_dir.filePath("groups.config"));
        // Varied pixels compress poorly, so the PNG of these 200 x 200 pixels, 120,000 bytes of
        // colour, stays far above the few bytes left by the limit below.
        QImage noise(200, 200, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
        groupList().members(0)[0].storedPhoto = QPixmap::fromImage(noise);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        {
            // The limit is the old size plus 10 bytes: the old content would fit, the store with
            // the noise photo does not. The braces end the limit before the file is read back.
            FileSizeLimit limit(before.size() + 10);
            QVERIFY(!saveGroups(folder));
        }
        // Equal bytes show that a save broken off midway leaves no half-written file in place of
        // the old one.
        QCOMPARE(readAll(m_dir.filePath("groups.config")), before);
    }
};

// QTEST_MAIN creates the GUI application object that QPixmap needs. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestGroupConfig)
#include "TestGroupConfig.moc"
