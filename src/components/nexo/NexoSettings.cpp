/*
 * Moves the settings between NexoSettings and the XML text of a property bag, checks their values
 * and compares groups of them. Both readers go through readBag, which lays what the bag holds over
 * a base: nexoSettingsFromBag fails on a property of the wrong type, while nexoListenerFromBag
 * skips it and takes over only the settings of the connection. Neither calls validateNexoSettings,
 * so ranges are the caller's to check. The separator and the border style are validated here but
 * are not part of the bag.
 */
#include "NexoSettings.h"

#include "Arx.h"
#include "StationAddress.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// These names and the keys below are the saved format: a renamed section or key is not found in
// existing texts, and its setting silently keeps the base's value.
const QString BagName = QStringLiteral("NexoCmdProtocol5");
const QString EventLogSection = QStringLiteral("EventLog");
// Sections written only when a setting differs from its initial value, so that a
// configuration that leaves them alone is saved exactly as before they existed.
const QString ClientsSection = QStringLiteral("Clients");
const QString LogFileSection = QStringLiteral("LogFile");

// A free function has no class to take the translation context from, so it is named here; the
// texts are looked up under exactly this name.
QString tr(const char *text)
{
    return QCoreApplication::translate("TNexoCmdProtocol5X", text);
}

// Built on the first call and kept, so the reference stays valid. The same list serves the check
// and its error message.
const QStringList &borderStyles()
{
    static const QStringList styles = {QStringLiteral("afbNone"), QStringLiteral("afbSingle"),
                                       QStringLiteral("afbSunken"), QStringLiteral("afbRaised")};
    return styles;
}

// A separator must not be a character with another role in a packet: in GetValue;Value=Speed the
// ';' divides the parts, while '=' stands inside one.
bool validSeparator(quint8 s)
{
    return s != 0 && s != '\n' && s != '\r' && s != '=';
}

bool validMode(int mode)
{
    return mode >= -1 && mode <= 1;
}

// Shared by readBag and nexoListenerFromBag, which searches the unreadable keys for it: both must
// use the same spelling.
const QString ChecksumKey = QStringLiteral("Checksum");

// What bag holds, over s. A property of the wrong type raises ArxError or, with
// unreadable given, keeps its value in s and has its key (SECTION.KEY in a
// section) added there.
void readBag(const TArx &bag, NexoSettings &s, QStringList *unreadable)
{
    // Reads one property if it exists; a missing one leaves out as it was. The type of out picks
    // the getter: bool, int, and text for everything else, so a field of another number type would
    // need its own branch.
    const auto read = [&bag, unreadable](const QString &path, const QString &key, auto &out) {
        if (!bag.PropertyExists(path, key))
            return;
        using T = std::decay_t<decltype(out)>;
        // The getter throws before the assignment takes place, so a failed read leaves the earlier
        // value in out.
        try {
            if constexpr (std::is_same_v<T, bool>)
                out = bag.BooleanPropertyValue(path, key);
            else if constexpr (std::is_same_v<T, int>)
                out = bag.IntegerPropertyValue(path, key);
            else
                out = bag.TextPropertyValue(path, key);
        } catch (const ArxError &) {
            if (!unreadable)
                throw;
            // The root path is empty and gives the bare key, as in Checksum; a section gives
            // LogFile.MaxSizeMiB.
            unreadable->append(path.isEmpty() ? key : path + u'.' + key);
        }
    };
    const auto key = [](const char *name) { return QString::fromLatin1(name); };
    const QString root;
    read(root, key("Mode"), s.mode);
    read(root, key("ListenPort"), s.listenPort);
    read(root, key("Timeout"), s.timeout);
    read(root, key("PortParametres"), s.portParametres);
    read(root, ChecksumKey, s.checksum);
    read(root, key("Logging"), s.logging);
    read(root, key("LogFileName"), s.logFileName);
    read(root, key("ShowInMessages"), s.showInMessages);
    read(root, key("ShowOutMessages"), s.showOutMessages);
    read(root, key("ShowRawData"), s.showRawData);
    read(root, key("ShowIllustration"), s.showIllustration);
    read(root, key("SimulatorStrings"), s.simulatorStrings);
    // Sections are optional: without one, all its settings keep the values s came with.
    if (bag.SectionExists(root, EventLogSection)) {
        read(EventLogSection, key("MaxEntries"), s.eventLog.maxEntries);
        read(EventLogSection, key("AutoScroll"), s.eventLog.autoScroll);
        read(EventLogSection, key("TimeColumnWidth"), s.eventLog.timeColumnWidth);
        read(EventLogSection, key("StationColumnWidth"), s.eventLog.stationColumnWidth);
    }
    if (bag.SectionExists(root, ClientsSection))
        read(ClientsSection, key("Allowed"), s.allowedClients);
    if (bag.SectionExists(root, LogFileSection)) {
        read(LogFileSection, key("MaxSizeMiB"), s.logFileMaxMiB);
        read(LogFileSection, key("FilesKept"), s.logFilesKept);
    }
}

} // namespace

