// The example commands of the README and the documents, run against the demo
// panel: each "$ command" line of a console block is run by the shell, and what
// it prints must be the lines written below it. A line ending in "..." matches
// any text in place of the dots (the version line carries a build date).
#include "OrvaneProcess.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Turns the console blocks of a document into a list of commands with their expected output, then
// runs them in document order against one live panel. examplesOf does the parsing, and matches
// compares each printed line with the documented one. The panel file and the orvane-send wrapper
// must be complete before the panel starts, and the probes must connect before the first command
// runs. Since the panel is shared by a document's examples, a value set by one command can be seen
// by the next, but each command has its own shell.
struct Example
{
    int Line = 0; // of the "$ " line in its document
    QString Command;
    QStringList Expected;
};

QString readText(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty string, which the callers catch by asserting on the
    // content they need.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString unescapeHtml(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // Must come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;" first would
    // turn it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// Console blocks: ```console ... ``` in Markdown, <pre class="console">...</pre> in HTML.
QList<Example> examplesOf(const QString &text, bool html)
{
    QList<Example> examples;
    const QStringList lines = text.split(u'\n');
    bool inBlock = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (!inBlock) {
            const QString opener = html ? QStringLiteral("<pre class=\"console\">") : QStringLiteral("```console");
            const qsizetype at = line.indexOf(opener);
            if (at < 0)
                continue;
            inBlock = true;
            // Keeps what follows the opener, as HTML may put the first command on the same line.
            // In Markdown it also removes the backticks, which would otherwise be taken for the
            // closing fence just below.
            line = line.mid(at + opener.size());
        }
        bool closes = false;
        // The last line of output may share its line with the closing tag, so the text before the
        // tag is still handled and the block is closed only at the end of the pass. A Markdown
        // fence holds no such text and is skipped at once.
        if (html && line.contains(QStringLiteral("</pre>"))) {
            line = line.left(line.indexOf(QStringLiteral("</pre>")));
            closes = true;
        } else if (!html && line.startsWith(QStringLiteral("```"))) {
            inBlock = false;
            continue;
        }
        if (html)
            line = unescapeHtml(line);
        if (line.startsWith(QStringLiteral("$ ")))
            examples.append({i + 1, line.mid(2), {}});
        else if (!line.isEmpty() && !examples.isEmpty())
            examples.last().Expected.append(line);
        if (closes)
            inBlock = false;
    }
    return examples;
}

bool matches(const QString &expected, const QString &actual)
{
    // "abc..." is compared as the prefix "abc", so it accepts both "abc" and "abcdef". A line of
    // only "..." accepts any line.
    if (expected.endsWith(QStringLiteral("...")))
        return actual.startsWith(expected.chopped(3));
    return expected == actual;
}

class DocsExamples : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DocsExamples, PrintWhatTheDocumentSays)
{
    const QString document = QStringLiteral(ORVANE_SOURCE_DIR "/") + QLatin1String(GetParam());
    const QList<Example> examples = examplesOf(readText(document), document.endsWith(QStringLiteral(".html")));
    // Without this, a document that is missing or has lost its blocks would pass with nothing run.
    ASSERT_FALSE(examples.isEmpty()) << "no console block in " << document.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint16 port = freeLoopbackPort();
    const QString portText = QString::number(port);
    // The demo panel as shipped, listening on a port of this test's own.
    QString demo = readText(QStringLiteral(ORVANE_SOURCE_DIR "/examples/demo.arx"));
    const QString listen = QStringLiteral("name=\"ListenPort\" value=\"8701\"");
    // replace does nothing when the text is absent, and the panel would then keep port 8701
    // instead of the port the probe and commands use.
    ASSERT_TRUE(demo.contains(listen));
    demo.replace(listen, QStringLiteral("name=\"ListenPort\" value=\"%1\"").arg(port));
    // docs/web.md talks to the browser view: the demo panel with the view on, on a
    // port of this test's own, with tokens the examples find in the environment.
    const bool web = QString::fromLatin1(GetParam()) == QLatin1String("docs/web.md");
    const quint16 webPort = web ? freeLoopbackPort() : 0;
    const QString viewToken = QStringLiteral("view-token-of-the-docs-0123");
    const QString operateToken = QStringLiteral("operate-token-of-the-docs-0123");
    // Inserting before the last closing tag makes the section a child of the outermost one. The
    // port fills %1 first, then the two tokens fill %2 and %3.
    if (web)
        demo.insert(demo.lastIndexOf(QStringLiteral("</ARX>")),
                    QStringLiteral("  <ARX name=\"WebView\">\r\n    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                   "    <NTP_INT name=\"Port\" value=\"%1\"/>\r\n"
                                   "    <NTP_TXT name=\"ViewToken\" value=\"%2\"/>\r\n"
                                   "    <NTP_TXT name=\"OperateToken\" value=\"%3\"/>\r\n  </ARX>\r\n")
                        .arg(webPort)
                        .arg(viewToken, operateToken));
    QFile panelFile(dir.filePath(QStringLiteral("demo.arx")));
    ASSERT_TRUE(panelFile.open(QIODevice::WriteOnly));
    panelFile.write(demo.toUtf8());
    panelFile.close();

