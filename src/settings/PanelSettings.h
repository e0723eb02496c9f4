#pragma once
// The program's plain settings as one value: a typed field per key of the key
// table, holding the table's default until read. Reading and writing go through
// a store passed in; nothing is bound globally.

#include "ARXAccess.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class TArx;
class TXArx;

// One id per key, in table order.
enum class SettingId {
#define ORVANE_SETTING_ID(key, type, def) key,
    ORVANE_SETTING_KEYS(ORVANE_SETTING_ID)
#undef ORVANE_SETTING_ID
};

inline constexpr int SettingCount = 0
#define ORVANE_SETTING_COUNT(key, type, def) +1
    ORVANE_SETTING_KEYS(ORVANE_SETTING_COUNT)
#undef ORVANE_SETTING_COUNT
    ;

struct SettingRange
{
    qint32 min;
    qint32 max;
};

// The range of a key listed in ORVANE_SETTING_RANGES; none for the others.
constexpr std::optional<SettingRange> settingRange(SettingId id)
{
    switch (id) {
#define ORVANE_SETTING_RANGE(key, min, max) \
    case SettingId::key:                    \
        return SettingRange{min, max};
        ORVANE_SETTING_RANGES(ORVANE_SETTING_RANGE)
#undef ORVANE_SETTING_RANGE
    default:
        return std::nullopt;
    }
}

// The order in which a configuration file lists the keys; it differs from the
// table's order and files written before must keep their text.
extern const std::array<SettingId, SettingCount> SavedSettingOrder;

struct PanelSettings
{
#define ORVANE_SETTING_FIELD(key, type, def) ORVANE_SETTING_TYPE_##type key = ORVANE_SETTING_DEFAULT_##type(def);
    ORVANE_SETTING_KEYS(ORVANE_SETTING_FIELD)
#undef ORVANE_SETTING_FIELD

    // Reads every key found at the store's root. A missing key keeps its field;
    // a value that cannot be read as the key's type keeps its field too and adds
    // one message to errors (when given) naming the key, the place of the value
    // in the text the store was read from, and the value. A value stored with
    // another type is taken where the conversion is exact (Integer 1 for true,
    // an Integer as text). Never raises.
    void readFrom(const TArx &store, QStringList *errors = nullptr);
    // The defaults with what readFrom takes from store.
    static PanelSettings from(const TArx &store, QStringList *errors = nullptr);

    // Adds the keys missing at the store's root with their field values, in table
    // order; what is there stays, readable or not. Never raises.
    void addMissingTo(TXArx &store) const;

    // Moves every field with a range (settingRange) to the nearest bound of it.
    void holdToRanges();

    // Writes every key to the store's root: a key already there is replaced in
    // place, a missing one is added in the saved order. Raises ArxError when the
    // store refuses to add one.
    void writeTo(TXArx &store) const;

    bool operator==(const PanelSettings &) const = default;
};

// The field and type of a key named at compile time: SettingField<SettingId::NoOfLines>::Type
// is qint32 and its member is &PanelSettings::NoOfLines.
template<SettingId Id>
struct SettingField;
#define ORVANE_SETTING_MEMBER(key, type, def)                               \
    template<>                                                              \
    struct SettingField<SettingId::key>                                     \
    {                                                                       \
        using Type = ORVANE_SETTING_TYPE_##type;                            \
        static constexpr Type PanelSettings::*member = &PanelSettings::key; \
    };
ORVANE_SETTING_KEYS(ORVANE_SETTING_MEMBER)
#undef ORVANE_SETTING_MEMBER