// Compares what the connection depends on. A setting newly used by the transport has to be added
// here, or a change to it goes unnoticed by whoever asks.
bool NexoSettings::sameTransport(const NexoSettings &o) const
{
    return mode == o.mode && listenPort == o.listenPort && timeout == o.timeout && portParametres == o.portParametres
           && checksum == o.checksum && separator == o.separator && allowedClients == o.allowedClients;
}

// The same for the log file. The size limit and the number of files kept count even when logging
// is off on both sides.
bool NexoSettings::sameLogFile(const NexoSettings &o) const
{
    return logging == o.logging && logFileName == o.logFileName && logFileMaxMiB == o.logFileMaxMiB
           && logFilesKept == o.logFilesKept;
}

// Returns the first problem in the order of the checks, or nothing when all pass, so a second bad
// value shows only after the first is corrected. Each problem names the setting, its value as text
// and a translated message.
std::optional<NexoProblem> validateNexoSettings(const NexoSettings &s)
{
    using S = NexoProblem::Setting;
    if (!validMode(s.mode))
        return NexoProblem{S::Mode, QString::number(s.mode), tr("Mode %1 is not -1, 0 or 1").arg(s.mode)};
    if (s.timeout < NexoSettings::MinTimeout || s.timeout > NexoSettings::MaxTimeout)
        return NexoProblem{S::Timeout, QString::number(s.timeout),
                           tr("Timeout %1 is not between %2 and %3 seconds")
                               .arg(s.timeout)
                               .arg(NexoSettings::MinTimeout)
                               .arg(NexoSettings::MaxTimeout)};
    if (!ListenAddress::parse(s.listenPort))
        return NexoProblem{S::ListenPort, s.listenPort,
                           tr("ListenPort \"%1\" is neither a port nor ADDRESS:PORT").arg(s.listenPort)};
    if (!StationAddress::parse(s.portParametres))
        return NexoProblem{S::PortParametres, s.portParametres,
                           tr("PortParametres \"%1\" is not HOST:PORT").arg(s.portParametres)};
    QString badClient, why;
    // Reports the entry that parse names and not the whole list. Both texts go into one arg()
    // call, so a %2 typed into the entry is not taken for the place of the reason.
    if (!ClientAllowList::parse(s.allowedClients, &badClient, &why))
        return NexoProblem{S::AllowedClients, badClient,
                           tr("Clients.Allowed: \"%1\" is no address or network: %2").arg(badClient, why)};
    if (s.logFileMaxMiB < 1 || s.logFileMaxMiB > EventLog::MaxFileMaxMiB)
        return NexoProblem{S::LogFileMaxMiB, QString::number(s.logFileMaxMiB),
                           tr("LogFile.MaxSizeMiB %1 is not between 1 and %2")
                               .arg(s.logFileMaxMiB)
                               .arg(EventLog::MaxFileMaxMiB)};
    // Zero is allowed here, unlike for the size and the number of entries, which start at 1.
    if (s.logFilesKept < 0 || s.logFilesKept > EventLog::MaxFilesKept)
        return NexoProblem{S::LogFilesKept, QString::number(s.logFilesKept),
                           tr("LogFile.FilesKept %1 is not between 0 and %2")
                               .arg(s.logFilesKept)
                               .arg(EventLog::MaxFilesKept)};
    if (s.eventLog.maxEntries < 1 || s.eventLog.maxEntries > EventLog::MaxMaxEntries)
        return NexoProblem{S::MaxEntries, QString::number(s.eventLog.maxEntries),
                           tr("EventLog.MaxEntries %1 is not between 1 and %2")
                               .arg(s.eventLog.maxEntries)
                               .arg(EventLog::MaxMaxEntries)};
    if (!validSeparator(s.separator))
        return NexoProblem{S::Separator, QString::number(s.separator),
                           tr("Byte %1 cannot separate the parts of a packet").arg(s.separator)};
    // The comparison respects letter case: afbsingle is refused, and the message lists the
    // accepted names.
    if (!borderStyles().contains(s.axBorderStyle))
        return NexoProblem{S::AxBorderStyle, s.axBorderStyle,
                           tr("\"%1\" is not a border style (%2)")
                               .arg(s.axBorderStyle, borderStyles().join(QStringLiteral(", ")))};
    return std::nullopt;
}

