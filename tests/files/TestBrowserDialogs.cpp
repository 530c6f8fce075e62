// The file browser's form and interface, and the overwrite question.

#include "files/FileBrowser.h"

#include <QMovie>
#include "files/FolderView.h"
#include "files/OverwriteDialog.h"
#include "ui/IconSet.h"

#include "ui_FileBrowser.h"

#include <QtTest>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

namespace {

// Marks every text of one translation context.
class MarkingTranslator : public QTranslator
{
public:
    // Only the pointer is kept, so the context string must outlive the translator. The tests pass
    // string literals, which do.
    explicit MarkingTranslator(const char *context)
        : m_context(context)
    {
    }
    // A QTranslator without a loaded catalogue reports itself empty, and installTranslator() then
    // returns false and sends no LanguageChange event. This one makes its texts in translate(), so
    // it must claim to hold some.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string sends Qt on to the next installed translator and at last to the source
        // text. For the context "OverwriteDialog", the source "Yes" becomes "[OverwriteDialog]
        // Yes".
        if (qstrcmp(context, m_context) != 0)
            return QString();
        return QStringLiteral("[") + QLatin1String(context) + QStringLiteral("] ") + QString::fromUtf8(source);
    }

private:
    const char *m_context;
};

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot whose name ends in _data
// supplies the rows for the slot it is named after.
class TestBrowserDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formHasOneLocalTab();
    void formKeepsAGivenName();
    void navigationColumnStays300Wide_data();
    void navigationColumnStays300Wide();
    void busyIndicatorStaysSmall();
    void metaObjectTable();
    void overwriteResult_data();
    void overwriteResult();
    void overwriteTextsAndContext();
};

void TestBrowserDialogs::initTestCase()
{
    // Runs once before the other tests, so the icons are set up before the first dialog is built.
    initIcons();
}

void TestBrowserDialogs::formHasOneLocalTab()
{
    // The browser is not shown here: the values below must hold as soon as the constructor
    // returns.
    FileBrowser browser;
    Ui::FileBrowser *form = browser.form();
    QCOMPARE(browser.objectName(), QStringLiteral("FileBrowser"));
    QCOMPARE(form->tabWidget->count(), 1);
    QCOMPARE(form->tabWidget->currentIndex(), 0);
    QCOMPARE(form->tabWidget->currentWidget(), form->localContent);
    QCOMPARE(form->tabWidget->tabText(0), QStringLiteral("Local Content"));
    QVERIFY(form->tabWidget->documentMode());
    QCOMPARE(form->fileView->parentWidget(), form->localContent);
    // qobject_cast gives null for another class, so this checks the run-time type and not just the
    // declared one.
    QVERIFY(qobject_cast<FolderView *>(form->quickAccessView));
    QVERIFY(form->folderView->isHeaderHidden());
    // The dialog's own hidden default button takes Return from the form's.
    QVERIFY(!form->acceptBtn->isDefault());
    // In a QDialog an autoDefault button becomes the default one when it gets focus, and Return
    // would then press it.
    QVERIFY(!form->saveBtn->autoDefault());
    // Without a focus policy, a click on the button leaves the keyboard focus where it was.
    QCOMPARE(form->addFilesBtn->focusPolicy(), Qt::NoFocus);
    QCOMPARE(form->addFilesBtn->text(), QStringLiteral("Add to workspace"));
    QCOMPARE(form->fileNameLbl->text(), QStringLiteral("File name:"));
    QCOMPARE(form->maximizeBtn->toolTip(), QStringLiteral("Maximize"));
    QCOMPARE(form->searchBtn->statusTip(), QStringLiteral("Search images"));
    QCOMPARE(form->searchBtn->iconSize(), QSize(24, 24));
    QVERIFY(!form->searchBtn->icon().isNull());
    // The bare form is titled "Form", as formKeepsAGivenName() shows, so this title is set on top
    // of what setupUi() does.
    QCOMPARE(browser.windowTitle(), QStringLiteral("Add Files"));
    QCOMPARE(browser.minimumSize(), QSize(1108, 567));
    QCOMPARE(form->sizeGrip->minimumSize(), QSize(32, 32));
    QCOMPARE(form->dlgButtonsLayout->spacing(), 18);
    QCOMPARE(form->verticalLayout_4->contentsMargins(), QMargins(0, 16, 0, 0));
}

