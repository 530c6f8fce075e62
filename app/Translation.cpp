/*
 * Chooses a language code, turns it into a file path and swaps the single translator held in
 * s_translator. loadTranslation() drives it: it drops the old translator first, so a language
 * without a file ends with none, then passes the setting through the three naming helpers, which
 * keep no state.
 */
#include "app/Translation.h"

#include "app/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

#include <memory>

namespace {

std::unique_ptr<QTranslator> s_translator;

} // namespace

QString translationCode(const QString &localeName)
{
    // A hyphen anywhere decides the cut; underscores count only in names without one. A bare "de"
    // has neither and comes back whole.
    int cut = localeName.lastIndexOf(QLatin1Char('-'));
    if (cut < 0)
        cut = localeName.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? localeName : localeName.left(cut);
}

QString translationLocaleName(const QString &uiLanguage)
{
    // QLocale adds a territory: "de" becomes "de_DE", which translationCode() cuts back to "de".
    if (!uiLanguage.isEmpty())
        return QLocale(uiLanguage).name();
    const QStringList languages = QLocale::system().uiLanguages();
    // The systems the program targets always report one; without any, the
    // built-in English texts are the right choice.
    return languages.isEmpty() ? QStringLiteral("en") : languages.first();
}

QString translationFilePath(const QString &code)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/languages/kelpa_%1.qm").arg(code);
}

void removeTranslation()
{
    if (!s_translator)
        return;
    QCoreApplication::removeTranslator(s_translator.get());
    s_translator.reset();
}

bool hasTranslator()
{
    return s_translator != nullptr;
}

void loadTranslation()
{
    removeTranslation();
    const QString code = translationCode(translationLocaleName(uiLanguage()));
    qInfo("loading translation: %s", qPrintable(code));
    const QString path = translationFilePath(code);
    qInfo("%s", qPrintable(path));
    if (!QFileInfo::exists(path))
        return;
    qInfo("translation exists");
    s_translator = std::make_unique<QTranslator>();
    if (s_translator->load(path))
        QCoreApplication::installTranslator(s_translator.get());
}