QString nexoSettingsToBag(const NexoSettings &s)
{
    TArx bag;
    bag.SetName(BagName);
    const QString root;
    bag.AddIntegerProperty(root, QStringLiteral("Mode"), s.mode);
    bag.AddTextProperty(root, QStringLiteral("ListenPort"), s.listenPort);
    bag.AddIntegerProperty(root, QStringLiteral("Timeout"), s.timeout);
    bag.AddTextProperty(root, QStringLiteral("PortParametres"), s.portParametres);
    bag.AddBooleanProperty(root, QStringLiteral("Checksum"), s.checksum);
    bag.AddBooleanProperty(root, QStringLiteral("Logging"), s.logging);
    bag.AddTextProperty(root, QStringLiteral("LogFileName"), s.logFileName);
    bag.AddBooleanProperty(root, QStringLiteral("ShowInMessages"), s.showInMessages);
    bag.AddBooleanProperty(root, QStringLiteral("ShowOutMessages"), s.showOutMessages);
    bag.AddBooleanProperty(root, QStringLiteral("ShowRawData"), s.showRawData);
    bag.AddBooleanProperty(root, QStringLiteral("ShowIllustration"), s.showIllustration);
    bag.AddTextProperty(root, QStringLiteral("SimulatorStrings"), s.simulatorStrings);
    bag.AddSection(root, EventLogSection);
    bag.AddIntegerProperty(EventLogSection, QStringLiteral("MaxEntries"), s.eventLog.maxEntries);
    bag.AddBooleanProperty(EventLogSection, QStringLiteral("AutoScroll"), s.eventLog.autoScroll);
    bag.AddIntegerProperty(EventLogSection, QStringLiteral("TimeColumnWidth"), s.eventLog.timeColumnWidth);
    bag.AddIntegerProperty(EventLogSection, QStringLiteral("StationColumnWidth"), s.eventLog.stationColumnWidth);
    // A default-built object supplies the initial values, so the test below follows a changed
    // default by itself. Texts saved earlier without the section then take on the new default when
    // read over a default base.
    const NexoSettings initial;
    if (s.allowedClients != initial.allowedClients) {
        bag.AddSection(root, ClientsSection);
        bag.AddTextProperty(ClientsSection, QStringLiteral("Allowed"), s.allowedClients);
    }
    // One differing value writes both: with only logFilesKept changed, MaxSizeMiB is saved too, at
    // its initial value.
    if (s.logFileMaxMiB != initial.logFileMaxMiB || s.logFilesKept != initial.logFilesKept) {
        bag.AddSection(root, LogFileSection);
        bag.AddIntegerProperty(LogFileSection, QStringLiteral("MaxSizeMiB"), s.logFileMaxMiB);
        bag.AddIntegerProperty(LogFileSection, QStringLiteral("FilesKept"), s.logFilesKept);
    }
    return bag.ArxXml();
}

// Settings missing in text come from base. As nexoSettingsToBag leaves out sections at their
// initial values, only a default base gives back exactly what was saved; another base keeps its
// own allowedClients, for instance. The work is done on a copy, so an ArxError from a wrong type
// leaves the caller with nothing half read.
NexoSettings nexoSettingsFromBag(const QString &text, const NexoSettings &base)
{
    TArx bag;
    bag.SetArxXml(text);
    NexoSettings s = base;
    readBag(bag, s, nullptr);
    return s;
}

// Reads as much of the connection as the text allows. The bag is read into file, and single values
// then move to a second copy of base, so the timeout, the log settings and the rest stay as in
// base even when the text holds them.
NexoSettings nexoListenerFromBag(const QString &text, const NexoSettings &base)
{
    TArx bag;
    bag.SetArxXml(text);
    QStringList unreadable;
    NexoSettings file = base;
    readBag(bag, file, &unreadable);
    NexoSettings s = base;
    // Each value is judged alone: with Mode 7 and a good ListenPort, the mode stays base's and the
    // port is taken over.
    if (validMode(file.mode))
        s.mode = file.mode;
    if (ListenAddress::parse(file.listenPort))
        s.listenPort = file.listenPort;
    if (StationAddress::parse(file.portParametres))
        s.portParametres = file.portParametres;
    // Not parsed here: a list of the right type goes to the caller as written, and base's list
    // stays only if the property is missing or of the wrong type.
    s.allowedClients = file.allowedClients;
    // An unreadable Checksum counts as switched on. readBag has left base's value in file, so only
    // the list of keys tells: with false in base and a property of the wrong type, the list holds
    // Checksum and the result is true. A missing property is not listed and keeps base's value.
    s.checksum = file.checksum || unreadable.contains(ChecksumKey);
    return s;
}
