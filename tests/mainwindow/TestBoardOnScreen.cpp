// What the board of a lesson window shows on the screen of an X server with a
// window manager (openbox, with or without xcompmgr composing): run by
// tests/private_x.sh with KL_X_WM set, driven with real X input (xdotool),
// checked on the pixels the X server shows.
//   - a PDF page shows again when its lesson page comes back through the
//     page bar after its picture was dropped;
//   - a text box shows its text as soon as its edit ends; a selected box
//     edited again hides its selection handles while the edit is open and
//     shows them once it ended;
//   - a tag, a quiz card and a group, new and edited again, show nothing of
//     themselves under their editor while it is open (no old title under the
//     new one) and show as they paint themselves as soon as it ended.

#include "app/Clock.h"
#include "canvas/Canvas.h"
#include "canvas/GestureRecognizer.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/FormatToolbar.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/OverrideDragListView.h"
#include "mainwindow/PageBar.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/Text.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/Tag.h"
#include "ui/Compositing.h"
#include "ui/IconSet.h"
#include "ui/ModalDialogs.h"
#include "ui/VirtualKeyboard.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QStringList at(QPoint global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

bool click(QPoint global)
{
    return xdotool(at(global) << QStringLiteral("click") << QStringLiteral("1"));
}

/// What the X server shows in a rectangle of the screen (the root window's
/// pixels: whatever is stacked on top there, as composed when a compositor
/// runs).
QImage onScreen(const QRect &global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// Pixels of `picture` within `tolerance` of `colour`.
int pixelsNear(const QImage &picture, const QColor &colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return count;
}

/// Pixels of `picture` dark enough to be black text's ink.
int inkIn(const QImage &picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += qGray(picture.pixel(x, y)) < 100;
    return count;
}

const QColor pageTwoBlue(0x26, 0x73, 0xD9);
/// The fill of a selection frame's handles.
const QColor handleGreen(150, 255, 150);

/// Three pages of their own colours; the second, landscape, is blue.
bool writeColouredPdf(const QString &path)
{
    const QList<QSizeF> sizes{QSizeF(595, 842), QSizeF(842, 595), QSizeF(420, 595)};
    const QList<QColor> colours{QColor(0xD9, 0x40, 0x40), pageTwoBlue, QColor(0x33, 0xB3, 0x4D)};
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(sizes.first(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < sizes.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(sizes.at(i), QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.newPage();
        }
        painter.fillRect(QRectF(QPointF(0, 0), sizes.at(i)), colours.at(i));
    }
    return painter.end();
}

std::shared_ptr<PdfDocument> onlyPdf(const PagePtr &page)
{
    for (const ShapePtr &shape : page->shapes()) {
        if (auto pdf = std::dynamic_pointer_cast<PdfDocument>(shape))
            return pdf;
    }
    return nullptr;
}

std::shared_ptr<Text> lastText(const PagePtr &page)
{
    std::shared_ptr<Text> found;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto text = std::dynamic_pointer_cast<Text>(shape))
            found = text;
    }
    return found;
}

template <class T>
std::shared_ptr<T> lastOf(const PagePtr &page)
{
    std::shared_ptr<T> found;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto typed = std::dynamic_pointer_cast<T>(shape))
            found = typed;
    }
    return found;
}

/// The one-line editor open on the canvas, if any.
QTextEdit *openEditor(Canvas *canvas)
{
    for (QTextEdit *editor : canvas->findChildren<QTextEdit *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

/// A shape's look alone on the white board (page pixels of `area`).
QImage paintedAlone(Shape *shape, const QRect &area)
{
    QImage painted(area.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    painter.translate(-area.topLeft());
    shape->paint(&painter);
    return painted;
}

/// Pixels in which the screen's picture of a shape's area differs clearly
/// from the shape painted alone on the white board, out of those where
/// either of them holds more than the white board.
std::pair<int, int> mismatchWithPainted(const QImage &screen, Shape *shape, const QRect &area)
{
    const QImage painted = paintedAlone(shape, area);
    const auto far = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))}) > 80;
    };
    int differing = 0;
    int drawn = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb s = screen.pixel(x, y);
            const QRgb p = painted.pixel(x, y);
            differing += far(s, p);
            drawn += far(s, qRgb(255, 255, 255)) || far(p, qRgb(255, 255, 255));
        }
    }
    return {differing, drawn};
}

