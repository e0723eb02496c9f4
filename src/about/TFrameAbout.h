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
    // Fills the labels from that file's version resource; never fails.
    void SetProgramName(const QString &Value);

    void LabelWebLinkClick(QLabel *Sender);

    QLabel *ImageLogo = nullptr;
    QLabel *LabelName = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *LabelProductVersion = nullptr;
    QLabel *LabelCopyright = nullptr;
    QLabel *LabelProject = nullptr;
    QLabel *LabelWebLink = nullptr;

    // The maker's web address both hosts show in the link.
    static QString webAddress();

private:
    QString FProgramName;
};
