#pragma once

#include <QString>

/// The user-interface translation.
///
/// loadTranslation() installs languages/kelpa_<code>.qm from the program's
/// folder for the "uiLanguage" setting, or for the system's first
/// user-interface language when the setting is empty. One translator is
/// installed at a time; a language without a file leaves the built-in
/// (English) texts. Needs the application object; GUI thread.

/// Replaces the installed translation with the one of the current setting.
void loadTranslation();
/// Removes and deletes the installed translator, if any.
void removeTranslation();
/// True while a translator is held (installed or failed to load).
bool hasTranslator();

/// The code of a locale name as translation files are named:
/// en-US gives en, de_DE gives de, zh-Hans-CN gives zh-Hans.
QString translationCode(const QString &localeName);
/// The locale name looked up for a "uiLanguage" setting; empty: the system's.
QString translationLocaleName(const QString &uiLanguage);
/// The translation file of a code, in the languages folder beside the program.
QString translationFilePath(const QString &code);