/// Pixels of a shape's area (page pixels, `screen` its picture on the
/// screen) where the shape painted as it looked (`look`) and the screen still
/// shows paint though neither the editor open over the shape nor the
/// canvas's frame and buttons of the shape paint there: what the screen
/// shows of the shape under its editor. The editor's text cursor, which
/// blinks, is left out.
int shownUnderEditor(const QImage &screen, const QImage &look, Shape *shape, QTextEdit *editor, const QRect &area)
{
    const QPoint editorAt = editor->pos() - area.topLeft();
    QImage alone(area.size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    editor->render(&alone, editorAt, QRegion(), QWidget::DrawChildren);
    QImage decorated(area.size(), QImage::Format_RGB32);
    decorated.fill(Qt::white);
    {
        QPainter painter(&decorated);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.translate(-area.topLeft());
        shape->paintSelection(&painter);
        shape->paintDecorations(&painter);
    }
    const QRect cursor = QRect(editor->viewport()->mapTo(editor, editor->cursorRect().topLeft()) + editorAt,
                               editor->cursorRect().size())
                             .adjusted(-3, -3, 3, 3);
    const auto far = [](QRgb a) {
        return std::max({255 - qRed(a), 255 - qGreen(a), 255 - qBlue(a)}) > 80;
    };
    // (a pixel next to paint counts as painted: edges are smoothed)
    const auto paintNear = [&far](const QImage &image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(x + dx, y + dy) && far(image.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    int shown = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (!far(look.pixel(x, y)) || cursor.contains(x, y) || paintNear(alone, x, y)
                || paintNear(decorated, x, y))
                continue;
            shown += far(screen.pixel(x, y));
        }
    }
    return shown;
}

void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("KL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        folder + QLatin1Char('/') + qEnvironmentVariable("KL_X_WM") + QLatin1Char('-') + name + QStringLiteral(".png"));
}

} // namespace

class TestBoardOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("KL_X_WM"))
            QFAIL("runs under tests/private_x.sh with KL_X_WM=openbox or KL_X_WM=openbox+xcompmgr");
        QVERIFY(m_dir.isValid());
        initIcons();
        LessonWindowServices::instance().useSplash = [] { return false; };
        TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
        ModalDialogs::setRunner([](QDialog *) { return int(QDialog::Rejected); });
        const bool composed = qEnvironmentVariable("KL_X_WM").contains(QLatin1String("xcompmgr"));
        QTRY_COMPARE_WITH_TIMEOUT(compositingActive(), composed, 20000);
    }
    void cleanupTestCase()
    {
        TextEditSession::setSystemKeyboardChooser({});
        ModalDialogs::setRunner({});
        LessonWindowServices::instance().reset();
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void pdfPageShowsWhenItsLessonPageComesBack();
    void endedTextEditShowsAtOnce_data();
    void endedTextEditShowsAtOnce();
    void endedShapeTextEditShowsAtOnce_data();
    void endedShapeTextEditShowsAtOnce();

private:
    /// Opens the lesson (an empty one without a path) in a full-screen window.
    bool openWindow(const QString &lesson = QString());

    QTemporaryDir m_dir;
    MainWindow *m_window = nullptr;
};

bool TestBoardOnScreen::openWindow(const QString &lesson)
{
    m_window = new MainWindow;
    if (!lesson.isEmpty() && !m_window->loadLesson(lesson, nullptr, false))
        return false;
    m_window->showFullScreen();
    return QTest::qWaitForWindowExposed(m_window)
        && QTest::qWaitFor([this] { return m_window->isActiveWindow(); })
        && QTest::qWaitFor([this] { return m_window->geometry() == QGuiApplication::primaryScreen()->geometry(); })
        && m_window->canvas() && m_window->canvas()->page();
}

