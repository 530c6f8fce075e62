/*
 * Keeps a per-run cache in front of the credential store: value() goes to the store only on a
 * key's first request, setValue() writes to both, and forget() empties the cache so that the next
 * value() reads again.
 */
#include "shapes/structured/MapServiceKeys.h"

#include "app/CredentialStore.h"

#include <QHash>

namespace MapServiceKeys {

namespace {

QHash<int, QString> &readValues()
{
    static QHash<int, QString> values;
    return values;
}

} // namespace

QString storeName(Key key)
{
    switch (key) {
    case Key::GoogleApiKey:
        return QStringLiteral("mapGoogleApiKey");
    case Key::HereAppId:
        return QStringLiteral("mapHereAppId");
    case Key::HereToken:
        return QStringLiteral("mapHereToken");
    case Key::MapboxAccessToken:
        return QStringLiteral("mapMapboxAccessToken");
    }
    return QString();
}

QString value(Key key)
{
    QHash<int, QString> &values = readValues();
    auto it = values.find(int(key));
    // An empty result is cached as well, so a key that is not set costs one store read, not one
    // per call.
    if (it == values.end())
        it = values.insert(int(key), CredentialStore::instance().read(storeName(key)));
    return it.value();
}

bool setValue(Key key, const QString &value)
{
    // The cache takes the new text whether or not the write below succeeds; only the return value
    // tells the two apart.
    readValues().insert(int(key), value);
    return CredentialStore::instance().write(storeName(key), value);
}

void forget()
{
    readValues().clear();
}

QVariantMap pluginValues()
{
    return {
        {QStringLiteral("googleApiKey"), value(Key::GoogleApiKey)},
        {QStringLiteral("hereAppId"), value(Key::HereAppId)},
        {QStringLiteral("hereToken"), value(Key::HereToken)},
        {QStringLiteral("mapboxAccessToken"), value(Key::MapboxAccessToken)},
    };
}

} // namespace MapServiceKeys
