// The icon set: its artwork in the resources, the slots initIcons fills,
// drawIcon's ring geometry and the pixel tinting of raster icons.
#include "ui/IconSet.h"
#include "ui/SvgRecolorer.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// QImage leaves its pixels uninitialised, so the fill is needed before anything is compared with
// the background.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Draws the renderer stretched over a square image. With the 24-unit grid and the default 48
// pixels, one unit is two pixels, so pixel (24, 28) shows the point (12, 14). Antialiasing leaves
// partly transparent pixels along edges, which is why many checks look at alpha 255 alone.
QImage renderImage(QSvgRenderer *renderer, int size = 48)
{
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Counts fully opaque pixels and leaves antialiased edges out. A null image has no rows and gives
// 0.
int opaqueCount(const QImage &image)
{
    int n = 0;
    // Images taken from pixmaps may come in another format; the cast to QRgb below needs 32-bit
    // pixels with plain, unmultiplied colour.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            n += qAlpha(line[x]) == 255;
    }
    return n;
}

// A square black glyph that fills the whole 24-unit grid: it shows exactly
// where drawIcon put the icon.
std::unique_ptr<QSvgRenderer> solidSquare()
{
    // The fill is pure blue, so isBlue can tell the glyph from a red ring.
    static const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
        "<rect x=\"0\" y=\"0\" width=\"24\" height=\"24\" fill=\"#0000FF\"/></svg>";
    return std::make_unique<QSvgRenderer>(svg);
}

// Exact match, so it holds only for pixels the square covers completely.
bool isBlue(QRgb p)
{
    return qAlpha(p) == 255 && qBlue(p) == 255 && qRed(p) == 0 && qGreen(p) == 0;
}

// Looser than isBlue because the ring is a thin curve whose antialiased pixels may be slightly
// transparent or off pure red.
bool isRed(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Appends all descendants depth first, a parent before its children, and leaves out the starting
// element. Text and comment nodes are passed over.
void collectElements(const QDomElement &element, QList<QDomElement> &out)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        out << child;
        collectElements(child, out);
    }
}

// Lists the files directly in the folder, not in subfolders. They are sorted because QDirIterator
// promises no order, and failure lists should read the same from run to run.
QStringList svgResources()
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/icons/svg"), {QStringLiteral("*.svg")}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

// The tests read the global slots that initTestCase fills once. The one that reloads a renderer
// works on a slot of its own, so the others do not depend on the order in which they run.
class TestIconSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyNamedFileIsInTheResources_data();
    void everyNamedFileIsInTheResources();
    void everySvgIsRecolourableAndDraws();
    void rasterPicturesHaveTheirSizes_data();
    void rasterPicturesHaveTheirSizes();

    void initIconsFillsEverySlot();
    void sameDrawingInTwoColours();
    void ownColourSlotsKeepTheirFileColours();
    void duplicateFilesGetRenderersOfTheirOwn();
    void reloadingASlotReplacesItsRenderer();

    void iconRectInRing_data();
    void iconRectInRing();
    void drawIconWithRing();
    void drawIconWithoutRing();
    void drawIconTransparentRedIsNotTransparent();

    void defaultSourceIcon_data();
    void defaultSourceIcon();

    void tintIconReplacesOnlyPureWhite();
    void tintIconOfEmptyIconIsEmpty();
    void tintedPixmapFromFile();
    void recoloredSvgIconOutlivesItsMaker();

    void contactSheet();
};

void TestIconSet::initTestCase()
{
    initIcons();
}

