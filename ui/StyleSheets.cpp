#include "ui/StyleSheets.h"

#include "app/RunHooks.h"
#include <QApplication>
#include <QFile>

namespace {

QString readSheet(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString buttonsStyleSheet()
{
    return readSheet(QStringLiteral(":/buttons.qss"));
}

QString labelsStyleSheet()
{
    return readSheet(QStringLiteral(":/labels.qss"));
}

QString scrollbarsStyleSheet()
{
    return readSheet(QStringLiteral(":/scrollbars.qss"));
}

QString slidersStyleSheet()
{
    return readSheet(QStringLiteral(":/sliders.qss"));
}

QString checkboxesStyleSheet()
{
    return readSheet(QStringLiteral(":/checkboxes.qss"));
}

QString radiosStyleSheet()
{
    return readSheet(QStringLiteral(":/radios.qss"));
}

QString dropdownsStyleSheet()
{
    return readSheet(QStringLiteral(":/dropdowns.qss"));
}

QString lineeditStyleSheet()
{
    return readSheet(QStringLiteral(":/lineedit.qss"));
}

QString applicationStyleSheet()
{
    // Each sheet ends with a newline, but a hand-edited one may not: keep the
    // last rule of one sheet apart from the first selector of the next.
    QString joined;
    for (const QString &sheet : {lineeditStyleSheet(), buttonsStyleSheet(), dropdownsStyleSheet(),
                                 labelsStyleSheet(), slidersStyleSheet(), checkboxesStyleSheet(),
                                 radiosStyleSheet()}) {
        joined += sheet;
        if (!sheet.isEmpty() && !sheet.endsWith(QLatin1Char('\n')))
            joined += QLatin1Char('\n');
    }
    return joined;
}

void installStyleSheetRunStep()
{
    RunHooks::setStep(RunHooks::Step::StyleSheet, [] {
        if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
            application->setStyleSheet(applicationStyleSheet());
        return QString();
    });
}
