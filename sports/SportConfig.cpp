/*
 * Maps a sport index to a name and resource folder, and parses that folder's config.txt into
 * picture paths and start positions. forSport() parses once per index and keeps the record; the
 * pictures are decoded later, when fieldPicture() or ballPicture() first asks for them. The static
 * pixmap getters simply chain these two steps.
 */
#include "sports/SportConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTextStream>

namespace {

struct SportEntry
{
    const char *name;
    const char *folder;
};

// The order is the sports' identity in lessons and settings: never reorder.
const SportEntry kSports[SportConfig::kSportCount] = {
    {QT_TRANSLATE_NOOP("QObject", "American Football"), ":/sports/americanfootball/"},
    {QT_TRANSLATE_NOOP("QObject", "Baseball"), ":/sports/baseball/"},
    {QT_TRANSLATE_NOOP("QObject", "Basketball"), ":/sports/basketball/"},
    {QT_TRANSLATE_NOOP("QObject", "Field Hockey"), ":/sports/fieldhockey/"},
    {QT_TRANSLATE_NOOP("QObject", "Futsal"), ":/sports/futsal/"},
    {QT_TRANSLATE_NOOP("QObject", "Handball"), ":/sports/handball/"},
    {QT_TRANSLATE_NOOP("QObject", "Ice Hockey"), ":/sports/icehockey/"},
    {QT_TRANSLATE_NOOP("QObject", "Rugby"), ":/sports/rugby/"},
    {QT_TRANSLATE_NOOP("QObject", "Soccer"), ":/sports/soccer/"},
    {QT_TRANSLATE_NOOP("QObject", "Tennis"), ":/sports/tennis/"},
    {QT_TRANSLATE_NOOP("QObject", "Volleyball"), ":/sports/volleyball/"},
};

// A stored lesson or settings file may hold any number: those outside the
// list fall back to the default sport rather than to nothing.
const SportEntry &entryOf(int sport)
{
    // For example, -1 and 11 both become 8, while 10 is still valid.
    if (sport < 0 || sport >= SportConfig::kSportCount)
        sport = SportConfig::kDefaultSport;
    return kSports[sport];
}

double coordinate(const QString &part)
{
    bool ok = false;
    const double value = part.trimmed().toDouble(&ok); // QString::toDouble uses the C locale
    // Text that is no number counts as 0 and the point is kept: "abc,0.5" gives (0, 0.5).
    return ok ? value + 0.0 : 0.0; // + 0.0 turns -0 into 0
}

QMap<int, std::shared_ptr<SportConfig>> &cache()
{
    static QMap<int, std::shared_ptr<SportConfig>> records;
    return records;
}

} // namespace

QString sportName(int sport)
{
    return QCoreApplication::translate("QObject", entryOf(sport).name);
}

QString sportFolder(int sport)
{
    return QString::fromLatin1(entryOf(sport).folder);
}

SportConfig::SportConfig(int sport)
    : SportConfig(sportFolder(sport))
{
    // Set after the folder constructor has run, which leaves it at -1. It keeps the index as
    // passed, even when the folder came from the fallback.
    this->sport = sport;
}

SportConfig::SportConfig(const QString &folder)
{
    QFile file(folder + QStringLiteral("config.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QList<QPointF> *block = &guestPositions;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (lineNumber == 1) {
            fieldImage = folder + line;
        } else if (lineNumber == 2) {
            ballImage = folder + line;
        } else if (lineNumber == 3) {
            continue;
        } else if (line.isEmpty()) {
            block = &homePositions;
        } else {
            const QStringList parts = line.split(QLatin1Char(','));
            // Lines with fewer than two parts are dropped, and parts after the second are ignored.
            if (parts.size() >= 2)
                block->append(QPointF(coordinate(parts.at(0)), coordinate(parts.at(1))));
        }
    }
}

// The key is the index as passed, so 42 gets a record of its own with Soccer's content.
std::shared_ptr<SportConfig> SportConfig::forSport(int sport)
{
    auto &records = cache();
    auto it = records.find(sport);
    if (it == records.end())
        it = records.insert(sport, std::make_shared<SportConfig>(sport));
    return it.value();
}

QPixmap SportConfig::fieldPixmap(int sport)
{
    const auto config = forSport(sport);
    return config ? config->fieldPicture() : QPixmap();
}

QPixmap SportConfig::ballPixmap(int sport)
{
    const auto config = forSport(sport);
    return config ? config->ballPicture() : QPixmap();
}

QPixmap SportConfig::fieldPicture() const
{
    if (!m_fieldRead) {
        // Set before loading, so a picture that fails to load stays null and is not tried again.
        m_fieldRead = true;
        if (!fieldImage.isEmpty())
            m_fieldPicture = QPixmap(fieldImage);
    }
    return m_fieldPicture;
}

QPixmap SportConfig::ballPicture() const
{
    if (!m_ballRead) {
        m_ballRead = true;
        if (!ballImage.isEmpty())
            m_ballPicture = QPixmap(ballImage);
    }
    return m_ballPicture;
}
