#pragma once
// Reading the parts of a station's or a listener's address text.

#include <QString>
#include <QStringView>

#include <optional>

namespace addresstext {

// A port number of up to five digits; 0 only when allowZero.
std::optional<quint16> parsePort(QStringView text, bool allowZero);
// Splits "HOST:PORT" / "[HOST]:PORT" into host (brackets removed) and port text.
bool splitHostPort(QStringView text, QStringView *host, QStringView *port);

} // namespace addresstext