void TestBrowserDialogs::formKeepsAGivenName()
{
    Dialog dialog;
    // The name has to be set before setupUi(), because the generated code names the widget only if
    // its object name is still empty.
    dialog.setObjectName(QStringLiteral("pickLesson"));
    Ui::FileBrowser form;
    form.setupUi(&dialog);
    QCOMPARE(dialog.objectName(), QStringLiteral("pickLesson"));
    QCOMPARE(form.tabWidget->count(), 1);
    QVERIFY(form.acceptBtn->isDefault());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Form"));
}

void TestBrowserDialogs::navigationColumnStays300Wide_data()
{
    QTest::addColumn<QSize>("size");
    // 1108 x 567 is also the browser's minimum size, so this row is the narrowest window possible.
    QTest::newRow("at 1108") << QSize(1108, 567);
    QTest::newRow("at 1600") << QSize(1600, 900);
}

void TestBrowserDialogs::navigationColumnStays300Wide()
{
    QFETCH(QSize, size);
    FileBrowser browser;
    // A shown window may be resized by the window system with a delay, hence the wait for exposure
    // and the polling comparison of the size.
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    browser.resize(size);
    QTRY_COMPARE(browser.size(), size);
    // Lays out the children at once; otherwise their geometry could still be the old one until a
    // posted layout event is handled.
    browser.layout()->activate();
    QCOMPARE(browser.form()->navArea->width(), 300);
    // QRect::right() is left + width - 1. At 1108 the edge must lie beyond 1048, at 1600 beyond
    // 1540, so the tabs and not the navigation column take the extra width.
    const int right = browser.form()->tabWidget->geometry().right();
    QVERIFY2(right > size.width() - 60, qPrintable(QString::number(right)));
}

void TestBrowserDialogs::busyIndicatorStaysSmall()
{
    FileBrowser browser;
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QLabel *busy = browser.form()->busyIndicator;
    QVERIFY(busy->movie());
    // Loads the first frame, so that there is a picture to measure whether or not the movie has
    // advanced.
    busy->movie()->jumpToFrame(0);
    const QPixmap picture = busy->movie()->currentPixmap();
    // The picture must be larger than the 52 x 26 limit checked below. With a smaller one, those
    // checks would pass without any scaling.
    QVERIFY(picture.width() > 52 && picture.height() > 26);
    QVERIFY(busy->hasScaledContents());
    QVERIFY(busy->width() <= 52);
    QVERIFY(busy->height() <= 26);
    QVERIFY(busy->text().isEmpty());
}