// Rows come from three sources. Entries of the two icon tables are picked up by themselves, while
// the names and picture paths listed below are kept by hand and need a new line when another file
// is opened by path.
void TestIconSet::everyNamedFileIsInTheResources_data()
{
    QTest::addColumn<QString>("path");
    for (const IconRendererEntry &e : iconRendererTable())
        QTest::newRow(e.name) << iconResourcePath(QLatin1String(e.file));
    for (const IconEntry &e : iconTable())
        QTest::newRow(e.name) << iconResourcePath(QLatin1String(e.file));

    // Files that other parts of the program open by path: command ids and
    // context buttons (":/icons/svg/<id>.svg"), style sheets, delegates, QML.
    const char *svgNames[] = {
        "menu", "home", "edit_undo", "edit_redo", "up-arrow", "draw_pencil", "shapes", "style",
        "text_box", "page", "filebrowser_folder", "sport", "tool_medicalboard", "tool_taskboard",
        "camera", "map", "web", "screen_draw", "layout", "tool_calc", "collaborate",
        "home_save_direct", "home_save", "home_close", "home_minimize", "draw_pen", "draw_marker",
        "draw_eraser", "shapes_rect", "shapes_triangle", "shapes_circle", "shapes_hex",
        "shapes_right_tri", "shapes_left_tri", "shapes_line", "shapes_arrow", "shapes_left_callout",
        "shapes_right_callout", "shapes_star", "text_title", "page_add", "page_remove", "page_prev",
        "page_next", "page_copy", "page_pdf", "page_print", "screen_still", "screen_video", "screen",
        "layout_grid", "layout_line", "layout_scatter", "layout_rotation_lock", "layout_scale_lock",
        "tool_clock", "clock_digital", "stopwatch_analog", "stopwatch_digital", "tool_traffic_light",
        "tool_curtain", "tool_spotlight", "tool_randomizer", "tool_rss", "tool_podcasts",
        "tool_groups", "tool_equipment", "sport_team_roster", "tool_task", "collaborate_enable",
        "collaborate_connect_screen", "collaborate_control_panel", "collaborate_accept_files",
        "crop_crop", "crop_copy", "crop_cancel", "format_color", "bold-text-option",
        "italicize-text", "underline-text-option", "strikethrough", "align-to-left",
        "center-text-alignment", "align-to-right", "filter_photo", "filter_animated_gif",
        "filter_clipart", "filter_line", "filter_transparent", "filter_all", "btnLink",
        "ctFullscreen", "camera_still", "sport_substitute", "traffic_bg", "traffic_red_on",
        "traffic_red_off", "traffic_orange_on", "traffic_orange_off", "traffic_green_on",
        "traffic_green_off", "filebrowser_favorite", "randomize_remove", "randomize_clear",
        "chat_default_avatar", "chat_call", "chat_accept_request", "chat_reject_request",
        "stopwatch_countdown", "stopwatch_countup", "stopwatch_sound", "stopwatch_sound_highlight",
        "clock_analog", "clock_custom", "clock_reset", "clock_slowdown", "clock_speedup",
        "calc_mode", "calc_text", "ui_color_picker", "ui_color_picker_highlight", "ui_color_pin",
        "ui_fullscreen", "page_sidebar_remove", "folderBlue", "filebrowser_desktop",
        "filebrowser_documents", "filebrowser_downloads", "filebrowser_google_drive",
        "filebrowser_one_drive", "filebrowser_pictures", "filebrowser_safety_drive",
        "filebrowser_videos", "browser_grid_view", "browser_list_view", "browser_search",
        "browser_settings", "bookmark", "web_bookmark", "weblinks_bookmark", "weblinks_folder",
        "audio_player", "content"};
    for (const char *name : svgNames)
        QTest::newRow(name) << iconResourcePath(QLatin1String(name));

    // These lie outside the SVG folder and have other suffixes, so they are given as full paths.
    const char *pictures[] = {
        ":/icons/icons/splashscreen.png", ":/icons/icons/drop-down.png", ":/icons/icons/handle.png",
        ":/icons/icons/checkbox_unchecked.png", ":/icons/icons/checkbox_checked.png",
        ":/icons/icons/radio_unchecked.png", ":/icons/icons/radio_checked.png",
        ":/icons/icons/scroll_shaft.png", ":/icons/icons/scroll_handle.png",
        ":/icons/icons/spin_up.png", ":/icons/icons/spin_down.png", ":/icons/icons/tick.png",
        ":/icons/icons/default_avatar.png", ":/icons/icons/map_thumbnail.png",
        ":/icons/icons/video_error.png", ":/icons/icons/ListenNotes.png",
        ":/icons/icons/spinner.gif", ":/icons/icons/progress_animation.gif",
        ":/textures/textures/reflection.png"};
    for (const char *path : pictures)
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestIconSet::everyNamedFileIsInTheResources()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // A raster picture must also decode, since a damaged file would still exist. The SVG files are
    // parsed and drawn in everySvgIsRecolourableAndDraws.
    if (!path.endsWith(QLatin1String(".svg")))
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
}

