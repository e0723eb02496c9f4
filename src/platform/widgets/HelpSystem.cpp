/*
 * Finds the HTML document that belongs to the help file name and shows it at an anchor in one
 * reused window. The name and the pointer to the window are function-local statics shared by the
 * functions here, and setHelpFile has to come before a search can succeed. showTopic searches
 * afresh on each call, reports a failure in an error box, and otherwise creates or reuses the
 * window and loads the page.
 */
#include "HelpSystem.h"

#include "HelpWindow.h"
#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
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

QPointer<HelpWindow> &helpWindow()
{
    // Turns null by itself when the window is destroyed, with its owner or on closing, and
    // showTopic then makes a new one.
    static QPointer<HelpWindow> w;
    return w;
}

QString documentName()
{
    // Only the last suffix is replaced: "a.b.hlp" becomes "a.b.html".
    const QFileInfo info(fileName());
    return info.completeBaseName() + QStringLiteral(".html");
}

QStringList searchFolders()
{
    QStringList folders;
    const QFileInfo info(fileName());
    // For a bare name absolutePath would give the current folder, which would then be searched
    // first instead of last.
    if (fileName().contains(QLatin1Char('/')))
        folders << info.absolutePath();
    const QString programDir = QCoreApplication::applicationDirPath();
    folders << programDir;
    if (const QString installed = QStringLiteral(ORVANE_HELP_DIR); !installed.isEmpty())
        folders << installed;
    folders << QDir(programDir).filePath(QStringLiteral("../share/orvane/help"));
    folders << QDir::currentPath();
    // Keeps the first of equal folders, so the search order stands.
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
        const QString text =
            fileName().isEmpty()
                ? QCoreApplication::translate("HelpSystem", "No help file is set.")
                : QCoreApplication::translate("HelpSystem",
                                              "The help document \"%1\" was not found. It was looked for in:\n%2")
                      .arg(documentName(), QDir::toNativeSeparators(searchFolders().join(QLatin1Char('\n'))));
        MessageBoxes::showError(parent, text);
        return false;
    }

    // An existing window keeps its first owner; a different parent then only affects where it is
    // placed.
    HelpWindow *w = helpWindow();
    QWidget *owner = parent ? parent->window() : nullptr;
    if (!w) {
        w = new HelpWindow(owner);
        // Without an owner nothing else would delete the window, so it goes on closing or when the
        // program quits. An owned one is only hidden by closing and is used again.
        if (!owner) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
        }
        helpWindow() = w;
    }
    // Placed each time it opens, not while it is open: the user may have moved it.
    if (!w->isVisible()) {
        const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen)
            w->placeOn(screen, owner);
    }
    QTextBrowser *b = w->browser();
    const QString title = QGuiApplication::applicationDisplayName();
    w->setWindowTitle(QCoreApplication::translate("HelpSystem", "%1 Help")
                          .arg(title.isEmpty() ? QFileInfo(*path).completeBaseName() : title));
    QUrl url = QUrl::fromLocalFile(*path);
    // Added separately because fromLocalFile would read a "#" as part of the file name.
    if (!jumpId.isEmpty())
        url.setFragment(jumpId);
    b->setSource(url);
    w->show();
    // The window may already be open behind others, where show alone changes nothing.
    w->raise();
    w->activateWindow();
    return true;
}

QTextBrowser *window()
{
    return helpWindow() ? helpWindow()->browser() : nullptr;
}

} // namespace HelpSystem
