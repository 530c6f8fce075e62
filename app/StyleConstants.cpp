/*
 * Defines the fonts and colours that the header declares. The include is needed for linkage: a
 * const at namespace scope is internal to its file unless an earlier extern declaration is
 * visible. Static initialisers in other files must not read these values, as the order between
 * files is unspecified.
 */
#include "app/StyleConstants.h"

// Defined in this order in one translation unit, so they are made in this order.

const QString uiFontFamily = QStringLiteral("Lato Semibold");
const QString lightFontFamily = QStringLiteral("Lato Light");
const QString textFontFamily = QStringLiteral("Calibri");

// Parsed as red, green, blue in hex, fully opaque: "#383838" is 56 for each.
const QColor panelColor(QStringLiteral("#383838"));
const QColor secondaryPanelColor(QStringLiteral("#444444"));
const QColor toolbarColor(QStringLiteral("#383838"));
const QColor commandBarGradientEndColor(QStringLiteral("#383838"));
const QColor commandBarLineColor(QStringLiteral("#999999"));
const QColor accentGradientStartColor(QStringLiteral("#008ab8"));
const QColor accentGradientEndColor(QStringLiteral("#23b3af"));
const QColor popupGradientStartColor(QStringLiteral("#383838"));
const QColor popupGradientEndColor(QStringLiteral("#383838"));
const QColor mediaTrackColor(QStringLiteral("#696969"));
const QColor mediaProgressColor(QStringLiteral("#008ab8"));
const QColor toggleBackgroundColor(QStringLiteral("#008ab8"));
const QColor toggleKnobColor(Qt::white);
const QColor pageBarColor(QStringLiteral("#383838"));
const QColor thumbnailRingColor(Qt::green);
const QColor highlightColor(QStringLiteral("#00A7C9"));
const QColor scrollTrackColor(QStringLiteral("#808080"));
const QColor scrollHandleColor(QStringLiteral("#4CFF00"));

// Kept as text, so a colour name and a hex value both fit.
const QString iconColor = QStringLiteral("white");
const QString iconAccentColor = QStringLiteral("#23b3af");
const QString iconSecondColor = QStringLiteral("white");
