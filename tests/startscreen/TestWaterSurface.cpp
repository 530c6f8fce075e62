// The water background drawn by OpenGL (Mesa under Xvfb): pictures through
// flat water, the cross-fade and the textures it keeps. It runs on Mesa's
// software renderer (llvmpipe), whatever graphics the machine has; under CI a
// display without the OpenGL 3.0 compatibility functions fails the test.

#include "startscreen/WaterSimulation.h"
#include "startscreen/WaterSurface.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_0>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Linear filtering samples the reflection's centre between its four middle
// texels.
QColor reflectionCentre()
{
    // Flat water looks up the reflection at its centre for every vertex, so this one colour is
    // added to each pixel of a still frame.
    const QImage reflection(QStringLiteral(":/textures/textures/reflection.png"));
    const int cx = reflection.width() / 2;
    const int cy = reflection.height() / 2;
    int r = 0, g = 0, b = 0;
    for (QPoint p : {QPoint(cx - 1, cy - 1), QPoint(cx, cy - 1), QPoint(cx - 1, cy), QPoint(cx, cy)}) {
        const QColor c = reflection.pixelColor(p);
        r += c.red(), g += c.green(), b += c.blue();
    }
    // Whole-number division drops up to 3/4 of a level per channel, well inside the tolerance the
    // tests allow.
    return QColor(r / 4, g / 4, b / 4);
}

QColor plus(QColor a, QColor b)
{
    // Stops at 255 as the frame buffer does: 200 + 100 gives 255.
    return QColor(qMin(255, a.red() + b.red()), qMin(255, a.green() + b.green()),
                  qMin(255, a.blue() + b.blue()));
}

bool near(QColor actual, QColor expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
           && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor actual, QColor expected, QPoint at)
{
    return QStringLiteral("%1 instead of %2 at %3,%4")
        .arg(actual.name(), expected.name())
        .arg(at.x())
        .arg(at.y());
}

} // namespace

// Each test works on a newly shown surface from init() and reads its frames with
// grabFramebuffer(). A grab paints, and once there is a picture, painting also moves the water on,
// so the tests advance the ripples by grabbing and need no timer. Expected colours are the
// picture's colour plus m_reflection, which holds only while the water is flat.
class TestWaterSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void drawsNothingBeforeAPicture();
    void backdropShowsUntilTheFirstPicture();
    void fadeBlendsPreviousAndCurrent_data();
    void fadeBlendsPreviousAndCurrent();
    void fadeLeavesNoStateForTheNextFrame();
    void keepsAtMostTwoPictureTextures();
    void flatWaterShowsThePictureUndistorted();
    void ripplesMoveThePictureThenTicksStopWhenFlat();

private:
    QString picture(const QString &name, QColor colour);
    QString glVersion() const;

    // Lives as long as the test object, so the picture paths stay valid for every surface.
    QTemporaryDir m_dir;
    QColor m_reflection;
    // Owned by the test: made in init(), deleted in cleanup().
    WaterSurface *m_surface = nullptr;
};

void TestWaterSurface::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The pictures go up to 120 per channel, so a reflection below 120 keeps each sum under 240.
    m_reflection = reflectionCentre();
    // Dark pictures, so that adding the reflection does not saturate.
    QVERIFY2(m_reflection.red() < 120 && m_reflection.green() < 120 && m_reflection.blue() < 120,
             qPrintable(m_reflection.name()));
}

void TestWaterSurface::init()
{
    // Runs before every test function and every data row, so textures, fade and ripples of one
    // never reach the next.
    m_surface = new WaterSurface;
    // The size fixes the numbers used below: (160, 120) is the middle of the widget and falls into
    // water cell (60, 60).
    m_surface->setGeometry(QRect(50, 50, 320, 240));
    m_surface->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_surface, HangLimit::kMs));
    m_surface->grabFramebuffer(); // makes the context and resolves the functions
    KL_REQUIRE_PEER(m_surface->isGlReady(),
                    QStringLiteral("OpenGL 3.0 compatibility functions on this display (Mesa's llvmpipe under "
                                   "Xvfb); it offers %1")
                        .arg(glVersion()));
}

void TestWaterSurface::cleanup()
{
    // Qt Test calls cleanup() after a failed test too, so the surface goes whichever check
    // returned early.
    delete m_surface;
    m_surface = nullptr;
}

