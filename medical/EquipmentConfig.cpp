#include "medical/EquipmentConfig.h"

#include "app/ConfigFile.h"
#include "app/DataPaths.h"

#include <QJsonArray>

namespace {

EquipmentGroups &equipmentStore()
{
    static EquipmentGroups store;
    return store;
}

bool &equipmentLoaded()
{
    static bool loaded = false;
    return loaded;
}

QString equipmentFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("equipment.config"));
}

} // namespace

QJsonObject equipmentToJson(const EquipmentGroups &groups)
{
    QJsonArray groupArray;
    for (const EquipmentGroup &group : groups) {
        QJsonArray itemArray;
        for (const EquipmentItem &item : group.equipment) {
            QJsonObject json;
            json.insert(QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces));
            json.insert(QStringLiteral("name"), item.name);
            json.insert(QStringLiteral("photo"), QString::fromLatin1(item.storedPhoto.pngEncoded().toBase64()));
            itemArray.append(json);
        }
        QJsonObject json;
        json.insert(QStringLiteral("groupName"), group.groupName);
        json.insert(QStringLiteral("equipment"), itemArray);
        groupArray.append(json);
    }
    QJsonObject json;
    json.insert(QStringLiteral("groups"), groupArray);
    return json;
}

EquipmentGroups equipmentFromJson(const QJsonObject &json)
{
    EquipmentGroups groups;
    const QJsonArray groupArray = json.value(QStringLiteral("groups")).toArray();
    for (const QJsonValue &groupValue : groupArray) {
        const QJsonObject groupJson = groupValue.toObject();
        EquipmentGroup group;
        group.groupName = groupJson.value(QStringLiteral("groupName")).toString();
        const QJsonArray itemArray = groupJson.value(QStringLiteral("equipment")).toArray();
        group.equipment.reserve(itemArray.size());
        for (const QJsonValue &itemValue : itemArray) {
            const QJsonObject itemJson = itemValue.toObject();
            EquipmentItem item;
            // Without a usable id the item keeps its fresh one, so that a look-up
            // of the null id ("nothing selected") never finds it.
            const QUuid id(itemJson.value(QStringLiteral("id")).toString());
            if (!id.isNull())
                item.id = id;
            item.name = itemJson.value(QStringLiteral("name")).toString();
            // Kept encoded: the views decode it at the size they show.
            item.storedPhoto = EquipmentPhoto::fromEncoded(
                QByteArray::fromBase64(itemJson.value(QStringLiteral("photo")).toString().toLatin1()));
            group.equipment.append(item);
        }
        groups.append(group);
    }
    return groups;
}

void loadEquipment(const QString &folder)
{
    equipmentStore() = equipmentFromJson(ConfigFile::readObject(equipmentFile(folder)));
    equipmentLoaded() = true;
}

void loadEquipment()
{
    loadEquipment(dataPath());
}

bool saveEquipment(const QString &folder)
{
    if (!equipmentLoaded()) {
        qWarning("equipment.config not written: the equipment was never loaded");
        return false;
    }
    return ConfigFile::writeObject(equipmentFile(folder), equipmentToJson(equipmentStore()));
}

bool saveEquipment()
{
    return saveEquipment(dataPath());
}

void ensureEquipmentLoaded(const QString &folder)
{
    if (!equipmentLoaded())
        loadEquipment(folder);
}

void ensureEquipmentLoaded()
{
    if (!equipmentLoaded())
        loadEquipment();
}

EquipmentGroups &equipmentGroups()
{
    ensureEquipmentLoaded();
    return equipmentStore();
}

EquipmentItem findEquipmentItem(const QUuid &id)
{
    const EquipmentGroups &groups = equipmentGroups();
    if (!id.isNull()) {
        for (const EquipmentGroup &group : groups) {
            for (const EquipmentItem &item : group.equipment) {
                if (item.id == id)
                    return item;
            }
        }
    }
    return EquipmentItem::nullItem();
}