    // orvane-send on the PATH, pointed at this panel unless the example names a port.
    QFile wrapper(dir.filePath(QStringLiteral("orvane-send")));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    // exec makes the wrapper's exit status that of orvane-send, and "$@" passes the arguments on
    // with their quoting intact.
    wrapper.write("#!/bin/sh\nexec '" ORVANE_SEND_BINARY "' --port " + portText.toUtf8() + " \"$@\"\n");
    // Closing flushes the script to disk, and a file still open for writing could not be executed
    // on Linux.
    wrapper.close();
    wrapper.setPermissions(wrapper.permissions() | QFileDevice::ExeOwner);
    // Checked before the panel starts, so a missing tool is reported by name and not as a series
    // of mismatched outputs.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("nc")).isEmpty()) << "netcat (nc) is not installed";

    OrvaneProcess orvane;
    orvane.start({panelFile.fileName()});
    LineClient probe;
    ASSERT_TRUE(probe.connectTo(port));
    LineClient webProbe;
    if (web) {
        ASSERT_TRUE(webProbe.connectTo(webPort));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder goes first so that the wrapper is found before any installed orvane-send.
    env.insert(QStringLiteral("PATH"), dir.path() + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("VIEW_TOKEN"), viewToken);
    env.insert(QStringLiteral("OPERATE_TOKEN"), operateToken);
    for (const Example &example : examples) {
        QString command = example.Command;
        // Works on a copy, so a failure message shows the command as the document has it. Expected
        // lines are not rewritten and must match as they stand.
        command.replace(QStringLiteral("8701"), portText);
        if (web)
            command.replace(QStringLiteral("8702"), QString::number(webPort));
        QProcess shell;
        shell.setProcessEnvironment(env);
        // With pipefail a pipeline fails when any part of it does: "false | cat" exits with 1
        // instead of 0, which the exit code check below then sees.
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("set -o pipefail; ") + command});
        ASSERT_TRUE(shell.waitForFinished(30000)) << example.Command.toStdString();
        const QString out = QString::fromUtf8(shell.readAllStandardOutput());
        QStringList printed = out.split(u'\n', Qt::SkipEmptyParts);
        // Equal counts are required first, which also keeps the index valid for both lists in the
        // loop. Standard error is not compared, only shown on failure.
        bool same = printed.size() == example.Expected.size() && shell.exitCode() == 0;
        for (qsizetype i = 0; same && i < printed.size(); ++i)
            same = matches(example.Expected.at(i), printed.at(i));
        EXPECT_TRUE(same) << GetParam() << ':' << example.Line << ": $ " << example.Command.toStdString()
                          << "\nexpected:\n"
                          << example.Expected.join(u'\n').toStdString() << "\nprinted (exit " << shell.exitCode()
                          << "):\n"
                          << out.toStdString() << QString::fromUtf8(shell.readAllStandardError()).toStdString();
    }
    orvane.stopWith(SIGTERM);
}

// Each document is a test with its own panel, so values set by one do not reach another. Paths are
// relative to the source folder, the ".html" ending selects the HTML parser, and "docs/web.md" is
// also compared by name in the test, so renaming it means changing both places.
INSTANTIATE_TEST_SUITE_P(Documents, DocsExamples,
                         ::testing::Values("README.md", "docs/protocol.md", "docs/help/Orvane.html", "docs/web.md"));

} // namespace
