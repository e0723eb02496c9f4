#pragma once
#include <QFrame>

class QLabel;

// Describes a program file from its version resource: name, version, product
// version, copyright, project and web link.
class TFrameAbout : public QFrame
{
    Q_OBJECT
public:
    // Describes the running program's own file.
    explicit TFrameAbout(QWidget *owner);

    QString ProgramName() const { return FProgramName; }
    // Fills the labels from that file's version resource. Never fails: a file that
    // is missing, has no version resource or no translation table shows its path as
    // the name and empty lines; the link keeps its text.
    void SetProgramName(const QString &Value);

    // Opens the label's text with the desktop's default handler when it is an http
    // or https address; anything else is ignored.
    void LabelWebLinkClick(QLabel *Sender);

    // Sets the link's text (hosts give it webAddress() after construction).
    void setWebLink(const QString &address);

    QLabel *ImageLogo = nullptr;
    QLabel *LabelName = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *LabelProductVersion = nullptr;
    QLabel *LabelCopyright = nullptr;
    QLabel *LabelProject = nullptr;
    QLabel *LabelWebLink = nullptr;

    // The maker's web address both hosts show in the link (a build setting).
    static QString webAddress();

    // The version line the frame shows for that program file (what GetVersion
    // answers, ProgramTexts::versionLine); empty when the file is missing or has
    // no version resource.
    static QString VersionLine(const QString &ProgramName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFromVersionResource();
    void setLine(QLabel *label, const QString &text);

    QString FProgramName;
};
