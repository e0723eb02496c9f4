// Build step: writes a module's version block as a C++ source, and the class
// registration file of the components.
//
//   orvane-verres block <description> <output.cpp> <symbol>
//   orvane-verres registry <list> <output.reg>
//
// A registration list has one "class id<TAB>module path" per line.

#include "RegistryFile.h"
#include "VersionBlockWriter.h"
#include "VersionDescription.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

namespace {

// Returns the exit status as well as printing, so that callers can end with "return fail(...)" and
// the build sees the step fail.
int fail(const QString &message)
{
    QTextStream(stderr) << "orvane-verres: " << message << Qt::endl;
    return 1;
}

// The error is set only when the result is empty, and names the file along with the system's
// reason.
std::optional<QString> readText(const QString &fileName, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

bool writeText(const QString &fileName, const QString &text, QString &error)
{
    QSaveFile file(fileName);
    // The order counts: QSaveFile collects the output in a temporary file, and only commit() puts
    // it in place of the target. If any step fails, an output file from an earlier run stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

// Reading, parsing and building the block all come before the output is opened, so a bad
// description leaves the previous source untouched.
int writeBlock(const QString &descriptionFile, const QString &output, const QString &symbol)
{
    QString error;
    const auto text = readText(descriptionFile, error);
    if (!text)
        return fail(error);
    const auto parsed = VersionDescription::parse(*text);
    if (!parsed.description)
        return fail(QStringLiteral("%1: %2").arg(descriptionFile, parsed.error));
    const auto block = VersionBlockWriter::write(*parsed.description);
    if (!block)
        return fail(QStringLiteral("%1: the version block would exceed 65535 bytes").arg(descriptionFile));
    if (!writeText(output, VersionBlockWriter::source(*block, symbol), error))
        return fail(error);
    return 0;
}

int writeRegistry(const QString &listFile, const QString &output)
{
    QString error;
    const auto text = readText(listFile, error);
    if (!text)
        return fail(error);
    QList<std::pair<QString, QString>> entries;
    // Dropping empty parts lets the list end with a newline without producing an entry for it.
    const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Covers both a line without a tab (-1) and one with nothing before the tab (0).
        if (tab <= 0)
            return fail(QStringLiteral("%1: \"%2\" is not \"class id<TAB>path\"").arg(listFile, line));
        // The first tab separates, so later ones stay part of the path. Entries keep the order of
        // the list.
        entries.append({line.left(tab), line.mid(tab + 1)});
    }
    if (!writeText(output, RegistryFile::classRegistrations(entries), error))
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The count includes the program name and the mode: "block" with its three operands makes
    // five. Checking it first keeps the at() calls in range.
    if (args.size() == 5 && args.at(1) == QLatin1String("block"))
        return writeBlock(args.at(2), args.at(3), args.at(4));
    if (args.size() == 4 && args.at(1) == QLatin1String("registry"))
        return writeRegistry(args.at(2), args.at(3));
    return fail(QStringLiteral("usage: orvane-verres block <description> <output.cpp> <symbol>\n"
                               "       orvane-verres registry <list> <output.reg>"));
}