QString TestWaterSurface::glVersion() const
{
    QOpenGLContext *context = m_surface->context();
    // This text is wanted just when the display offers too little, so there may be no usable
    // context to ask.
    if (!context || !m_surface->isValid())
        return QStringLiteral("no OpenGL context");
    // glGetString() needs a current context. Its results are copied into QStrings before the
    // context is released.
    m_surface->makeCurrent();
    QOpenGLFunctions *gl = context->functions();
    const auto text = [gl](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char *>(gl->glGetString(name)));
    };
    const QString version = text(GL_VERSION) + QStringLiteral(" on ") + text(GL_RENDERER);
    m_surface->doneCurrent();
    return version;
}

QString TestWaterSurface::picture(const QString &name, QColor colour)
{
    // One even colour: bending or filtering cannot change it, so only the fade and the reflection
    // show in the result.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_dir.filePath(name);
    image.save(path);
    return path;
}

void TestWaterSurface::drawsNothingBeforeAPicture()
{
    const QImage before = m_surface->grabFramebuffer();
    // Cleared: nothing the buffer's memory held shows.
    QCOMPARE(before.pixelColor(160, 120), QColor(Qt::black));
    m_surface->addDrop(160, 120);
    for (int i = 0; i < 5; ++i) {
        // Runs from 0 to 1.2, so neither the start, the middle nor the end of a fade draws
        // anything without a picture.
        m_surface->setTransition(i * 0.3);
        QCOMPARE(m_surface->grabFramebuffer(), before);
    }
    // Not even the water moved: the drop still waits for the first step.
    QCOMPARE(m_surface->simulation().dropAt(60, 60), -3.92f);
    QCOMPARE(m_surface->pictureTextureCount(), 0);
}

void TestWaterSurface::backdropShowsUntilTheFirstPicture()
{
    const QColor backdrop(0, 60, 90);
    QImage plain(8, 64, QImage::Format_RGB32);
    plain.fill(backdrop);
    m_surface->setBackdrop(plain);
    // Several frames, as the backdrop has to stay and not just show once.
    for (int i = 0; i < 3; ++i) {
        const QColor expected = plus(backdrop, m_reflection);
        const QColor actual = m_surface->grabFramebuffer().pixelColor(160, 120);
        QVERIFY2(near(actual, expected, 4), qPrintable(describe(actual, expected, QPoint(160, 120))));
    }
    // The backdrop does not count as a picture texture, so it takes no place among the two that a
    // fade needs.
    QCOMPARE(m_surface->pictureTextureCount(), 0);

    // The first picture takes its place.
    m_surface->setImage(picture(QStringLiteral("red.png"), QColor(120, 0, 0)));
    // Waits until the picture is loaded; the next frame could otherwise still show the backdrop.
    m_surface->waitForPicture();
    const QColor expected = plus(QColor(120, 0, 0), m_reflection);
    const QColor actual = m_surface->grabFramebuffer().pixelColor(40, 40);
    QVERIFY2(near(actual, expected, 4), qPrintable(describe(actual, expected, QPoint(40, 40))));
}

void TestWaterSurface::fadeBlendsPreviousAndCurrent_data()
{
    QTest::addColumn<bool>("twoPictures");
    QTest::addColumn<double>("transition");
    // The weight of the newest picture in the expected colour. It is 1 with a single picture
    // whatever the transition, as there is nothing to blend with, and it stops at 1 for 1.7: the
    // start screen's own fade ends slightly above 1.
    QTest::addColumn<double>("currentShare");
    QTest::newRow("one picture") << false << 0.3 << 1.0;
    QTest::newRow("red to blue at 0.25") << true << 0.25 << 0.25;
    QTest::newRow("red to blue at 0") << true << 0.0 << 0.0;
    QTest::newRow("red to blue at 1") << true << 1.0 << 1.0;
    QTest::newRow("red to blue above 1") << true << 1.7 << 1.0;
}

