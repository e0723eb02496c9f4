/*
 * Turns the stored help file name into an HTML document name, looks for it through a list of
 * folders and shows the first readable match in one shared browser window. The name and the window
 * are process-wide state held in function-local statics. showTopic() calls locate() afresh each
 * time, so a changed help file takes effect at the next topic, and setHelpFile() has to come first
 * or there is nothing to find.
 */
#include "HelpSystem.h"

#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#ifndef ORVANE_HELP_DIR
#define ORVANE_HELP_DIR ""
#endif

namespace HelpSystem {

namespace {

QString &fileName()
{
    static QString name;
    return name;
}

QPointer<QTextBrowser> &browser()
{
    // Turns null by itself when the browser is destroyed, by its owner or on closing, and the next
    // showTopic() then builds another.
    static QPointer<QTextBrowser> b;
    return b;
}

QString documentName()
{
    // Only the last suffix is replaced: "Orvane.hlp" gives "Orvane.html" and "a.b.hlp" gives
    // "a.b.html".
    const QFileInfo info(fileName());
    return info.completeBaseName() + QStringLiteral(".html");
}

QStringList searchFolders()
{
    QStringList folders;
    const QFileInfo info(fileName());
    // A bare name would resolve against the current folder and put it ahead of the program's own
    // folder, so only a name with a path adds its folder here.
    if (fileName().contains(QLatin1Char('/')))
        folders << info.absolutePath();
    const QString programDir = QCoreApplication::applicationDirPath();
    folders << programDir;
    if (const QString installed = QStringLiteral(ORVANE_HELP_DIR); !installed.isEmpty())
        folders << installed;
    folders << QDir(programDir).filePath(QStringLiteral("../share/orvane/help"));
    folders << QDir::currentPath();
    // The first occurrence stays, so the search order holds and the error box lists no folder
    // twice.
    folders.removeDuplicates();
    return folders;
}

} // namespace

void setHelpFile(const QString &name)
{
    fileName() = name;
}

QString helpFile()
{
    return fileName();
}

std::optional<QString> locate()
{
    if (fileName().isEmpty())
        return std::nullopt;
    const QString doc = documentName();
    const auto folders = searchFolders();
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder), doc);
        if (candidate.isFile() && candidate.isReadable())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return std::nullopt;
}

bool showTopic(const QString &jumpId, QWidget *parent)
{
    const std::optional<QString> path = locate();
    if (!path) {
        const QString text = fileName().isEmpty()
            ? QCoreApplication::translate("HelpSystem", "No help file is set.")
            : QCoreApplication::translate("HelpSystem",
                                          "The help document \"%1\" was not found. It was looked for in:\n%2")
                  .arg(documentName(), QDir::toNativeSeparators(searchFolders().join(QLatin1Char('\n'))));
        MessageBoxes::showError(parent, text);
        return false;
    }

    QTextBrowser *b = browser();
    if (!b) {
        QWidget *owner = parent ? parent->window() : nullptr;
        b = new QTextBrowser(owner);
        // Without this flag a browser with an owner would be drawn inside that window as an
        // ordinary child.
        b->setWindowFlag(Qt::Window);
        b->setObjectName(QStringLiteral("HelpWindow"));
        b->setOpenExternalLinks(true);
        b->resize(640, 560);
        // An owner deletes the browser along with itself. Without one, closing the window deletes
        // it, or the end of the program if it is still open.
        if (!owner) {
            b->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, b, &QObject::deleteLater);
        }
        browser() = b;
    }
    const QString title = QGuiApplication::applicationDisplayName();
    b->setWindowTitle(QCoreApplication::translate("HelpSystem", "%1 Help")
                          .arg(title.isEmpty() ? QFileInfo(*path).completeBaseName() : title));
    QUrl url = QUrl::fromLocalFile(*path);
    if (!jumpId.isEmpty())
        url.setFragment(jumpId);
    b->setSource(url);
    b->show();
    b->raise();
    b->activateWindow();
    return true;
}

QTextBrowser *window()
{
    return browser();
}

} // namespace HelpSystem