void TestBoardOnScreen::pdfPageShowsWhenItsLessonPageComesBack()
{
    // Given a lesson of two pages whose first holds a three-page PDF paged to
    // its second page,
    const QString pdfPath = m_dir.filePath(QStringLiteral("colours.pdf"));
    const QString lessonPath = m_dir.filePath(QStringLiteral("pdf-lesson.klp"));
    QVERIFY(writeColouredPdf(pdfPath));
    {
        Document lesson;
        lesson.appendNewPage();
        auto pdf = std::make_shared<PdfDocument>(pdfPath, nullptr);
        pdf->showPage(1);
        pdf->setCenter(QPointF(700, 420));
        lesson.pageAt(0)->addShape(pdf);
        QVERIFY(lesson.save(lessonPath, QPixmap()));
    }
    QVERIFY(openWindow(lessonPath));
    Canvas *canvas = m_window->canvas();
    const PagePtr first = m_window->document()->pageAt(0);
    const PagePtr second = m_window->document()->pageAt(1);
    const std::shared_ptr<PdfDocument> pdf = onlyPdf(first);
    QVERIFY(pdf);
    QCOMPARE(pdf->currentPage(), 1);
    // (the middle of the page's frame, on the screen)
    const QRect frame = pdf->boundingRect().toRect();
    const QRect shown(canvas->mapToGlobal(frame.center() - QPoint(40, 40)), QSize(80, 80));
    const int all = shown.width() * shown.height();
    QTRY_COMPARE_WITH_TIMEOUT(pixelsNear(onScreen(shown), pageTwoBlue, 24), all, 10000);

    // when the page bar shows the second lesson page,
    m_window->showPageBar();
    PageBar *bar = m_window->pageBar();
    QVERIFY(bar);
    auto *list = bar->findChild<OverrideDragListView *>(QStringLiteral("pageList"));
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible() && list->visualRect(list->model()->index(1, 0)).isValid());
    const auto row = [list](int index) {
        return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(index, 0)).center());
    };
    QVERIFY(click(row(1)));
    QTRY_COMPARE(canvas->page(), second);
    // the PDF's page picture goes after a while,
    QTRY_VERIFY_WITH_TIMEOUT(!pdf->holdsPagePicture(), PdfDocument::dropDelayMs() + 10000);
    // the pointer passes over the first page's thumbnail, which paints the
    // PDF's page again,
    QVERIFY(xdotool(at(row(0) + QPoint(0, 12))));
    QVERIFY(xdotool(at(row(0))));
    QTRY_VERIFY(pdf->holdsPagePicture());
    // and the first page is shown again through the page bar,
    QVERIFY(click(row(0)));
    QTRY_COMPARE(canvas->page(), first);

    // then the screen shows the PDF's page in its frame.
    QTRY_VERIFY2_WITH_TIMEOUT(pixelsNear(onScreen(shown), pageTwoBlue, 24) == all,
                              qPrintable(QStringLiteral("%1 of %2 pixels show the page")
                                             .arg(pixelsNear(onScreen(shown), pageTwoBlue, 24))
                                             .arg(all)),
                              10000);
    shoot(QStringLiteral("pdf-page-back"));
}

void TestBoardOnScreen::endedTextEditShowsAtOnce_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("keyboard's close button") << QStringLiteral("close");
}

