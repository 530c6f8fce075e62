/*
 * Holds the icon slots and the two tables that tie them to SVG files, and offers the functions
 * that load, paint and tint icons. The run step calls initIcons, which walks the tables and fills
 * the slots through loadRecoloredIcon or a plain QIcon. Painting code then passes a slot to
 * drawIcon. The tint functions and recoloredSvgIcon stand apart from this: they build new icons on
 * demand and leave the slots alone.
 */
#include "ui/IconSet.h"

#include "app/RunHooks.h"
#include "ui/SvgIconEngine.h"
#include "ui/SvgPainting.h"
#include "ui/SvgRecolorer.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSvgRenderer>

// A new icon needs an extern declaration in the header, a definition here and a row in the table
// below. A slot without a row is never filled by initIcons, and drawIcon then paints no icon for
// it.
IconRendererSlot ctSolidLineGreenIcon;
IconRendererSlot ctSolidLineIcon;
IconRendererSlot ctPlayIcon;
IconRendererSlot ctPauseIcon;
IconRendererSlot ctCaptureImageIcon;
IconRendererSlot arrowShapeIcon;
IconRendererSlot arrowRightIcon;
IconRendererSlot textshapeIcon;
IconRendererSlot btnLinkIcon;
IconRendererSlot ctMapProviderIcon;
IconRendererSlot btnLockRotationIcon;
IconRendererSlot btnUnlockRotationIcon;
IconRendererSlot ctFullscreenIcon;
IconRendererSlot ctFullscreenWhiteIcon;
IconRendererSlot btnLockedIcon;
IconRendererSlot btnUnlockedIcon;
IconRendererSlot ctMagnifyingGlassIcon;
IconRendererSlot windowsCloseIcon;
IconRendererSlot voiceRecordingIcon;
IconRendererSlot layoutScaleLockRedIcon;
IconRendererSlot layoutScaleLockGreenIcon;
IconRendererSlot layoutRotationLockRedIcon;
IconRendererSlot layoutRotationLockGreenIcon;
IconRendererSlot activityCorrectGreenIcon;
IconRendererSlot activityIncorrectRedIcon;
IconRendererSlot chevronDownWhiteIcon;
IconRendererSlot chevronDownWhite2Icon;
IconRendererSlot chevronUpWhiteIcon;
IconRendererSlot chevronUpWhite2Icon;
IconRendererSlot volumeBlackIcon;
IconRendererSlot cameraSelectIcon;
IconRendererSlot cameraRecordIcon;
IconRendererSlot cameraRecordRedIcon;
IconRendererSlot cameraStillIcon;
IconRendererSlot videoMuteIcon;
IconRendererSlot videoMuteRedIcon;
IconRendererSlot videoRepeatIcon;
IconRendererSlot videoRepeatGreenIcon;
IconRendererSlot videoStepBackIcon;
IconRendererSlot videoStepForeIcon;
IconRendererSlot sportSettingsIcon;
IconRendererSlot sportResetIcon;
IconRendererSlot sportAnnotateSolidIcon;
IconRendererSlot sportAnnotateSolidGreenIcon;
IconRendererSlot sportAnnotateDashedIcon;
IconRendererSlot sportAnnotateDashedGreenIcon;
IconRendererSlot sportAnnotateEraseIcon;
IconRendererSlot formatColorIcon;
IconRendererSlot sportAnimationIcon;
IconRendererSlot filebrowserDriveWhiteIcon;
IconRendererSlot filebrowserDriveWhite2Icon;
IconRendererSlot filebrowserFolderWhiteIcon;
IconRendererSlot filebrowserFolderWhite2Icon;
IconRendererSlot boardAddColumnIcon;
IconRendererSlot boardAddTaskIcon;
IconRendererSlot boardReorderWhiteIcon;
IconRendererSlot taskAttachmentsGreenIcon;
IconRendererSlot taskBlockerRedIcon;
IconRendererSlot taskMajorRedIcon;
IconRendererSlot taskMinorRedIcon;
IconRendererSlot taskTrivialRedIcon;
IconRendererSlot medicalDoctorsIcon;
IconRendererSlot medicalEquipmentIcon;
IconRendererSlot medicalNotesIcon;
IconRendererSlot medicalCustomFieldsIcon;
IconRendererSlot medicalConnectIcon;
IconRendererSlot medicalConnectAmberIcon;
IconRendererSlot medicalConnectNeonGreenIcon;
IconRendererSlot medicalConnectRedIcon;
IconRendererSlot medicalMaleIcon;
IconRendererSlot medicalFemaleIcon;
IconRendererSlot infinityIcon;
IconRendererSlot activityTagMarkerRedIcon;
IconRendererSlot buttonRedIcon;
IconRendererSlot buttonGreenIcon;
IconRendererSlot gridAddRowIcon;
IconRendererSlot gridAddColumnIcon;

