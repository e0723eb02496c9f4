#include "ARXAccess.h"

#include "ArxXInifile.h"

namespace {

TArxXInifile *CurrentStore = nullptr;
QString CurrentPath;

TArxXInifile &boundStore()
{
    if (!CurrentStore)
        throw ArxError(QStringLiteral("No settings store is bound"));
    return *CurrentStore;
}

bool readValue(const QString &key, bool def)
{
    return CurrentStore ? CurrentStore->ReadBool(CurrentPath, key, def) : def;
}

qint32 readValue(const QString &key, qint32 def)
{
    return CurrentStore ? CurrentStore->ReadInteger(CurrentPath, key, def) : def;
}

QString readValue(const QString &key, const QString &def)
{
    return CurrentStore ? CurrentStore->ReadText(CurrentPath, key, def) : def;
}

void writeValue(const QString &key, bool value)
{
    boundStore().WriteBool(CurrentPath, key, value);
}

void writeValue(const QString &key, qint32 value)
{
    boundStore().WriteInteger(CurrentPath, key, value);
}

void writeValue(const QString &key, const QString &value)
{
    boundStore().WriteText(CurrentPath, key, value);
}

} // namespace

#define ORVANE_SETTING_DEFAULT_Boolean(def) bool(def)
#define ORVANE_SETTING_DEFAULT_Integer(def) qint32(def)
#define ORVANE_SETTING_DEFAULT_Text(def) QStringLiteral(def)

const std::vector<SettingKey> &SettingKeys()
{
#define ORVANE_SETTING_ROW(key, type, def) \
    SettingKey{QStringLiteral(#key), SettingType::type, QVariant(ORVANE_SETTING_DEFAULT_##type(def))},
    static const std::vector<SettingKey> keys{ORVANE_SETTING_KEYS(ORVANE_SETTING_ROW)};
#undef ORVANE_SETTING_ROW
    return keys;
}

void BindStore(TArxXInifile *store)
{
    CurrentStore = store;
    CurrentPath.clear();
}

#define ORVANE_SETTING_DEFINE(key, type, def)                                                  \
    ORVANE_SETTING_GET_TYPE_##type Get##key()                                                  \
    {                                                                                          \
        return readValue(QStringLiteral(#key), ORVANE_SETTING_GET_TYPE_##type(ORVANE_SETTING_DEFAULT_##type(def))); \
    }                                                                                          \
    void Set##key(ORVANE_SETTING_SET_TYPE_##type value)                                        \
    {                                                                                          \
        writeValue(QStringLiteral(#key), value);                                               \
    }
ORVANE_SETTING_KEYS(ORVANE_SETTING_DEFINE)
#undef ORVANE_SETTING_DEFINE

QStringList UnreadableSettings(const TArx &store)
{
    QStringList messages;
    const QString root;
    for (const SettingKey &k : SettingKeys()) {
        if (store.PropertyExists(root, k.name) != 1)
            continue;
        QString expected;
        try {
            switch (k.type) {
            case SettingType::Boolean:
                expected = QStringLiteral("true, false or a whole number");
                store.BooleanPropertyValue(root, k.name);
                break;
            case SettingType::Integer:
                expected = QStringLiteral("a whole number");
                store.IntegerPropertyValue(root, k.name);
                break;
            case SettingType::Text:
                break;
            }
            continue;
        } catch (const ArxError &) {
        }
        const ArxPlace place = store.PropertyPlace(root, k.name);
        messages.append(QStringLiteral("%1 (line %2, column %3): \"%4\" is not %5")
                            .arg(k.name)
                            .arg(place.line)
                            .arg(place.column)
                            .arg(store.TextPropertyValue(root, k.name).left(40), expected));
    }
    return messages;
}

QVariant GetSetting(const QString &key)
{
    for (const SettingKey &k : SettingKeys()) {
        if (k.name != key)
            continue;
        switch (k.type) {
        case SettingType::Boolean:
            return readValue(key, k.defaultValue.toBool());
        case SettingType::Integer:
            return readValue(key, qint32(k.defaultValue.toInt()));
        case SettingType::Text:
            return readValue(key, k.defaultValue.toString());
        }
    }
    return QVariant();
}

void SetSetting(const QString &key, const QVariant &value)
{
    for (const SettingKey &k : SettingKeys()) {
        if (k.name != key)
            continue;
        switch (k.type) {
        case SettingType::Boolean:
            writeValue(key, value.toBool());
            return;
        case SettingType::Integer:
            writeValue(key, qint32(value.toInt()));
            return;
        case SettingType::Text:
            writeValue(key, value.toString());
            return;
        }
    }
    throw ArxError(QStringLiteral("There is no setting \"%1\"").arg(key));
}
