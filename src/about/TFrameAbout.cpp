#include "TFrameAbout.h"

#include "FileUtil.h"
#include "TVersionInfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include <initializer_list>
#include <stdexcept>

#ifndef ORVANE_WEB_ADDRESS
#define ORVANE_WEB_ADDRESS "https://orvane.example/"
#endif

namespace {

constexpr quint16 LangNorwegianBokmal = 0x0414;
constexpr quint16 LangNorwegianNynorsk = 0x0814;
constexpr int FlagPrerelease = 3;
constexpr int StringFileDescription = 1;
constexpr int StringLegalCopyright = 4;
constexpr int CustomDate = 0;
constexpr int CustomProject = 1;
constexpr int CustomWebAddress = 2;

// Raised inside SetProgramName only; its handler shows the fallback.
class AboutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Fills a "%d"/"%s" string-table format with values in order ("%%" is a percent sign).
// A translation with too few or too many placeholders cannot read past the values.
QString fill(const QString &format, std::initializer_list<QString> values)
{
    QString out;
    out.reserve(format.size() + 32);
    auto next = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar kind = format.at(i + 1);
            if (kind == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if (kind == QLatin1Char('d') || kind == QLatin1Char('s')) {
                if (next != values.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString number(quint16 value)
{
    return QString::number(value);
}

// The maker's logo: the program's icon beside its name, 200 x 70.
QPixmap logo()
{
    QPixmap pixmap(200, 70);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QIcon icon(QStringLiteral(":/orvane/orvane.svg"));
    int textLeft = 4;
    if (!icon.isNull()) {
        icon.paint(&p, QRect(3, 3, 64, 64));
        textLeft = 76;
    }
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    const QString name = QStringLiteral("Orvane");
    const int room = 200 - textLeft - 4;
    // The largest size that fits, whatever font the system substitutes.
    for (int size = 34; size >= 10; size -= 2) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(name) <= room)
            break;
    }
    p.setFont(font);
    p.setPen(QColor(0x1F, 0x4E, 0x8C));
    p.drawText(QRect(textLeft, 0, 200 - textLeft, 70), Qt::AlignVCenter | Qt::AlignLeft, name);
    return pixmap;
}

} // namespace

TFrameAbout::TFrameAbout(QWidget *owner)
    : QFrame(owner)
{
    resize(260, 192);
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPixelSize(11);

    const auto place = [this](QLabel *label, const QString &name, int y) {
        label->setObjectName(name);
        label->move(8, y);
        return label;
    };
    ImageLogo = place(new QLabel(this), QStringLiteral("ImageLogo"), 8);
    ImageLogo->setPixmap(logo());
    ImageLogo->adjustSize();
    LabelName = place(new QLabel(this), QStringLiteral("LabelName"), 88);
    LabelName->setFont(small);
    LabelVersion = place(new QLabel(this), QStringLiteral("LabelVersion"), 104);
    LabelVersion->setFont(small);
    LabelProductVersion = place(new QLabel(this), QStringLiteral("LabelProductVersion"), 120);
    LabelCopyright = place(new QLabel(this), QStringLiteral("LabelCopyright"), 136);
    LabelCopyright->setFont(small);
    LabelProject = place(new QLabel(this), QStringLiteral("LabelProject"), 152);
    LabelWebLink = place(new QLabel(this), QStringLiteral("LabelWebLink"), 176);
    LabelWebLink->setStyleSheet(QStringLiteral("color: blue;"));
    LabelWebLink->setCursor(Qt::PointingHandCursor);
    LabelWebLink->setToolTip(tr("Go to web site"));
    setWebLink(webAddress());
    LabelWebLink->installEventFilter(this);

    SetProgramName(QCoreApplication::applicationFilePath());
}

QString TFrameAbout::webAddress()
{
    return QStringLiteral(ORVANE_WEB_ADDRESS);
}

void TFrameAbout::setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void TFrameAbout::setWebLink(const QString &address)
{
    setLine(LabelWebLink, address);
}

void TFrameAbout::SetProgramName(const QString &Value)
{
    FProgramName = Value;
    try {
        fillFromVersionResource();
    } catch (...) {
        setLine(LabelName, FProgramName);
        for (QLabel *label : {LabelVersion, LabelProductVersion, LabelCopyright, LabelProject})
            setLine(label, QString());
    }
}

TFrameAbout::Texts TFrameAbout::describe(const QString &ProgramName)
{
    const QString className = QString::fromLatin1(staticMetaObject.className());
    const std::optional<QString> file = FileUtil::FindFile(ProgramName);
    if (!file)
        throw AboutError(
            fill(QStringLiteral("%s.SetProgramName - %s not found"), {className, ProgramName}).toStdString());
    const TVersionInfo info(*file);
    if (!info.HasVersionInfo())
        throw AboutError(
            fill(QStringLiteral("%s.SetProgramName - %s has no versioninfo"), {className, ProgramName}).toStdString());

    // Raises EIntOverflow when the resource has no translation table.
    const quint16 firstLanguage = info.GetLocaleID(0);
    quint16 language = firstLanguage;
    if (info.HasTranslation(LangNorwegianBokmal))
        language = LangNorwegianBokmal;
    else if (info.HasTranslation(LangNorwegianNynorsk))
        language = LangNorwegianNynorsk;

    Texts texts;
    texts.name = info.GetStandardString(StringFileDescription, language);
    QString version = fill(tr("Version %d.%d update %d build %d"),
                           {number(info.GetFileVersion(0)), number(info.GetFileVersion(1)),
                            number(info.GetFileVersion(2)), number(info.GetFileVersion(3))});
    const QString date = info.GetCustomString(CustomDate, language);
    texts.version = info.GetFileFlag(FlagPrerelease) ? fill(tr("%s Beta, %s"), {version, date})
                                                     : fill(tr("%s, %s"), {version, date});
    texts.productVersion =
        fill(tr("Product version %d.%d update %d"),
             {number(info.GetProductVersion(0)), number(info.GetProductVersion(1)), number(info.GetProductVersion(2))});
    texts.copyright = info.GetStandardString(StringLegalCopyright, language);
    const QString project = info.GetCustomString(CustomProject, language);
    texts.project = project.isEmpty() ? QString() : fill(tr("Project %s"), {project});
    texts.webAddress = info.GetCustomString(CustomWebAddress, language);
    return texts;
}

QString TFrameAbout::VersionLine(const QString &ProgramName)
{
    try {
        return describe(ProgramName).version;
    } catch (...) {
        return {};
    }
}

void TFrameAbout::fillFromVersionResource()
{
    // Every text is worked out first, so a failure on the way leaves no half-filled frame.
    const Texts texts = describe(FProgramName);
    setLine(LabelName, texts.name);
    setLine(LabelVersion, texts.version);
    setLine(LabelProductVersion, texts.productVersion);
    setLine(LabelCopyright, texts.copyright);
    setLine(LabelProject, texts.project);
    if (!texts.webAddress.isEmpty())
        setWebLink(texts.webAddress);
}

void TFrameAbout::LabelWebLinkClick(QLabel *Sender)
{
    if (!Sender)
        return;
    // Only web addresses: a version resource could name a local program or script,
    // and the desktop's default handler would run it.
    const QUrl url(Sender->text().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    // A failing desktop call has no visible effect.
    QDesktopServices::openUrl(url);
}

bool TFrameAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LabelWebLink && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && LabelWebLink->rect().contains(mouse->position().toPoint())) {
            LabelWebLinkClick(LabelWebLink);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