IconSlot defaultWikiIcon;
IconSlot defaultRssIcon;
IconSlot defaultEolIcon;
IconSlot defaultMuseumIcon;
IconSlot defaultNasaIcon;
IconSlot filePdfIcon;
IconSlot defaultOnedriveThumbnailIcon;
IconSlot defaultDocumentIcon;
IconSlot plusGreenIcon;
IconSlot selectPageIcon;

// Ties slots to files by address, so initIcons can fill the globals in a loop. Rows may share a
// file: ctSolidLine is loaded once in green and once in gray, and both chevron-down rows are white
// yet own separate renderers.
const QVector<IconRendererEntry> &iconRendererTable()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. The rows
    // store addresses of globals, which do not change when a slot is refilled.
    static const QVector<IconRendererEntry> table = {
        {"ctSolidLineGreenIcon", &ctSolidLineGreenIcon, "ctSolidLine", "green"},
        {"ctSolidLineIcon", &ctSolidLineIcon, "ctSolidLine", "gray"},
        {"ctPlayIcon", &ctPlayIcon, "ctPlay", "gray"},
        {"ctPauseIcon", &ctPauseIcon, "ctPause", "gray"},
        {"ctCaptureImageIcon", &ctCaptureImageIcon, "ctCaptureImage", "gray"},
        {"arrowShapeIcon", &arrowShapeIcon, "arrow_shape", "gray"},
        {"arrowRightIcon", &arrowRightIcon, "arrow-right", "gray"},
        {"textshapeIcon", &textshapeIcon, "textshape", "gray"},
        {"btnLinkIcon", &btnLinkIcon, "btnLink", "gray"},
        {"ctMapProviderIcon", &ctMapProviderIcon, "ctMapProvider", "gray"},
        {"btnLockRotationIcon", &btnLockRotationIcon, "btnLockRotation", "gray"},
        {"btnUnlockRotationIcon", &btnUnlockRotationIcon, "btnUnlockRotation", "gray"},
        {"ctFullscreenIcon", &ctFullscreenIcon, "ctFullscreen", "gray"},
        {"ctFullscreenWhiteIcon", &ctFullscreenWhiteIcon, "ctFullscreen", "white"},
        {"btnLockedIcon", &btnLockedIcon, "btnLocked", "gray"},
        {"btnUnlockedIcon", &btnUnlockedIcon, "btnUnlocked", "gray"},
        {"ctMagnifyingGlassIcon", &ctMagnifyingGlassIcon, "ctMagnifyingGlass", "gray"},
        {"windowsCloseIcon", &windowsCloseIcon, "windows-close", "gray"},
        {"voiceRecordingIcon", &voiceRecordingIcon, "voiceRecording", "gray"},
        {"layoutScaleLockRedIcon", &layoutScaleLockRedIcon, "layout_scale_lock", "red"},
        {"layoutScaleLockGreenIcon", &layoutScaleLockGreenIcon, "layout_scale_lock", "green"},
        {"layoutRotationLockRedIcon", &layoutRotationLockRedIcon, "layout_rotation_lock", "red"},
        {"layoutRotationLockGreenIcon", &layoutRotationLockGreenIcon, "layout_rotation_lock", "green"},
        {"activityCorrectGreenIcon", &activityCorrectGreenIcon, "activity_correct", "green"},
        {"activityIncorrectRedIcon", &activityIncorrectRedIcon, "activity_incorrect", "red"},
        {"chevronDownWhiteIcon", &chevronDownWhiteIcon, "chevron-down", "white"},
        {"chevronDownWhite2Icon", &chevronDownWhite2Icon, "chevron-down", "white"},
        {"chevronUpWhiteIcon", &chevronUpWhiteIcon, "chevron-up", "white"},
        {"chevronUpWhite2Icon", &chevronUpWhite2Icon, "chevron-up", "white"},
        {"volumeBlackIcon", &volumeBlackIcon, "volume", "black"},
        {"cameraSelectIcon", &cameraSelectIcon, "camera_select", "gray"},
        {"cameraRecordIcon", &cameraRecordIcon, "camera_record", "gray"},
        {"cameraRecordRedIcon", &cameraRecordRedIcon, "camera_record", "red"},
        {"cameraStillIcon", &cameraStillIcon, "camera_still", "gray"},
        {"videoMuteIcon", &videoMuteIcon, "video_mute", "gray"},
        {"videoMuteRedIcon", &videoMuteRedIcon, "video_mute", "red"},
        {"videoRepeatIcon", &videoRepeatIcon, "video_repeat", "gray"},
        {"videoRepeatGreenIcon", &videoRepeatGreenIcon, "video_repeat", "green"},
        {"videoStepBackIcon", &videoStepBackIcon, "video_step_back", "gray"},
        {"videoStepForeIcon", &videoStepForeIcon, "video_step_fore", "gray"},
        {"sportSettingsIcon", &sportSettingsIcon, "sport_settings", "gray"},
        {"sportResetIcon", &sportResetIcon, "sport_reset", "gray"},
        {"sportAnnotateSolidIcon", &sportAnnotateSolidIcon, "sport_annotate_solid", "gray"},
        {"sportAnnotateSolidGreenIcon", &sportAnnotateSolidGreenIcon, "sport_annotate_solid", "green"},
        {"sportAnnotateDashedIcon", &sportAnnotateDashedIcon, "sport_annotate_dashed", "gray"},
        {"sportAnnotateDashedGreenIcon", &sportAnnotateDashedGreenIcon, "sport_annotate_dashed", "green"},
        {"sportAnnotateEraseIcon", &sportAnnotateEraseIcon, "sport_annotate_erase", "gray"},
        {"formatColorIcon", &formatColorIcon, "format_color", "gray"},
        {"sportAnimationIcon", &sportAnimationIcon, "sport_animation", "gray"},
        {"filebrowserDriveWhiteIcon", &filebrowserDriveWhiteIcon, "filebrowser_drive", "white"},
        {"filebrowserDriveWhite2Icon", &filebrowserDriveWhite2Icon, "filebrowser_drive", "white"},
        {"filebrowserFolderWhiteIcon", &filebrowserFolderWhiteIcon, "filebrowser_folder", "white"},
        {"filebrowserFolderWhite2Icon", &filebrowserFolderWhite2Icon, "filebrowser_folder", "white"},
        {"boardAddColumnIcon", &boardAddColumnIcon, "board_add_column", "gray"},
        {"boardAddTaskIcon", &boardAddTaskIcon, "board_add_task", "gray"},
        {"boardReorderWhiteIcon", &boardReorderWhiteIcon, "board_reorder", "white"},
        {"taskAttachmentsGreenIcon", &taskAttachmentsGreenIcon, "task_attachments", "green"},
        {"taskBlockerRedIcon", &taskBlockerRedIcon, "task_blocker", "red"},
        {"taskMajorRedIcon", &taskMajorRedIcon, "task_major", "red"},
        {"taskMinorRedIcon", &taskMinorRedIcon, "task_minor", "red"},
        {"taskTrivialRedIcon", &taskTrivialRedIcon, "task_trivial", "red"},
        {"medicalDoctorsIcon", &medicalDoctorsIcon, "medical_doctors", ""},
        {"medicalEquipmentIcon", &medicalEquipmentIcon, "medical_equipment", ""},
        {"medicalNotesIcon", &medicalNotesIcon, "medical_notes", ""},
        {"medicalCustomFieldsIcon", &medicalCustomFieldsIcon, "medical_custom_fields", ""},
        {"medicalConnectIcon", &medicalConnectIcon, "medical_connect", "gray"},
        {"medicalConnectAmberIcon", &medicalConnectAmberIcon, "medical_connect", "#F9A602"},
        {"medicalConnectNeonGreenIcon", &medicalConnectNeonGreenIcon, "medical_connect", "#39FF14"},
        {"medicalConnectRedIcon", &medicalConnectRedIcon, "medical_connect", "#FF3B30"},
        {"medicalMaleIcon", &medicalMaleIcon, "medical_male", ""},
        {"medicalFemaleIcon", &medicalFemaleIcon, "medical_female", ""},
        {"infinityIcon", &infinityIcon, "infinity", "gray"},
        {"activityTagMarkerRedIcon", &activityTagMarkerRedIcon, "activity_tag_marker", "red"},
        {"buttonRedIcon", &buttonRedIcon, "button_red", ""},
        {"buttonGreenIcon", &buttonGreenIcon, "button_green", ""},
        {"gridAddRowIcon", &gridAddRowIcon, "grid_add_row", "gray"},
        {"gridAddColumnIcon", &gridAddColumnIcon, "grid_add_column", "gray"},
    };
    return table;
}

