/*
 * Expands the key and range tables into code, so a new table row is covered here without further
 * edits. Both checks read the store through PanelSettings and leave it unchanged.
 */
#include "ARXAccess.h"

#include "PanelSettings.h"

#include "Arx.h"

const std::vector<SettingKey> &SettingKeys()
{
#define ORVANE_SETTING_ROW(key, type, def) \
    SettingKey{QStringLiteral(#key), SettingType::type, QVariant(ORVANE_SETTING_DEFAULT_##type(def))},
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<SettingKey> keys{ORVANE_SETTING_KEYS(ORVANE_SETTING_ROW)};
#undef ORVANE_SETTING_ROW
    return keys;
}

QStringList UnreadableSettings(const TArx &store)
{
    QStringList messages;
    // The temporary's fields are dropped; only the collected messages matter.
    PanelSettings().readFrom(store, &messages);
    return messages;
}

QStringList OutOfRangeSettings(const TArx &store)
{
    const PanelSettings read = PanelSettings::from(store);
    // The copy is held to the ranges and compared with the values as read: a NoOfLines of 1200
    // becomes 1000 and is reported, 3 stays 3 and is not.
    PanelSettings held = read;
    held.holdToRanges();
    QStringList messages;
    const auto check = [&](const QString &key, qint32 value, qint32 used, qint32 min, qint32 max) {
        if (value == used)
            return;
        const ArxPlace place = store.PropertyPlace(QString(), key);
        messages.append(QStringLiteral("%1 (line %2, column %3): %4 is outside the range %5 to %6; %7 is used")
                            .arg(key)
                            .arg(place.line)
                            .arg(place.column)
                            .arg(value)
                            .arg(min)
                            .arg(max)
                            .arg(used));
    };
#define ORVANE_SETTING_CHECK(key, min, max) check(QStringLiteral(#key), read.key, held.key, min, max);
    ORVANE_SETTING_RANGES(ORVANE_SETTING_CHECK)
#undef ORVANE_SETTING_CHECK
    return messages;
}
