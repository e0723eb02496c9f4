#pragma once
// The browser view's settings, their check and their section text. Off by
// default; on, the server listens on 127.0.0.1:8702 unless the file names
// another address or port. Two tokens give the two roles: the view token lets
// a client read the panel, the operate token lets it change values and press
// buttons too. TLS is on when a certificate and a key file are both given.

#include <QString>

#include <optional>

struct WebSettings
{
    static inline const QString SectionName = QStringLiteral("WebView");
    static constexpr quint16 DefaultPort = 8702;
    // Tokens are generated with this many random bytes, written as hex digits;
    // a token from the file must have at least MinTokenChars characters.
    static constexpr int TokenBytes = 32;
    static constexpr int MinTokenChars = 16;

    bool enabled = false;
    QString address = QStringLiteral("127.0.0.1");
    int port = DefaultPort;
    QString viewToken;
    QString operateToken;
    QString certificateFile;
    QString keyFile;

    bool tls() const { return !certificateFile.isEmpty() || !keyFile.isEmpty(); }
    bool operator==(const WebSettings &) const = default;
};

// A sentence saying what is wrong with s, or nothing: the address must be a
// numeric IP address, the port 1 to 65535, each token empty or at least
// MinTokenChars printable ASCII characters (empty tokens are generated when the
// view is enabled), the two tokens different, and certificate and key given
// together.
std::optional<QString> checkWebSettings(const WebSettings &s);

// A new token from the system's cryptographically secure generator.
QString generateWebToken();

// The section's bag text, and base with what a bag text holds (its absent keys
// keep base's values). Reading raises ArxError for a text that is no bag.
QString webSettingsToBag(const WebSettings &s);
WebSettings webSettingsFromBag(const QString &text, const WebSettings &base = {});
