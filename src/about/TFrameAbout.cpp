/*
 * Builds a fixed column of labels that describe a program file and opens the web link when it is
 * clicked. The constructor creates the labels first, then sets the program name, which asks
 * ProgramTexts for the texts and writes them through setLine. The link is filled separately, so it
 * keeps its address when a file supplies none. Clicks reach the link through an event filter that
 * passes them to LabelWebLinkClick.
 */
#include "TFrameAbout.h"

#include "ProgramTexts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#ifndef ORVANE_WEB_ADDRESS
#define ORVANE_WEB_ADDRESS "https://orvane.example/"
#endif

namespace {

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
    // Leaves a 4 pixel margin on the right: 200 - 76 - 4 = 120 pixels beside the icon, or 192
    // without one.
    const int room = 200 - textLeft - 4;
    // The largest size that fits, whatever font the system substitutes.
    for (int size = 34; size >= 10; size -= 2) {
        // Tries 34, 32 and so on down to 10; if even 10 is too wide the loop simply ends and the
        // name is drawn at that size.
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

    // Puts a label at the common left edge and returns it, so that creating, naming and storing
    // fit in one statement. The frame is the labels' parent and deletes them.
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
    // Set before the program name, so that an address found in the described file can still
    // replace this default.
    setWebLink(webAddress());
    // QLabel has no clicked signal, so the frame watches the label's mouse events itself.
    LabelWebLink->installEventFilter(this);

    // Must stay last: it writes to the text labels at once, and they all have to exist by then.
    SetProgramName(QCoreApplication::applicationFilePath());
}

QString TFrameAbout::webAddress()
{
    return QStringLiteral(ORVANE_WEB_ADDRESS);
}

void TFrameAbout::setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    // No layout manages the labels, so without this a longer text would be cut off at the old
    // width.
    label->adjustSize();
}

void TFrameAbout::setWebLink(const QString &address)
{
    setLine(LabelWebLink, address);
}

void TFrameAbout::SetProgramName(const QString &Value)
{
    FProgramName = Value;
    fillFromVersionResource();
}

QString TFrameAbout::VersionLine(const QString &ProgramName)
{
    return ProgramTexts::versionLine(ProgramName);
}

void TFrameAbout::fillFromVersionResource()
{
    // Every text is worked out first, so a file without them leaves no half-filled frame.
    const std::optional<ProgramTexts> described = ProgramTexts::describe(FProgramName);
    if (!described) {
        setLine(LabelName, FProgramName);
        // Clears what an earlier program file may have left in these lines; the link is
        // deliberately not among them.
        for (QLabel *label : {LabelVersion, LabelProductVersion, LabelCopyright, LabelProject})
            setLine(label, QString());
        return;
    }
    const ProgramTexts &texts = *described;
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
        // Qt sends the release to the widget that was pressed even if the pointer has moved off
        // it, so the position test lets the user cancel a click by dragging away.
        if (mouse->button() == Qt::LeftButton && LabelWebLink->rect().contains(mouse->position().toPoint())) {
            LabelWebLinkClick(LabelWebLink);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
