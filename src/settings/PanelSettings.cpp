/*
 * Moves the settings between typed fields and a store by expanding the key table into one call per
 * key, with overloads on bool, qint32 and QString choosing the store's matching accessor. Reading
 * and adding missing keys follow table order, while writing follows a separate saved order that is
 * checked at compile time. Reading and adding absorb exceptions key by key, so one bad entry does
 * not stop the rest; writing lets them through to the caller.
 */
#include "PanelSettings.h"

#include "XArx.h"

#include <algorithm>
#include <exception>

namespace {

using Id = SettingId;

// Counts how often each id occurs and accepts only a count of one everywhere, so a doubled id and
// a left out one are both found.
constexpr bool isPermutation(const std::array<SettingId, SettingCount> &order)
{
    std::array<int, SettingCount> seen{};
    for (SettingId id : order)
        ++seen[size_t(id)];
    for (int n : seen) {
        if (n != 1)
            return false;
    }
    return true;
}

constexpr std::array<SettingId, SettingCount> savedOrder{
    Id::EnableTitle,
    Id::Title,
    Id::EnableWindowTitle,
    Id::WindowTitle,
    Id::MarginAboveTitle,
    Id::MarginBelowTitle,
    Id::MarginCaptions,
    Id::PosFirstCaption,
    Id::LineHeight,
    Id::NoOfLines,
    Id::PosCaptions,
    Id::PosValues,
    Id::BackgroundColor,
    Id::TitleFontName,
    Id::TitleFontSize,
    Id::TitleFontColor,
    Id::LinesFontName,
    Id::LinesFontSize,
    Id::LinesFontColor,
    Id::ConfirmClose,
    Id::AutoSave,
    Id::SendUnknownCmdResponse,
    Id::SendSetValueOKCmdResponse,
    Id::Topmost,
    Id::ShowButtons,
    Id::PosShowButtons,
    Id::WidthShowButtons,
    Id::NoOfButtons,
    Id::PosFirstButton,
    Id::ButtonFontName,
    Id::ButtonFontSize,
    Id::ButtonFontColor,
    Id::ButtonSpacing,
    Id::ButtonHeight,
    Id::ButtonWidth,
    Id::XPos,
    Id::YPos,
    Id::Height,
    Id::Width,
};
// A key added to the table but not to the list above stops the build here: SettingCount grows by
// one, the array's last element is filled with id 0, and that id is then counted twice.
static_assert(isPermutation(savedOrder), "every key is saved exactly once");

const QString Root;

void readValue(const TArx &store, const QString &key, bool &value)
{
    value = store.BooleanPropertyValue(Root, key);
}

void readValue(const TArx &store, const QString &key, qint32 &value)
{
    value = store.IntegerPropertyValue(Root, key);
}

void readValue(const TArx &store, const QString &key, QString &value)
{
    value = store.TextPropertyValue(Root, key);
}

// The argument only selects the overload by the field's type; its value is not used.
QString expectedText(bool)
{
    return QStringLiteral("true, false or a whole number");
}

QString expectedText(qint32)
{
    return QStringLiteral("a whole number");
}

QString expectedText(const QString &)
{
    return QStringLiteral("text");
}

// A missing key returns silently, a converted one returns from inside the try, and only a failed
// conversion gets as far as the message.
template<typename T>
void readKey(const TArx &store, const QString &key, T &field, QStringList *errors)
{
    if (store.PropertyExists(Root, key) != 1)
        return;
    try {
        // The conversion works on a copy and field is assigned after it succeeds, so an exception
        // leaves the earlier value in place.
        T value = field;
        readValue(store, key, value);
        field = value;
        return;
    } catch (const std::exception &) {
    }
    if (!errors)
        return;
    const ArxPlace place = store.PropertyPlace(Root, key);
    // The value is cut to 40 characters to keep the message short. It goes in together with the
    // expected type in a single arg call, so a stored text containing "%5" is shown as it is and
    // not taken for a placeholder.
    errors->append(QStringLiteral("%1 (line %2, column %3): \"%4\" is not %5")
                       .arg(key)
                       .arg(place.line)
                       .arg(place.column)
                       .arg(store.TextPropertyValue(Root, key).left(40), expectedText(field)));
}

void addValue(TXArx &store, const QString &key, bool value)
{
    store.AddBooleanProperty(Root, key, value);
}

void addValue(TXArx &store, const QString &key, qint32 value)
{
    store.AddIntegerProperty(Root, key, value);
}

void addValue(TXArx &store, const QString &key, const QString &value)
{
    store.AddTextProperty(Root, key, value);
}

// An existing key is left alone whatever its type, so a value readKey could not convert stays in
// the store for the user to correct.
template<typename T>
void addKey(TXArx &store, const QString &key, const T &value)
{
    if (store.PropertyExists(Root, key) == 1)
        return;
    try {
        addValue(store, key, value);
    } catch (const std::exception &) {
        // A name the bag refuses (a section of that name) is left as it is.
    }
}

void writeValue(TXArx &store, const QString &key, bool value)
{
    store.WriteBool(Root, key, value);
}

void writeValue(TXArx &store, const QString &key, qint32 value)
{
    store.WriteInteger(Root, key, value);
}

void writeValue(TXArx &store, const QString &key, const QString &value)
{
    store.WriteText(Root, key, value);
}

} // namespace

const std::array<SettingId, SettingCount> SavedSettingOrder = savedOrder;

void PanelSettings::readFrom(const TArx &store, QStringList *errors)
{
#define ORVANE_SETTING_READ(key, type, def) readKey(store, QStringLiteral(#key), key, errors);
    ORVANE_SETTING_KEYS(ORVANE_SETTING_READ)
#undef ORVANE_SETTING_READ
}

PanelSettings PanelSettings::from(const TArx &store, QStringList *errors)
{
    // Starts from the table's defaults, which is what a missing or unreadable key is left with.
    PanelSettings settings;
    settings.readFrom(store, errors);
    return settings;
}

void PanelSettings::addMissingTo(TXArx &store) const
{
#define ORVANE_SETTING_ADD(key, type, def) addKey(store, QStringLiteral(#key), key);
    ORVANE_SETTING_KEYS(ORVANE_SETTING_ADD)
#undef ORVANE_SETTING_ADD
}

void PanelSettings::holdToRanges()
{
// The explicit qint32 gives the field and both bounds one type, as std::clamp requires. Each range
// must have min no greater than max, or the result is undefined.
#define ORVANE_SETTING_HOLD(key, min, max) key = std::clamp<qint32>(key, min, max);
    ORVANE_SETTING_RANGES(ORVANE_SETTING_HOLD)
#undef ORVANE_SETTING_HOLD
}

void PanelSettings::writeTo(TXArx &store) const
{
    // The order matters for keys the store lacks, since they are added as the loop reaches them;
    // keys already there are replaced in place. The switch has no default, so the compiler can
    // warn about an id without a case.
    for (SettingId id : savedOrder) {
        switch (id) {
#define ORVANE_SETTING_WRITE(key, type, def)          \
    case SettingId::key:                              \
        writeValue(store, QStringLiteral(#key), key); \
        break;
            ORVANE_SETTING_KEYS(ORVANE_SETTING_WRITE)
#undef ORVANE_SETTING_WRITE
        }
    }
}