void TestWaterSurface::fadeBlendsPreviousAndCurrent()
{
    QFETCH(bool, twoPictures);
    QFETCH(double, transition);
    QFETCH(double, currentShare);
    const QColor red(120, 0, 0);
    const QColor blue(0, 0, 120);
    m_surface->setImage(picture(QStringLiteral("red.png"), red));
    m_surface->waitForPicture();
    // Puts red on the screen, so that it is the picture blue fades in over.
    m_surface->grabFramebuffer();
    QColor current = red;
    QColor previous = red;
    if (twoPictures) {
        m_surface->setImage(picture(QStringLiteral("blue.png"), blue));
        m_surface->waitForPicture();
        current = blue;
    }
    m_surface->setTransition(transition);
    const QImage frame = m_surface->grabFramebuffer();
    // Green is 0 in both pictures. At a share of 0.25 red is 120 * 0.75 = 90 and blue 120 * 0.25 =
    // 30, before the reflection is added.
    const QColor mixed(qRound(previous.red() * (1 - currentShare) + current.red() * currentShare), 0,
                       qRound(previous.blue() * (1 - currentShare) + current.blue() * currentShare));
    const QColor expected = plus(mixed, m_reflection);
    // Points near two corners as well as the centre: the blend has to be the same all over the
    // surface.
    for (QPoint p : {QPoint(40, 40), QPoint(160, 120), QPoint(280, 200)}) {
        const QColor actual = frame.pixelColor(p);
        QVERIFY2(near(actual, expected, 4), qPrintable(describe(actual, expected, p)));
    }
}

void TestWaterSurface::fadeLeavesNoStateForTheNextFrame()
{
    // The fade's extra texture unit and combiner must be switched off again:
    // the frame after it shows the current picture alone, however often.
    m_surface->setImage(picture(QStringLiteral("red.png"), QColor(120, 0, 0)));
    m_surface->waitForPicture();
    m_surface->grabFramebuffer();
    m_surface->setImage(picture(QStringLiteral("blue.png"), QColor(0, 0, 120)));
    m_surface->waitForPicture();
    m_surface->setTransition(0.5);
    // Paints a frame in the middle of a fade, the kind that switches the extra state on.
    m_surface->grabFramebuffer();
    // Blue stays alive as the previous texture while green shows alone.
    m_surface->setImage(picture(QStringLiteral("green.png"), QColor(0, 120, 0)));
    m_surface->waitForPicture();
    m_surface->setTransition(1.0);
    const QColor expected = plus(QColor(0, 120, 0), m_reflection);
    // The second frame follows one without a fade, so state left behind by either kind would show.
    for (int i = 0; i < 2; ++i) {
        const QColor actual = m_surface->grabFramebuffer().pixelColor(160, 120);
        QVERIFY2(near(actual, expected, 4), qPrintable(describe(actual, expected, QPoint(160, 120))));
    }
}

void TestWaterSurface::keepsAtMostTwoPictureTextures()
{
    const QColor colours[] = {QColor(100, 0, 0), QColor(0, 100, 0), QColor(0, 0, 100)};
    for (int i = 0; i < 3; ++i) {
        m_surface->setImage(picture(QStringLiteral("p%1.png").arg(i), colours[i]));
        m_surface->waitForPicture();
        // Checked before the paint as well as after it, so a third texture may not exist even for
        // a moment in between.
        QVERIFY(m_surface->pictureTextureCount() <= 2);
        m_surface->setTransition(0.5);
        m_surface->grabFramebuffer();
        // The first picture has no predecessor; from the second on, the current and the previous
        // one are kept.
        QCOMPARE(m_surface->pictureTextureCount(), i == 0 ? 1 : 2);
    }
    // The third picture fades over the second; the first is gone.
    m_surface->setTransition(0.5);
    // Half of green's 100 and half of blue's 100. Any red would come from the first picture.
    const QColor expected = plus(QColor(0, 50, 50), m_reflection);
    const QColor actual = m_surface->grabFramebuffer().pixelColor(160, 120);
    QVERIFY2(near(actual, expected, 4), qPrintable(describe(actual, expected, QPoint(160, 120))));
}

