#pragma once

#include <QString>
#include <QVariantMap>

/// The access keys of the map services that need one: the Google map
/// service's API key (used for both its map tiles and its geocoder), the HERE
/// plug-in's application id and token, and the Mapbox plug-in's access token.
///
/// They are settings of the installation, empty until the user enters them;
/// none is built into the program. They live in the credential store (never in
/// app.config, never in a log line), each read once per run on first use.
/// Without a key a plug-in works only as far as it does without one.
/// GUI thread only.
namespace MapServiceKeys {

enum class Key {
    GoogleApiKey,
    HereAppId,
    HereToken,
    MapboxAccessToken,
};

/// The name the key is stored under in the credential store.
QString storeName(Key key);
/// The key's value, empty when none is set.
QString value(Key key);
/// Stores the key (an empty text removes it); true when it is kept lastingly.
bool setValue(Key key, const QString &value);
/// Forgets the values read in this run (tests, after another store backend).
void forget();

/// The values as the map's QML root takes them: "googleApiKey", "hereAppId",
/// "hereToken", "mapboxAccessToken".
QVariantMap pluginValues();

} // namespace MapServiceKeys
