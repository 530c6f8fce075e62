/*
 * Checks the platform layer as it behaves on Linux: the platform switches, the list of standard
 * fonts, the way from a QFont to its font file, and the resource bundles behind the ":/" paths. No
 * slot relies on another having run first. The font file rows need the DejaVu and Liberation fonts
 * installed, and QTEST_MAIN supplies the GUI application that QFont requires.
 */
#include "app/CurrentWindow.h"
#include "app/Platform.h"
#include "app/ResourceBundles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void switches()
    {
        QVERIFY(!Platform::isWindows);
        QVERIFY(!Platform::isMac);
        QVERIFY(Platform::useSplashProgram());
        // No window yet: nothing to ask, and Linux has no tablet mode anyway.
        QVERIFY(!currentWindow);
        QVERIFY(!Platform::isTabletMode());
    }

    void standardFontsAreOurOwnList()
    {
        const QStringList families = Platform::standardFonts();
        QVERIFY(families.contains(QStringLiteral("DejaVu Sans")));
        QVERIFY(families.contains(QStringLiteral("Liberation Serif")));
        QVERIFY(families.contains(QStringLiteral("Noto Sans")));
        // Splitting a text at its line ends can leave an empty last piece, which must not turn up
        // as a family.
        QVERIFY(!families.contains(QString()));
        // Lessons made on the other platforms keep their lists.
        QFile windows(QStringLiteral(":/std_fonts_win.txt"));
        QVERIFY(windows.open(QIODevice::ReadOnly));
        const QByteArray windowsList = windows.readAll();
        // Counting CRLF pairs checks the line ends too: the same list with bare LF would give 0.
        QCOMPARE(windowsList.count("\r\n"), 167);
        QVERIFY(windowsList.startsWith("Abadi MT Condensed Light\r\n"));
        QFile mac(QStringLiteral(":/std_fonts_mac.txt"));
        QVERIFY(mac.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(mac.readAll()).contains(QStringLiteral("Andal\u00e9 Mono\r\n")));
    }

    void fontFilePath_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("regular") << "DejaVu Sans" << int(QFont::Normal) << false << "DejaVuSans.ttf";
        QTest::newRow("bold finds the bold file") << "DejaVu Sans" << int(QFont::Bold) << false
                                                  << "DejaVuSans-Bold.ttf";
        QTest::newRow("italic serif") << "Liberation Serif" << int(QFont::Normal) << true
                                      << "LiberationSerif-Italic.ttf";
    }

    void fontFilePath()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(QString, fileName);
        QFont font(family);
        font.setWeight(weight);
        font.setItalic(italic);
        const QString path = Platform::fontFilePath(font);
        // isFile() looks at the disk, so a row fails with the path in the message when the font is
        // not installed.
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QVERIFY(QFileInfo(path).isAbsolute());
        QCOMPARE(QFileInfo(path).fileName(), fileName);
    }

    void unknownFamilyGivesAnExistingFileOrNothing()
    {
        // Font matching may put another family in its place, so both results pass; a path to a
        // missing file does not.
        const QString path = Platform::fontFilePath(QFont(QStringLiteral("No Such Family 4711")));
        QVERIFY(path.isEmpty() || QFileInfo(path).isFile());
    }

    void registeringBundlesAgainAddsNothing()
    {
        // Taken before the explicit calls and already holding the three fonts, so both calls meet
        // bundles that are registered.
        const QStringList before = QDir(QStringLiteral(":/fonts")).entryList();
        registerResourceBundles();
        registerResourceBundles();
        QCOMPARE(QDir(QStringLiteral(":/fonts")).entryList(), before);
        QCOMPARE(before, (QStringList{"Lato-Bold.ttf", "Lato-Light.ttf", "Lato-Semibold.ttf"}));
        QVERIFY(QFile::exists(QStringLiteral(":/icons/icons/splashscreen.png")));
    }
};

QTEST_MAIN(TestPlatform)
#include "TestPlatform.moc"
