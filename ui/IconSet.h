#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;
class QSvgRenderer;

/// The program's icon set: process-wide icon slots filled once at start-up by
/// `initIcons` from the SVG files under ":/icons/svg/", each renderer slot
/// recoloured to one fill colour, plus ten plain QIcon slots.
///
/// Every slot is null until `initIcons` has run and owns what it holds; the
/// slots are destroyed with the other globals at exit. Painting code reads the
/// slots by name and paints them with `drawIcon`. GUI thread only.

using IconRendererSlot = std::unique_ptr<QSvgRenderer>;
using IconSlot = std::unique_ptr<QIcon>;

// Renderer slots, in the order in which initIcons fills them.
extern IconRendererSlot ctSolidLineGreenIcon;
extern IconRendererSlot ctSolidLineIcon;
extern IconRendererSlot ctPlayIcon;
extern IconRendererSlot ctPauseIcon;
extern IconRendererSlot ctCaptureImageIcon;
extern IconRendererSlot arrowShapeIcon;
extern IconRendererSlot arrowRightIcon;
extern IconRendererSlot textshapeIcon;
extern IconRendererSlot btnLinkIcon;
extern IconRendererSlot ctMapProviderIcon;
extern IconRendererSlot btnLockRotationIcon;
extern IconRendererSlot btnUnlockRotationIcon;
extern IconRendererSlot ctFullscreenIcon;
extern IconRendererSlot ctFullscreenWhiteIcon;
extern IconRendererSlot btnLockedIcon;
extern IconRendererSlot btnUnlockedIcon;
extern IconRendererSlot ctMagnifyingGlassIcon;
extern IconRendererSlot windowsCloseIcon;
extern IconRendererSlot voiceRecordingIcon;
extern IconRendererSlot layoutScaleLockRedIcon;
extern IconRendererSlot layoutScaleLockGreenIcon;
extern IconRendererSlot layoutRotationLockRedIcon;
extern IconRendererSlot layoutRotationLockGreenIcon;
extern IconRendererSlot activityCorrectGreenIcon;
extern IconRendererSlot activityIncorrectRedIcon;
extern IconRendererSlot chevronDownWhiteIcon;
extern IconRendererSlot chevronDownWhite2Icon;
extern IconRendererSlot chevronUpWhiteIcon;
extern IconRendererSlot chevronUpWhite2Icon;
extern IconRendererSlot volumeBlackIcon;
extern IconRendererSlot cameraSelectIcon;
extern IconRendererSlot cameraRecordIcon;
extern IconRendererSlot cameraRecordRedIcon;
extern IconRendererSlot cameraStillIcon;
extern IconRendererSlot videoMuteIcon;
extern IconRendererSlot videoMuteRedIcon;
extern IconRendererSlot videoRepeatIcon;
extern IconRendererSlot videoRepeatGreenIcon;
extern IconRendererSlot videoStepBackIcon;
extern IconRendererSlot videoStepForeIcon;
extern IconRendererSlot sportSettingsIcon;
extern IconRendererSlot sportResetIcon;
extern IconRendererSlot sportAnnotateSolidIcon;
extern IconRendererSlot sportAnnotateSolidGreenIcon;
extern IconRendererSlot sportAnnotateDashedIcon;
extern IconRendererSlot sportAnnotateDashedGreenIcon;
extern IconRendererSlot sportAnnotateEraseIcon;
extern IconRendererSlot formatColorIcon;
extern IconRendererSlot sportAnimationIcon;
extern IconRendererSlot filebrowserDriveWhiteIcon;
extern IconRendererSlot filebrowserDriveWhite2Icon;
extern IconRendererSlot filebrowserFolderWhiteIcon;
extern IconRendererSlot filebrowserFolderWhite2Icon;
extern IconRendererSlot boardAddColumnIcon;
extern IconRendererSlot boardAddTaskIcon;
extern IconRendererSlot boardReorderWhiteIcon;
extern IconRendererSlot taskAttachmentsGreenIcon;
extern IconRendererSlot taskBlockerRedIcon;
extern IconRendererSlot taskMajorRedIcon;
extern IconRendererSlot taskMinorRedIcon;
extern IconRendererSlot taskTrivialRedIcon;
extern IconRendererSlot medicalDoctorsIcon;
extern IconRendererSlot medicalEquipmentIcon;
extern IconRendererSlot medicalNotesIcon;
extern IconRendererSlot medicalCustomFieldsIcon;
extern IconRendererSlot medicalConnectIcon;
extern IconRendererSlot medicalConnectAmberIcon;
extern IconRendererSlot medicalConnectNeonGreenIcon;
extern IconRendererSlot medicalConnectRedIcon;
extern IconRendererSlot medicalMaleIcon;
extern IconRendererSlot medicalFemaleIcon;
extern IconRendererSlot infinityIcon;
extern IconRendererSlot activityTagMarkerRedIcon;
extern IconRendererSlot buttonRedIcon;
extern IconRendererSlot buttonGreenIcon;
extern IconRendererSlot gridAddRowIcon;
extern IconRendererSlot gridAddColumnIcon;

