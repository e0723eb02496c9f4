#pragma once
// The program's plain settings: name, type and default of every key. Every key is
// a property of the store's root; PanelSettings holds them as typed fields, and
// the dialog's controls for them are listed in SettingControls.h.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TArx;

// The one table of keys, in order: X(Key, Type, Default) with Type one of
// Boolean, Integer, Text.
#define ORVANE_SETTING_KEYS(X)                   \
    X(EnableTitle, Boolean, true)                \
    X(Title, Text, "Measured values")            \
    X(EnableWindowTitle, Boolean, true)          \
    X(WindowTitle, Text, "Orvane")               \
    X(MarginAboveTitle, Integer, 13)             \
    X(MarginBelowTitle, Integer, 2)              \
    X(MarginCaptions, Integer, 20)               \
    X(PosFirstCaption, Integer, 10)              \
    X(LineHeight, Integer, 60)                   \
    X(NoOfLines, Integer, 3)                     \
    X(PosCaptions, Integer, 20)                  \
    X(PosValues, Integer, 236)                   \
    X(ConfirmClose, Boolean, true)               \
    X(AutoSave, Boolean, true)                   \
    X(SendUnknownCmdResponse, Boolean, false)    \
    X(SendSetValueOKCmdResponse, Boolean, false) \
    X(Topmost, Boolean, false)                   \
    X(ShowButtons, Boolean, true)                \
    X(PosShowButtons, Integer, 1)                \
    X(WidthShowButtons, Integer, 100)            \
    X(NoOfButtons, Integer, 3)                   \
    X(PosFirstButton, Integer, 26)               \
    X(ButtonSpacing, Integer, 34)                \
    X(ButtonHeight, Integer, 26)                 \
    X(ButtonWidth, Integer, 89)                  \
    X(ButtonFontName, Text, "MS UI Gothic")      \
    X(ButtonFontSize, Integer, 10)               \
    X(ButtonFontColor, Integer, 0)               \
    X(XPos, Integer, 590)                        \
    X(YPos, Integer, 437)                        \
    X(Height, Integer, 279)                      \
    X(Width, Integer, 531)                       \
    X(BackgroundColor, Integer, 12632256)        \
    X(TitleFontName, Text, "MS Sans Serif")      \
    X(TitleFontSize, Integer, 24)                \
    X(TitleFontColor, Integer, 255)              \
    X(LinesFontName, Text, "Tahoma")             \
    X(LinesFontSize, Integer, 16)                \
    X(LinesFontColor, Integer, 0)

// The keys whose values must lie in a range, X(Key, Min, Max), in key table order.
// The other Integer keys take any value: a window may stand left of or above the
// first screen, and fonts and colours are judged where they are drawn. The
// dialog's up-downs take their ranges from here; 16777215 is the largest size a
// window may have.
#define ORVANE_SETTING_RANGES(X) \
    X(MarginAboveTitle, 0, 1000) \
    X(MarginBelowTitle, 0, 1000) \
    X(MarginCaptions, 0, 1000)   \
    X(PosFirstCaption, 0, 1000)  \
    X(LineHeight, 0, 1000)       \
    X(NoOfLines, 0, 1000)        \
    X(PosCaptions, 0, 1000)      \
    X(PosValues, 0, 1000)        \
    X(WidthShowButtons, 0, 1000) \
    X(NoOfButtons, 0, 1000)      \
    X(PosFirstButton, 0, 1000)   \
    X(ButtonSpacing, 0, 1000)    \
    X(ButtonHeight, 0, 1000)     \
    X(ButtonWidth, 0, 1000)      \
    X(Height, 1, 16777215)       \
    X(Width, 1, 16777215)

#define ORVANE_SETTING_TYPE_Boolean bool
#define ORVANE_SETTING_TYPE_Integer qint32
#define ORVANE_SETTING_TYPE_Text QString
#define ORVANE_SETTING_DEFAULT_Boolean(def) bool(def)
#define ORVANE_SETTING_DEFAULT_Integer(def) qint32(def)
#define ORVANE_SETTING_DEFAULT_Text(def) QStringLiteral(def)

enum class SettingType { Boolean, Integer, Text };

struct SettingKey
{
    QString name;
    SettingType type;
    QVariant defaultValue; // bool, int or QString
};

// The table above as data, in its order.
const std::vector<SettingKey> &SettingKeys();

// One message per key of the table whose stored value cannot be read as the
// key's type, naming the key, where its value stands in the text the store was
// read from, and the value ("NoOfLines (line 3, column 31): "four" is not a whole
// number"). Only properties of the root are looked at; see PanelSettings::readFrom.
QStringList UnreadableSettings(const TArx &store);

// One message per key of ORVANE_SETTING_RANGES whose stored value lies outside its
// range, naming the key, the place of its value, the value, the range and the
// bound the panel uses instead ("NoOfLines (line 12, column 36): -1 is outside the
// range 0 to 1000; 0 is used"). Values that cannot be read are left to
// UnreadableSettings.
QStringList OutOfRangeSettings(const TArx &store);
