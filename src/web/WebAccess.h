#pragma once
// Who may do what in the browser view: the role a request's token gives, read
// from an "Authorization: Bearer" header or from the login cookie, tokens
// compared in constant time; and whether a request comes from the panel's own
// page (no cross-site request may change anything or open the stream).

#include "WebSettings.h"

#include <QByteArray>
#include <QByteArrayView>

enum class WebRole { None, View, Operate };

namespace webaccess {

// The cookie the page's login sets.
inline constexpr char CookieName[] = "orvane_token";

// Whether a equals b, in a time that depends on their lengths only.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);
// The role token gives: Operate for the operate token, View for the view token,
// None for anything else (an empty token, or a role whose token is empty).
WebRole roleOfToken(QByteArrayView token, const WebSettings &settings);
// The token of an Authorization header "Bearer TOKEN" (scheme case-insensitive);
// empty for any other header.
QByteArray bearerToken(QByteArrayView authorization);
// The value of CookieName in a Cookie header; empty when it has none.
QByteArray cookieToken(QByteArrayView cookie);
// The Set-Cookie value that keeps token for the page: HttpOnly, SameSite=Strict,
// Secure under TLS; an empty token clears the cookie.
QByteArray loginCookie(QByteArrayView token, bool tls);

// Whether a request with these headers may change the panel or open the stream:
// without an Origin header (a program such as curl, never a browser's
// cross-site request), only when Sec-Fetch-Site does not say cross-site or
// same-site; with one, only when it is this server's own origin, the scheme
// (https under TLS) with the Host the request was sent to.
bool sameOrigin(QByteArrayView origin, QByteArrayView secFetchSite, QByteArrayView host, bool tls);

} // namespace webaccess
