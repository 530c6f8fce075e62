#pragma once

#include <QString>

/// Loaders of the Qt style sheets that give the standard widgets the
/// program's dark look. Each reads its resource (":/buttons.qss", ...) as
/// UTF-8; a missing resource gives the empty text. Any thread.

QString buttonsStyleSheet();    ///< push buttons (":/buttons.qss")
QString labelsStyleSheet();     ///< labels (":/labels.qss")
QString scrollbarsStyleSheet(); ///< scroll areas and lists (":/scrollbars.qss"); not in the application sheet
QString slidersStyleSheet();    ///< sliders (":/sliders.qss")
QString checkboxesStyleSheet(); ///< check boxes (":/checkboxes.qss")
QString radiosStyleSheet();     ///< radio buttons (":/radios.qss")
QString dropdownsStyleSheet();  ///< combo boxes and their lists (":/dropdowns.qss")
QString lineeditStyleSheet();   ///< line edits (":/lineedit.qss")

/// The application style sheet set at start-up: the line edit, buttons,
/// drop-down, labels, sliders, check box and radio button sheets joined in
/// this order (a later sheet's rule wins over an earlier one of equal weight).
QString applicationStyleSheet();

/// Sets this folder's RunHooks: StyleSheet: sets applicationStyleSheet() on the application. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installStyleSheetRunStep();
