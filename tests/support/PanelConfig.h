#pragma once
// Builds the text of a panel configuration for tests, so a test states the few
// settings it cares about instead of pasting a whole file.
//
// The text is laid out as the program writes it: root settings in the order they
// were set, then the protocol section, the captions, buttons and format grids
// (each only when something was put in it), then further sections verbatim.
// Values are escaped; characters beyond ASCII become character references.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class PanelConfig
{
public:
    // Root settings.
    PanelConfig &text(const QString &key, const QString &value);
    PanelConfig &number(const QString &key, qint64 value);
    PanelConfig &flag(const QString &key, bool on);

    PanelConfig &title(const QString &title) { return text(QStringLiteral("Title"), title); }
    PanelConfig &lines(int count) { return number(QStringLiteral("NoOfLines"), count); }
    PanelConfig &confirmClose(bool on) { return flag(QStringLiteral("ConfirmClose"), on); }
    PanelConfig &autoSave(bool on) { return flag(QStringLiteral("AutoSave"), on); }
    PanelConfig &okResponses(bool on) { return flag(QStringLiteral("SendSetValueOKCmdResponse"), on); }
    PanelConfig &unknownResponses(bool on) { return flag(QStringLiteral("SendUnknownCmdResponse"), on); }

    // The protocol control's section, "NexoCmdProtocol5" unless renamed.
    PanelConfig &protocolSection(const QString &name);
    PanelConfig &protocolText(const QString &key, const QString &value);
    PanelConfig &protocolNumber(const QString &key, qint64 value);
    PanelConfig &protocolFlag(const QString &key, bool on);

    PanelConfig &mode(int mode) { return protocolNumber(QStringLiteral("Mode"), mode); }
    PanelConfig &listenPort(quint16 port) { return protocolText(QStringLiteral("ListenPort"), QString::number(port)); }
    PanelConfig &timeout(int seconds) { return protocolNumber(QStringLiteral("Timeout"), seconds); }
    PanelConfig &peer(const QString &hostAndPort)
    {
        return protocolText(QStringLiteral("PortParametres"), hostAndPort);
    }
    // The protocol section's Clients section, after its other properties.
    PanelConfig &allowedClients(const QString &list);

    // Grid rows, numbered in the order they are added.
    PanelConfig &caption(const QString &line, const QString &dimension);
    PanelConfig &button(const QString &caption, const QString &command);
    PanelConfig &format(const QString &line, const QString &format);
    // The captions grid even when it has no rows: a panel whose lines keep their own captions.
    PanelConfig &emptyCaptions();

    // A complete section of the root (indented by two, lines ending in CR LF).
    PanelConfig &section(const QByteArray &text);

    QByteArray toArx() const;
    // Writes toArx() to path; false if the file could not be written whole.
    bool writeTo(const QString &path) const;

private:
    struct Entry
    {
        QByteArray type;
        QString key;
        QString value;
    };
    struct Grid
    {
        bool present = false;
        QList<std::pair<QString, QString>> rows;
        void add(const QString &key, const QString &value)
        {
            present = true;
            rows.append({key, value});
        }
    };

    static QByteArray entryText(const Entry &e, int indent);
    static QByteArray gridText(const char *name, const Grid &grid);

    QList<Entry> FRoot;
    QString FProtocolName = QStringLiteral("NexoCmdProtocol5");
    QList<Entry> FProtocol;
    std::optional<QString> FAllowedClients;
    Grid FCaptions;
    Grid FButtons;
    Grid FFormats;
    QByteArray FSections;
};
