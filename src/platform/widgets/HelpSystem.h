#pragma once
// The application's help: an HTML document shown at a topic's anchor in one help
// window. The help file is named as the program always named it ("Orvane.hlp");
// the document read is the HTML file of the same base name ("Orvane.html").

#include <QString>
#include <optional>

class QTextBrowser;
class QWidget;

namespace HelpSystem {

void setHelpFile(const QString &name);
QString helpFile();

// The document's path, searched in this order: the help file's own folder when it
// names one, beside the program, in the installed help folder, in the help folder
// relative to the program (a relocated install), in the current folder.
std::optional<QString> locate();

// Shows the document at the anchor jumpId in the help window (created on first use,
// owned by parent's window when given, reused afterwards; placed on the screen of
// parent's window whenever it opens). When the document is
// missing, an error box names the file and the folders searched; returns false.
bool showTopic(const QString &jumpId, QWidget *parent);

// The help window's browser (its window() is the help window, which opens whole
// within the free part of the owner's screen and finds text with Ctrl+F), or
// nullptr when none was opened (or it was closed).
QTextBrowser *window();

} // namespace HelpSystem