void TestBoardOnScreen::endedTextEditShowsAtOnce()
{
    QFETCH(QString, ending);
    QVERIFY(openWindow());
    Canvas *canvas = m_window->canvas();
    const PagePtr page = canvas->page();
    // Boxes one after the other, each tapped with the text tool, typed into
    // and ended: each shows its text on the screen once its edit ends.
    const QList<QPoint> taps{QPoint(1200, 250), QPoint(1200, 550), QPoint(500, 650)};
    const QStringList words{QStringLiteral("Photosynthesis"), QStringLiteral("Water"), QStringLiteral("Light")};
    for (int i = 0; i < taps.size(); ++i) {
        m_window->toggleTextTool(QStringLiteral("draw_text"));
        const std::shared_ptr<Text> before = lastText(page);
        QVERIFY(click(canvas->mapToGlobal(taps.at(i))));
        QTRY_VERIFY_WITH_TIMEOUT(lastText(page) != before && TextEditSession::of(lastText(page).get()), 10000);
        const std::shared_ptr<Text> box = lastText(page);
        TextEditSession *edit = TextEditSession::of(box.get());
        QPointer<VirtualKeyboard> keyboard = edit->keyboard();
        QVERIFY(keyboard && QTest::qWaitForWindowExposed(keyboard));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit->editor()));
        QVERIFY(xdotool({QStringLiteral("type"), words.at(i)}));
        QTRY_COMPARE(edit->editor()->toPlainText(), words.at(i));

        // (where the format bar is, the board is white once it has gone)
        const QRect bar(edit->toolbar()->mapToGlobal(QPoint(0, 0)), edit->toolbar()->size());
        if (ending == QLatin1String("escape")) {
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        } else {
            QVERIFY(click(keyboard->mapToGlobal(keyboard->closeButtonRect().center())));
        }
        QTRY_VERIFY(!box->isEditing());
        QTRY_VERIFY(!keyboard);
        QCOMPARE(box->document()->toPlainText(), words.at(i));
        // Once the screen no longer shows the edit's widgets, it shows the box.
        QTRY_COMPARE(pixelsNear(onScreen(bar), Qt::white, 8), bar.width() * bar.height());
        const QRect area(canvas->mapToGlobal(box->boundingRect().topLeft().toPoint()),
                         box->boundingRect().size().toSize());
        QTRY_VERIFY2(inkIn(onScreen(area)) > 20,
                     qPrintable(QStringLiteral("box %1 (\"%2\") shows no text").arg(i + 1).arg(words.at(i))));
    }
    shoot(QStringLiteral("text-boxes-ended-") + ending);

    // The last box, selected, is edited again through its edit button: while
    // the edit is open the screen shows none of its selection handles, and
    // once it ended they show again.
    const std::shared_ptr<Text> box = lastText(page);
    m_window->cancelTool();
    // (the tap that selects it comes after the time of a double tap with the
    // one that made it)
    const qint64 ended = Clock::nowMs();
    QTRY_VERIFY(Clock::nowMs() - ended > GestureRecognizer::doubleTapTime);
    QVERIFY(click(canvas->mapToGlobal(box->boundingRect().center().toPoint())));
    QTRY_VERIFY(canvas->isSelected(box.get()));
    const QRect decorated = box->decoratedRect().toAlignedRect().adjusted(-8, -8, 8, 8);
    const QRect decoratedOnScreen(canvas->mapToGlobal(decorated.topLeft()), decorated.size());
    QTRY_VERIFY(pixelsNear(onScreen(decoratedOnScreen), handleGreen, 24) > 20);
    const qint64 selected = Clock::nowMs();
    QTRY_VERIFY(Clock::nowMs() - selected > GestureRecognizer::doubleTapTime);
    QVERIFY(click(canvas->mapToGlobal(box->controlButtonRect().center().toPoint())));
    QTRY_VERIFY(TextEditSession::of(box.get()));
    TextEditSession *edit = TextEditSession::of(box.get());
    QPointer<VirtualKeyboard> keyboard = edit->keyboard();
    QVERIFY(keyboard && QTest::qWaitForWindowExposed(keyboard));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit->editor()));
    QTRY_VERIFY2(pixelsNear(onScreen(decoratedOnScreen), handleGreen, 24) == 0,
                 qPrintable(QStringLiteral("%1 pixels of selection handles show during the edit")
                                .arg(pixelsNear(onScreen(decoratedOnScreen), handleGreen, 24))));
    shoot(QStringLiteral("text-box-edited-again-") + ending);
    if (ending == QLatin1String("escape"))
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    else
        QVERIFY(click(keyboard->mapToGlobal(keyboard->closeButtonRect().center())));
    QTRY_VERIFY(!keyboard);
    QTRY_VERIFY(!box->isEditing());
    QVERIFY(canvas->isSelected(box.get()));
    QTRY_VERIFY(pixelsNear(onScreen(decoratedOnScreen), handleGreen, 24) > 20);
}

void TestBoardOnScreen::endedShapeTextEditShowsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("tag") << QStringLiteral("tag");
    QTest::newRow("quiz card") << QStringLiteral("card");
    QTest::newRow("group") << QStringLiteral("group");
}