// Has no colour column, because these files are handed to QIcon unchanged.
const QVector<IconEntry> &iconTable()
{
    static const QVector<IconEntry> table = {
        {"defaultWikiIcon", &defaultWikiIcon, "default_wiki"},
        {"defaultRssIcon", &defaultRssIcon, "default_rss"},
        {"defaultEolIcon", &defaultEolIcon, "default_eol"},
        {"defaultMuseumIcon", &defaultMuseumIcon, "default_museum"},
        {"defaultNasaIcon", &defaultNasaIcon, "default_nasa"},
        {"filePdfIcon", &filePdfIcon, "file_pdf"},
        {"defaultOnedriveThumbnailIcon", &defaultOnedriveThumbnailIcon, "defaultOnedriveThumbnail"},
        {"defaultDocumentIcon", &defaultDocumentIcon, "default_document"},
        {"plusGreenIcon", &plusGreenIcon, "plusGreen"},
        {"selectPageIcon", &selectPageIcon, "selectPage"},
    };
    return table;
}

QString iconResourcePath(const QString &file)
{
    // For example, "arrow-right" becomes ":/icons/svg/arrow-right.svg". The path is only put
    // together; whether the resource exists is not checked.
    return QStringLiteral(":/icons/svg/") + file + QStringLiteral(".svg");
}