void TestBrowserDialogs::metaObjectTable()
{
    // The inherited methods come first in a meta-object, so the class's own begin at
    // methodOffset(). Moc puts signals before slots and keeps the order of declaration within each
    // group.
    const QMetaObject &meta = FileBrowser::staticMetaObject;
    // Signatures are in normalized form, where a const reference appears as the plain type.
    // Adding, renaming or reordering a signal or slot means changing this list too; a default
    // argument would add an entry for the shorter signature.
    const QList<QByteArray> expected{
        "addFile(QString)",
        "addOnlineMedia(MediaDataPtr)",
        "redoSearch(QString,QString)",
        "closeClicked()",
        "folderChanged(QModelIndex,QModelIndex)",
        "folderViewTapAndHold(QPoint)",
        "fileChanged(QModelIndex,QModelIndex)",
        "startSearch()",
        "addSelectedFiles()",
        "minimize()",
        "toggleMaximized()",
        "mediaFound(QString,MediaDataPtr)",
        "addProviderSection(QString,bool)",
        "applyProviderFilter(QString,QString)",
        "widgetFocused(QWidget*,QWidget*)",
        "fileClicked(QModelIndex)",
        "onlineFileClicked(QModelIndex)",
        "fileDoubleClicked(QModelIndex)",
        "quickAccessClicked(QModelIndex)",
        "folderClicked(QModelIndex)",
        "quickAccessTapAndHold(QPoint)",
        "filesLayoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)",
        "toggleFavorite()",
        "gridView()",
        "listView()",
        "onlineOptions()",
        "save()",
        "load()",
        "cancel()",
        "enterPressed()",
    };
    // A failed comparison leaves the function, so the loop below runs only when each index has a
    // matching entry.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        QCOMPARE(method.methodSignature(), expected.at(i));
        QCOMPARE(method.methodType(), i < 3 ? QMetaMethod::Signal : QMetaMethod::Slot);
        // Indexes 0 to 2 are the signals, which are public in Qt; index 3 is closeClicked(),
        // protected; from index 4 on the slots are private.
        const QMetaMethod::Access access =
            i < 3 ? QMetaMethod::Public : (i == 3 ? QMetaMethod::Protected : QMetaMethod::Private);
        QCOMPARE(method.access(), access);
    }
    // Equal count and offset mean that the class adds no properties of its own; the next line does
    // the same for enumerators.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QVERIFY(QMetaType::type("QWidget*") != QMetaType::UnknownType);
}

void TestBrowserDialogs::overwriteResult_data()
{
    // The answer is the object name of a button, or one of the words "close" and "escape", which
    // overwriteResult() handles apart.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Yes") << "yesBtn" << int(QDialog::Accepted);
    QTest::newRow("No") << "noBtn" << int(QDialog::Rejected);
    QTest::newRow("close button") << "close" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
}

void TestBrowserDialogs::overwriteResult()
{
    QFETCH(QString, answer);
    QFETCH(int, result);
    OverwriteDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("OverwriteDialog"));
    QVERIFY(dialog.hasTitleBar());
    // exec() blocks in its own event loop, so the answer is queued beforehand and given once that
    // loop runs.
    QTimer::singleShot(0, &dialog, [&dialog, answer] {
        if (answer == QLatin1String("close"))
            dialog.closeClicked();
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QPushButton *>(answer)->click();
    });
    // Ends a dialog that ignored its answer. 42 is neither Accepted (1) nor Rejected (0), so the
    // test then fails instead of hanging. With the dialog as context, the timer dies with it.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    QCOMPARE(dialog.exec(), result);
}

void TestBrowserDialogs::overwriteTextsAndContext()
{
    MarkingTranslator overwrite("OverwriteDialog");
    MarkingTranslator browser("FileBrowser");
    // With only the FileBrowser context marked, plain texts in the block below prove that the
    // overwrite dialog does not look its texts up there.
    QCoreApplication::installTranslator(&browser);
    {
        // The block destroys this dialog before the second translator arrives; the next one is
        // built afterwards and takes its texts from it.
        OverwriteDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirm overwrite"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(),
                 QStringLiteral("File already exists. Do you want to replace it?"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->styleSheet(), QStringLiteral("color: white;"));
        QCOMPARE(dialog.size(), QSize(285, 115));
    }
    QCoreApplication::installTranslator(&overwrite);
    {
        OverwriteDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("[OverwriteDialog] Confirm overwrite"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("yesBtn"))->text(),
                 QStringLiteral("[OverwriteDialog] Yes"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("noBtn"))->text(),
                 QStringLiteral("[OverwriteDialog] No"));
    }
    QCoreApplication::removeTranslator(&overwrite);
    QCoreApplication::removeTranslator(&browser);
}

QTEST_MAIN(TestBrowserDialogs)
#include "TestBrowserDialogs.moc"
