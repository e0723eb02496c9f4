#pragma once
// The value lines' own sections of the configuration file: "Numira1" for the
// first line, "Numira2" for the second, and so on.

#include <QString>
#include <QStringList>

class PanelModel;
class TArxXInifile;

namespace LineSections {

// The bag and section name prefix of the lines' own configurations.
inline const QString Prefix = QStringLiteral("Numira");
// The section of line index (from 0).
QString name(int index);

// The model's lines to its NoOfLines setting. Lines added take their own
// configuration from their sections of store; a section that cannot be used
// leaves its line at the defaults and is named in the result. Lines removed lose
// their sections, so a line added again starts without one. rebuild: every line
// is built anew, as when a whole configuration is applied.
QStringList adjustLineCount(PanelModel &model, TArxXInifile &store, bool rebuild);

} // namespace LineSections