// Replaces a slot's renderer in a fixed order: release what is cached for the old one, create the
// new one, then let the slot delete the old one.
void loadRecoloredIcon(IconRendererSlot &slot, const QString &filePath, const QString &color)
{
    // The recolorer is a local that ends with this call; only the renderer it creates is kept.
    SvgRecolorer recolorer(filePath);
    if (slot)
        releaseSvgCache(slot.get());
    // The null parent leaves the slot as sole owner; a QObject parent would delete the renderer a
    // second time. The new renderer is created before reset() deletes the old one, which is why
    // the cache release has to come earlier, while the old pointer is still valid.
    slot.reset(recolorer.createRenderer(color, nullptr));
}

// A repeated call deletes the objects from the run before, so a raw pointer taken from a slot or
// from defaultSourceIcon must not be kept across it.
void initIcons()
{
    for (const IconRendererEntry &entry : iconRendererTable())
        loadRecoloredIcon(*entry.slot, iconResourcePath(QLatin1String(entry.file)),
                          QLatin1String(entry.color));
    // The slot receives a QIcon object whatever the file holds, so a non-null slot does not prove
    // that the picture could be loaded.
    for (const IconEntry &entry : iconTable())
        entry.slot->reset(new QIcon(iconResourcePath(QLatin1String(entry.file))));
}

QRectF iconRectInRing(const QRectF &rect, const QColor &ringColor)
{
    // This compares colour values, not visibility: QColor(255, 0, 0, 0) is invisible too but
    // differs from Qt::transparent and takes the ring path. drawIcon makes the same test, and the
    // two must agree, or the icon would shrink without a ring or run under it.
    if (ringColor == QColor(Qt::transparent))
        return rect;
    // A width of 100 leaves an icon of 60 and an inset of 20 on each side. The multiplication
    // comes first to stay in qreal; 3 / 5 on its own would be integer division and give 0. The
    // inset comes from the width but is applied to the height as well, hence the need for a square
    // rectangle.
    const qreal inset = (rect.width() - rect.width() * 3 / 5) / 2;
    return rect.adjusted(inset, inset, -inset, -inset);
}

void drawIcon(QPainter *painter, QSvgRenderer *renderer, const QRectF &rect, const QColor &ringColor)
{
    // Set before save(), so the hint stays on in the caller's painter after the call, unlike the
    // pen and brush below.
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (renderer)
        drawSvg(painter, renderer, iconRectInRing(rect, ringColor));
    // Without a ring the work ends here, and the painter's pen and brush are never touched.
    if (ringColor == QColor(Qt::transparent))
        return;
    painter->save();
    // With a brush left over from the caller, drawEllipse would fill the circle and cover the icon
    // just painted.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(ringColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The pen reaches 1 to either side of the path, so the inset of 2 keeps the whole line inside
    // the rectangle: a 40 x 40 rectangle gives a 36 x 36 circle whose outer edge is 38 across.
    painter->drawEllipse(rect.adjusted(2, 2, -2, -2));
    painter->restore();
}

void drawIcon(QPainter *painter, const IconRendererSlot &slot, const QRectF &rect, const QColor &ringColor)
{
    // get() only lends the pointer; ownership stays with the slot. An empty slot arrives as a null
    // renderer, which the other overload accepts.
    drawIcon(painter, slot.get(), rect, ringColor);
}