// Every glyph must be drawn only with shapes the recolourer reaches: recoloured
// to red, each fully covered pixel is pure red. A stroke-only line, an
// <ellipse>, a style= fill or a second colour fails here.
void TestIconSet::everySvgIsRecolourableAndDraws()
{
    const QStringList files = svgResources();
    // Guards the loop below: with an empty listing it would find no failures and the test would
    // pass.
    QVERIFY(files.size() > 200);
    const QStringList drawingTags = SvgRecolorer::defaultTags();
    // Failures are gathered instead of stopping at the first, so one run names all the files that
    // need work.
    QStringList failures;
    for (const QString &file : files) {
        SvgRecolorer recolorer(file);
        const QDomElement root = recolorer.document.documentElement();
        if (root.attribute(QStringLiteral("viewBox")) != QLatin1String("0 0 24 24"))
            failures << file + QStringLiteral(": not on the 24-unit grid");

        // Counts the shapes that carry a fill attribute. With none, the recolourer would have no
        // colour to replace.
        int filled = 0;
        QList<QDomElement> all;
        collectElements(root, all);
        for (const QDomElement &e : all) {
            // Lower case, to compare with the recolourer's tag list and the container names below.
            const QString tag = e.tagName().toLower();
            // Containers draw nothing themselves, so they are exempt from the tag, fill and stroke
            // checks; their children are in the list in their own right.
            if (tag == QLatin1String("svg") || tag == QLatin1String("g"))
                continue;
            if (!drawingTags.contains(tag))
                failures << file + QStringLiteral(": <%1> is not recoloured").arg(tag);
            else if (e.hasAttribute(QStringLiteral("fill")))
                ++filled;
            if (e.hasAttribute(QStringLiteral("stroke")) || e.hasAttribute(QStringLiteral("style")))
                failures << file + QStringLiteral(": stroke or style on <%1>").arg(tag);
        }
        if (filled == 0)
            failures << file + QStringLiteral(": no fill attribute");

        // Pure red, so that any other colour in an opaque pixel must come from a shape that was
        // not recoloured.
        std::unique_ptr<QSvgRenderer> renderer(recolorer.createRenderer(QStringLiteral("#FF0000")));
        if (!renderer->isValid()) {
            failures << file + QStringLiteral(": invalid");
            // An invalid renderer draws nothing, and going on would only add a second failure for
            // the same cause.
            continue;
        }
        const QImage image = renderImage(renderer.get());
        int covered = 0;
        bool foreign = false;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                // Edge pixels are blended, and rounding can shift their colour, so they say
                // nothing reliable about the fill.
                if (qAlpha(p) != 255)
                    continue;
                ++covered;
                foreign = foreign || p != qRgb(255, 0, 0);
            }
        }
        // 48 * 48 / 20 is 2304 / 20 = 115 in integers, so a glyph has to cover about a twentieth
        // of the image.
        if (covered < 48 * 48 / 20)
            failures << file + QStringLiteral(": draws almost nothing (%1 px)").arg(covered);
        if (foreign)
            failures << file + QStringLiteral(": keeps a colour the recolourer does not reach");
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TestIconSet::rasterPicturesHaveTheirSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("check box") << ":/icons/icons/checkbox_checked.png" << QSize(25, 25);
    QTest::newRow("check box off") << ":/icons/icons/checkbox_unchecked.png" << QSize(25, 25);
    QTest::newRow("radio") << ":/icons/icons/radio_checked.png" << QSize(25, 25);
    QTest::newRow("radio off") << ":/icons/icons/radio_unchecked.png" << QSize(25, 25);
    QTest::newRow("scroll shaft") << ":/icons/icons/scroll_shaft.png" << QSize(32, 32);
    QTest::newRow("scroll handle") << ":/icons/icons/scroll_handle.png" << QSize(32, 32);
    QTest::newRow("reflection") << ":/textures/textures/reflection.png" << QSize(256, 256);
}

void TestIconSet::rasterPicturesHaveTheirSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    // Also catches a picture that fails to load, because a null image has size (0, 0).
    QCOMPARE(image.size(), size);
    // The reflection texture alone must be stored without transparency.
    if (path.contains(QLatin1String("reflection")))
        QVERIFY(!image.hasAlphaChannel());
}

void TestIconSet::initIconsFillsEverySlot()
{
    // Fixed counts, so that an entry lost from a table is noticed. Adding or removing an icon
    // means changing the number here.
    QCOMPARE(iconRendererTable().size(), 77);
    QCOMPARE(iconTable().size(), 10);
    for (const IconRendererEntry &e : iconRendererTable()) {
        QVERIFY2(*e.slot, e.name);
        QVERIFY2((*e.slot)->isValid(), e.name);
        // The slot owns its renderer. A QObject parent would be a second owner and could delete it
        // under the slot.
        QVERIFY2(!(*e.slot)->parent(), e.name);
        QVERIFY2(opaqueCount(renderImage(e.slot->get())) > 0, e.name);
    }
    for (const IconEntry &e : iconTable()) {
        QVERIFY2(*e.slot, e.name);
        QVERIFY2(!(*e.slot)->pixmap(32, 32).toImage().isNull(), e.name);
        // A non-null pixmap can still be blank, so at least one opaque pixel is asked for as well.
        QVERIFY2(opaqueCount((*e.slot)->pixmap(32, 32).toImage()) > 0, e.name);
    }
}

