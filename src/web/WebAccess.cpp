/*
 * Turns the headers of a web request into a decision on who is asking and whether the request
 * comes from the panel's own page. bearerToken and cookieToken extract a token, roleOfToken maps
 * it to a role, and loginCookie builds the cookie that cookieToken later reads back. The functions
 * keep no state; the caller passes in settings and headers.
 */
#include "WebAccess.h"

#include <QList>

#include <algorithm>

namespace webaccess {

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    // Every byte of the longer text is looked at, whatever matched before.
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start, since the zero padding below would
    // otherwise make "ab" equal to "ab" followed by a zero byte.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = i < a.size() ? uchar(a[i]) : uchar(0);
        const auto y = i < b.size() ? uchar(b[i]) : uchar(0);
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

WebRole roleOfToken(QByteArrayView token, const WebSettings &settings)
{
    if (token.isEmpty())
        return WebRole::None;
    const QByteArray operate = settings.operateToken.toLatin1();
    const QByteArray view = settings.viewToken.toLatin1();
    // Both compared, so the time does not tell which role a wrong token came close to.
    const bool isOperate = !operate.isEmpty() && constantTimeEquals(token, operate);
    const bool isView = !view.isEmpty() && constantTimeEquals(token, view);
    // Operate is tested first, so if both settings hold the same token it gives the higher role.
    if (isOperate)
        return WebRole::Operate;
    return isView ? WebRole::View : WebRole::None;
}

QByteArray bearerToken(QByteArrayView authorization)
{
    const QByteArray text = authorization.toByteArray().trimmed();
    constexpr QByteArrayView scheme("bearer ");
    // The size test comes first because first() needs that many bytes. "Bearer abc" gives "abc"; a
    // bare "Bearer", 6 bytes after trimming, gives nothing.
    if (text.size() <= scheme.size() || !text.first(scheme.size()).toLower().startsWith(scheme))
        return {};
    return text.mid(scheme.size()).trimmed();
}

QByteArray cookieToken(QByteArrayView cookie)
{
    const QByteArray name = QByteArray(CookieName) + '=';
    for (const QByteArray &entry : cookie.toByteArray().split(';')) {
        const QByteArray pair = entry.trimmed();
        // The name is compared with its "=", so a cookie such as "orvane_token2=x" does not match.
        // The first match wins.
        if (pair.startsWith(name))
            return pair.mid(name.size());
    }
    return {};
}

QByteArray loginCookie(QByteArrayView token, bool tls)
{
    QByteArray cookie = QByteArray(CookieName) + '=' + token.toByteArray() + "; Path=/; HttpOnly; SameSite=Strict";
    if (token.isEmpty())
        cookie += "; Max-Age=0";
    if (tls)
        cookie += "; Secure";
    return cookie;
}

bool sameOrigin(QByteArrayView origin, QByteArrayView secFetchSite, QByteArrayView host, bool tls)
{
    if (origin.isEmpty()) {
        const QByteArray site = secFetchSite.toByteArray().trimmed().toLower();
        // An absent header passes too, as do "same-origin" and "none".
        return site != "cross-site" && site != "same-site";
    }
    if (host.isEmpty())
        return false;
    // The host keeps its port, so a page from another port of the same machine has a different
    // origin.
    const QByteArray own = QByteArray(tls ? "https://" : "http://") + host.toByteArray().trimmed().toLower();
    return constantTimeEquals(origin.toByteArray().trimmed().toLower(), own);
}

} // namespace webaccess