void TestWaterSurface::flatWaterShowsThePictureUndistorted()
{
    // Four quadrants: seen through flat water they cover the widget's
    // quadrants, upright and not mirrored.
    QImage quadrants(200, 200, QImage::Format_RGB32);
    {
        // The block destroys the painter before the image is saved, so all its drawing is finished
        // by then.
        QPainter painter(&quadrants);
        painter.fillRect(0, 0, 100, 100, QColor(100, 0, 0));
        painter.fillRect(100, 0, 100, 100, QColor(0, 100, 0));
        painter.fillRect(0, 100, 100, 100, QColor(0, 0, 100));
        painter.fillRect(100, 100, 100, 100, QColor(100, 100, 0));
    }
    const QString path = m_dir.filePath(QStringLiteral("quadrants.png"));
    QVERIFY(quadrants.save(path));
    m_surface->setImage(path);
    m_surface->waitForPicture();
    const QImage frame = m_surface->grabFramebuffer();
    // At the widget's size, so that one point can be looked up in both images.
    const QImage scaled = quadrants.scaled(m_surface->size());
    const int w = m_surface->width();
    const int h = m_surface->height();
    // The points keep clear of the quadrants' borders, where filtering mixes two colours: for a
    // width of 320 the border is at 160 and the nearest points are at 128 and 192.
    for (double fx : {0.1, 0.4, 0.6, 0.9}) {
        for (double fy : {0.1, 0.4, 0.6, 0.9}) {
            const QPoint p(int(w * fx), int(h * fy));
            const QColor expected = plus(scaled.pixelColor(p), m_reflection);
            const QColor actual = frame.pixelColor(p);
            QVERIFY2(near(actual, expected, 4), qPrintable(describe(actual, expected, p)));
        }
    }
}

void TestWaterSurface::ripplesMoveThePictureThenTicksStopWhenFlat()
{
    QImage stripes(160, 120, QImage::Format_RGB32);
    // A checkerboard of 8-pixel squares: (0, 0) is dark, (8, 0) light and (8, 8) dark again. With
    // edges in both directions, a shift of the picture either way changes pixels.
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(120, 120, 120) : qRgb(10, 10, 10));
    const QString path = m_dir.filePath(QStringLiteral("stripes.png"));
    QVERIFY(stripes.save(path));
    m_surface->setImage(path);
    m_surface->waitForPicture();
    const QImage flat = m_surface->grabFramebuffer();
    // Showing a picture on calm water starts no ticks; only touching it does.
    QVERIFY(!m_surface->isRepainting());

    QTest::mousePress(m_surface, Qt::LeftButton, Qt::NoModifier, QPoint(160, 120));
    QTest::mouseRelease(m_surface, Qt::LeftButton, Qt::NoModifier, QPoint(160, 120));
    QVERIFY(m_surface->isRepainting());
    QImage rippled;
    // A few frames let the dip spread, so that the slopes around it bend the picture visibly.
    for (int i = 0; i < 8; ++i)
        rippled = m_surface->grabFramebuffer();
    QVERIFY(rippled != flat);
    QVERIFY(!m_surface->simulation().isSettled());

    // Counts the eight frames above too. The limit turns water that never settles into a failure
    // instead of an endless loop.
    int frames = 8;
    while (m_surface->isRepainting() && frames < 3000) {
        // Stands in for the repaint tick: the paint steps the water and ends the ticks once it is
        // flat.
        m_surface->grabFramebuffer();
        ++frames;
    }
    QVERIFY2(!m_surface->isRepainting(), "the ticks never stopped");
    // The ticks must not end early either, or a ripple would stay frozen on the screen.
    QVERIFY(m_surface->simulation().isSettled());
    // A new touch starts them again.
    QTest::mousePress(m_surface, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(m_surface->isRepainting());
}

namespace {

// Whether a context of the default format has the OpenGL 3.0 functions
// outside a core profile, as the water needs.
bool hasCompatibility30()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    // versionFunctions() gives null when the context does not offer that version and profile. The
    // order matters: it is asked only once the context exists and is current.
    return context.create() && context.makeCurrent(&surface)
           && context.versionFunctions<QOpenGLFunctions_3_0>() != nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // The same pixels on every machine: Mesa's software renderer.
    if (qEnvironmentVariableIsEmpty("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    // Made after the variable is set, because Mesa reads its environment when it is loaded, and
    // also before hasCompatibility30(), which needs an application for its context.
    QApplication app(argc, argv);
    // llvmpipe implements the 3.0 compatibility profile; a Mesa that reports
    // less is told its version, once.
    if (!hasCompatibility30() && qEnvironmentVariableIsEmpty("MESA_GL_VERSION_OVERRIDE")) {
        // By now Mesa may have read its environment, so the program starts itself anew with the
        // same arguments. The variable survives execv(), which keeps the new process from doing
        // this again. Should execv() fail, it returns and the tests run with what the display
        // offers.
        qputenv("MESA_GL_VERSION_OVERRIDE", "3.0COMPAT");
        ::execv("/proc/self/exe", argv);
    }
    TestWaterSurface test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestWaterSurface.moc"
