// The format examples of the help document are what the format routine gives.
#include "QtPrinters.h"
#include "ValueFormat.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The ampersand is decoded last, so that text escaped twice loses one level only: "&amp;lt;" must
// end as "&lt;" and not as "<".
QString plain(QString html)
{
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html;
}

TEST(HelpFormatTable, EveryExampleIsWhatTheRoutineShows)
{
    QFile f(QStringLiteral(ORVANE_SOURCE_DIR "/docs/help/Orvane.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QString html = QString::fromUtf8(f.readAll());
    const qsizetype from = html.indexOf(QStringLiteral("id=\"FormatStrings\""));
    ASSERT_GE(from, 0);
    const QString section = html.mid(from, html.indexOf(QStringLiteral("<h4"), from) - from);

    // Holds the default locale from before the switch. The table's results are written with a
    // decimal point, so the routine has to run under US English.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Matches only rows of three cells without nested tags: format in code, value, result in code.
    // Other rows are passed over silently.
    static const QRegularExpression row(
        QStringLiteral("<tr><td><code>([^<]*)</code></td><td>([^<]*)</td><td><code>([^<]*)</code></td></tr>"));
    int rows = 0;
    for (auto it = row.globalMatch(section); it.hasNext(); ++rows) {
        const QRegularExpressionMatch m = it.next();
        const QString format = plain(m.captured(1));
        SCOPED_TRACE(format.toStdString() + " of " + m.captured(2).toStdString());
        bool isNumber = false;
        const double value = m.captured(2).toDouble(&isNumber);
        ASSERT_TRUE(isNumber);
        const FormatResult shown = FormatFloat(format, value);
        ASSERT_TRUE(shown.ok());
        EXPECT_EQ(shown.Text, plain(m.captured(3)));
    }
    QLocale::setDefault(saved);
    // Without this, a changed table layout that matches no row would pass unchecked.
    EXPECT_GE(rows, 6);
}

} // namespace