// Each call makes a new renderer and engine, independent of the slots, so the icon also works
// before initIcons and survives a refill.
QIcon recoloredSvgIcon(const QString &filePath, const QString &color)
{
    SvgRecolorer recolorer(filePath);
    // The engine and every copy of the icon share the renderer, so it lives
    // exactly as long as the icon does.
    std::shared_ptr<QSvgRenderer> renderer(recolorer.createRenderer(color, nullptr));
    // QIcon takes ownership of the engine, so it is not deleted here.
    return QIcon(new SvgIconEngine(std::move(renderer)));
}

// The returned pointer is borrowed from a slot: callers must not delete it, and must expect null
// until the slots are filled.
QIcon *defaultSourceIcon(int sourceKind)
{
    switch (sourceKind) {
    case 1:
        return defaultRssIcon.get();
    case 2:
        return defaultEolIcon.get();
    case 3:
        return defaultMuseumIcon.get();
    case 4:
        return defaultNasaIcon.get();
    // Catches 0, negative and unknown kinds, so an unexpected number still gets a picture.
    default:
        return defaultWikiIcon.get();
    }
}

// Works on a copy of one pixmap, so the icon passed in keeps its colours. The result holds that
// single size, even when the source offered several.
QIcon tintIcon(const QIcon &icon, const QColor &color)
{
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return QIcon();
    // ARGB32 gives one 32-bit value per pixel with colours not multiplied by alpha. The white test
    // depends on this: half-transparent white is 0x80FFFFFF here, but would be 0x80808080 in a
    // premultiplied format and be missed.
    QImage image = icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32);
    // rgb() sets the alpha byte to 0xFF. Clearing it keeps the OR below from making each tinted
    // pixel opaque; #00B0FB becomes 0x0000B0FB.
    const QRgb tint = color.rgb() & 0x00FFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        // Fetched anew for each row, because x must count from the start of that row's own memory.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Forcing the alpha bits on leaves only the colour to compare. With the blue tint,
            // 0x80FFFFFF matches and becomes 0x8000B0FB, while 0xFFFEFEFE does not match and
            // stays.
            if ((line[x] | 0xFF000000) == 0xFFFFFFFF)
                line[x] = (line[x] & 0xFF000000) | tint;
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

QIcon tintIconGreen(const QIcon &icon)
{
    return tintIcon(icon, QColor(Qt::green));
}

QIcon tintIconDark(const QIcon &icon)
{
    return tintIcon(icon, QColor(30, 30, 30));
}

QIcon tintIconDarkGray(const QIcon &icon)
{
    return tintIcon(icon, QColor(Qt::darkGray));
}

QIcon tintIconBlue(const QIcon &icon)
{
    return tintIcon(icon, QColor(QStringLiteral("#00B0FB")));
}

namespace {

// Unpacks the single pixmap that tintIcon stored. An icon without sizes gives a null pixmap
// instead of a call to first() on an empty list.
QPixmap firstSizePixmap(const QIcon &icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QPixmap() : icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
}

} // namespace

QPixmap tintedPixmapGreen(const QString &filePath)
{
    // The file is opened as an icon, tinted at its first size, then turned back into a pixmap. If
    // no size is available, the empty icon from tintIcon leads to a null pixmap.
    return firstSizePixmap(tintIconGreen(QIcon(filePath)));
}

QPixmap tintedPixmapDarkGray(const QString &filePath)
{
    return firstSizePixmap(tintIconDarkGray(QIcon(filePath)));
}

QPixmap tintedPixmapBlue(const QString &filePath)
{
    return firstSizePixmap(tintIconBlue(QIcon(filePath)));
}

void drawSharedPixmap(QPainter *painter, const QPixmap *pixmap, const QRectF &rect)
{
    // Also covers a null pixmap, such as the tintedPixmap functions return for an icon without
    // sizes.
    if (!pixmap || pixmap->isNull())
        return;
    // Source and target rectangles are matched edge to edge without keeping the aspect ratio: a
    // 100 x 50 pixmap drawn into 40 x 40 looks squeezed in width.
    painter->drawPixmap(rect, *pixmap, QRectF(pixmap->rect()));
}

void installIconsRunStep()
{
    // The lambda captures nothing and initIcons works on globals, so the stored step depends on no
    // object that could be gone when it runs.
    RunHooks::setStep(RunHooks::Step::Icons, [] {
        initIcons();
        return QString();
    });
}
