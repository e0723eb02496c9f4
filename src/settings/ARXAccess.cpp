/*
 * Expands the key macro into a list built once, and collects messages about unreadable stored
 * values.
 */
#include "ARXAccess.h"

#include "PanelSettings.h"

const std::vector<SettingKey> &SettingKeys()
{
#define ORVANE_SETTING_ROW(key, type, def) \
    SettingKey{QStringLiteral(#key), SettingType::type, QVariant(ORVANE_SETTING_DEFAULT_##type(def))},
    static const std::vector<SettingKey> keys{ORVANE_SETTING_KEYS(ORVANE_SETTING_ROW)};
#undef ORVANE_SETTING_ROW
    return keys;
}

QStringList UnreadableSettings(const TArx &store)
{
    QStringList messages;
    // The temporary takes the values read; only the messages are kept.
    PanelSettings().readFrom(store, &messages);
    return messages;
}
