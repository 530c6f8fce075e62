#pragma once

#include <QColor>
#include <QString>

/// The program's shared palette: font families, colours and icon colours.
///
/// Each constant has one role; several share a value (the "#383838" panels,
/// the "#008ab8" accents, the white icon colours) but stay separate so one role
/// can be restyled without touching the others. All are made during static
/// initialisation, before main(), and are never changed. Read-only, any thread.

// Font families ("Lato Semibold" and "Lato Light" come from the bundled fonts).
extern const QString uiFontFamily;       ///< nearly all text the program paints itself
extern const QString lightFontFamily;    ///< secondary text of podcast rows
extern const QString textFontFamily;     ///< default family of new text shapes

// Colours.
extern const QColor panelColor;                 ///< dialog background, menu panels, clock faces
extern const QColor secondaryPanelColor;        ///< a dialog's secondary pane
extern const QColor toolbarColor;               ///< command bar gradient start, toolbars
extern const QColor commandBarGradientEndColor; ///< command bar gradient end
extern const QColor commandBarLineColor;        ///< lines drawn on the command bar
extern const QColor accentGradientStartColor;   ///< accent gradient, first stop
extern const QColor accentGradientEndColor;     ///< accent gradient, last stop
extern const QColor popupGradientStartColor;    ///< command-bar pop-up fill (drawn at alpha 0.85)
extern const QColor popupGradientEndColor;      ///< command-bar pop-up, last stop
extern const QColor mediaTrackColor;            ///< media player volume and position track
extern const QColor mediaProgressColor;         ///< filled part of those bars and the knob
extern const QColor toggleBackgroundColor;      ///< toggle button background, both states
extern const QColor toggleKnobColor;            ///< toggle button knob and label
extern const QColor pageBarColor;               ///< page bar window background
extern const QColor thumbnailRingColor;         ///< ring around minimised lesson thumbnails
extern const QColor highlightColor;             ///< highlight and selection
extern const QColor scrollTrackColor;           ///< rounded scroll bar track
extern const QColor scrollHandleColor;          ///< rounded scroll bar handle

// Icon colours: texts written as the fill of recoloured SVG icons.
extern const QString iconColor;       ///< command-bar buttons, first renderer and active icon
extern const QString iconAccentColor; ///< command-bar buttons, third renderer
extern const QString iconSecondColor; ///< command-bar buttons, second renderer (the one drawn)