void TestBoardOnScreen::endedShapeTextEditShowsAtOnce()
{
    QFETCH(QString, kind);
    QVERIFY(openWindow());
    Canvas *canvas = m_window->canvas();
    const PagePtr page = canvas->page();
    const std::function<ShapePtr()> last = [&]() -> ShapePtr {
        if (kind == QLatin1String("tag"))
            return lastOf<Tag>(page);
        if (kind == QLatin1String("card"))
            return lastOf<QuizCard>(page);
        return lastOf<Group>(page);
    };
    // A tap with the shape's tool makes it and opens its edit; the word typed
    // is ended with Return. Then its edit button opens the edit again, a new
    // word replaces the first and the keyboard's close button ends the edit.
    if (kind == QLatin1String("tag"))
        m_window->toggleTagTool(QStringLiteral("activity_tag"));
    else if (kind == QLatin1String("card"))
        m_window->toggleQuizTool(QStringLiteral("activity_quiz"));
    else
        m_window->toggleGroupTool(QStringLiteral("activity_group"));
    QVERIFY(click(canvas->mapToGlobal(QPoint(600, 300))));
    QTRY_VERIFY_WITH_TIMEOUT(last() && openEditor(canvas), 10000);
    const ShapePtr shape = last();
    m_window->cancelTool();

    const QStringList words{QStringLiteral("Photosynthesis"), QStringLiteral("Sun")};
    for (int i = 0; i < words.size(); ++i) {
        const QRect area = shape->boundingRect().toAlignedRect();
        const QRect global(canvas->mapToGlobal(area.topLeft()), area.size());
        // How the shape looks as its edit opens: new, as it paints while
        // edited; edited again, as it looked before.
        QImage look = paintedAlone(shape.get(), area);
        if (i > 0) {
            // A tap selects the shape, which shows its buttons; the tap on its
            // edit button comes after the time of a double tap.
            if (!canvas->isSelected(shape.get())) {
                QVERIFY(click(canvas->mapToGlobal(shape->boundingRect().center().toPoint())));
                QTRY_VERIFY(canvas->isSelected(shape.get()));
                const qint64 selected = Clock::nowMs();
                QTRY_VERIFY(Clock::nowMs() - selected > GestureRecognizer::doubleTapTime);
            }
            QVERIFY(click(canvas->mapToGlobal(shape->controlButtonRect().center().toPoint())));
            QTRY_VERIFY(openEditor(canvas));
        }
        QTextEdit *editor = openEditor(canvas);
        if (i == 0)
            look = paintedAlone(shape.get(), area);
        QPointer<VirtualKeyboard> keyboard = canvas->findChild<VirtualKeyboard *>();
        QVERIFY(keyboard && QTest::qWaitForWindowExposed(keyboard));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(xdotool({QStringLiteral("type"), words.at(i)}));
        QTRY_COMPARE(editor->toPlainText(), words.at(i));
        // While the editor is open it shows the shape: the screen shows
        // nothing of the shape under it (no old title under the new one).
        int shown = 0;
        QTRY_VERIFY2((shown = shownUnderEditor(onScreen(global), look, shape.get(), editor, area)) == 0,
                     qPrintable(QStringLiteral("during edit %1 (\"%2\"), %3 pixels of the shape show under the editor")
                                    .arg(i + 1)
                                    .arg(words.at(i))
                                    .arg(shown)));
        if (kind == QLatin1String("tag")) {
            // A tag hides its selection frame while an edit is open (a card
            // and a group keep theirs).
            const QRect decorated = shape->decoratedRect().toAlignedRect().adjusted(-8, -8, 8, 8);
            const QRect decoratedOnScreen(canvas->mapToGlobal(decorated.topLeft()), decorated.size());
            QTRY_VERIFY2(pixelsNear(onScreen(decoratedOnScreen), handleGreen, 24) == 0,
                         qPrintable(QStringLiteral("during edit %1, %2 pixels of selection handles show")
                                        .arg(i + 1)
                                        .arg(pixelsNear(onScreen(decoratedOnScreen), handleGreen, 24))));
        }
        shoot(QStringLiteral("editing-") + kind + QLatin1Char('-') + QString::number(i + 1));
        if (i == 0)
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        else
            QVERIFY(click(keyboard->mapToGlobal(keyboard->closeButtonRect().center())));
        QTRY_VERIFY(!keyboard);
        QTRY_VERIFY(!openEditor(canvas));
        // Once the screen no longer shows the editor, it shows the shape as
        // the shape paints itself now (all but a few edge pixels).
        std::pair<int, int> mismatch;
        QTRY_VERIFY2((mismatch = mismatchWithPainted(onScreen(global), shape.get(), area)).first
                         <= mismatch.second / 200,
                     qPrintable(QStringLiteral("after edit %1 (\"%2\"), %3 of %4 drawn pixels differ")
                                    .arg(i + 1)
                                    .arg(words.at(i))
                                    .arg(mismatch.first)
                                    .arg(mismatch.second)));
    }
    shoot(QStringLiteral("ended-") + kind);
}

QTEST_MAIN(TestBoardOnScreen)
#include "TestBoardOnScreen.moc"