// Both slots are expected to show one drawing, so alpha must agree at each pixel and colour alone
// may differ.
void TestIconSet::sameDrawingInTwoColours()
{
    const QImage gray = renderImage(ctSolidLineIcon.get());
    const QImage green = renderImage(ctSolidLineGreenIcon.get());
    int opaque = 0;
    for (int y = 0; y < gray.height(); ++y) {
        for (int x = 0; x < gray.width(); ++x) {
            const QRgb g = gray.pixel(x, y);
            const QRgb n = green.pixel(x, y);
            QCOMPARE(qAlpha(g), qAlpha(n));
            if (qAlpha(g) == 255) {
                ++opaque;
                QCOMPARE(g, QColor(QStringLiteral("gray")).rgb());
                // By name, QColor follows the SVG colour list, where green is (0, 128, 0).
                // Qt::green is (0, 255, 0) and would not match.
                QCOMPARE(n, QColor(QStringLiteral("green")).rgb());
            }
        }
    }
    // Two blank images would pass the comparisons above, so some opaque area is required.
    QVERIFY(opaque > 50);
}

// A slot counts as coloured once one opaque pixel has unequal red, green and blue. A drawing
// recoloured to white, black or gray has no such pixel.
void TestIconSet::ownColourSlotsKeepTheirFileColours()
{
    const IconRendererSlot *ownSlots[] = {&medicalDoctorsIcon, &medicalEquipmentIcon, &medicalNotesIcon,
                                       &medicalCustomFieldsIcon, &medicalMaleIcon, &medicalFemaleIcon,
                                       &buttonRedIcon, &buttonGreenIcon};
    for (const IconRendererSlot *slot : ownSlots) {
        const QImage image = renderImage(slot->get());
        bool coloured = false;
        for (int y = 0; y < image.height() && !coloured; ++y)
            for (int x = 0; x < image.width() && !coloured; ++x) {
                const QRgb p = image.pixel(x, y);
                coloured = qAlpha(p) == 255 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p));
            }
        QVERIFY(coloured);
    }
    // Red and green buttons differ in hue, so they were not made one colour.
    const QRgb red = renderImage(buttonRedIcon.get()).pixel(24, 34);
    const QRgb green = renderImage(buttonGreenIcon.get()).pixel(24, 34);
    // Only the order of the channels is compared, so the shade in the files may change as long as
    // red stays red and green stays green.
    QVERIFY(qRed(red) > qGreen(red));
    QVERIFY(qGreen(green) > qRed(green));
}

void TestIconSet::duplicateFilesGetRenderersOfTheirOwn()
{
    // Each slot deletes its own renderer, so two slots sharing one pointer would delete it twice.
    QVERIFY(chevronDownWhiteIcon.get() != chevronDownWhite2Icon.get());
    QVERIFY(filebrowserFolderWhiteIcon.get() != filebrowserFolderWhite2Icon.get());
    // Separate renderers, yet the same picture pixel for pixel.
    QCOMPARE(renderImage(chevronUpWhiteIcon.get()), renderImage(chevronUpWhite2Icon.get()));
    QCOMPARE(renderImage(chevronDownWhiteIcon.get()).pixel(24, 28), qRgb(255, 255, 255));
}