// Plain icon slots (Qt's own SVG icon support, no recolouring).
extern IconSlot defaultWikiIcon;
extern IconSlot defaultRssIcon;
extern IconSlot defaultEolIcon;
extern IconSlot defaultMuseumIcon;
extern IconSlot defaultNasaIcon;
extern IconSlot filePdfIcon;
extern IconSlot defaultOnedriveThumbnailIcon;
extern IconSlot defaultDocumentIcon;
extern IconSlot plusGreenIcon;
extern IconSlot selectPageIcon;

/// One renderer slot of the set: its name, the slot, the SVG file name (without
/// folder and ".svg") and the fill colour (empty: the file's own colours).
struct IconRendererEntry
{
    const char *name;
    IconRendererSlot *slot;
    const char *file;
    const char *color;
};

/// One plain icon slot of the set.
struct IconEntry
{
    const char *name;
    IconSlot *slot;
    const char *file;
};

/// The renderer slots in fill order (76 entries).
const QVector<IconRendererEntry> &iconRendererTable();

/// The plain icon slots in fill order (10 entries).
const QVector<IconEntry> &iconTable();

/// The resource path of an icon file name: ":/icons/svg/<file>.svg".
QString iconResourcePath(const QString &file);

/// Fills every renderer slot, then every icon slot, in table order. Called once
/// at start-up after the application object exists and the resource bundles
/// are registered, before any window is made. Calling it again replaces the
/// contents of every slot.
void initIcons();

/// Stores in `slot` a new parentless renderer of the file recoloured to `color`
/// (empty: the file's own colours), deleting the renderer the slot held. A
/// missing or unreadable file gives an invalid renderer that draws nothing.
void loadRecoloredIcon(IconRendererSlot &slot, const QString &filePath, const QString &color);

/// Paints `renderer` into `rect` with antialiasing. With `ringColor` equal to
/// Qt::transparent the icon fills the whole rectangle. Any other colour (even
/// one with alpha 0) shrinks the icon to three fifths, centred, and draws a
/// circle of that colour, pen width 2, through the rectangle inset by 2 pixels.
/// The rectangle is taken to be square. A null renderer draws nothing (the
/// ring, if any, is still drawn).
void drawIcon(QPainter *painter, QSvgRenderer *renderer, const QRectF &rect,
              const QColor &ringColor = QColor(Qt::transparent));
void drawIcon(QPainter *painter, const IconRendererSlot &slot, const QRectF &rect,
              const QColor &ringColor = QColor(Qt::transparent));

/// The rectangle `drawIcon` paints the icon into for `rect` and `ringColor`.
QRectF iconRectInRing(const QRectF &rect, const QColor &ringColor);

/// A QIcon drawn at every size from the file recoloured to `color`; the icon
/// (and its copies) keep the renderer alive.
QIcon recoloredSvgIcon(const QString &filePath, const QString &color);

/// The placeholder icon of an online source without a picture of its own:
/// 1 RSS, 2 Encyclopedia of Life, 3 museum, 4 NASA, anything else Wikipedia.
/// Null before initIcons.
QIcon *defaultSourceIcon(int sourceKind);

/// Replaces red, green and blue of every pure white pixel (alpha ignored in the
/// test) of the icon's pixmap at its first available size with those of
/// `color`, keeping each pixel's alpha. Other pixels, near-white ones included,
/// stay as they are. An icon without an available size gives an empty icon.
QIcon tintIcon(const QIcon &icon, const QColor &color);
QIcon tintIconGreen(const QIcon &icon);    ///< Qt::green (#00FF00)
QIcon tintIconDark(const QIcon &icon);     ///< RGB 30, 30, 30
QIcon tintIconDarkGray(const QIcon &icon); ///< Qt::darkGray (#808080)
QIcon tintIconBlue(const QIcon &icon);     ///< #00B0FB

/// The icon of a file, tinted, as a pixmap at the tinted icon's first size.
QPixmap tintedPixmapGreen(const QString &filePath);
QPixmap tintedPixmapDarkGray(const QString &filePath);
QPixmap tintedPixmapBlue(const QString &filePath);

/// Draws the whole pixmap scaled into `rect`; a null pointer draws nothing.
void drawSharedPixmap(QPainter *painter, const QPixmap *pixmap, const QRectF &rect);

/// Sets this folder's RunHooks: Icons: fills the icon set (initIcons). Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installIconsRunStep();