void TestIconSet::reloadingASlotReplacesItsRenderer()
{
    // A local slot keeps the global ones as initIcons left them.
    IconRendererSlot slot;
    loadRecoloredIcon(slot, iconResourcePath(QStringLiteral("ctPlay")), QStringLiteral("red"));
    QVERIFY(slot && slot->isValid());
    const QImage before = renderImage(slot.get());

    // Draw it through the cache, then reload: the new picture must show, not
    // the cached one of the deleted renderer.
    QImage canvas = blank(48, 48);
    {
        // The block ends the painter before the canvas is read or replaced, which Qt requires of a
        // paint device.
        QPainter painter(&canvas);
        drawIcon(&painter, slot, QRectF(0, 0, 48, 48));
    }
    // The new renderer may be allocated at the address of the deleted one, so a cache that went by
    // the address alone would return the red picture.
    loadRecoloredIcon(slot, iconResourcePath(QStringLiteral("ctPlay")), QStringLiteral("#0000FF"));
    // Cleared, so that blue at the centre can come only from the second drawing.
    canvas = blank(48, 48);
    {
        QPainter painter(&canvas);
        drawIcon(&painter, slot, QRectF(0, 0, 48, 48));
    }
    QVERIFY(opaqueCount(before) > 0);
    QCOMPARE(canvas.pixel(24, 24), qRgb(0, 0, 255));

    loadRecoloredIcon(slot, QStringLiteral(":/icons/svg/no-such-icon.svg"), QStringLiteral("red"));
    // A missing file leaves a renderer in the slot, but an invalid one, so callers that test the
    // slot for null alone will not notice.
    QVERIFY(slot);
    QVERIFY(!slot->isValid());
    canvas = blank(48, 48);
    {
        QPainter painter(&canvas);
        drawIcon(&painter, slot, QRectF(0, 0, 48, 48));
    }
    // The same slot and rectangle as before must now give nothing, not the blue picture drawn
    // last.
    QCOMPARE(opaqueCount(canvas), 0);
}

// With a ring, the icon is inset by a fifth of the side at each edge. For 50 that is 10, leaving
// 30; for 32 it is 6.4, so x is 100 + 6.4 = 106.4 and the width 32 - 12.8 = 19.2.
void TestIconSet::iconRectInRing_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QColor>("ring");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("no ring") << QRectF(0, 0, 50, 50) << QColor(Qt::transparent) << QRectF(0, 0, 50, 50);
    QTest::newRow("red ring") << QRectF(0, 0, 50, 50) << QColor(Qt::red) << QRectF(10, 10, 30, 30);
    QTest::newRow("offset 32") << QRectF(100, 20, 32, 32) << QColor(Qt::gray)
                               << QRectF(106.4, 26.4, 19.2, 19.2);
    // No ring means the colour Qt::transparent, which is black with alpha 0. Red with alpha 0 is a
    // different colour and still makes room for a ring.
    QTest::newRow("red, alpha 0") << QRectF(0, 0, 50, 50) << QColor(255, 0, 0, 0) << QRectF(10, 10, 30, 30);
}

void TestIconSet::iconRectInRing()
{
    QFETCH(QRectF, rect);
    QFETCH(QColor, ring);
    QFETCH(QRectF, expected);
    // The leading colons reach the free function; without them the name would mean this test
    // method.
    const QRectF got = ::iconRectInRing(rect, ring);
    // Values such as 106.4 have no exact binary form, so the comparison allows a tiny error.
    QVERIFY2(qAbs(got.x() - expected.x()) < 1e-9 && qAbs(got.width() - expected.width()) < 1e-9
                 && qAbs(got.y() - expected.y()) < 1e-9 && qAbs(got.height() - expected.height()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
}

// The rectangle starts at 5 and is 50 wide, so the inset of 10 puts the glyph at 15 to 45 and
// leaves a gap between glyph and ring.
void TestIconSet::drawIconWithRing()
{
    auto square = solidSquare();
    QImage image = blank(60, 60);
    {
        QPainter painter(&image);
        drawIcon(&painter, square.get(), QRectF(5, 5, 50, 50), QColor(Qt::red));
    }
    // The icon covers (15, 15) .. (45, 45): three fifths of the rectangle.
    QVERIFY(isBlue(image.pixel(16, 16)));
    QVERIFY(isBlue(image.pixel(44, 44)));
    // Pixel 13 lies in the gap: inside the ring, just outside the glyph.
    QCOMPARE(qAlpha(image.pixel(13, 30)), 0);
    QCOMPARE(qAlpha(image.pixel(30, 13)), 0);
    // The ring passes through the rectangle inset by 2: (7, 7, 46, 46).
    QVERIFY(isRed(image.pixel(30, 7)));
    QVERIFY(isRed(image.pixel(7, 30)));
    // In a 60-pixel image, 52 mirrors 7, since 59 - 7 = 52, so all four sides are tested at
    // matching places.
    QVERIFY(isRed(image.pixel(52, 30)));
    QVERIFY(isRed(image.pixel(30, 52)));
    QCOMPARE(qAlpha(image.pixel(30, 4)), 0);
    // In the corner, about 28 pixels from the centre (30, 30), where a round ring 46 wide reaches
    // 23, so nothing may be drawn.
    QCOMPARE(qAlpha(image.pixel(10, 10)), 0);
}

// The glyph fills the whole rectangle, 5 to 55.
void TestIconSet::drawIconWithoutRing()
{
    auto square = solidSquare();
    QImage image = blank(60, 60);
    {
        QPainter painter(&image);
        drawIcon(&painter, square.get(), QRectF(5, 5, 50, 50), QColor(Qt::transparent));
    }
    QVERIFY(isBlue(image.pixel(6, 6)));
    // With a ring this pixel would be red; here the glyph covers it.
    QVERIFY(isBlue(image.pixel(30, 7)));
    QVERIFY(isBlue(image.pixel(53, 53)));
    QCOMPARE(qAlpha(image.pixel(3, 30)), 0);
    QCOMPARE(qAlpha(image.pixel(57, 30)), 0);
}

// Pins down that a ring colour is recognised by comparing colours and not by its alpha: the glyph
// shrinks as for a visible ring, but the ring itself leaves no mark.
void TestIconSet::drawIconTransparentRedIsNotTransparent()
{
    auto square = solidSquare();
    QImage image = blank(60, 60);
    {
        QPainter painter(&image);
        drawIcon(&painter, square.get(), QRectF(5, 5, 50, 50), QColor(255, 0, 0, 0));
    }
    QVERIFY(isBlue(image.pixel(30, 30)));
    // Inside the rectangle but outside the shrunken glyph; at full size it would be blue.
    QCOMPARE(qAlpha(image.pixel(12, 30)), 0);
    QCOMPARE(qAlpha(image.pixel(30, 7)), 0);
}

// Kinds 0 to 4 each have an icon of their own. Numbers outside that range, here 7 and -1, fall
// back to the wiki icon.
void TestIconSet::defaultSourceIcon_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("slot");
    QTest::newRow("0") << 0 << "wiki";
    QTest::newRow("1") << 1 << "rss";
    QTest::newRow("2") << 2 << "eol";
    QTest::newRow("3") << 3 << "museum";
    QTest::newRow("4") << 4 << "nasa";
    QTest::newRow("7") << 7 << "wiki";
    QTest::newRow("-1") << -1 << "wiki";
}

void TestIconSet::defaultSourceIcon()
{
    QFETCH(int, kind);
    QFETCH(QString, slot);
    // Maps the names used in the rows to the icons in the slots. The pointers are borrowed; the
    // slots keep ownership.
    const QHash<QString, QIcon *> byName = {{"wiki", defaultWikiIcon.get()},
                                           {"rss", defaultRssIcon.get()},
                                           {"eol", defaultEolIcon.get()},
                                           {"museum", defaultMuseumIcon.get()},
                                           {"nasa", defaultNasaIcon.get()}};
    // Checked first because value returns null for an unknown name, and two nulls would compare
    // equal below.
    QVERIFY(::defaultSourceIcon(kind));
    QCOMPARE(::defaultSourceIcon(kind), byName.value(slot));
}

// One pixel for each case: opaque white, half-transparent white, white but for one step of red, an
// ordinary colour, and full transparency. The first two take the tint and the rest stay as they
// are.
void TestIconSet::tintIconReplacesOnlyPureWhite()
{
    QImage source(5, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(255, 255, 255, 255));
    source.setPixel(1, 0, qRgba(255, 255, 255, 128));
    source.setPixel(2, 0, qRgba(254, 255, 255, 255));
    source.setPixel(3, 0, qRgba(200, 10, 10, 255));
    source.setPixel(4, 0, qRgba(0, 0, 0, 0));
    const QIcon tinted = tintIconBlue(QIcon(QPixmap::fromImage(source)));
    QVERIFY(!tinted.isNull());
    // Asks for a size the icon really has, so that no scaling blends neighbouring pixels.
    const QImage out = tinted.pixmap(tinted.availableSizes().first()).toImage().convertToFormat(
        QImage::Format_ARGB32);
    QCOMPARE(out.size(), QSize(5, 1));
    QCOMPARE(out.pixel(0, 0), qRgba(0x00, 0xB0, 0xFB, 255));
    const QRgb half = out.pixel(1, 0);
    QCOMPARE(qAlpha(half), 128);
    // Pixmaps may store colour multiplied by alpha, which rounds. At alpha 128, 0xB0 (176) is
    // stored as 88 and comes back as 175, hence the tolerance of 2.
    QVERIFY(qRed(half) <= 2 && qAbs(qGreen(half) - 0xB0) <= 2 && qAbs(qBlue(half) - 0xFB) <= 2);
    QCOMPARE(out.pixel(2, 0), qRgba(254, 255, 255, 255));
    QCOMPARE(out.pixel(3, 0), qRgba(200, 10, 10, 255));
    // The colour of a fully transparent pixel may be lost on the way through a pixmap, so alpha
    // alone is compared.
    QCOMPARE(qAlpha(out.pixel(4, 0)), 0);

    const QImage dark = tintIconDark(QIcon(QPixmap::fromImage(source))).pixmap(QSize(5, 1)).toImage();
    QCOMPARE(dark.pixel(0, 0), qRgb(30, 30, 30));
    const QImage green = tintIconGreen(QIcon(QPixmap::fromImage(source))).pixmap(QSize(5, 1)).toImage();
    // Full green as in Qt::green, not the darker green of the SVG colour names.
    QCOMPARE(green.pixel(0, 0), qRgb(0, 255, 0));
    const QImage gray = tintIconDarkGray(QIcon(QPixmap::fromImage(source))).pixmap(QSize(5, 1)).toImage();
    QCOMPARE(gray.pixel(0, 0), QColor(Qt::darkGray).rgb());
}

// Nothing to tint gives a null result, both for an empty icon and for a path that cannot be
// loaded, so callers can test with isNull.
void TestIconSet::tintIconOfEmptyIconIsEmpty()
{
    QVERIFY(tintIcon(QIcon(), Qt::red).isNull());
    QVERIFY(tintedPixmapGreen(QStringLiteral(":/icons/icons/no-such.png")).isNull());
}

void TestIconSet::tintedPixmapFromFile()
{
    // The check box picture has a pure white tick on a coloured ground.
    const QString path = QStringLiteral(":/icons/icons/checkbox_checked.png");
    const QImage plain(path);
    const QImage tinted = tintedPixmapGreen(path).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(tinted.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = tinted.pixel(x, y);
            // The OR forces alpha to 255, so the first comparison looks at red, green and blue
            // alone; the second then asks that the pixel was opaque to begin with.
            if ((before | 0xFF000000) == 0xFFFFFFFF && qAlpha(before) == 255) {
                QCOMPARE(after, qRgb(0, 255, 0));
                ++changed;
            } else if (qAlpha(before) == 255) {
                // Other opaque pixels must come through unchanged. Partly transparent ones are
                // left out, as their colour may be rounded.
                QCOMPARE(after, before);
            }
        }
    // Makes sure that the picture had white pixels to replace, without which the loop proves
    // nothing about the tint.
    QVERIFY(changed > 5);
    QCOMPARE(tintedPixmapBlue(path).size(), plain.size());
    QCOMPARE(tintedPixmapDarkGray(path).size(), plain.size());
}

// The copy is drawn after the first icon has gone out of scope, so whatever the icon draws from
// must live as long as the last copy.
void TestIconSet::recoloredSvgIconOutlivesItsMaker()
{
    QIcon copy;
    {
        const QIcon icon = recoloredSvgIcon(iconResourcePath(QStringLiteral("ctPlay")), QStringLiteral("white"));
        copy = icon;
    }
    const QImage image = copy.pixmap(64, 64).toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    // At 64 pixels for 24 units, (28, 32) is the point (10.5, 12), inside the drawing, while (2,
    // 2) is in the empty corner.
    QCOMPARE(image.pixel(28, 32), qRgb(255, 255, 255));
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
}

// Every slot on a contact sheet, each in a cell of its own: in its colour, and
// within a gray ring. Each drawing shows and stays inside the rectangle it is
// given, within the ring inside the ring's inner rectangle. The sheet is
// written to the PNG named by KL_ICON_SHEET, for a person to look at (else to
// a file of the test's own), and reads back as drawn.
void TestIconSet::contactSheet()
{
    // Removes its folder at the end of the test, so without KL_ICON_SHEET no file is left behind.
    QTemporaryDir folder;
    QString out = qEnvironmentVariable("KL_ICON_SHEET");
    if (out.isEmpty()) {
        // The temporary folder matters only if the sheet goes there.
        QVERIFY(folder.isValid());
        out = folder.filePath(QStringLiteral("icons.png"));
    }
    const int cell = 72;
    const int columns = 12;
    const int count = iconRendererTable().size() + iconTable().size();
    // Each cell is 144 wide, for the plain and the ringed drawing side by side, and 88 high with
    // its label. The row count rounds up: 87 entries in 12 columns give (87 + 11) / 12 = 8 rows,
    // so the sheet is 1728 x 704.
    QImage sheet(columns * cell * 2, ((count + columns - 1) / columns) * (cell + 16), QImage::Format_ARGB32);
    sheet.fill(QColor(0x2B, 0x2B, 0x2B));
    QPainter painter(&sheet);
    QFont font;
    font.setPixelSize(9);
    painter.setFont(font);
    const QRect plain(8, 4, 48, 48);
    const QRect ringed(64, 4, 48, 48);
    // Rounded outwards so that antialiased edge pixels count as inside. 48 / 5 is 9.6, so the
    // inner rectangle is (73.6, 13.6) with side 28.8 and becomes (73, 13) with side 30.
    const QRect glyphInRing = ::iconRectInRing(ringed, QColor(Qt::gray)).toAlignedRect();
    // A cell drawn by `draw` on its own.
    const auto drawCell = [&](const std::function<void(QPainter *)> &draw) {
        // A transparent image of its own for each drawing, so that stray pixels show up here and
        // are not mixed with a neighbour's.
        QImage image = blank(cell * 2, cell + 16);
        {
            QPainter cellPainter(&image);
            draw(&cellPainter);
        }
        return image;
    };
    // Without a renderer just the ring is drawn. This is the baseline to compare with, so that
    // ring pixels are not taken for pixels of the glyph.
    const QImage ringAlone = drawCell([&](QPainter *p) { drawIcon(p, nullptr, ringed, QColor(Qt::gray)); });
    // Where `a` and `b` differ: how many pixels in all, and how many inside `rect`.
    const auto differences = [](const QImage &a, const QImage &b, const QRect &rect) {
        QPair<int, int> n{0, 0};
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++n.first;
                    // contains gives a bool, which adds 0 or 1.
                    n.second += rect.contains(x, y);
                }
        return n;
    };
    QStringList failures;
    int i = 0;
    // Copies a finished cell to the next free place, row by row, and writes the name below it.
    // Entry 13, for example, goes to column 1, row 1, at (144, 88). It also advances i, so it must
    // be called once per entry.
    const auto place = [&](const QString &name, const QImage &drawn) {
        const int x = (i % columns) * cell * 2;
        const int y = (i / columns) * (cell + 16);
        painter.drawImage(x, y, drawn);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x, y + 54, cell * 2, 16), Qt::AlignCenter, name);
        ++i;
    };
    // What the icon itself drew is the difference between the image with it and the one without.
    // No difference means an invisible icon; differences outside rect mean that it spills over,
    // and the message gives their number.
    const auto check = [&](const QString &name, const QImage &drawn, const QImage &without, const QRect &rect) {
        const QPair<int, int> changed = differences(drawn, without, rect);
        if (changed.first == 0)
            failures << name + QStringLiteral(": draws nothing in (%1, %2)").arg(rect.x()).arg(rect.y());
        else if (changed.second != changed.first)
            failures << name + QStringLiteral(": %1 px outside (%2, %3) %4 x %5")
                                   .arg(changed.first - changed.second)
                                   .arg(rect.x())
                                   .arg(rect.y())
                                   .arg(rect.width())
                                   .arg(rect.height());
    };
    for (const IconRendererEntry &e : iconRendererTable()) {
        const QString name = QLatin1String(e.name);
        const QImage alone = drawCell([&](QPainter *p) { drawIcon(p, *e.slot, plain); });
        const QImage inRing = drawCell([&](QPainter *p) { drawIcon(p, *e.slot, ringed, QColor(Qt::gray)); });
        check(name, alone, blank(alone.width(), alone.height()), plain);
        // Compared with the ring alone and held to the inner rectangle, so a glyph that touches
        // the ring fails.
        check(name + QStringLiteral(" in its ring"), inRing, ringAlone, glyphInRing);
        // The two images can be laid over each other because they are transparent outside their
        // own halves.
        place(name, drawCell([&](QPainter *p) {
                  p->drawImage(0, 0, alone);
                  p->drawImage(0, 0, inRing);
              }));
    }
    for (const IconEntry &e : iconTable()) {
        const QString name = QLatin1String(e.name);
        // These slots hold QIcon objects, which paint themselves; they have no ringed form, so the
        // right half stays empty.
        const QImage alone = drawCell([&](QPainter *p) { (*e.slot)->paint(p, plain); });
        check(name, alone, blank(alone.width(), alone.height()), plain);
        place(name, alone);
    }
    // The painter must be finished before its image is saved and compared.
    painter.end();
    // A failed check returns here, before the sheet is saved.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QVERIFY(sheet.save(out));
    // PNG loses nothing, so the pixels must match exactly. The conversion is there because the
    // loader picks its own format, and images in different formats may not compare equal.
    QCOMPARE(QImage(out).convertToFormat(QImage::Format_ARGB32), sheet);
}

QTEST_MAIN(TestIconSet)
#include "TestIconSet.moc"
